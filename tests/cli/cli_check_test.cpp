// The check and diff commands end to end: files of every readable format, exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cli/cli.h"
#include "run_cli.h"
#include "test_support.h"

using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

namespace {

const std::string kFaulty = STAKWISE_TEST_DATA "/check/faulty.stak";
const std::string kBoard = STAKWISE_EXAMPLES "/rf_board_4layer.stak";
const std::string kIc = STAKWISE_EXAMPLES "/ic_backend_6metal.stak";

TEST(CliCheck, EachFindingWithItsFileAndLineAndASummary) {
  Result r = RunCli({"check", kFaulty});
  // Any error makes the status 1.
  EXPECT_EQ(r.status, 1);
  for (const std::string line :
       {":2: warning: DIEL thickness \"abc\" is not a number, read as 0\n",
        ":2: error: dielectric 1 \"Laminate\": thickness 0 µm is not positive\n",
        ":5: warning: metal \"Copper\" (TOP_CU): 35000 µm is implausible for a metal: entered "
        "in nm?\n",
        ":8: error: via \"Copper\" (V33): starts and ends on the same level (3 to 3)\n",
        ":9: error: metal \"Copper\" (TOP_CU): GDSII mapping \"70000;0\" is not layer or "
        "layer;datatype in 0 to 65535\n"}) {
    // Every finding starts with the file's path and then ":line:", so each expected line is
    // searched for with the path in front.
    EXPECT_NE(r.out.find(kFaulty + line), std::string::npos) << line << r.out;
  }
  // The summary counts every finding in the file. Only 3 errors and 2 warnings are listed above,
  // so 3 more warnings are counted here without being pinned.
  EXPECT_TRUE(r.out.ends_with("1 file checked: 3 errors, 5 warnings, 0 notes\n")) << r.out;
}

// The Sonnet and substrate readers' notes, and findings on their entries, come with lines.
TEST(CliCheck, ImportedFilesGiveTheirNotesAndFindingsWithLines) {
  const std::string data = STAKWISE_TEST_DATA;
  struct Case {
    std::string file;
    std::vector<std::string> lines;  // each after the file's name
    std::string tail;
  };
  // A tail may count notes that are not listed: lossy_cover lists 1 note but its tail counts 2,
  // and layer_not_a_number lists none but its tail counts 1.
  const Case cases[] = {
      {data + "/son/notes/layer_not_a_number.son",
       {":13: warning: dielectric layer permittivity \"3,3\" is not a number, read as 0\n",
        ":13: error: dielectric 1 \"Laminate\": permittivity 0 is below 1\n"},
       "1 file checked: 1 error, 1 warning, 1 note\n"},
      {data + "/son/notes/lossy_cover.son",
       {":8: note: bottom cover metal \"Brass plate\" (NOR) is not taken: a stack-up has no box "
        "covers\n"},
       "1 file checked: 0 errors, 0 warnings, 2 notes\n"},
      // Placed metals and vias are given layer names, so none is saved without its level.
      {data + "/son/v12_mil_crlf.son",
       {":26: note: the project gives its metals and vias no layer names: each placed one is "
        "named after its material so that a saved file keeps its level (Copper, Thin_film, "
        "Copper_1, Via1)\n"},
       "1 file checked: 0 errors, 0 warnings, 1 note\n"},
      {data + "/slm/notes/metal_unknown_unit.slm",
       {":8: warning: MET1 thickness unit \"furlong\" is not known, read as micrometres\n"},
       "1 file checked: 0 errors, 1 warning, 0 notes\n"},
      {data + "/slm/notes/via_unknown_kind.slm",
       {":9: warning: MET2 via kind \"9\" is not known, read with conductivity 0\n",
        ":9: warning: via \"Via12\" (Via12): conductivity 0 S/m is low for a metal\n"},
       "1 file checked: 0 errors, 2 warnings, 0 notes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The exit status is not checked here; only the lines and the summary are.
    Result r = RunCli({"check", c.file});
    for (const std::string& line : c.lines) {
      EXPECT_NE(r.out.find(c.file + line), std::string::npos) << line << r.out;
    }
    EXPECT_TRUE(r.out.ends_with(c.tail)) << r.out;
  }
}

// A name or a file name holding a line end, a terminal escape or a direction override cannot
// forge a line of the output or hide part of one: every line the tool prints starts as its
// own lines do, and none holds such a character.
TEST(CliCheck, NamesCannotForgeOrHideALineOfTheOutput) {
  TempDir dir;
  const std::string forged = "\nother.stak:7: error: forged\r\x1B[2K\xE2\x80\xAE";
  const std::string xml = dir.file("bad.xml");
  // The XML puts a line end and a tab into a dielectric name through the character references
  // &#10; and &#9;.
  WriteBytes(xml,
             "<Stackup><Materials><Material Name=\"L\" Type=\"Dielectric\" Permittivity=\"3\"/>"
             "</Materials><ELayers LengthUnit=\"um\"><Dielectrics><Dielectric Name=\"A&#10;"
             "other.stak:7: error: forged&#9;\xE2\x80\xAE\" Material=\"none\" Thickness=\"1\"/>"
             "</Dielectrics><Layers><Substrate Offset=\"0\"/></Layers></ELayers></Stackup>");
  // A name that reads as a line end where the decoder takes an overlong form.
  const std::string overlong = dir.file("overlong.stak");
  // A byte-order mark and CRLF line ends, with the hostile bytes placed in a DIEL name and in the
  // METAL layer name L1.
  WriteBytes(overlong,
             "\xEF\xBB\xBF"
             "DIEL 0 1 1 0 0 0 \"A\xE0\x80\x8Aother.stak:7: error: forged\"\r\n"
             "METAL L1\xE2\x80\xAE 0 0 0 0 0 4 \"Cu\" 9 \"Normal\" 58000000 1 1 0 \"Default\"\r\n");
  // Here the hostile text is in the file's own path, which every finding is prefixed with.
  const std::string oddPath = dir.file("odd" + forged + ".stak");
  WriteBytes(oddPath, "DIEL 0 1 1 0 0 0 \"A\"\r\n");
  struct Run {
    std::vector<std::string> args;
    const char* shown;  // how the hostile part is shown
  } runs[] = {{{"check", xml}, "A\\nother.stak:7: error: forged\\t\\u202E"},
              {{"check", overlong}, "(L1\\u202E)"},
              {{"check", oddPath}, "odd\\nother.stak:7: error: forged\\r\\x1B[2K\\u202E.stak"},
              {{"show", xml}, "A\\nother.stak"},
              {{"convert", xml, dir.file("x.stak")}, "A\\nother.stak"},
              {{"diff", overlong, oddPath}, "odd\\nother.stak"}};
  for (const auto& [args, shown] : runs) {
    SCOPED_TRACE(args[0] + " " + args[1]);
#ifdef _WIN32
    // Windows file names cannot hold line ends or escapes: only the names inside files apply.
    if (std::find(args.begin(), args.end(), oddPath) != args.end()) continue;
#endif
    Result r = RunCli(args);
    // Both standard output and standard error are checked, line by line.
    for (const std::string* text : {&r.out, &r.err}) {
      std::istringstream lines(*text);
      for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.starts_with("other.stak")) << line;
        // No line may hold a control byte below 0x20 or DEL.
        for (unsigned char c : line) EXPECT_FALSE(c < 0x20 || c == 0x7F) << line;
        EXPECT_EQ(line.find("\xE2\x80\xAE"), std::string::npos) << line;
      }
    }
    // The hostile text must still be shown, in its escaped form, rather than dropped.
    EXPECT_NE((r.out + r.err).find(shown), std::string::npos) << r.out << r.err;
  }
}

TEST(CliCheck, ExitStatusFollowsTheWorstFindingAndStrict) {
  TempDir dir;
  const std::string warned = dir.file("warned.stak");
  // The DIEL line is fine; only the BOGUS line gives a warning.
  WriteBytes(warned, "DIEL 10 4 1 0 0 0 \"Ox\"\r\nBOGUS line\r\n");
  // Text that yields no stack-up at all is an error, not a file with nothing to find.
  const std::string prose = dir.file("prose.stak");
  WriteBytes(prose, "no stack-up here\r\n");
  const std::string missing = dir.file("missing.stak");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string tail;
  } cases[] = {
      {{"check", kBoard, kIc}, 0, "2 files checked: 0 errors, 0 warnings, 0 notes\n"},
      {{"check", warned}, 0, "1 file checked: 0 errors, 1 warning, 0 notes\n"},
      {{"check", "--strict", warned}, 1, "1 file checked: 0 errors, 1 warning, 0 notes\n"},
      {{"check", kBoard, missing}, 1, "2 files checked: 1 error, 0 warnings, 0 notes\n"},
      {{"check", dir.file("x.txt")}, 1, "1 file checked: 1 error, 0 warnings, 0 notes\n"},
      {{"check", prose}, 1, "1 file checked: 1 error, 0 warnings, 0 notes\n"},
  };
  for (const Case& c : cases) {
    Result r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(r.out.ends_with(c.tail)) << r.out;
  }
  // A missing file argument and an unknown --format are usage errors, with status 2.
  EXPECT_EQ(RunCli({"check"}).status, 2);
  EXPECT_EQ(RunCli({"check", "--format", "xml", kBoard}).status, 2);
}

// A resistor is written by its sheet resistance: without Rdc or a film it is a short.
TEST(CliCheck, AResistorWithoutASheetResistanceIsWarnedOf) {
  TempDir dir;
  const std::string path = dir.file("res.stak");
  WriteBytes(path,
             "DIEL 10 4 1 0 0 0 \"Ox\"\r\n"
             "METAL R1 0 0 0 0 0 1 \"Film\" 0 \"Resistor\" 40000 1 0 2 \"Default\"\r\n"
             "METAL R2 0 0 0 0 0 1 \"Bare\" 0 \"Resistor\" 0 0 0 2 \"Default\"\r\n");
  Result r = RunCli({"check", path});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(path + ":3: warning: metal \"Bare\" (R2): resistor without a sheet "
                              "resistance"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(r.out.ends_with("1 file checked: 0 errors, 1 warning, 0 notes\n")) << r.out;
}

TEST(CliCheck, JsonArrayForScripts) {
  TempDir dir;
#ifdef _WIN32
  // No quote can be in a Windows file name; the path's backslashes are escaped instead.
  const std::string file = dir.file("quote.stak");
#else
  // A quote in the path makes the test check that the JSON escapes it.
  const std::string file = dir.file("q\"uote.stak");
#endif
  WriteBytes(file, "DIEL 10 0.5 1 0 0 0 \"Ox\"\r\n");
  Result r = RunCli({"check", "--format", "json", file, kBoard});
  EXPECT_EQ(r.status, 1);
  std::string escaped;
  // Quotes and backslashes are escaped as JSON strings escape them, so the expected path matches
  // on every platform.
  for (char c : file) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  // A permittivity of 0.5 is an error, so the status is 1. The clean board adds nothing to the
  // array.
  EXPECT_EQ(r.out, "[\n {\"file\": \"" + escaped +
                       "\", \"line\": 1, \"severity\": \"error\", \"entry\": \"dielectric 0 "
                       "\\\"Ox\\\"\", \"message\": \"permittivity 0.5 is below 1\"}\n]\n");
  // With no findings at all, the output is an empty array.
  EXPECT_EQ(RunCli({"check", "--format", "json", kBoard}).out, "[]\n");
}

TEST(CliDiff, OneChangedThicknessIsExactlyTheDifference) {
  TempDir dir;
  std::string text = ReadBytes(kBoard);
  const std::string from = "DIEL 710 4.6", to = "DIEL 717.1 4.6";
  // Only one thickness changes, from 710 µm to 717.1 µm.
  text.replace(text.find(from), from.size(), to);
  const std::string changed = dir.file("changed.stak");
  WriteBytes(changed, text);
  Result r = RunCli({"diff", kBoard, changed});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "A: " + kBoard + "\nB: " + changed +
                       "\ndielectric 2 \"FR4_core\": thickness 710 µm vs 717.1 µm\n1 difference\n");
  // The change is 7.1 µm, about 1% of 710 µm, and with --tol 0.02 diff finds no difference and
  // exits 0.
  EXPECT_EQ(RunCli({"diff", "--tol", "0.02", kBoard, changed}).status, 0);
  EXPECT_EQ(RunCli({"diff", kBoard, kBoard}).status, 0);
}

TEST(CliDiff, ASonnetProjectExportedFromAStackUpComparesEqualInWhatItCarries) {
  TempDir dir;
  for (const std::string& example : {kBoard, kIc}) {
    const std::string project = dir.file("exported.son");
    ASSERT_EQ(RunCli({"convert", example, project}).status, 0);
    Result r = RunCli({"diff", example, project});
    // Levels are not carried by a Sonnet project; they are reported as not compared and do not
    // count as a difference.
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("not compared: levels (not carried by Sonnet project)\n"),
              std::string::npos);
    // A changed permittivity in the project is found.
    std::string text = ReadBytes(project);
    const size_t at = text.find(" 4.35 ");
    // The kIc example has no 4.35 permittivity, so it only checks the round trip.
    if (example == kIc) continue;  // no such permittivity there
    ASSERT_NE(at, std::string::npos);
    // " 4.35 " is 6 characters; the spaces keep the match from landing inside a longer number.
    text.replace(at, 6, " 4.45 ");
    WriteBytes(project, text);
    Result changed = RunCli({"diff", example, project});
    EXPECT_EQ(changed.status, 1);
    EXPECT_NE(changed.out.find("permittivity 4.35 vs 4.45"), std::string::npos) << changed.out;
  }
}

TEST(CliDiff, WrongUsageAndUnreadableFiles) {
  TempDir dir;
  EXPECT_EQ(RunCli({"diff", kBoard}).status, 2);
  // A negative tolerance is a usage error.
  EXPECT_EQ(RunCli({"diff", "--tol", "-1", kBoard, kBoard}).status, 2);
  Result missing = RunCli({"diff", kBoard, dir.file("gone.stak")});
  // A file that cannot be read gives status 2 here. Its name goes to standard error and nothing
  // goes to standard output.
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("gone.stak"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");
}

}  // namespace
