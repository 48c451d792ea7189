/*
 * Tests the command-line tool's show, convert and render commands, each run through RunCli, whose
 * Result carries the exit status and the captured standard output and error. Inputs are the
 * shipped examples, the test data fixtures, or small native files written into a TempDir as CRLF
 * text. Outputs are read back as raw bytes and searched for exact rows, lines or records. Exit
 * status 2 stands for wrong usage and 1 for a file that cannot be read, written or mapped, and
 * most failure tests end by counting the TempDir's files to show that nothing was written.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_render.h"
#include "drawing/cross_section.h"
#include "interchange/write_son.h"
#include "model/text_file.h"
#include "render_fixture.h"
#include "run_cli.h"
#include "test_support.h"

using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

namespace {

// The four-layer board example is the input of most tests, and it is itself writer output, so a
// plain convert copies it byte for byte.
const std::string kExample = STAKWISE_EXAMPLES "/rf_board_4layer.stak";

}  // namespace

TEST(CliShow, PrintsTheThreeTablesWithoutHiddenColumns) {
  Result r = RunCli({"show", kExample});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  // At least 14 lines, so the fixed indexes used below stay inside the output.
  ASSERT_GE(all.size(), 14u);
  EXPECT_EQ(all[0],
            "\tThickness [µm]\tMaterial name\teps_r\tS/m\tOhm*cm\tµr\ttand\ttanm\tMetal on level");
  // Level 0 is the air on top; its five empty material cells keep their tabs, and the last cell
  // lists both metals on that level.
  EXPECT_EQ(all[1], "  0\t1000\tAir\t1\t\t\t\t\t\tL1_TOP L1_RES");
  // The blank line closes the dielectric table after four levels and opens the metal table.
  EXPECT_EQ(all[5], "");
  EXPECT_EQ(
      all[6],
      "DXF\tGDSII\tCadence layer\tLevel\tMaterial name\tThickness\tOhm/sq\tS/m\tMetal details");
  // The example names DXF and GDSII layers, so the metal table keeps both mapping columns.
  EXPECT_EQ(all[7],
            "TOP_COPPER\t1;0\tL1_TOP\t0\tCopper\t35µm\t492.6 "
            "uOhm/sq\t5.800E7\t\"ThickMetalModel\", NS=2");
  // The last line is the last via row, and its empty DXF cell still starts it with a tab.
  EXPECT_EQ(all.back(),
            "\t52;0\tVIA_L3L4\t2 (L3_PWR)\tGND (L4_BOT)\tCopper_filled\t5.800E7\t\"Via Volume\" "
            "Solid");
}

TEST(CliShow, HiddenMappingColumnsAreLeftOut) {
  TempDir dir;
  std::string path = dir.file("plain.stak");
  // One dielectric and one metal, with no DXF or GDSII names and no via.
  WriteBytes(path,
             "DIEL 10 2 1 0 0 0 \"d\"\r\nMETAL M1 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 1 0 2 "
             "\"Default\"\r\n");
  Result r = RunCli({"show", path});
  ASSERT_EQ(r.status, 0) << r.err;
  // Right after the blank line the metal table starts at Cadence layer: the empty mapping columns
  // are gone.
  EXPECT_NE(r.out.find("\n\nCadence layer\tLevel\tMaterial name"), std::string::npos) << r.out;
  // Level 0 of a single dielectric is its bottom face: GND.
  EXPECT_NE(r.out.find("\nM1\tGND\tCu\t1µm\tLossless\tINF\t\"Normal\", CR=0\n"), std::string::npos)
      << r.out;
  // The via table ends the output with its header alone, as the file defines no via.
  EXPECT_TRUE(r.out.ends_with(
      "\n\nCadence layer\tStart level\tEnd level\tMaterial name\tS/m\tVia details\n"));
}

// The tables hold the editor's 254 rows; what they leave out is told on standard error.
TEST(CliShow, SaysHowManyRowsEachTableLeftOut) {
  TempDir dir;
  const std::string path = dir.file("many.stak");
  std::string text;
  // 300 dielectrics, which is 46 over the limit of 254.
  for (int i = 0; i < 300; ++i) text += "DIEL 10 2 1 0 0 0 \"d" + std::to_string(i) + "\"\r\n";
  // 255 metals, which is one over the limit.
  for (int i = 0; i < 255; ++i) text += "MATERIAL \"m\" 0 0 0 0 1 \"Normal\" INF 1 0 2\r\n";
  // Exactly 254 vias fill their table, so no line is written for them.
  for (int i = 0; i < 254; ++i)
    text += "VMATERIAL \"v\" 0 0 0 1 \"Volume\" INF 10 100 \"Solid\"\r\n";
  WriteBytes(path, text);
  Result r = RunCli({"show", path});
  ASSERT_EQ(r.status, 0) << r.err;
  // One line for each table that lost rows, in table order, each naming the file and the count
  // left out.
  EXPECT_EQ(r.err, "stakwise-cli: " + path +
                       ": 46 of 300 dielectrics not shown (a table shows at most 254 rows)\n"
                       "stakwise-cli: " +
                       path + ": 1 of 255 metals not shown (a table shows at most 254 rows)\n");
  // A file within the limits writes nothing to standard error.
  EXPECT_EQ(RunCli({"show", kExample}).err, "");
}

TEST(CliShow, ZColumnGivesEveryEntrysHeightAboveTheBottom) {
  TempDir dir;
  std::string path = dir.file("z.stak");
  // A 10 µm dielectric over a 500 µm core, a 3 µm metal and a resistor on the face between them, a
  // material on no level, and a via from GND to TOP.
  WriteBytes(path,
             "DIEL 10 2 1 0 0 0 \"top\"\r\nDIEL 500 4 1 0 0 0 \"core\"\r\n"
             "METAL M1 0 0 0 0 0 1 \"Cu\" 0 \"ThickMetalModel\" INF 3 0 2 \"Default\"\r\n"
             "METAL R1 0 0 0 0 0 1 \"Res\" 0 \"Resistor\" INF 3 0 2 \"Default\"\r\n"
             "MATERIAL \"Spare\" 0 0 0 0 1 \"Normal\" INF 0 0 2\r\n"
             "VIA V1 0 0 0 0 0 1 \"Via\" TOP GND \"Volume\" INF 10 0 2 \"Default\" \"PadsOff\" 100 "
             "\"Solid\" \r\n");
  // The same file shown without the flag, for the line-by-line comparison.
  Result plain = RunCli({"show", path});
  Result r = RunCli({"show", path, "--z"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines, plainLines;
  std::istringstream in(r.out), plainIn(plain.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (std::string line; std::getline(plainIn, line);) plainLines.push_back(line);
  ASSERT_EQ(lines.size(), plainLines.size());
  // One cell per output line: the core spans 0 .. 500 and the top dielectric 500 .. 510. M1 rises
  // its 3 µm from 500 to 503, while R1 gets the single height 500. The unplaced Spare gets an
  // empty cell, the via runs from the bottom 0 to the top 510, and blank lines get nothing.
  const std::string zColumn[] = {"\tz [µm]", "\t500 .. 510", "\t0 .. 500", "",
                                 "\tz [µm]", "\t500 .. 503", "\t500",      "\t",
                                 "",         "\tz [µm]",     "\t0 .. 510"};
  ASSERT_EQ(lines.size(), std::size(zColumn));
  for (size_t i = 0; i < lines.size(); ++i) {
    // Without the flag the tables stay exactly the editor's.
    EXPECT_EQ(lines[i], plainLines[i] + zColumn[i]) << i;
  }
}

TEST(CliConvert, WriterOutputComesBackByteForByteInEveryEncoding) {
  TempDir dir;
  // The example's lines, plus one more with non-ASCII letters that every encoding must carry.
  model::TextFile example = model::ReadTextFile(kExample);
  model::TextLines lines;
  for (auto line : example.lines) lines.append(line);
  lines.append("DIEL 5 3.8 1 0 0 0 \"Glas_µ_für\"");  // still a writer line: dielectrics may follow
  for (auto encoding : {model::TextEncoding::Windows1252, model::TextEncoding::Utf8Bom,
                        model::TextEncoding::Utf16LE, model::TextEncoding::Utf16BE}) {
    // Rebuild through the writer first, so the input is exactly what the writer produces.
    std::string in = dir.file("in.stak"), mid = dir.file("mid.stak"), out = dir.file("out.stak");
    // The same lines are written in each of the four encodings in turn, into the same three paths.
    model::WriteTextFile(in, lines, encoding);
    // The first conversion normalises the input; its output is what the second one reads.
    ASSERT_EQ(RunCli({"convert", in, mid}).status, 0);
    Result r = RunCli({"convert", mid, out});
    ASSERT_EQ(r.status, 0) << r.err;
    // Converting writer output again must change no byte.
    EXPECT_EQ(ReadBytes(out), ReadBytes(mid)) << model::EncodingName(encoding);
    // The output keeps the input's encoding, so a UTF-16 file stays UTF-16.
    EXPECT_EQ(model::ReadTextFile(out).encoding, encoding);
    // The name with µ and ü comes through decoding and encoding intact.
    EXPECT_NE(model::ReadTextFile(out).lines.Joined().find("Glas_µ_für"), std::string::npos);
  }
  // The example itself is writer output.
  std::string copy = dir.file("copy.stak");
  // Converting the example straight to a copy gives its exact bytes.
  ASSERT_EQ(RunCli({"convert", kExample, copy}).status, 0);
  EXPECT_EQ(ReadBytes(copy), ReadBytes(kExample));
}

TEST(CliConvert, ErrorsAndExitStatus) {
  TempDir dir;
  std::string out = dir.file("out.stak");
  // Each case gives the arguments, the expected exit status, and a text the error must hold.
  // Status 2 is for a missing or unknown subcommand, a missing OUTPUT, or a file kind no reader or
  // writer takes; status 1 is for an absent file or a folder that does not exist.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string inMessage;
  } cases[] = {
      {{}, 2, "subcommand"},
      {{"frobnicate"}, 2, ""},
      {{"convert", kExample}, 2, "OUTPUT"},
      {{"convert", kExample, dir.file("out.xyz")}, 2, "out.xyz"},
      {{"convert", dir.file("notes.txt"), out}, 2, "notes.txt"},
      {{"convert", dir.file("absent.stak"), out}, 1, "absent.stak"},
      {{"show", dir.file("absent.stak")}, 1, "absent.stak"},
      {{"convert", kExample, dir.file("no/such/folder/out.stak")}, 1, "no/such/folder/out.stak"},
  };
  for (const auto& c : cases) {
    Result r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // An empty inMessage, as for the unknown subcommand, is found at position 0 of any error text,
    // so only the status is checked.
    EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << r.err;
  }
  // Neither any output nor any of the named inputs was created, so the folder stays empty.
  EXPECT_EQ(dir.count(), 0u);  // nothing written by a failed command
  // Asking for help is no error.
  EXPECT_EQ(RunCli({"--help"}).status, 0);
}

namespace {

// Fixture folders of Sonnet projects and substrate files, ending in the slash the cases append
// file names to.
const std::string kSonData = STAKWISE_TEST_DATA "/son/";
const std::string kSlmData = STAKWISE_TEST_DATA "/slm/";

}  // namespace

TEST(CliInterchange, ReadsSonnetProjectsSubstrateFilesAndBoards) {
  TempDir dir;
  // Each case reads one foreign file. Shown, it must print the note and a table cell; converted,
  // the native file must hold the given line.
  struct Case {
    std::string input;
    std::string note;     // on standard error
    std::string inTable;  // in the printed tables
    std::string native;   // a line of the converted native file
  } cases[] = {
      {kSonData + "v12_mil_crlf.son",
       "Sonnet project was imported.\nPlease map metals and vias to the correct stackup position "
       "now and assign the layer names.\n",
       "\tCopper_1\t35.56µm\t", "DIEL 2540 1 1 0 0 0 \"Air\""},
      {kSlmData + "board_codes.slm",
       "The following metals layers have been set to thin metal: ResA ResB \n", "\tCore_TM\t",
       "DIEL 18 4.4 1 0.02 0 0 \"Core_TM\""},
      {kSlmData + "ic_unit_words.slm", "", "\tMetal1\t0.5µm\t",
       "DIEL 0.5 11.9 1 0 0 10 \"Silicon_TM\""},
      {STAKWISE_TEST_DATA "/kicad/two_layer_masks.kicad_pcb", "", "\tFR4\t4.5\t",
       "DIEL 1545 4.5 1 0.02 0 0 \"FR4\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Result shown = RunCli({"show", c.input});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // The note must match exactly, so a case with an empty note expects nothing on standard error.
    EXPECT_EQ(shown.err, c.note);
    EXPECT_NE(shown.out.find(c.inTable), std::string::npos) << shown.out;

    std::string out = dir.file("out.stak");
    Result converted = RunCli({"convert", c.input, out});
    ASSERT_EQ(converted.status, 0) << converted.err;
    // The native file ends each line in CRLF, so the line is searched with it.
    EXPECT_NE(ReadBytes(out).find(c.native + "\r\n"), std::string::npos) << ReadBytes(out);
  }
}

TEST(CliInterchange, WritesEveryExportFormat) {
  TempDir dir;
  // Each case converts the example to one output, with the given options, and checks the file's
  // opening bytes and one record inside it.
  struct Case {
    std::string output;
    std::vector<std::string> options;
    std::string start;     // the file's first bytes
    std::string contains;  // somewhere in the file
  } cases[] = {
      {"a.son",
       {},
       "FTYP SONPROJ 10 ! Sonnet Project File\r\nVER 13.52\r\n",
       "\r\nMET \"Copper_plated\" 20 VOL 58000000 25\r\nMET \"Copper_filled\" 22 VOL 58000000 "
       "SOLID "
       "10\r\n"},
      {"b.son",
       {"--son-version", "12"},
       "FTYP SONPROJ 4 ! Sonnet Project File\r\nVER 12.52\r\n",
       "\r\nMET \"Copper_plated\" 20 NOR 58000000 0 25\r\n"},
      {"c.son",
       {"--son-version", "13", "--cell-size", "0.5", "1", "--cells", "100", "256"},
       "FTYP SONPROJ 10",
       "\r\nBOX 3 50 256 200 512 20 0\r\n1000 1 1 0 0 0 2 Air\r\n"},
      {"d.son", {}, "FTYP", "\r\nBOX 3 256 256 512 512 20 0\r\n"},
      {"e.lay",
       {},
       "Not_defined metal_boundary 1 0 0 \"Copper\" on 0\r\n",
       "\r\nNot_defined via 52 0 2 \"Copper_filled\" on GND\r\n"},
      {"f.lyr",
       {},
       "Not_defined metal_boundary \"TOP_COPPER\" 0 \"Copper\" on 0\r\n",
       "\r\nNot_defined via \"DRILL PLATED\" 0 \"Copper_plated\" on GND\r\n"},
      {"g.HTML",
       {},
       "\xEF\xBB\xBF<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n",
       "<title>Stakwise Technology File Editor - rf_board_4layer.stak</title>\r\n"},
  };
  // The extension picks the format whatever its case: g.HTML writes the report with a UTF-8
  // byte-order mark. Version 12 starts with FTYP SONPROJ 4 and VER 12.52 and writes plated copper
  // as NOR, where the default writes VOL. The cell options of c.son change its BOX line from the
  // one d.son gets without them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    std::vector<std::string> args = {"convert", kExample, dir.file(c.output)};
    // Options follow the input and the output.
    args.insert(args.end(), c.options.begin(), c.options.end());
    Result r = RunCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = ReadBytes(dir.file(c.output));
    // A file shorter than the expected start gives a shorter substring, and so fails too.
    EXPECT_EQ(bytes.substr(0, c.start.size()), c.start);
    EXPECT_NE(bytes.find(c.contains), std::string::npos) << bytes;
  }
}

TEST(CliInterchange, SonnetExportNamesWhatItLeavesOut) {
  TempDir dir;
  const std::string in = dir.file("rough.stak");
  // Two metals that differ only in model: RoughMetal, which the project cannot carry, and Normal.
  WriteBytes(in,
             "DIEL 10 2 1 0 0 0 \"d\"\r\n"
             "MATERIAL \"Rough\" 0 0 0 0 1 \"RoughMetal\" 58000000 5 0 2\r\n"
             "MATERIAL \"Plain\" 0 0 0 0 1 \"Normal\" 58000000 5 0 2\r\n");
  Result r = RunCli({"convert", in, dir.file("out.son")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The note is the fixed lead-in, followed by the left-out metal's name and reason.
  EXPECT_EQ(r.err, std::string(interchange::kSon13LeftOutNote) +
                       "Rough (RoughMetal without cross-section)\n");
  const std::string bytes = ReadBytes(dir.file("out.son"));
  // The left-out metal appears nowhere in the project.
  EXPECT_EQ(bytes.find("\"Rough\""), std::string::npos) << bytes;
  // The kept metal is written as NOR with its 58000000 S/m.
  EXPECT_NE(bytes.find("\r\nMET \"Plain\" 1 NOR 58000000 0 5\r\n"), std::string::npos) << bytes;
}

// The example's NiP film (4e4 S/m, 1 µm, a resistor model) keeps its 25 Ohm/sq in the project.
TEST(CliInterchange, SonnetExportKeepsAResistorsOhms) {
  TempDir dir;
  Result r = RunCli({"convert", kExample, dir.file("board.son")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string bytes = ReadBytes(dir.file("board.son"));
  // RES carries a sheet resistance of 1 / (4e4 S/m × 1e-6 m) = 25 Ohm/sq.
  EXPECT_NE(bytes.find("\r\nMET \"NiP_25ohm\" 12 RES 25\r\n"), std::string::npos) << bytes;
}

// A file of sheets only builds no conductor in one flow: the note says so, and --thick-metals
// writes each metal with a thickness as a conductor from the z show --z gives it.
TEST(CliEmXml, SheetsOnlyAreNamedAndThickMetalsWritesConductors) {
  TempDir dir;
  const std::string in = dir.file("sheets.stak");
  // 100 µm of air over a 500 µm laminate. TOP (17 µm) and RES (1 µm) sit on the face at 500, BOT
  // has no thickness and sits at GND, and each has a GDSII number.
  WriteBytes(in,
             "DIEL 100 1 1 0 0 0 \"Air\"\r\n"
             "DIEL 500 3.5 1 0.002 0 0 \"Laminate\"\r\n"
             "METAL TOP 0 0 0 0 0 3 \"Cu\" 0 \"Normal\" 58000000 17 0 2 \"Default\"\r\n"
             "METAL RES 0 0 0 0 0 4 \"NiP\" 0 \"Resistor\" 40000 1 0 2 \"Default\"\r\n"
             "METAL BOT 0 0 0 0 0 3 \"Cu\" GND \"Normal\" 58000000 0 0 2 \"Default\"\r\n"
             "GDSLAYER TOP 1;0\r\nGDSLAYER RES 2;0\r\nGDSLAYER BOT 3;0\r\n");
  const std::string note =
      "Every layer written is a sheet: the open flow that meshes volumes takes sheets only beside "
      "a conductor or via, so it builds no conductor from this file. Converting with "
      "--thick-metals writes each metal with a thickness as a conductor of that thickness.\n";
  const std::string sheets = dir.file("sheets.xml");
  Result r = RunCli({"convert", in, sheets});
  ASSERT_EQ(r.status, 0) << r.err;
  // Without the flag every metal is a sheet, so the note is written.
  EXPECT_EQ(r.err, note);
  // As a sheet TOP has no height: Zmin and Zmax are both 500.
  EXPECT_NE(ReadBytes(sheets).find("Name=\"TOP\" Type=\"sheet\" Zmin=\"500\" Zmax=\"500\""),
            std::string::npos);

  const std::string thick = dir.file("thick.xml");
  r = RunCli({"convert", in, thick, "--thick-metals"});
  ASSERT_EQ(r.status, 0) << r.err;
  // With conductors written, the note is gone.
  EXPECT_EQ(r.err, "");
  const std::string bytes = ReadBytes(thick);
  // TOP's 17 µm from 500 gives Zmax 517, and RES's 1 µm gives 501.
  for (const char* layer :
       {"<Layer Name=\"TOP\" Type=\"conductor\" Zmin=\"500\" Zmax=\"517\" Material=\"Cu\"",
        "<Layer Name=\"RES\" Type=\"conductor\" Zmin=\"500\" Zmax=\"501\" Material=\"NiP\"",
        // No thickness: still a sheet.
        "<Layer Name=\"BOT\" Type=\"sheet\" Zmin=\"0\" Zmax=\"0\""}) {
    EXPECT_NE(bytes.find(layer), std::string::npos) << layer << "\n" << bytes;
  }
  // The resistor film becomes a conductor with its own 40000 S/m.
  EXPECT_NE(bytes.find("<Material Name=\"NiP\" Type=\"Conductor\" Permittivity=\"1\" "
                       "DielectricLossTangent=\"0\" Conductivity=\"40000\""),
            std::string::npos)
      << bytes;
  // Only for the XML.
  r = RunCli({"convert", in, dir.file("out.son"), "--thick-metals"});
  // The flag with any other output is wrong usage.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--thick-metals applies only to an EM stack-up XML output"),
            std::string::npos)
      << r.err;
}

TEST(CliInterchange, FailuresWriteNothing) {
  TempDir outputs;
  const std::string plain = outputs.file("plain.stak");
  WriteBytes(plain, "DIEL 10 2 1 0 0 0 \"d\"\r\n");
  // Faults in the content exit with 1. Bad options exit with 2: an old --son-version, --cells with
  // one number, a --cell-size that is not a number or is negative, and a .son option on another
  // output. In every case the error must hold the given words.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string inMessage;
  } cases[] = {
      {{"convert", kSonData + "polygons_cut_off.son", outputs.file("a.stak")},
       1,
       "polygons_cut_off.son\", line 17: the polygon record starting here is cut off by the end "
       "of the file"},
      {{"convert", plain, outputs.file("a.lay")},
       1,
       "No GDSII layer numbers are defined. Please add them before exporting a GDSII mapping "
       "file!"},
      {{"convert", plain, outputs.file("a.lyr")},
       1,
       "No DXF layer names are defined. Please add them before exporting a DXF mapping file!"},
      {{"convert", plain, outputs.file("a.son"), "--son-version", "11"}, 2, "--son-version"},
      {{"convert", plain, outputs.file("a.son"), "--cells", "100"}, 2, "--cells"},
      {{"convert", plain, outputs.file("a.son"), "--cell-size", "abc", "1"}, 2, "\"abc\""},
      {{"convert", plain, outputs.file("a.son"), "--cell-size", "1", "-2"}, 2, "\"-2\""},
      {{"convert", plain, outputs.file("a.html"), "--son-version", "12"}, 2, "only to a .son"},
      {{"convert", plain, outputs.file("a.xml")},
       1,
       "the open flows need at least one metal or via layer with a GDSII layer number"},
  };
  for (const auto& c : cases) {
    Result r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << r.err;
  }
  // Every case failed before writing, so plain.stak is the only file.
  EXPECT_EQ(outputs.count(), 1u);  // only the input
}

TEST(CliConvert, RefusesToWriteOverItsInputOrAProjectsGeometryUnlessForced) {
  TempDir dir;
  const std::string project = dir.file("P.son");
  // A Sonnet project with polygons, copied so that the test may try to overwrite it.
  const std::string original = ReadBytes(kSonData + "v16_mm_variables.son");
  WriteBytes(project, original);
  const std::string native = dir.file("a.stak");
  WriteBytes(native, ReadBytes(kExample));
  struct Case {
    std::vector<std::string> args;
    std::string inMessage;
  } cases[] = {
      {{"convert", project, project}, "it is the input file"},
      {{"convert", project, dir.file("./P.son")}, "it is the input file"},
      {{"convert", native, native}, "it is the input file"},
      {{"convert", kExample, project}, "the Sonnet project there holds 8 polygons"},
  };
  // Each case must fail with 1, give its reason and offer --force.
  for (const Case& c : cases) {
    // The output path names the case; ./P.son is the same file under another spelling.
    SCOPED_TRACE(c.args[2]);
    Result r = RunCli(c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("give --force to replace it"), std::string::npos) << r.err;
  }
  // Neither the project nor the native file was touched.
  EXPECT_EQ(ReadBytes(project), original);
  EXPECT_EQ(ReadBytes(native), ReadBytes(kExample));
  // Forced, the project is replaced; a project without polygons is replaced without asking.
  Result r = RunCli({"convert", kExample, project, "--force"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadBytes(project), original);
  // The forced write left the project without polygons, so this conversion needs no --force.
  r = RunCli({"convert", native, project});
  EXPECT_EQ(r.status, 0) << r.err;
}

// The render command.

TEST(CliRender, SvgFollowsTheOptions) {
  // Each case renders the fixture to the same SVG with its options, then finds the outline of the
  // top band at its expected rows.
  TempDir dir;
  const std::string in = WriteRenderFixture(dir), out = dir.file("cross.svg");
  const struct {
    std::vector<std::string> options;
    // Display heights of the air band's bottom face and of the stack's top. Only the mode and its
    // limits move them; the metal-loss options keep 10 and 15.
    double airBottom, ztop;  // display heights with these options
    std::vector<std::string> texts;
    // Only the --width case overrides 900, and this field must match its option.
    int width = 900;
  } cases[] = {
      {{}, 10, 15, {"17 mOhm/sq", "rho=10.0 k Ohm*cm", "width=\"900\" height=\"1000\""}},
      {{"--mode", "fixed"}, 2, 3, {}},
      {{"--mode", "proportional"}, 110, 210, {}},
      {{"--mode", "semi", "--min", "20", "--max", "INF"}, 120, 220, {}},
      {{"--metal-loss", "conductivity"}, 10, 15, {"5.800E7 S/m", "sigma=10.000 m S/m"}},
      {{"--metal-loss", "Resistance", "--width", "1200"}, 10, 15, {"width=\"1200\""}, 1200},
  };
  for (const auto& c : cases) {
    // Every case fixes the height at 1000, which is the third argument of HeightToY below.
    std::vector<std::string> args = {"render", in, out, "--height", "1000"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Result r = RunCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = ReadBytes(out);
    ASSERT_EQ(svg.rfind("<?xml", 0), 0u);
    // The outline of the top band, from the top of the stack down to its bottom face, and from
    // 50 pixels in from the left to 50 pixels in from the right.
    const int top = drawing::HeightToY(c.ztop, c.ztop, 1000);
    const int bottom = drawing::HeightToY(c.airBottom, c.ztop, 1000);
    // With the default width of 900, the path runs h801 from column 50, because both end columns
    // count: 900 − 100 + 1. The v run likewise counts both end rows.
    const std::string band = "d=\"M50 " + std::to_string(top) + "h" +
                             std::to_string(c.width - 100 + 1) + "v" +
                             std::to_string(bottom - top + 1) + "h";
    EXPECT_NE(svg.find(band), std::string::npos) << band << " with " << c.options.size();
    // The default metal-loss view labels sheet resistance and resistivity; conductivity labels S/m
    // and sigma instead.
    for (const auto& text : c.texts) EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

TEST(CliRender, WrongUsageAndFailuresWriteNothing) {
  TempDir dir;
  // An old file at the output path, which no failing render may touch.
  const std::string in = WriteRenderFixture(dir), out = dir.file("old.png");
  WriteBytes(out, "old picture");
  // Wrong usage exits with 2, including a decimal comma in --max and an input no reader takes;
  // only a missing input exits with 1.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string inMessage;
  } cases[] = {
      {{"render", in, dir.file("x.jpg")}, 2, "must be .svg or .png"},
      {{"render", in, out, "--mode", "wide"}, 2, "--mode"},
      {{"render", in, out, "--width", "0"}, 2, "--width"},
      {{"render", in, out, "--height", "-5"}, 2, "--height"},
      {{"render", in, out, "--min", "x"}, 2, "--min: Cannot convert \"x\""},
      {{"render", in, out, "--max", "1,5"}, 2, "--max: Cannot convert \"1,5\""},
      {{"render", in, out, "--metal-loss", "both"}, 2, "--metal-loss"},
      {{"render", in}, 2, "OUTPUT"},
      {{"render", dir.file("missing.stak"), out}, 1, "missing.stak"},
      {{"render", dir.file("notes.txt"), out}, 2, "No reader takes"},
  };
  for (const auto& c : cases) {
    Result r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.inMessage << ": " << r.err;
    EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << r.err;
  }
  // The old picture is still there, byte for byte.
  EXPECT_EQ(ReadBytes(out), "old picture");
  // Only the fixture and the old picture are in the folder.
  EXPECT_EQ(dir.count(), 2u);
}

TEST(CliRender, PngWithoutThePainterFailsClearlyWhileSvgWorks) {
  TempDir dir;
  const std::string in = WriteRenderFixture(dir);
  // A file of text under a library's name, so loading it as code fails.
  WriteBytes(dir.file("not-a-library"), "plain text, no code");
  // SetPngModulePath changes what later renders load, so the path in use is saved here and put
  // back at the end.
  const std::string previous = cli::PngModulePath();
  // Two ways to miss the painter: a path with nothing there, and a file that is no library.
  for (const std::string& module : {dir.file("absent/stakwise-png"), dir.file("not-a-library")}) {
    SCOPED_TRACE(module);
    cli::SetPngModulePath(module);
    Result png = RunCli({"render", in, dir.file("cross.png")});
    EXPECT_EQ(png.status, 1);
    EXPECT_NE(png.err.find("Cannot render \"" + dir.file("cross.png") +
                           "\": PNG output needs the painter stakwise-png."),
              std::string::npos)
        << png.err;
    EXPECT_NE(
        png.err.find("comes with the editor's Linux and desktop builds; SVG works without it"),
        std::string::npos)
        << png.err;
    // The failed PNG leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("cross.png")));
    // SVG needs no painter and still succeeds.
    Result svg = RunCli({"render", in, dir.file("cross.svg")});
    EXPECT_EQ(svg.status, 0) << svg.err;
    EXPECT_EQ(ReadBytes(dir.file("cross.svg")).rfind("<?xml", 0), 0u);
  }
  cli::SetPngModulePath(previous);
}

TEST(CliEmXml, ConvertsBothWaysAndShowsTheZOfTheFile) {
  TempDir dir;
  const std::string ic = STAKWISE_TEST_DATA "/emxml/ic_backend.xml";
  // A Sonnet project from the XML.
  const std::string son = dir.file("ic.son");
  Result r = RunCli({"convert", ic, son});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadBytes(son).find("BOX 9 "), std::string::npos);  // ten layers: the oxide split
  // show lists every metal on its own level with the z of the file.
  r = RunCli({"show", ic, "--z"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* row :
       {"\tMet1\t6\tAlu\t0.5µm\t", "\tMet2\t4\tAlu\t0.5µm\t", "\tTopMet\t2\tThickAlu\t2µm\t"}) {
    EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
  }
  // The z cells come from the file: Met1 is 0.5 µm from 201, Met2 0.5 µm from 202.25, and TopMet 2
  // µm from 203.5.
  for (const char* z : {"\t201 .. 201.5\n", "\t202.25 .. 202.75\n", "\t203.5 .. 205.5\n"}) {
    EXPECT_NE(r.out.find(z), std::string::npos) << z;
  }
  // And an XML file from a native one, read back the same.
  const std::string xml = dir.file("board.xml");
  r = RunCli({"convert", kExample, xml});
  ASSERT_EQ(r.status, 0) << r.err;
  // The notes name what the XML cannot hold: the metal on no level, the hollow via's wall and the
  // DXF names.
  EXPECT_EQ(r.err,
            "Not written to the EM stack-up file: Lossless (not on a level)\n"
            "Not carried by the EM stack-up file: the wall of the hollow via VIA_THRU, the DXF "
            "layer names\n");
  // The NiP film is a sheet of its 25 Ohm/sq, with the film's conductivity beside it.
  EXPECT_NE(ReadBytes(xml).find("<Material Name=\"NiP_25ohm\" Type=\"Resistor\" Permittivity=\"1\" "
                                "DielectricLossTangent=\"0\" Conductivity=\"40000\" Rs=\"25\""),
            std::string::npos)
      << ReadBytes(xml);
  // The file starts with the XML declaration for UTF-8.
  EXPECT_EQ(ReadBytes(xml).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u);
  // The example and its XML are both shown with z, so their dielectric tables can be compared.
  Result before = RunCli({"show", kExample, "--z"});
  Result after = RunCli({"show", xml, "--z"});
  ASSERT_EQ(after.status, 0) << after.err;
  // The same dielectrics at the same heights (the metals on each level may be named apart, and
  // a repeated dielectric name is numbered for the flows).
  auto dielectrics = [](const std::string& shown) {
    std::vector<std::string> rows;
    // Only the first table, which ends at the first blank line.
    std::istringstream in(shown.substr(0, shown.find("\n\n")));
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> cells;
      std::istringstream cellsIn(line);
      for (std::string cell; std::getline(cellsIn, cell, '\t');) cells.push_back(cell);
      // Index 9 goes before index 2, because erasing 2 first would shift the metal column down to
      // 8.
      cells.erase(cells.begin() + 9);  // "Metal on level"
      cells.erase(cells.begin() + 2);  // "Material name"
      std::string row;
      // Cells are joined with | so that a difference shows the column it is in.
      for (const std::string& cell : cells) row += cell + "|";
      rows.push_back(row);
    }
    return rows;
  };
  EXPECT_EQ(dielectrics(after.out), dielectrics(before.out));
  // Five rows: the header and the example's four dielectrics.
  EXPECT_EQ(dielectrics(after.out).size(), 5u);
  // The repeated prepreg name comes back as two names, the second with _2.
  EXPECT_NE(after.out.find("\t200\tPrepreg_2116\t"), std::string::npos) << after.out;
  EXPECT_NE(after.out.find("\t200\tPrepreg_2116_2\t"), std::string::npos) << after.out;
}

TEST(CliEmXml, FaultsNameTheFileAndWriteNothing) {
  TempDir dir;
  struct Case {
    std::string name, text, inMessage;
  } cases[] = {
      {"relative.xml",
       "<Stackup><ELayers><Dielectrics><Dielectric Name=\"A\" Material=\"M\" "
       "Thickness=\"1\" Reference=\"B\"/></Dielectrics></ELayers></Stackup>",
       "relative to another dielectric"},
      {"type.xml",
       "<Stackup><Materials><Material Name=\"M\" Type=\"Dielectric\"/></Materials>"
       "<ELayers><Dielectrics><Dielectric Name=\"A\" Material=\"M\" Thickness=\"1\"/>"
       "</Dielectrics><Layers><Layer Name=\"L\" Type=\"plate\" Zmin=\"0\" "
       "Zmax=\"1\" Material=\"M\" Layer=\"1\"/></Layers></ELayers></Stackup>",
       "unknown layer type"},
      {"missing.xml",
       "<Stackup><ELayers><Dielectrics><Dielectric Name=\"A\" Thickness=\"1\"/>"
       "</Dielectrics></ELayers></Stackup>",
       "has no attribute Material"},
      {"nan.xml",
       "<Stackup><Materials><Material Name=\"M\" Type=\"Dielectric\"/></Materials>"
       "<ELayers><Dielectrics><Dielectric Name=\"A\" Material=\"M\" "
       "Thickness=\"1,5\"/></Dielectrics></ELayers></Stackup>",
       "Thickness=\"1,5\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = dir.file(c.name);
    WriteBytes(in, c.text);
    Result r = RunCli({"convert", in, dir.file("out.stak")});
    // Faults in the file exit with 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(in + "\", line 1: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << r.err;
    // The input is removed so that the count at the end shows no output was written.
    std::remove(in.c_str());
  }
  // A missing XML file fails with its name in the error.
  Result r = RunCli({"show", dir.file("absent.xml")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("absent.xml"), std::string::npos) << r.err;
  EXPECT_EQ(dir.count(), 0u);
}

TEST(CliConvert, ANativeFileFromAnotherFormatIsWrittenInTheCodePage) {
  TempDir dir;
  const std::string son = dir.file("marked.son"), stak = dir.file("out.stak");
  // A Sonnet project that starts with a UTF-8 byte-order mark and holds a BOX record and one
  // dielectric.
  WriteBytes(son, "\xEF\xBB\xBFLNG UM\r\nBOX 0 10 10 10 10 20 0\r\n5 4 1 0 0 0 0 \"Glas\"\r\n");
  ASSERT_EQ(RunCli({"convert", son, stak}).status, 0);
  EXPECT_EQ(ReadBytes(stak), "DIEL 5 4 1 0 0 0 \"Glas\"\r\n");  // no byte-order mark
}
