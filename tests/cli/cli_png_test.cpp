// PNG output through the painter module that stakwise-cli loads at run time, decoded with Qt.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "cli/cli.h"
#include "drawing/cross_section.h"
#include "render_fixture.h"
#include "test_support.h"

using test_support::ReadBytes;
using test_support::TempDir;
namespace fs = std::filesystem;

namespace {

drawing::Color PixelAt(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return {static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
          static_cast<std::uint8_t>(qBlue(p))};
}

// Runs the built executable `exe` with `args`; returns its exit status and standard error.
std::pair<int, std::string> RunExecutable(const std::string& exe, const std::string& args,
                                          const TempDir& dir) {
  const std::string err = dir.file("stderr.txt");
  const int raw = std::system(("'" + exe + "' " + args + " >/dev/null 2>'" + err + "'").c_str());
  std::string text = ReadBytes(err);
  fs::remove(err);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text};
}

}  // namespace

TEST(CliPng, ShowsTheExactColoursWithoutADisplay) {
  TempDir dir;
  const std::string in = WriteRenderFixture(dir), out = dir.file("cross.PNG");
  std::ostringstream sink, err;
  ASSERT_EQ(cli::run({"render", in, out}, sink, err), 0) << err.str();
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(out), "PNG"));
  ASSERT_EQ(image.size(), QSize(900, 700));
  // Semi-proportional with limits 0.01 and 5: bands of 5, 5 and 5 units.
  const int fr4Top = drawing::HeightToY(10, 15, 700);
  EXPECT_EQ(PixelAt(image, 700, fr4Top + 4), (drawing::Color{178, 176, 223}));
  // The via (column 380..440) ANDs its grey into the band beneath.
  EXPECT_EQ(PixelAt(image, 410, fr4Top + 4), (drawing::Color{178 & 200, 176 & 200, 223 & 200}));
  EXPECT_EQ(PixelAt(image, 880, 350), drawing::kWhite);  // right of the band, which ends at 850
  EXPECT_EQ(PixelAt(image, 50, fr4Top + 4), drawing::kBlack);
  EXPECT_EQ(dir.count(), 2u);  // no temporary file left behind

  ASSERT_EQ(cli::run({"render", in, out, "--width", "300", "--height", "200"}, sink, err), 0);
  ASSERT_TRUE(image.load(QString::fromStdString(out), "PNG"));
  EXPECT_EQ(image.size(), QSize(300, 200));
}

TEST(CliPng, TheToolFindsItsPainterBesideItself) {
  TempDir dir;
  const std::string in = WriteRenderFixture(dir);
  auto [status, err] =
      RunExecutable(STAKWISE_CLI, "render '" + in + "' '" + dir.file("a.png") + "'", dir);
  ASSERT_EQ(status, 0) << err;
  QImage image;
  EXPECT_TRUE(image.load(QString::fromStdString(dir.file("a.png")), "PNG"));

  // The executable alone in a folder: PNG fails with the reason, SVG still works.
  fs::create_directories(dir.file("alone"));
  const std::string alone = dir.file("alone/stakwise-cli");
  fs::copy_file(STAKWISE_CLI, alone);
  std::tie(status, err) =
      RunExecutable(alone, "render '" + in + "' '" + dir.file("b.png") + "'", dir);
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("PNG output needs the painter stakwise-png.so beside stakwise-cli"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(dir.file("alone/stakwise-png.so")), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir.file("b.png")));
  std::tie(status, err) =
      RunExecutable(alone, "render '" + in + "' '" + dir.file("b.svg") + "'", dir);
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(ReadBytes(dir.file("b.svg")).rfind("<?xml", 0), 0u);
}
