// The line calculator against an independent field solver: atlc (finite differences on a
// bitmap) on the same cross-sections, drawn here pixel by pixel from the geometry the
// calculator solves. atlc encloses its bitmap in ground: both sides get a lid (the stack's top
// face as the reference above) and side walls far enough out for the field to have died off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "line_stacks.h"
#include "lines/line_calculator.h"
#include "test_support.h"

using namespace line_tests;

namespace {

constexpr std::uint32_t kGround = 0x00FF00;
constexpr std::uint32_t kLive = 0xFF0000;
constexpr std::uint32_t kNegative = 0x0000FF;
constexpr std::uint32_t kVacuum = 0xFFFFFF;

// A 24-bit bitmap, rows bottom up, each padded to four bytes.
void WriteBitmap(const std::string& path, int width, int height,
                 const std::vector<std::uint32_t>& topDownPixels) {
  const int row = (width * 3 + 3) / 4 * 4;
  std::string data;
  auto put32 = [&data](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto put16 = [&data](std::uint16_t v) {
    data.push_back(static_cast<char>(v & 0xFF));
    data.push_back(static_cast<char>(v >> 8));
  };
  const std::uint32_t imageSize = static_cast<std::uint32_t>(row * height);
  data += "BM";
  put32(54 + imageSize);
  put32(0);
  put32(54);
  put32(40);
  put32(static_cast<std::uint32_t>(width));
  put32(static_cast<std::uint32_t>(height));
  put16(1);
  put16(24);
  put32(0);
  put32(imageSize);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = topDownPixels[static_cast<size_t>(y) * width + x];
      data.push_back(static_cast<char>(c & 0xFF));
      data.push_back(static_cast<char>((c >> 8) & 0xFF));
      data.push_back(static_cast<char>((c >> 16) & 0xFF));
    }
    data.append(static_cast<size_t>(row - width * 3), '\0');
  }
  test_support::WriteBytes(path, data);
}

// The full cross-section of a geometry as atlc's bitmap: pixel centres decide, the frame is
// ground, traces right of the centre line are live and their mirror images live (a single
// trace, the even mode's drive) or negative (a pair: atlc then gives both modes). Each band's
// colour is made from its index and handed to atlc with its permittivity.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::map<std::uint32_t, double> permittivities;
};

Bitmap Draw(const lines::LineGeometry& g, double pixel, double sideWall) {
  Bitmap b;
  const double half = g.conductors.front().x1 + sideWall;
  b.width = static_cast<int>(std::lround(2 * half / pixel)) + 2;
  b.height = static_cast<int>(std::lround((g.zTop - g.zBottom) / pixel)) + 2;
  b.pixels.resize(static_cast<size_t>(b.width) * b.height);
  for (int row = 0; row < b.height; ++row) {
    const int j = b.height - 1 - row;  // from the bottom
    const double z = g.zBottom + (j - 0.5) * pixel;
    for (int i = 0; i < b.width; ++i) {
      const double x = -half + (i - 0.5) * pixel;
      std::uint32_t colour = kVacuum;
      if (i == 0 || j == 0 || i == b.width - 1 || j == b.height - 1) {
        colour = kGround;
      } else {
        for (size_t k = 0; k < g.bands.size(); ++k) {
          if (z > g.bands[k].z0 && z < g.bands[k].z1 && g.bands[k].erel != 1) {
            colour = 0x101010 + static_cast<std::uint32_t>(k) * 0x202020;
            b.permittivities[colour] = g.bands[k].erel;
          }
        }
        const lines::Conductor& t = g.conductors.front();
        if ((t.x0 == 0 || std::fabs(x) > t.x0) && std::fabs(x) < t.x1 && z > t.z0 && z < t.z1) {
          colour = x > 0 || !g.coupled ? kLive : kNegative;
        }
      }
      b.pixels[static_cast<size_t>(row) * b.width + i] = colour;
    }
  }
  return b;
}

// atlc's figures by name ("Zo", "Zodd", "Er_even", ...) from its one-line report.
std::map<std::string, double> RunAtlc(const Bitmap& b, const test_support::TempDir& dir) {
  const std::string bitmap = dir.file("line.bmp");
  WriteBitmap(bitmap, b.width, b.height, b.pixels);
  std::ostringstream command;
  command << STAKWISE_ATLC << " -s -S";
  for (const auto& [colour, er] : b.permittivities) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", colour);
    command << " -d " << hex << "=" << er;
  }
  command << " " << bitmap << " > " << dir.file("report.txt") << " 2>&1";
  EXPECT_EQ(std::system(command.str().c_str()), 0) << command.str();
  std::string report = test_support::ReadBytes(dir.file("report.txt"));
  std::map<std::string, double> figures;
  for (size_t pos = 0; (pos = report.find('=', pos)) != std::string::npos; ++pos) {
    size_t start = report.rfind(' ', pos - 1);
    start = start == std::string::npos ? 0 : start + 1;
    figures[report.substr(start, pos - start)] = std::atof(report.c_str() + pos + 1);
  }
  EXPECT_TRUE(figures.count("VERSION")) << report;
  return figures;
}

// A microstrip under a solder mask that covers the trace (two dielectrics and air), with a
// lid: the air band's top face is the reference above.
model::Tstak MaskedMicrostrip() {
  return StackOf({"DIEL 150 1 1 0 0 0 \"Air\"", "DIEL 50 3.5 1 0 0 0 \"Mask\"",
                  "DIEL 100 4.3 1 0 0 0 \"Core\"",
                  "METAL T 0 0 0 0 0 3 \"Cu\" 1 \"ThickMetalModel\" INF 35 0 2 \"Default\""});
}

// 1.25 µm pixels: the trace is 28 pixels thick, the gap 80 wide.
constexpr double kPixel = 1.25;
// The lid 300 µm above the plane: the field dies off sideways within about 100 µm.
constexpr double kSideWall = 450;

class AtlcComparison : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(STAKWISE_ATLC)
#elif defined(STAKWISE_CROSS_BUILD)
    GTEST_SKIP() << "atlc is a Linux program; this build cannot run it";
#else
    FAIL() << "atlc is not installed (scripts/install-deps.sh installs it)";
#endif
  }
};

TEST_F(AtlcComparison, MicrostripUnderSolderMask) {
#ifdef STAKWISE_ATLC
  const model::Tstak stak = MaskedMicrostrip();
  lines::LineRequest request;
  request.metal = "T";
  request.width = 180;
  request.above = lines::ParseReference(stak, "TOP");
  const lines::LineResult ours = lines::CalculateLine(stak, request);
  test_support::TempDir dir;
  auto atlc = RunAtlc(Draw(ours.geometry, kPixel, kSideWall), dir);
  ASSERT_GT(atlc["Zo"], 0);
  EXPECT_NEAR(ours.single.z0 / atlc["Zo"], 1, 0.01) << ours.single.z0 << " against " << atlc["Zo"];
  EXPECT_NEAR(ours.single.eeff / atlc["Er"], 1, 0.01)
      << ours.single.eeff << " against " << atlc["Er"];
#endif
}

TEST_F(AtlcComparison, EdgeCoupledMicrostripPair) {
#ifdef STAKWISE_ATLC
  const model::Tstak stak = MaskedMicrostrip();
  lines::LineRequest request;
  request.metal = "T";
  request.width = 180;
  request.spacing = 100;
  request.above = lines::ParseReference(stak, "TOP");
  const lines::LineResult ours = lines::CalculateLine(stak, request);
  test_support::TempDir dir;
  auto atlc = RunAtlc(Draw(ours.geometry, kPixel, kSideWall), dir);
  ASSERT_GT(atlc["Zodd"], 0);
  EXPECT_NEAR(ours.odd.z0 / atlc["Zodd"], 1, 0.01) << ours.odd.z0 << " against " << atlc["Zodd"];
  EXPECT_NEAR(ours.even.z0 / atlc["Zeven"], 1, 0.01)
      << ours.even.z0 << " against " << atlc["Zeven"];
  EXPECT_NEAR(ours.zdiff / atlc["Zdiff"], 1, 0.01);
  EXPECT_NEAR(ours.odd.eeff / atlc["Er_odd"], 1, 0.01);
  EXPECT_NEAR(ours.even.eeff / atlc["Er_even"], 1, 0.01);
#endif
}

}  // namespace
