// Files and reports are the same bytes under a decimal-comma locale as under the C locale, and
// read back the same. The editor runs in the user's locale (QApplication sets it at start), and
// C's number functions and the global C++ locale follow it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/field_picture.h"
#include "drawing/svg_writer.h"
#include "interchange/format_registry.h"
#include "lines/line_calculator.h"
#include "run_cli.h"
#include "test_support.h"

using test_support::ReadBytes;
using test_support::TempDir;

namespace {

const std::string kBoard = STAKWISE_EXAMPLES "/rf_board_4layer.stak";
const std::string kChip = STAKWISE_EXAMPLES "/ic_backend_6metal.stak";
const std::string kData = STAKWISE_TEST_DATA;

// German: a comma before the decimals and a point between thousands.
class DecimalCommaLocale {
 public:
  // Sets it for C and C++ alike; where the system has not got it, it is made in `scratch` first.
  // why() tells what failed.
  explicit DecimalCommaLocale(const std::string& scratch) {
#ifdef _WIN32
    for (const char* name : {"de-DE", "German_Germany.1252"}) {
      if (std::setlocale(LC_ALL, name)) break;
    }
    (void)scratch;
#else
    if (!Set()) {
      // A private copy of the locale: localedef needs the locales package's sources, no root.
      std::filesystem::create_directories(scratch);
      const std::string command =
          "localedef -c -i de_DE -f UTF-8 '" + scratch + "/de_DE.UTF-8' >/dev/null 2>&1";
      if (std::system(command.c_str()) != -1) {
        ::setenv("LOCPATH", scratch.c_str(), 1);
        Set();
      }
    }
#endif
    const std::lconv* conv = std::localeconv();
    if (std::string(conv->decimal_point) != ",") {
      why_ =
          "the locale de_DE.UTF-8 cannot be set or made (install the locales package, or run "
          "scripts/install-deps.sh, which generates it)";
      Restore();
    }
  }
  ~DecimalCommaLocale() {
    Restore();
#ifndef _WIN32
    ::unsetenv("LOCPATH");
#endif
  }
  const std::string& why() const {
    return why_;
  }

 private:
  static bool Set() {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return false;
    try {
      std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
      // C only: the C++ library of this system names no locales.
    }
    return true;
  }
  static void Restore() {
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
  }
  std::string why_;
};

// Everything written, by name: files' bytes, and each command's status, output and errors.
using Outputs = std::map<std::string, std::string>;

void Run(Outputs& outputs, const std::string& name, const std::vector<std::string>& args) {
  const Result r = RunCli(args);
  outputs[name + " status"] = std::to_string(r.status);
  outputs[name + " out"] = r.out;
  outputs[name + " err"] = r.err;
}

void Keep(Outputs& outputs, const std::string& path) {
  outputs[std::filesystem::path(path).filename().string()] = ReadBytes(path);
}

// Every format the registry writes, of two stack-ups, and what the tool prints and draws. The
// folder is the same in both locales, so the texts that name a file name the same one.
Outputs WriteEverything(const std::string& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  Outputs outputs;
  for (const std::string& input : {kBoard, kChip}) {
    const std::string stem = std::filesystem::path(input).stem().string();
    for (const interchange::Format& format : interchange::Formats()) {
      if (!format.write) continue;
      const std::string out = folder + "/" + stem + std::string(format.extensions[0]);
      Run(outputs, "convert " + out, {"convert", input, out});
      Keep(outputs, out);
    }
    const std::string son12 = folder + "/" + stem + "_v12.son";
    Run(outputs, "convert " + son12,
        {"convert", input, son12, "--son-version", "12", "--cell-size", "0.5", "2.5"});
    Keep(outputs, son12);
    const std::string thick = folder + "/" + stem + "_thick.xml";
    Run(outputs, "convert " + thick, {"convert", input, thick, "--thick-metals"});
    Keep(outputs, thick);
    const std::string svg = folder + "/" + stem + ".svg";
    Run(outputs, "render " + svg,
        {"render", input, svg, "--mode", "semi", "--min", "12.5", "--max", "80.5"});
    Keep(outputs, svg);
    Run(outputs, "show " + stem, {"show", "--z", input});
    for (const char* format : {"text", "json"}) {
      Run(outputs, "check " + stem + " " + format,
          {"check", "--format", format, input, kData + "/check/faulty.stak"});
    }
  }
  Run(outputs, "diff", {"diff", "--tol", "0.5", kBoard, kChip});

  const std::string touchstone = folder + "/pair.s4p";
  const std::vector<std::string> pair = {
      "line",   kBoard,   "--metal",    "L1_TOP",      "--width", "200.5",         "--spacing",
      "150.25", "--freq", "1e9:1e10:3", "--roughness", "0.5",     "--etch-factor", "2.5"};
  for (const char* format : {"text", "json", "csv"}) {
    std::vector<std::string> args = pair;
    args.insert(args.end(), {"--format", format});
    Run(outputs, std::string("line pair ") + format, args);
  }
  std::vector<std::string> sparameters = pair;
  sparameters.insert(sparameters.end(), {"--length", "12.5", "--touchstone", touchstone, "--ref",
                                         "50.5", "--touchstone-format", "ma"});
  Run(outputs, "line touchstone", sparameters);
  Keep(outputs, touchstone);
  for (const char* format : {"text", "json"}) {
    Run(outputs, std::string("line target ") + format,
        {"line", kChip, "--metal", "M1", "--target", "45.5", "--width", "0.5", "--freq", "2.5e9",
         "--format", format});
    Run(outputs, std::string("line broadside ") + format,
        {"line", kChip, "--metal", "M3", "--metal2", "M4", "--width", "1.5", "--offset2", "-0.25",
         "--etch-factor", "2.5", "--format", format});
  }

  // The line calculator's field picture, with its mesh, and the label of a short scale bar.
  interchange::ReadResult read;
  model::Tstak chip;
  interchange::LoadStackupFile(kChip, chip, read, false);
  lines::LineRequest request;
  request.metal = "M1";
  request.width = 0.25;
  const lines::LineResult line = lines::CalculateLine(chip, request);
  outputs["field.svg"] = drawing::SceneToSvg(
      drawing::DrawFieldPicture(line.geometry, lines::ResultField(line), 480, 320, true));
  outputs["scale bar"] = drawing::ScaleBarText(0.5);
  return outputs;
}

// Every readable file, of this test and the fixtures of the read-only formats, read and written
// as a native file and shown.
Outputs ReadEverything(const std::string& written, const std::string& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::vector<std::string> inputs = {kData + "/slm/board_codes.slm",
                                     kData + "/slm/ic_unit_words.slm",
                                     kData + "/kicad/four_layer_prepreg_core.kicad_pcb",
                                     kData + "/emxml/ic_backend.xml",
                                     kData + "/son/v16_mm_variables.son",
                                     kData + "/son/v12_mil_crlf.son"};
  for (const auto& entry : std::filesystem::directory_iterator(written)) {
    const std::string path = entry.path().string();
    const interchange::Format* format = interchange::ChooseReader(path);
    if (format && format->read) inputs.push_back(path);
  }
  Outputs outputs;
  int n = 0;
  for (const std::string& input : inputs) {
    const std::string back = folder + "/" + std::to_string(++n) + ".stak";
    Run(outputs, "read " + input, {"convert", input, back});
    Keep(outputs, back);
    Run(outputs, "show " + input, {"show", "--z", input});
  }
  return outputs;
}

void ExpectSame(const Outputs& c, const Outputs& comma, const char* what) {
  ASSERT_EQ(c.size(), comma.size());
  for (const auto& [name, bytes] : c) {
    const auto other = comma.find(name);
    ASSERT_NE(other, comma.end()) << name;
    EXPECT_EQ(other->second, bytes) << what << ": " << name;
  }
}

TEST(DecimalComma, EveryOutputIsTheBytesOfTheCLocale) {
  TempDir dir;
  const std::string written = dir.file("written"), read = dir.file("read");
  const Outputs c = WriteEverything(written);
  const Outputs cRead = ReadEverything(written, read);
  // The runs must have written something: a failed command would compare equal to itself.
  EXPECT_EQ(c.at("scale bar"), "0.5 µm");
  // Only the faulty stack-up fails its check, the two stack-ups differ, and the chip has no DXF
  // names to write.
  const std::string refused = "convert " + written + "/ic_backend_6metal.lyr status";
  for (const auto& [name, bytes] : c) {
    if (!name.ends_with(" status")) continue;
    const bool fails = name.starts_with("check ") || name == "diff status" || name == refused;
    EXPECT_EQ(bytes, fails ? "1" : "0") << name << "\n"
                                        << c.at(name.substr(0, name.size() - 7) + " err");
  }

  DecimalCommaLocale locale(dir.file("locale"));
  if (!locale.why().empty()) GTEST_SKIP() << locale.why();
#ifndef _WIN32
  // The locale bites: C and C++ alike write a comma (and C++ groups thousands). Windows' C++
  // library names no locales, and its printf may keep the point.
  char text[16];
  std::snprintf(text, sizeof text, "%g", 0.5);
  EXPECT_STREQ(text, "0,5");
  std::ostringstream stream;
  stream << 12345.5;
  EXPECT_EQ(stream.str(), "12.345,5");
#endif

  // The files the C locale wrote are read first, then everything is written again.
  ExpectSame(cRead, ReadEverything(written, read), "read back");
  ExpectSame(c, WriteEverything(written), "written");
}

}  // namespace
