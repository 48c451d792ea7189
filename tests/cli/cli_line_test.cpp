// The line command: the report, JSON, synthesis and its exit statuses.
#include "cli/cli_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "run_cli.h"
#include "test_support.h"

namespace {

// Most tests run the line command on this four-layer board file.
const std::string kExample = STAKWISE_EXAMPLES "/rf_board_4layer.stak";
// The chip stack-up file is used for the conducting-substrate warning.
const std::string kChip = STAKWISE_EXAMPLES "/ic_backend_6metal.stak";

// The number after "key": in a JSON text (the first occurrence).
double JsonNumber(const std::string& json, const std::string& key) {
  // Finds the first occurrence of "key": followed by a space. For z_ohm the pattern is 9
  // characters, which is key.size() plus 4 for the two quotes, the colon and the space. A missing
  // key gives -1, so tests that expect positive values fail.
  const size_t at = json.find("\"" + key + "\": ");
  if (at == std::string::npos) return -1;
  // atof stops at the first character that is not part of a number, such as a comma or a closing
  // brace.
  return std::atof(json.c_str() + at + key.size() + 4);
}

TEST(CliLine, PrintsTheFiguresTheErrorAndWhatIsNotModelled) {
  // A single trace with no spacing, at a single frequency, in the default text report.
  Result r = RunCli({"line", kExample, "--metal", "L1_TOP", "--width", "350", "--freq", "1e9"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Each fragment is checked on its own. This keeps the order and the exact figures free to change
  // while the labels, units and neighbour levels stay fixed.
  for (const char* part :
       {"L1_TOP on level 0, W = 350 µm, 35 µm thick, rectangular\n",
        "Above: none (open: air above the stack-up)\n", "Below: level 1 (L2_GND, z = 927.5 µm)\n",
        "  Z0  ", "  εeff  ", "ps/mm\n", "nH/m\n", "pF/m\n", "loss, dielectric", "dB/mm at 1 GHz\n",
        "Estimated error of the impedances: ", "Not modelled: dispersion"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  }
  // A normal report has nothing on standard error.
  EXPECT_EQ(r.err, "");
}

TEST(CliLine, FindsTheWidthForATargetAsJson) {
  // With --target and no --width, the width is solved for, so the output carries a synthesis
  // record.
  Result r = RunCli({"line", kExample, "--metal", "L1_TOP", "--target", "50", "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The solved impedance must fall within 0.05 Ω of the 50 Ω target, and the width must lie
  // between 250 and 450 µm.
  EXPECT_NEAR(JsonNumber(r.out, "z_ohm"), 50, 0.05) << r.out;
  EXPECT_GT(JsonNumber(r.out, "width_um"), 250);
  EXPECT_LT(JsonNumber(r.out, "width_um"), 450);
  EXPECT_NE(r.out.find("\"synthesis\": {\"target_ohm\": 50, \"evaluations\": "), std::string::npos);
  // With nothing above the top layer, above is null in JSON, matching the "open: air" line in the
  // text report.
  EXPECT_NE(r.out.find("\"above\": null"), std::string::npos);
  EXPECT_NE(r.out.find("\"below\": {\"level\": \"1\", \"metal\": \"L2_GND\", \"z_um\": 927.5}"),
            std::string::npos)
      << r.out;
  // The whole output is a single JSON object ending in a newline.
  EXPECT_TRUE(r.out.starts_with("{\n") && r.out.ends_with("}\n"));
}

TEST(CliLine, APairGivesBothModesAndItsDifferentialImpedance) {
  Result r = RunCli({"line", kExample, "--metal", "L3_PWR", "--width", "120", "--spacing", "150",
                     "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The substring starts at "odd", so the first z_ohm after it belongs to the odd mode and not the
  // even one.
  const double odd = JsonNumber(r.out.substr(r.out.find("\"odd\"")), "z_ohm");
  // The differential impedance must be twice the odd-mode impedance, within a relative 1e-9.
  EXPECT_NEAR(JsonNumber(r.out, "zdiff_ohm"), 2 * odd, 1e-9 * odd);
  EXPECT_NE(r.out.find("\"kind\": \"coupled\""), std::string::npos);
  EXPECT_NE(r.out.find("\"l_matrix_h_per_m\": [["), std::string::npos);
  Result text = RunCli({"line", kExample, "--metal", "L3_PWR", "--width", "120", "--spacing", "150",
                        "--above", "none"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("  Zdiff  "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Above: none (open: air above the stack-up)\n"), std::string::npos)
      << text.out;
}

// The thickness solved is told; --as-sheet solves every metal as a sheet and says so.
TEST(CliLine, TellsTheThicknessSolvedAndTheSheetView) {
  Result thick =
      RunCli({"line", kExample, "--metal", "L3_PWR", "--width", "150", "--format", "json"});
  ASSERT_EQ(thick.status, 0) << thick.err;
  // Without --as-sheet, L3_PWR is solved with its full 17.5 µm thickness.
  EXPECT_EQ(JsonNumber(thick.out, "thickness_um"), 17.5);
  EXPECT_NE(thick.out.find("\"as_sheet\": false"), std::string::npos) << thick.out;
  Result sheet = RunCli({"line", kExample, "--metal", "L3_PWR", "--width", "150", "--as-sheet"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(sheet.out.find("L3_PWR on level 2, W = 150 µm, 17.5 µm metal solved as a sheet"),
            std::string::npos)
      << sheet.out;
  // When solved as a sheet, the reference below is the GND level.
  EXPECT_NE(sheet.out.find("Below: level GND (L4_BOT, z = 0 µm)"), std::string::npos) << sheet.out;
  Result sheetJson = RunCli(
      {"line", kExample, "--metal", "L3_PWR", "--width", "150", "--as-sheet", "--format", "json"});
  // As a sheet the solved thickness is 0, but the metal's own 17.5 µm is still reported in a
  // separate field.
  EXPECT_EQ(JsonNumber(sheetJson.out, "thickness_um"), 0);
  EXPECT_EQ(JsonNumber(sheetJson.out, "metal_thickness_um"), 17.5);
  EXPECT_NE(sheetJson.out.find("\"as_sheet\": true"), std::string::npos);
  // The zero-thickness sheet must give a higher impedance than the thick trace of the same width.
  EXPECT_GT(JsonNumber(sheetJson.out, "z_ohm"), JsonNumber(thick.out, "z_ohm"));
}

// An etch profile by its factor or its top width, told in the report.
TEST(CliLine, SolvesAnEtchedTrapezoid) {
  Result byFactor = RunCli({"line", kExample, "--metal", "L1_TOP", "--width", "300",
                            "--etch-factor", "2", "--format", "json"});
  ASSERT_EQ(byFactor.status, 0) << byFactor.err;
  EXPECT_NE(byFactor.out.find("\"profile\": \"trapezoid\""), std::string::npos) << byFactor.out;
  // Width 300 with etch factor 2 gives a top width of 265. The text case below reaches the same
  // shape from --top-width 265 and reports etch factor 2, so the two options describe one shape.
  EXPECT_EQ(JsonNumber(byFactor.out, "top_width_um"), 265);
  EXPECT_EQ(JsonNumber(byFactor.out, "etch_factor"), 2);
  Result byTop =
      RunCli({"line", kExample, "--metal", "L1_TOP", "--width", "300", "--top-width", "265"});
  ASSERT_EQ(byTop.status, 0) << byTop.err;
  EXPECT_NE(byTop.out.find("35 µm thick, etched: top width 265 µm (etch factor 2)\n"),
            std::string::npos)
      << byTop.out;
  Result rectangle =
      RunCli({"line", kExample, "--metal", "L1_TOP", "--width", "300", "--format", "json"});
  EXPECT_NE(rectangle.out.find("\"profile\": \"rectangle\""), std::string::npos);
  // The trapezoid has less metal than the 300 µm rectangle, so the rectangle must give the lower
  // impedance.
  EXPECT_LT(JsonNumber(rectangle.out, "z_ohm"), JsonNumber(byFactor.out, "z_ohm"));
}

// A broadside pair: a symmetric one gives its modes and matrices, an offset one its matrices
// only.
TEST(CliLine, SolvesABroadsidePair) {
  // The broadside test file comes from the test data folder, not the examples.
  const std::string file = STAKWISE_TEST_DATA "/lines/broadside.stak";
  Result symmetric = RunCli(
      {"line", file, "--metal", "T1", "--width", "100", "--metal2", "T2", "--format", "json"});
  ASSERT_EQ(symmetric.status, 0) << symmetric.err;
  EXPECT_NE(symmetric.out.find("\"kind\": \"broadside\""), std::string::npos);
  // With no --width2 or --offset2, the second trace takes the first width and offset 0, which
  // makes the pair symmetric.
  EXPECT_NE(symmetric.out.find("\"second\": {\"metal\": \"T2\", \"level\": \"1\", "
                               "\"width_um\": 100, \"offset_um\": 0, \"thickness_um\": 17.5}"),
            std::string::npos)
      << symmetric.out;
  const double odd = JsonNumber(symmetric.out.substr(symmetric.out.find("\"odd\"")), "z_ohm");
  EXPECT_NEAR(JsonNumber(symmetric.out, "zdiff_ohm"), 2 * odd, 1e-9 * odd);
  // For this symmetric pair the odd-mode impedance must lie below the even-mode one.
  EXPECT_LT(odd, JsonNumber(symmetric.out.substr(symmetric.out.find("\"even\"")), "z_ohm"));
  Result offset = RunCli({"line", file, "--metal", "T1", "--width", "100", "--metal2", "T2",
                          "--width2", "80", "--offset2", "30"});
  ASSERT_EQ(offset.status, 0) << offset.err;
  EXPECT_NE(offset.out.find("broadside with T2 on level 1, W2 = 80 µm, offset 30 µm"),
            std::string::npos)
      << offset.out;
  // With offset or unequal widths the pair is not symmetric, so only the matrices are printed and
  // no modes.
  EXPECT_NE(offset.out.find("Not a symmetric pair"), std::string::npos);
  EXPECT_NE(offset.out.find("C [pF/m]"), std::string::npos);
  Result sameLevel = RunCli({"line", file, "--metal", "T1", "--width", "100", "--metal2", "T1"});
  // Two traces on the same level are a valid request that cannot be solved, so the status is 1.
  EXPECT_EQ(sameLevel.status, 1);
  EXPECT_NE(sameLevel.err.find("lies on the first trace's face"), std::string::npos)
      << sameLevel.err;
  Result withSpacing = RunCli(
      {"line", file, "--metal", "T1", "--width", "100", "--metal2", "T2", "--spacing", "50"});
  // Combining --spacing with --metal2 is wrong usage, so the status is 2.
  EXPECT_EQ(withSpacing.status, 2);
}

// args are the options that come after "line FILE". message must occur somewhere in standard
// error.
struct ExitCase {
  std::vector<std::string> args;  // after "line FILE"
  int status;
  const char* message;
};

class CliLineExit : public ::testing::TestWithParam<ExitCase> {};

// Each case runs "line" on the example file with its own options and must fail without writing
// anything to standard output.
TEST_P(CliLineExit, StatusAndMessage) {
  const ExitCase& c = GetParam();
  std::vector<std::string> args = {"line", kExample};
  args.insert(args.end(), c.args.begin(), c.args.end());
  Result r = RunCli(args);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// Status 2 is wrong usage: missing or unreadable options and conflicting flags. Status 1 is valid
// usage the stack-up or the solver cannot meet, such as an unknown metal, an unreachable target or
// an absurd size.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliLineExit,
    ::testing::Values(
        ExitCase{{"--width", "100"}, 2, "--metal is required"},
        ExitCase{{"--metal", "L1_TOP"}, 2, "line needs --width, or --target"},
        ExitCase{{"--metal", "L1_TOP", "--width", "0"}, 2, "--width"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--spacing", "-3"}, 2, "--spacing"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--above", "L2"}, 2, "\"L2\" is no level"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--format", "xml"}, 2, "--format"},
        ExitCase{{"--metal", "L9", "--width", "100"}, 1, "no metal named \"L9\""},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--below", "0"},
                 1,
                 "reference level 0 is the trace's own level"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--below", "9"},
                 1,
                 "level 9 has no dielectric"},
        ExitCase{{"--metal", "L1_TOP", "--target", "2000"}, 1, "cannot be reached"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--freq", "1GHz"},
                 2,
                 "\"1GHz\" is no frequency"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--freq", "1e9:1e6:3"}, 2, "STOP"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--freq", "1e6:1e9:2.5"}, 2, "whole"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--freq", "1e6:1e9"}, 2, "START:STOP:N"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--freq", "1e9,0"}, 2, "above 0 Hz"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--freq", "1e300"}, 1, "lies outside"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--freq", "1:2:3:4"}, 2, "START:STOP:N"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--format", "csv"}, 2, "--format csv"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--freq", "1e9", "--touchstone", "a.s2p"},
                 2,
                 "--length"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--freq", "1e9", "--length", "5",
                  "--touchstone", "a.s4p"},
                 2,
                 "a single trace is written as a .s2p file"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--freq", "1e9", "--length", "5"},
                 2,
                 "--length applies only with --touchstone"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--roughness-model", "smooth"},
                 2,
                 "--roughness-model"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--sweep", "exp"}, 2, "--sweep"},
        // Sizes that are no numbers above 0 are wrong usage, told in words.
        ExitCase{{"--metal", "L1_TOP", "--width", "nan"}, 2, "--width: \"nan\" is not finite"},
        ExitCase{{"--metal", "L1_TOP", "--width", "inf"}, 2, "--width: \"inf\" is not finite"},
        ExitCase{{"--metal", "L1_TOP", "--width", "0"}, 2, "--width: 0 is not a number above 0"},
        ExitCase{{"--metal", "L1_TOP", "--width", "-1"}, 2, "--width: -1 is not a number above 0"},
        ExitCase{{"--metal", "L1_TOP", "--width", "12x"}, 2, "\"12x\" is not a number above 0"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--gap", "nan"}, 2, "--gap: \"nan\""},
        ExitCase{{"--metal", "L1_TOP", "--target", "0"}, 2, "--target: 0 is not a number above 0"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--freq", "-1"},
                 2,
                 "--freq: a frequency is 0 Hz or above"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--etch-factor", "2", "--top-width", "90"},
                 2,
                 "give --etch-factor or --top-width, not both"},
        ExitCase{{"--metal", "L1_TOP", "--width", "100", "--top-width", "120"},
                 1,
                 "the top width must be above 0 and at most the width 100 µm, not 120"},
        ExitCase{{"--metal", "L1_TOP", "--width", "50", "--etch-factor", "1"},
                 1,
                 "the etch factor 1 leaves no top face"},
        // Absurd sizes are refused before any solve.
        ExitCase{
            {"--metal", "L1_TOP", "--width", "1e9"}, 1, "the width 1000000000 µm is beyond 1 m"},
        ExitCase{{"--metal", "L1_TOP", "--width", "3e5", "--spacing", "5e5"},
                 1,
                 "the line is 1.1 m across"}));

// Values between the commas of a list, a linear or a logarithmic sweep.
TEST(CliLine, FrequencyListsAndSweeps) {
  // Each case pairs the --freq options with the frequencies expected in the CSV rows. 1e9:3e9:3
  // steps by 1e9, and with --sweep log 1e6:1e9:4 steps by a factor of 10.
  const std::vector<std::pair<std::vector<std::string>, std::vector<double>>> cases = {
      {{"--freq", "1e9"}, {1e9}},
      {{"--freq", "1e9,5e8"}, {1e9, 5e8}},
      {{"--freq", "1e9:3e9:3"}, {1e9, 2e9, 3e9}},
      {{"--freq", "1e6:1e9:4", "--sweep", "log"}, {1e6, 1e7, 1e8, 1e9}},
  };
  for (const auto& [options, expected] : cases) {
    std::vector<std::string> args = {"line",    kExample, "--metal",  "L1_TOP",
                                     "--width", "350",    "--format", "csv"};
    args.insert(args.end(), options.begin(), options.end());
    Result r = RunCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    // The first line is the fixed header with 12 columns.
    std::getline(lines, line);
    EXPECT_EQ(line,
              "mode,frequency_hz,r_ohm_per_m,l_h_per_m,g_s_per_m,c_f_per_m,z0_re_ohm,z0_im_ohm,"
              "eeff,loss_conductor_db_per_mm,loss_dielectric_db_per_mm,loss_total_db_per_mm");
    for (double f : expected) {
      ASSERT_TRUE(std::getline(lines, line)) << r.out;
      EXPECT_TRUE(line.starts_with("single,")) << line;
      // Skipping the 7 characters of "single," leaves the frequency column, which must match the
      // expected value within a relative 1e-12.
      EXPECT_NEAR(std::atof(line.c_str() + 7) / f, 1, 1e-12) << line;
      // 11 commas mean 12 fields, the same as the header.
      EXPECT_EQ(std::count(line.begin(), line.end(), ','), 11) << line;
    }
    // No row may follow the last expected frequency.
    EXPECT_FALSE(std::getline(lines, line)) << r.out;
  }
}

TEST(CliLine, ASweepAsTextAndJsonPerMode) {
  // A coupled pair over three frequencies, so the text report prints one table per mode.
  Result text = RunCli({"line", kExample, "--metal", "L1_TOP", "--width", "200", "--spacing", "200",
                        "--freq", "1e9:1e10:3"});
  ASSERT_EQ(text.status, 0) << text.err;
  for (const char* part :
       {"\neven mode by frequency:\n", "\nodd mode by frequency:\n", "  f [Hz]  ", "Re Z0 [Ω]",
        "total [dB/mm]", "  10000000000  ", "Roughness: none (smooth metals)\n"}) {
    EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
  }
  Result json = RunCli({"line", kExample, "--metal", "L1_TOP", "--width", "200", "--spacing", "200",
                        "--freq", "1e9:1e10:3", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  // 1e9:1e10:3 is linear by default, so the middle value is (1e9 + 1e10) / 2 = 5.5e9.
  EXPECT_NE(json.out.find("\"sweep\": {\"frequency_hz\": [1000000000, 5500000000, 10000000000]"),
            std::string::npos)
      << json.out;
  for (const char* mode : {"\"even\": {\"r_ohm_per_m\": [", "\"odd\": {\"r_ohm_per_m\": ["}) {
    const size_t at = json.out.find(mode);
    ASSERT_NE(at, std::string::npos) << mode;
    // The text is cut at the first ']' after the mode's r_ohm_per_m array. Two commas mean three
    // values, one per frequency.
    const std::string array = json.out.substr(at, json.out.find(']', at) - at);
    EXPECT_EQ(std::count(array.begin(), array.end(), ','), 2) << array;
  }
  // This example has no conducting dielectric, so the warning list is empty.
  EXPECT_NE(json.out.find("\"warnings\": []"), std::string::npos);
}

TEST(CliLine, TheReportSaysWhichRoughnessAndWhatResistance) {
  Result rough = RunCli({"line", kExample, "--metal", "L1_TOP", "--width", "350", "--freq", "1e9",
                         "--roughness", "1.5", "--roughness-model", "groiss"});
  ASSERT_EQ(rough.status, 0) << rough.err;
  // One --roughness value applies to every face of the trace and to the plane below, and the
  // report names the model chosen.
  EXPECT_NE(rough.out.find("Roughness (RMS, Groiss factor): trace top 1.5, bottom 1.5, sides 1.5 "
                           "µm; plane below 1.5 µm\n"),
            std::string::npos)
      << rough.out;
  // The NiP film: 25 Ω/sq over 200 µm.
  Result film = RunCli({"line", kExample, "--metal", "L1_RES", "--width", "200", "--freq", "1e9"});
  ASSERT_EQ(film.status, 0) << film.err;
  // 25 Ω/sq over a width of 200 µm gives 25 / 0.0002 m = 125000 Ω/m.
  EXPECT_NE(film.out.find("DC resistance of the trace: 125000 Ω/m (resistive metal, 25 Ω/sq, flat "
                          "in frequency)\n"),
            std::string::npos)
      << film.out;
}

TEST(CliLine, AConductingSubstrateIsWarnedOf) {
  // The same warning must appear in the text report and in the JSON warnings array, where its
  // quotes are escaped.
  for (const char* format : {"text", "json"}) {
    Result r = RunCli({"line", kChip, "--metal", "TM", "--width", "10", "--below", "GND", "--freq",
                       "1e9", "--format", format});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string(format) == "text"
                             ? "Warning: dielectric \"Si_substrate_10_S/m\" (10 S/m) holds "
                             : "\"warnings\": [\"dielectric \\\"Si_substrate_10_S/m\\\" (10 S/m)"),
              std::string::npos)
        << r.out;
  }
}

TEST(CliLine, WritesTheTouchstoneFileOfALength) {
  test_support::TempDir dir;
  const std::string path = dir.file("line.s2p");
  // --ref 75 and --touchstone-format ma must appear in the option line as "R 75" and "MA".
  Result r =
      RunCli({"line", kExample, "--metal", "L1_TOP", "--width", "350", "--freq", "1e9:2e9:2",
              "--length", "25", "--touchstone", path, "--ref", "75", "--touchstone-format", "ma"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = test_support::ReadBytes(path);
  EXPECT_TRUE(text.starts_with("! S-parameters of 25 mm of L1_TOP, W = 350 um")) << text;
  // The option line is followed directly by the first frequency's data line.
  EXPECT_NE(text.find("\n# Hz S MA R 75\n1000000000 "), std::string::npos) << text;
  EXPECT_NE(text.find("\n2000000000 "), std::string::npos) << text;
  // A pair is a 4-port: four lines per frequency.
  const std::string pair = dir.file("pair.S4P");
  // The upper-case .S4P extension is accepted like .s4p.
  r = RunCli({"line", kExample, "--metal", "L1_TOP", "--width", "200", "--spacing", "200", "--freq",
              "1e9", "--length", "25", "--touchstone", pair});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string four = test_support::ReadBytes(pair);
  // With one frequency, four of the six newlines end the four data lines; the other two end the
  // lines before them.
  EXPECT_EQ(std::count(four.begin(), four.end(), '\n'), 6) << four;
}

// A pair on two levels that is not symmetric has no modes: its losses are refused, never NaN.
TEST(CliLine, AnUnsymmetricBroadsidePairHasNoLosses) {
  test_support::TempDir dir;
  // The refusal must happen both for the report and for the Touchstone file.
  for (const char* extra : {"", "touchstone"}) {
    std::vector<std::string> args = {"line",    kExample,  "--metal", "L2_GND",  "--metal2",
                                     "L3_PWR",  "--width", "200",     "--above", "0",
                                     "--below", "GND",     "--freq",  "1e9"};
    if (std::string(extra) == "touchstone") {
      // Each literal is copied into a std::string before it is appended.
      for (const std::string a : {"--length", "10", "--touchstone"}) args.push_back(a);
      args.push_back(dir.file("pair.s4p"));
    }
    Result r = RunCli(args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("symmetric pair only"), std::string::npos) << r.err;
    // The refused run must not print NAN in place of losses.
    EXPECT_EQ(r.out.find("NAN"), std::string::npos);
  }
  // Without a frequency it has its matrices.
  Result plain = RunCli({"line", kExample, "--metal", "L2_GND", "--metal2", "L3_PWR", "--width",
                         "200", "--above", "0", "--below", "GND"});
  // With no --freq no losses are asked for, so the same pair succeeds and prints its capacitance
  // matrix.
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("C [pF/m]"), std::string::npos) << plain.out;
}

// The numbers of the options as strtod reads them in the C locale, whatever the process's.
TEST(CliNumbers, ReadAsTheCLocaleReadsThem) {
  // Leading whitespace, a sign, a bare leading or trailing dot and inf are accepted. Trailing
  // text, a comma as decimal mark, doubled signs, empty input and 1e400, which overflows a double,
  // are refused.
  const struct {
    const char* text;
    bool number;
    double value;
  } cases[] = {
      {"0.5", true, 0.5},      {"+2", true, 2},
      {" 3e2", true, 300},     {"-1.25E-3", true, -1.25e-3},
      {".5", true, 0.5},       {"7.", true, 7},
      {"inf", true, INFINITY}, {"-Infinity", true, -INFINITY},
      {"1,5", false, 0},       {"1.5 ", false, 0},
      {"", false, 0},          {" ", false, 0},
      {"+-1", false, 0},       {"++1", false, 0},
      {"+", false, 0},         {"1e400", false, 0},
      {"12x", false, 0},       {"1.5.2", false, 0},
  };
  for (const auto& c : cases) {
    double value = 0;
    // ReadNumber returns whether the whole text was a number. The value is checked only when it
    // was.
    EXPECT_EQ(cli::ReadNumber(c.text, value), c.number) << c.text;
    if (c.number) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  double value = 0;
  // nan is read as a number; it is refused later by the range checks, as the "is not finite"
  // messages in the exit cases show.
  EXPECT_TRUE(cli::ReadNumber("nan", value));
  EXPECT_TRUE(std::isnan(value));
}

// Range messages never spell out the largest double.
TEST(CliLine, RangeMessagesAreWords) {
  // Each width is refused as wrong usage, and the message must never contain the digits 179769,
  // which begin the largest double, about 1.79769e308.
  for (const char* width : {"0", "-1", "nan", "inf"}) {
    Result r = RunCli({"line", kExample, "--metal", "L1_TOP", "--width", width});
    EXPECT_EQ(r.status, 2) << width;
    EXPECT_EQ(r.err.find("179769"), std::string::npos) << r.err;
  }
}

// Overlapping copper and a stack-up of absurd height are refused naming what is wrong; no INF
// or NaN is printed.
TEST(CliLine, RefusesCopperThatMeetsTheTraceAndAbsurdStacks) {
  const std::string data = STAKWISE_TEST_DATA "/lines/";
  // A plane whose thickness reaches the trace's level is refused, and the message names both
  // metals.
  Result plane =
      RunCli({"line", data + "plane_through_trace.stak", "--metal", "TOPCU", "--width", "100"});
  EXPECT_EQ(plane.status, 1);
  EXPECT_NE(plane.err.find("\"PLANE\" on level GND (35 µm thick) grows into the trace \"TOPCU\""),
            std::string::npos)
      << plane.err;
  // A dielectric so thick that the stack-up passes 1 m is refused before any solve.
  Result huge = RunCli({"line", data + "huge_dielectric.stak", "--metal", "T", "--width", "100"});
  EXPECT_EQ(huge.status, 1);
  EXPECT_NE(huge.err.find("beyond 1 m"), std::string::npos) << huge.err;
  // Both refusals leave standard output empty, and neither message contains INF or NAN.
  for (const Result* r : {&plane, &huge}) {
    EXPECT_EQ(r->out, "");
    EXPECT_EQ(r->err.find("INF"), std::string::npos);
    EXPECT_EQ(r->err.find("NAN"), std::string::npos);
  }
}

TEST(CliLine, AFileNoReaderTakesIsWrongUsage) {
  // A .txt file matches no reader, so this counts as wrong usage (status 2), whether or not the
  // file exists.
  Result r = RunCli({"line", "board.txt", "--metal", "L1_TOP", "--width", "100"});
  EXPECT_EQ(r.status, 2);
}

}  // namespace
