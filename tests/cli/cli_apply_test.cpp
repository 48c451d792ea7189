// The apply command: the report before writing, the write over the design with its backup or to
// another file, a dry run, and the refusals that leave the design as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "cli/cli.h"
#include "model/text_file.h"
#include "run_cli.h"
#include "test_support.h"
#include "write_faults.h"

using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;
namespace fs = std::filesystem;

namespace {

// Returns the bytes of a KiCad fixture from the test data's kicad folder.
std::string Fixture(const std::string& name) {
  return ReadBytes(STAKWISE_TEST_DATA "/kicad/" + name);
}

// A folder with the v6 test board and two stack-ups: the board's own, and one whose second
// dielectric (the core between the inner coppers) is 0.7 mm instead of 0.68 mm.
struct Work {
  // The members are set up in the order they are declared, so dir must come first: each path below
  // is built with dir.file.
  TempDir dir;
  std::string board = dir.file("board.kicad_pcb");
  std::string own = dir.file("own.stak");
  std::string changed = dir.file("changed.stak");
  std::string original = Fixture("apply_v6_board.kicad_pcb");

  // Each Work starts from a fresh copy of the board. The board is converted to own.stak, then one
  // DIEL line of that text is raised by 20 and saved as changed.stak. The tests expect that change
  // to be reported as the core going from 0.68 mm to 0.7 mm.
  Work() {
    WriteBytes(board, original);
    EXPECT_EQ(RunCli({"convert", board, own}).status, 0);
    std::string text = ReadBytes(own);
    const std::string core = "DIEL 697.5 4.4 1 0.016 0 0 \"Core-C\"";
    const size_t at = text.find(core);
    // If the line is not found, the failure is recorded together with the text, and the replace
    // below then throws std::out_of_range because at is npos.
    EXPECT_NE(at, std::string::npos) << text;
    text.replace(at, core.size(), "DIEL 717.5 4.4 1 0.016 0 0 \"Core-C\"");
    WriteBytes(changed, text);
  }
  // The folder's entries as write_faults::Names lists them. Tests compare the lists from before
  // and after a run to see any stray backup or other file that was left behind.
  std::vector<std::string> Names() const { return write_faults::Names(fs::path(dir.file(""))); }
};

// The board text that the 0.7 mm core is expected to be written as.
const std::string kChanged = "(thickness 0.7 locked)";

}  // namespace

TEST(CliApply, ReportsThenWritesOverTheDesignKeepingABackup) {
  Work w;
  const Result r = RunCli({"apply", w.changed, w.board});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The report is matched in full up to the Kept list, so any change of wording, order or units in
  // it fails here.
  EXPECT_TRUE(r.out.starts_with("Applying " + w.changed + " to " + w.board +
                                "\nChanges:\n"
                                "  board thickness: 1.175 mm → 1.195 mm\n"
                                "  dielectric 2 (core) thickness: 0.68 mm → 0.7 mm\n"
                                "Kept:\n"
                                "  unchanged: F.Mask, F.Cu, dielectric 1 (prepreg), In1.Cu, "
                                "In2.Cu, dielectric 3 (prepreg), B.Cu, B.Mask\n"))
      << r.out;
  EXPECT_TRUE(r.out.ends_with("Kept the original as " + w.board + ".bak\nWrote " + w.board + "\n"))
      << r.out;
  // The backup must equal the original byte for byte.
  EXPECT_EQ(ReadBytes(w.board + ".bak"), w.original);
  std::string want = w.original;
  // The lengths 17 and 23 are the sizes of "(thickness 1.175)" and "(thickness 0.68 locked)". The
  // expected board is the original with only those two spans changed, and every other byte left as
  // it was.
  want.replace(want.find("(thickness 1.175)"), 17, "(thickness 1.195)");
  want.replace(want.find("(thickness 0.68 locked)"), 23, kChanged);
  EXPECT_EQ(ReadBytes(w.board), want);
}

TEST(CliApply, OptionsDecideWhatIsWritten) {
  struct Case {
    const char* name;
    // For example, {"-o", "OUT"} becomes -o followed by the path of out.kicad_pcb in this case's
    // folder.
    std::vector<std::string> options;  // after STACKUP DESIGN; "OUT" stands for the output
    bool designChanged;
    bool backup;
    bool output;
    std::string last;  // the report's last line
  } cases[] = {
      {"in place", {}, true, true, false, "Wrote BOARD"},
      {"in place without a backup", {"--no-backup"}, true, false, false, "Wrote BOARD"},
      {"to another file", {"-o", "OUT"}, false, false, true, "Wrote OUT"},
      {"to another file, long option",
       {"--output", "OUT", "--no-backup"},
       false,
       false,
       true,
       "Wrote OUT"},
      {"dry run", {"--dry-run"}, false, false, false, "Dry run: nothing written"},
      {"dry run to another file",
       {"--dry-run", "-o", "OUT"},
       false,
       false,
       false,
       "Dry run: nothing written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own Work, so one case's backup or output cannot affect the next case.
    Work w;
    const std::string out = w.dir.file("out.kicad_pcb");
    std::vector<std::string> args = {"apply", w.changed, w.board};
    for (const std::string& o : c.options) args.push_back(o == "OUT" ? out : o);
    const auto before = w.Names();
    const Result r = RunCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The change is reported in every mode, the dry run included.
    EXPECT_NE(r.out.find("dielectric 2 (core) thickness: 0.68 mm → 0.7 mm"), std::string::npos);
    std::string last = c.last;
    // The placeholder is swapped for the real path: "Wrote OUT" becomes "Wrote " followed by the
    // output's path.
    if (last.ends_with("OUT")) last.replace(last.size() - 3, 3, out);
    if (last.ends_with("BOARD")) last.replace(last.size() - 5, 5, w.board);
    EXPECT_TRUE(r.out.ends_with(last + "\n")) << r.out;
    EXPECT_EQ(ReadBytes(w.board) != w.original, c.designChanged);
    EXPECT_EQ(fs::exists(w.board + ".bak"), c.backup);
    EXPECT_EQ(fs::exists(out), c.output);
    if (c.output) {
      EXPECT_NE(ReadBytes(out).find(kChanged), std::string::npos);
    }
    // When neither the design nor an output is written, the folder must not gain a backup or any
    // other file.
    if (!c.designChanged && !c.output) {
      EXPECT_EQ(w.Names(), before);
    }
  }
}

// The board's own stack-up changes nothing: nothing is written over it, no backup is made.
TEST(CliApply, NothingChangedWritesNothingInPlace) {
  Work w;
  const auto before = w.Names();
  // model::StampOf of the board is taken as well, because the folder listing alone cannot show
  // whether the file was written again in place.
  const auto stamp = model::StampOf(w.board);
  const Result r = RunCli({"apply", w.own, w.board});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nChanges: none\n"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("Nothing written: " + w.board + " already holds this stack-up\n"));
  EXPECT_EQ(w.Names(), before);
  EXPECT_EQ(model::StampOf(w.board), stamp);
  // To another file it is a copy.
  const std::string out = w.dir.file("copy.kicad_pcb");
  ASSERT_EQ(RunCli({"apply", w.own, w.board, "-o", out}).status, 0);
  // Even when nothing changes, an output file is still written, and it is the original board byte
  // for byte.
  EXPECT_EQ(ReadBytes(out), w.original);
}

// Refusals name the file and the reason, exit with status 1 and leave every file as it was.
TEST(CliApply, RefusalsLeaveTheDesignAndWriteNothing) {
  struct Case {
    const char* name;
    // Each setup returns the stack-up path and then the design path.
    std::function<std::vector<std::string>(Work&)> setup;
    std::string message;  // on standard error; DESIGN stands for the board's path
  } cases[] = {
      {"copper counts differ",
       [](Work& w) {
         // The two-layer board is converted to a stack-up, and the board itself is removed, so
         // that only two.stak joins the work files.
         const std::string two = w.dir.file("two.stak");
         WriteBytes(w.dir.file("two.kicad_pcb"), Fixture("two_layer_masks.kicad_pcb"));
         EXPECT_EQ(RunCli({"convert", w.dir.file("two.kicad_pcb"), two}).status, 0);
         fs::remove(w.dir.file("two.kicad_pcb"));
         return std::vector<std::string>{two, w.board};
       },
       "stakwise-cli: Cannot apply the stack-up to \"DESIGN\": the stack-up has 2 copper layers "
       "(levels holding a metal), the board 4 copper layers\n"},
      {"read-only design",
       [](Work& w) {
         // The design can be read but not written, so the refusal comes when it is written, not
         // when it is read.
         fs::permissions(w.board, fs::perms::owner_read | fs::perms::group_read);
         return std::vector<std::string>{w.changed, w.board};
       },
       "stakwise-cli: Cannot write file \"DESIGN\": the file is read-only\n"},
      {"no design",
       [](Work& w) {
         fs::remove(w.board);
         return std::vector<std::string>{w.changed, w.board};
       },
       "stakwise-cli: Cannot read file \"DESIGN\": file not found\n"},
      {"not a board",
       [](Work& w) {
         // A truncated board. Only the path is required in the message, because the wording of the
         // parse error is not pinned here.
         WriteBytes(w.board, "(kicad_pcb\n  (general (thickness 1.6)\n");
         return std::vector<std::string>{w.changed, w.board};
       },
       "DESIGN"},
      {"a Sonnet project of other levels",
       [](Work& w) {
         WriteBytes(w.dir.file("board.son"),
                    ReadBytes(STAKWISE_TEST_DATA "/son/apply/two_levels_crlf.son"));
         return std::vector<std::string>{w.changed, w.dir.file("board.son")};
       },
       "stakwise-cli: Cannot apply the stack-up to \"DESIGN\": the stack-up has "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Work w;
    const std::vector<std::string> files = c.setup(w);
    const auto before = w.Names();
    // The design's bytes before the run, or "" when it does not exist, so that the file can be
    // compared after the run.
    const std::string design = fs::exists(files[1]) ? ReadBytes(files[1]) : "";
    const Result r = RunCli({"apply", files[0], files[1]});
    EXPECT_EQ(r.status, 1) << r.err;
    std::string message = c.message;
    // Only the first "DESIGN" is replaced, and each message here holds at most one.
    if (const size_t at = message.find("DESIGN"); at != std::string::npos) {
      message.replace(at, 6, files[1]);
    }
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(w.Names(), before);
    // A design that did not exist before must not exist after either; one that did must be
    // unchanged.
    if (fs::exists(files[1])) {
      EXPECT_EQ(ReadBytes(files[1]), design);
    }
  }
}

// A folder that takes no file: the backup is refused before the design is touched.
TEST(CliApply, AFolderThatTakesNoFileLeavesTheDesign) {
  Work w;
  const fs::path folder = fs::path(w.dir.file("locked"));
  fs::create_directories(folder);
  const std::string board = (folder / "board.kicad_pcb").string();
  WriteBytes(board, w.original);
  // Read and search rights without write rights: the board can still be read, but no new entry
  // such as the backup can be created in the folder.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // Where this process can write despite these rights, the test could not show a refusal, so the
  // rights are restored and the test is skipped.
  if (write_faults::PermissionsIgnored(folder)) {
    fs::permissions(folder, fs::perms::owner_all);
    GTEST_SKIP() << "folder permissions do not stop this process";
  }
  const Result r = RunCli({"apply", w.changed, board});
  // The rights are restored straight after the run, before any check, so the folder is writable
  // again whatever the checks below find.
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot write file \"" + board + ".bak\""), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(board), w.original);
  // Only the board is listed, so neither a backup nor a partly written file was left behind.
  EXPECT_EQ(write_faults::Names(folder), std::vector<std::string>{"board.kicad_pcb"});
}

TEST(CliApply, WrongUsageIsToldBeforeAnythingIsRead) {
  Work w;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"apply", w.changed}, "DESIGN is required"},
      {{"apply", w.changed, w.dir.file("board.txt")},
       "the design must be a KiCad board (.kicad_pcb)"},
      {{"apply", w.changed, w.board, "-o", w.dir.file("out.stak")},
       "the output is a design of the same kind"},
      {{"apply", w.dir.file("stack.txt"), w.board}, "No reader takes"},
      {{"apply", w.changed, w.board, "--force"}, "--force"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Result r = RunCli(c.args);
    // Status 2 marks a usage error, apart from the status 1 of a refusal.
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(w.board), w.original);
  }
}

// convert writes a board of the stack-up alone, and refuses to put one over a board that holds
// more than its stack-up.
TEST(CliConvert, WritesAMinimalBoardAndKeepsARealOne) {
  Work w;
  const std::string minimal = w.dir.file("minimal.kicad_pcb");
  Result r = RunCli({"convert", w.changed, minimal});
  ASSERT_EQ(r.status, 0) << r.err;
  // A board made from the stack-up alone starts with this fixed header line.
  EXPECT_TRUE(ReadBytes(minimal).starts_with("(kicad_pcb (version 20211014) (generator pcbnew)\n"));
  const std::string back = w.dir.file("back.stak");
  ASSERT_EQ(RunCli({"convert", minimal, back}).status, 0);
  // Converting the minimal board back must give a stack-up that diff finds equal to the one it was
  // made from.
  r = RunCli({"diff", w.changed, back});
  EXPECT_EQ(r.status, 0) << r.out;
  // Again over the minimal board: it holds nothing else.
  EXPECT_EQ(RunCli({"convert", w.own, minimal}).status, 0);

  r = RunCli({"convert", w.changed, w.board});
  EXPECT_EQ(r.status, 1);
  // The real board holds 4 items that a minimal board would drop, so without --force it is refused
  // and left byte for byte as it was.
  EXPECT_NE(r.err.find("Cannot write \"" + w.board +
                       "\": the KiCad board there holds 4 items (footprints, tracks, drawings) "
                       "that the output does not keep; \"stakwise-cli apply\" sets a board's "
                       "stack-up and keeps the rest; give --force to replace it"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadBytes(w.board), w.original);
  ASSERT_EQ(RunCli({"convert", w.changed, w.board, "--force"}).status, 0);
  EXPECT_NE(ReadBytes(w.board), w.original);
}

// A Sonnet project takes the stack-up's box layers like a board its plies, through the same
// command: report, backup, the values read back.
TEST(CliApply, SetsAStackUpIntoASonnetProject) {
  TempDir dir;
  const std::string project = dir.file("coupler.son"), stak = dir.file("coupler.stak");
  WriteBytes(project, ReadBytes(STAKWISE_TEST_DATA "/son/apply/two_levels_crlf.son"));
  ASSERT_EQ(RunCli({"convert", project, stak}).status, 0);
  std::string text = ReadBytes(stak);
  // The 10 characters of "DIEL 2 4 1" are replaced by "DIEL 3 4.5 1", changing two values in the
  // project's text.
  const size_t film = text.find("DIEL 2 4 1");
  ASSERT_NE(film, std::string::npos) << text;
  text.replace(film, 10, "DIEL 3 4.5 1");
  WriteBytes(stak, text);

  // A dry run reports the change but makes no backup.
  const Result dry = RunCli({"apply", stak, project, "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("Dielectric 2 (Film) thickness: "), std::string::npos) << dry.out;
  EXPECT_FALSE(fs::exists(project + ".bak"));

  const Result r = RunCli({"apply", stak, project});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(project + ".bak"));
  // The project is read back with show, where the new 3 and 4.5 must appear.
  const Result shown = RunCli({"show", project});
  EXPECT_NE(shown.out.find("3\t"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("4.5"), std::string::npos) << shown.out;

  // A --level value must have the form A=B, so "1-0" is a usage error with status 2.
  const Result usage = RunCli({"apply", stak, project, "--level", "1-0"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("--level 1-0: expected A=B"), std::string::npos) << usage.err;
}
