#include "cli/cli.h"

#include <gtest/gtest.h>

#include <sstream>

#include "model/text_file.h"
#include "test_support.h"

using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

namespace {

struct Result {
  int status;
  std::string out;
  std::string err;
};

Result RunCli(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = cli::run(args, out, err);
  return {status, out.str(), err.str()};
}

const std::string kExample = STAKWISE_EXAMPLES "/rf_board_4layer.stak";

}  // namespace

TEST(CliShow, PrintsTheThreeTablesWithoutHiddenColumns) {
  Result r = RunCli({"show", kExample});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_GE(all.size(), 14u);
  EXPECT_EQ(all[0],
            "\tThickness [µm]\tMaterial name\teps_r\tS/m\tOhm*cm\tµr\ttand\ttanm\tMetal on level");
  EXPECT_EQ(all[1], "  0\t1000\tAir\t1\t\t\t\t\t\tCopper NiP_25ohm ");
  EXPECT_EQ(all[5], "");
  EXPECT_EQ(
      all[6],
      "DXF\tGDSII\tCadence layer\tLevel\tMaterial name\tThickness\tOhm/sq\tS/m\tMetal details");
  EXPECT_EQ(all[7],
            "TOP_COPPER\t1;0\tL1_TOP\t0\tCopper\t35µm\t492.6 "
            "uOhm/sq\t5.800E7\t\"ThickMetalModel\", NS=2");
  EXPECT_EQ(all.back(),
            "\t52;0\tVIA_L3L4\t2 (L3_PWR )\tGND ()\tCopper_filled\t5.800E7\t\"Via Volume\" Solid");
}

TEST(CliShow, HiddenMappingColumnsAreLeftOut) {
  TempDir dir;
  std::string path = dir.file("plain.stak");
  WriteBytes(path,
             "DIEL 10 2 1 0 0 0 \"d\"\r\nMETAL M1 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 1 0 2 "
             "\"Default\"\r\n");
  Result r = RunCli({"show", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n\nCadence layer\tLevel\tMaterial name"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nM1\t0\tCu\t1µm\tLossless\tINF\t\"Normal\", CR=0\n"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with(
      "\n\nCadence layer\tStart level\tEnd level\tMaterial name\tS/m\tVia details\n"));
}

TEST(CliConvert, WriterOutputComesBackByteForByteInEveryEncoding) {
  TempDir dir;
  model::TextFile example = model::ReadTextFile(kExample);
  model::TextLines lines;
  for (auto line : example.lines) lines.append(line);
  lines.append("DIEL 5 3.8 1 0 0 0 \"Glas_µ_für\"");  // still a writer line: dielectrics may follow
  for (auto encoding : {model::TextEncoding::Windows1252, model::TextEncoding::Utf8Bom,
                        model::TextEncoding::Utf16LE, model::TextEncoding::Utf16BE}) {
    // Rebuild through the writer first, so the input is exactly what the writer produces.
    std::string in = dir.file("in.stak"), mid = dir.file("mid.stak"), out = dir.file("out.stak");
    model::WriteTextFile(in, lines, encoding);
    ASSERT_EQ(RunCli({"convert", in, mid}).status, 0);
    Result r = RunCli({"convert", mid, out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(out), ReadBytes(mid)) << model::EncodingName(encoding);
    EXPECT_EQ(model::ReadTextFile(out).encoding, encoding);
    EXPECT_NE(model::ReadTextFile(out).lines.Joined().find("Glas_µ_für"), std::string::npos);
  }
  // The example itself is writer output.
  std::string copy = dir.file("copy.stak");
  ASSERT_EQ(RunCli({"convert", kExample, copy}).status, 0);
  EXPECT_EQ(ReadBytes(copy), ReadBytes(kExample));
}

TEST(CliConvert, ErrorsAndExitStatus) {
  TempDir dir;
  std::string out = dir.file("out.stak");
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
    EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << r.err;
  }
  EXPECT_EQ(dir.count(), 0u);  // nothing written by a failed command
  EXPECT_EQ(RunCli({"--help"}).status, 0);
}
