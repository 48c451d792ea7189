// The command line on writes that fail and on inputs no one should have to read: exit status 1
// with the file named on standard error and the previous file intact, or a clean result.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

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

// Every fault and command pair converts or renders this one example file; the path is formed by
// joining the STAKWISE_EXAMPLES string literal to the file name at compile time.
const std::string kExample = STAKWISE_EXAMPLES "/rf_board_4layer.stak";
// Each fault puts these bytes into the file that must survive; after the failed run they are read
// back and must be unchanged.
const std::string kOld = "previous content";

// Each value is a different way to make the write fail. FailsHalfWay is only used on Unix and
// HeldOpen only on Windows; the other three are set up on any platform.
enum class Fault { ReadOnlyFolder, ParentIsAFile, TargetIsAFolder, FailsHalfWay, HeldOpen };

// Gives the name used in SCOPED_TRACE, so a failure report says which fault went wrong as well as
// which command.
const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::ReadOnlyFolder:
      return "read-only folder";
    case Fault::ParentIsAFile:
      return "parent is a file";
    case Fault::TargetIsAFolder:
      return "target is a folder";
    case Fault::FailsHalfWay:
      return "fails half way";
    case Fault::HeldOpen:
      return "held open by another program";
  }
  // The switch returns for every enumerator, so this line is reached only by a value outside the
  // enum.
  return "";
}

// Sets up `fault` for an output called `name` under `root`; returns the path to write and the
// path whose previous content must survive.
std::pair<std::string, std::string> Prepare(Fault fault, const fs::path& root,
                                            const std::string& name) {
  switch (fault) {
    // The old content is written before the folder is made read-only, because the file could not
    // be created afterwards. Keeping owner_read and owner_exec leaves the folder listable and
    // enterable, so the name listing and the read-back of the old file still work.
    case Fault::ReadOnlyFolder: {
      const fs::path dir = root / "locked";
      fs::create_directories(dir);
      WriteBytes((dir / name).string(), kOld);
      fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
      return {(dir / name).string(), (dir / name).string()};
    }
    case Fault::ParentIsAFile:
      // The target path goes through plain.txt as if it were a folder, so the output cannot be
      // created. The regular file plain.txt is what must survive.
      WriteBytes((root / "plain.txt").string(), kOld);
      return {(root / "plain.txt" / name).string(), (root / "plain.txt").string()};
    case Fault::TargetIsAFolder:
      // The output name is itself a folder, and a file inside it is what must survive. Replacing
      // or emptying that folder would lose inside.txt.
      fs::create_directories(root / name);
      WriteBytes((root / name / "inside.txt").string(), kOld);
      return {(root / name).string(), (root / name / "inside.txt").string()};
    case Fault::FailsHalfWay:
    // Both faults overwrite an existing file of the same name. The fault itself is set up around
    // the run in the test, not here.
    case Fault::HeldOpen:
      WriteBytes((root / name).string(), kOld);
      return {(root / name).string(), (root / name).string()};
  }
  // Reached only for a value outside the enum; an empty pair would point both paths at nothing.
  return {};
}

}  // namespace

TEST(CliFaults, FailedWritesKeepThePreviousFileAndNameTheTarget) {
  // These two faults need no privileges or platform support, so they are always tested.
  std::vector<Fault> faults = {Fault::ParentIsAFile, Fault::TargetIsAFolder};
  {
    TempDir probe;
    // The probe gets its own TempDir, which goes away at the end of this block. The read-only case
    // is added only when PermissionsIgnored is false for a real folder; otherwise dropping the
    // write permission would not make the write fail.
    if (!write_faults::PermissionsIgnored(fs::path(probe.file("")))) {
      faults.push_back(Fault::ReadOnlyFolder);
    }
  }
#if defined(__unix__)
  // On Unix a file-size limit stops the write part way through the output.
  faults.push_back(Fault::FailsHalfWay);
#elif defined(_WIN32)
  // On Windows the old file is kept open by another handle while the command tries to replace it.
  faults.push_back(Fault::HeldOpen);
#endif
  // The extension of command[1] selects the writer, so this covers each output format of convert
  // and render.
  std::vector<std::vector<std::string>> commands = {{"convert", "out.stak"}, {"convert", "out.son"},
                                                    {"convert", "out.lay"},  {"convert", "out.lyr"},
                                                    {"convert", "out.html"}, {"render", "out.svg"}};
#if defined(STAKWISE_PNG_MODULE)
  commands.push_back({"render", "out.png"});  // only where this build has the painter
#endif
  // Each fault is combined with each command. A fresh TempDir for every pair keeps leftovers from
  // one pair, such as a locked folder, out of the next.
  for (Fault fault : faults) {
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(FaultName(fault)) + ": " + command[0] + " " + command[1]);
      TempDir dir;
      // An empty name gives the temporary folder itself.
      const fs::path root = dir.file("");
      const auto [target, previous] = Prepare(fault, root, command[1]);
      // The names in the surviving file's folder are recorded before the run. If a temporary or
      // half-written file is left behind, the comparison after the run shows it.
      const auto before = write_faults::Names(fs::path(previous).parent_path());
      Result r;
      if (fault == Fault::FailsHalfWay) {
#if defined(__unix__)
        // The limit object lasts only for this block, so only this one RunCli call runs under it.
        // active() must be true; otherwise the run would pass without any fault.
        write_faults::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.active());
        // FailsHalfWay is only added to the list on Unix, so on other platforms this branch never
        // runs with r left unset.
        r = RunCli({command[0], kExample, target});
#endif
      } else if (fault == Fault::HeldOpen) {
#if defined(_WIN32)
        // The handle stays open only for this block, so only this run sees the file as held.
        write_faults::HeldOpen held{fs::path(previous)};
        ASSERT_TRUE(held.active());
        r = RunCli({command[0], kExample, target});
#endif
      } else {
        r = RunCli({command[0], kExample, target});
      }
      // Status 1 means the command was valid but could not be done. The message on standard error
      // is printed when the check fails.
      EXPECT_EQ(r.status, 1) << r.err;
      // The target must appear in double quotes in the error. For ParentIsAFile this is the full
      // path through plain.txt, not the folder that failed.
      EXPECT_NE(r.err.find("\"" + target + "\""), std::string::npos) << r.err;
      if (fault == Fault::FailsHalfWay) {
        // For this fault the target opens fine and the failure comes later, so the message must
        // also say it was a write error.
        EXPECT_NE(r.err.find("write error"), std::string::npos) << r.err;
      }
      EXPECT_EQ(ReadBytes(previous), kOld);
      // An identical list of names shows that no temporary file was left next to the file that
      // survived.
      EXPECT_EQ(write_faults::Names(fs::path(previous).parent_path()), before);
      if (fault == Fault::ReadOnlyFolder) {
        // Gives the owner back full rights, so the locked folder and its file can be removed when
        // the temporary folder is cleaned up.
        fs::permissions(root / "locked", fs::perms::owner_all);
      }
    }
  }
}

namespace {

// Widens each character to two bytes after a byte-order mark. This is only correct for ASCII
// input. For example, "D" becomes FE FF 00 44 when big-endian and FF FE 44 00 when little-endian.
std::string Utf16(std::string_view ascii, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return out;
}

// A fixed seed gives the same bytes on every run, so a failure can be reproduced. Each byte is the
// low 8 bits of one 32-bit draw.
std::string Garbage(size_t size, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

// Two dielectric lines ending in CRLF. The expected output below lists the same lines without the
// line ends.
const std::string kTwoLayers = "DIEL 5 2 1 0 0 0 \"d\"\r\nDIEL 7 3 1 0 0 0 \"e\"\r\n";

}  // namespace

TEST(CliFaults, AwkwardInputsGiveAClearMessageOrAStackUp) {
  TempDir dir;
  // A folder with an input's name must be refused as a folder, not read.
  fs::create_directories(dir.file("folder.stak"));
  // The file is written and then removed, so the name is certain not to exist when the command
  // runs.
  WriteBytes(dir.file("vanished.stak"), kTwoLayers);
  fs::remove(dir.file("vanished.stak"));
  WriteBytes(dir.file("empty.stak"), "");
  // One trailing byte after the UTF-16 text gives an odd byte count. Both layers are still
  // expected to be read, in both byte orders.
  WriteBytes(dir.file("odd-le.stak"), Utf16(kTwoLayers, false) + "D");
  WriteBytes(dir.file("odd-be.stak"), Utf16(kTwoLayers, true) + "D");
  // Dropping the first two bytes removes the byte-order mark. The text then holds NUL bytes with
  // no mark, and the expected result is the NUL-byte message.
  WriteBytes(dir.file("no-mark.stak"), Utf16(kTwoLayers, false).substr(2));
  WriteBytes(dir.file("prose.stak"), "Dear reader,\r\nthis is no stack-up.\r\n");
  // 100000 bytes that are all zero, with no mark, which must also end in the NUL-byte message.
  WriteBytes(dir.file("nuls.stak"), std::string(100000, '\0'));
  // Only the first line looks like a project and the rest is prose. The expected message says
  // every line was skipped.
  WriteBytes(dir.file("prose.son"), "FTYP SONPROJ 4\r\nthe rest is missing\r\n");
  // Whitespace only counts as an empty stack-up: status 0 and no lines written.
  WriteBytes(dir.file("blanks.stak"), " \r\n\t\r\n\r\n");
  {
    // One line of 100 MB between two good ones.
    std::ofstream huge(dir.file("huge.stak"), std::ios::binary);
    huge << "DIEL 5 2 1 0 0 0 \"d\"\r\n";
    // 1<<20 is 1,048,576 bytes, written 100 times, so the middle line is 104,857,600 bytes long.
    // Both good lines around it must still be read.
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 100; ++i) huge << block;
    huge << "\r\nDIEL 7 3 1 0 0 0 \"e\"\r\n";
  }
  // A status of 1 requires the message and no output file. A status of 0 requires the written
  // lines to be exactly those listed.
  struct Case {
    std::string input;
    int status;
    std::string message;               // on standard error, when the status is 1
    std::vector<std::string> written;  // lines of the native output
  } cases[] = {
      {"folder.stak", 1, "it is a folder", {}},
      {"vanished.stak", 1, "file not found", {}},
      {"empty.stak", 0, "", {}},
      {"odd-le.stak", 0, "", {"DIEL 5 2 1 0 0 0 \"d\"", "DIEL 7 3 1 0 0 0 \"e\""}},
      {"odd-be.stak", 0, "", {"DIEL 5 2 1 0 0 0 \"d\"", "DIEL 7 3 1 0 0 0 \"e\""}},
      {"huge.stak", 0, "", {"DIEL 5 2 1 0 0 0 \"d\"", "DIEL 7 3 1 0 0 0 \"e\""}},
      // Text that yields no stack-up is no success: nothing is written.
      {"no-mark.stak", 1, "no stack-up could be read from it: it holds NUL bytes", {}},
      {"nuls.stak", 1, "no stack-up could be read from it: it holds NUL bytes", {}},
      {"prose.stak",
       1,
       "no stack-up could be read from it: nothing in it reads as a native stack-up file",
       {}},
      {"prose.son",
       1,
       "no stack-up could be read from it: nothing in it reads as a Sonnet project, every line "
       "was skipped",
       {}},
      {"blanks.stak", 0, "", {}},
  };
  // The cases are copied into a vector so the Unix-only pipe case can be appended.
  std::vector<Case> all(std::begin(cases), std::end(cases));
#if defined(__unix__)
  // A pipe nobody writes to: opening it would wait forever.
  ASSERT_EQ(mkfifo(dir.file("pipe.stak").c_str(), 0600), 0);
  // The pipe must be refused by its file type before it is opened, because opening it would block.
  all.push_back({"pipe.stak", 1, "not a regular file", {}});
#endif
  for (const Case& c : all) {
    SCOPED_TRACE(c.input);
    // The output is deleted before each case, so the existence check after a status-1 run sees
    // only what this case did.
    const std::string out = dir.file("out.stak");
    fs::remove(out);
    Result r = RunCli({"convert", dir.file(c.input), out});
    // ASSERT stops this case when the status is wrong, so the output checks never run against the
    // wrong kind of result.
    ASSERT_EQ(r.status, c.status) << r.err;
    if (c.status == 1) {
      // The message must follow the quoted input path and a colon, so it is tied to the file that
      // was named.
      EXPECT_NE(r.err.find("\"" + dir.file(c.input) + "\": " + c.message), std::string::npos)
          << r.err;
      EXPECT_FALSE(fs::exists(out));
      continue;
    }
    // On success the written file is read back, and its lines, without line ends, are compared.
    // Empty and whitespace-only inputs give no lines.
    model::TextFile back = model::ReadTextFile(out);
    EXPECT_EQ(std::vector<std::string>(back.lines.begin(), back.lines.end()), c.written);
  }
  // Deletes the 100 MB file as soon as the test is done with it.
  fs::remove(dir.file("huge.stak"));
}

// Four seeds, three readers and two commands give 24 runs, each on 256 KiB of random bytes.
TEST(CliFaults, BinaryGarbageNeverCrashesAReader) {
  TempDir dir;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    // The extension alone chooses the reader, so each name sends the same kind of bytes to a
    // different reader.
    for (const char* name : {"garbage.stak", "garbage.son", "garbage.slm"}) {
      SCOPED_TRACE(std::string(name) + ", seed " + std::to_string(seed));
      WriteBytes(dir.file(name), Garbage(256 * 1024, seed));
      for (const char* command : {"show", "convert"}) {
        std::vector<std::string> args = {command, dir.file(name)};
        // convert needs an output path; show only prints.
        if (std::string(command) == "convert") args.push_back(dir.file("out.html"));
        Result r = RunCli(args);
        // A reader either takes what it can or stops with a message naming the file.
        EXPECT_TRUE(r.status == 0 || (r.status == 1 && r.err.find(name) != std::string::npos))
            << r.status << " " << r.err;
      }
    }
  }
}

#if defined(__unix__)
namespace {

// status is the exit code when exited is true, and minus the signal number when the process was
// killed.
struct ProcessResult {
  bool exited = false;  // false: killed by a signal
  int status = -1;
  std::string out;
  std::string err;
};

// Reads until read returns 0 (end of file) or -1 (error), then closes the descriptor. End of file
// comes only when every write end is closed.
std::string DrainPipe(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Starts the real executable with the default action of SIGXFSZ (killing the process), no
// file larger than `fileLimit` bytes (0: no limit), no more than `memoryLimit` bytes of
// address space (0: no limit) and, when `fullOutput`, /dev/full as its standard output.
ProcessResult RunExecutable(const std::vector<std::string>& args, rlim_t fileLimit, bool fullOutput,
                            rlim_t memoryLimit = 0) {
  // The executable path goes first as argv[0], followed by the test's arguments.
  std::vector<std::string> argv = {STAKWISE_CLI_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // data() on the non-const strings gives the char* that execv needs. argv outlives the execv
  // call, so the pointers stay valid.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  int outPipe[2], errPipe[2];
  // If a pipe cannot be made, the default result is returned: not exited, status -1. The test then
  // reports a kill by signal 1.
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
  const pid_t pid = fork();
  // This code runs in the child only.
  if (pid == 0) {
    // SIGXFSZ is reset to its default, which kills the process when it writes past the file limit.
    // Since the tests assert the child exited, the executable itself must deal with the signal.
    std::signal(SIGXFSZ, SIG_DFL);
    if (fileLimit > 0) {
      // The soft and hard limits are equal, so the child cannot raise the limit again.
      rlimit limit{fileLimit, fileLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (memoryLimit > 0) {
      rlimit limit{memoryLimit, memoryLimit};
      setrlimit(RLIMIT_AS, &limit);
    }
    // Every write to /dev/full fails with ENOSPC, which tests how the executable handles failing
    // standard output.
    const int outFd = fullOutput ? open("/dev/full", O_WRONLY) : outPipe[1];
    dup2(outFd, 1);
    dup2(errPipe[1], 2);
    // The child closes the read ends it inherited from the parent; it only writes.
    close(outPipe[0]);
    close(errPipe[0]);
    execv(cargv[0], cargv.data());
    // This runs only if execv failed. _exit skips exit handlers and stdio flushing copied from the
    // parent, and 127 marks the failed start.
    _exit(127);
  }
  // The parent must close its write ends. Otherwise its own copies keep the pipes open and
  // DrainPipe never sees end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  ProcessResult r;
  r.out = DrainPipe(outPipe[0]);
  r.err = DrainPipe(errPipe[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.exited = WIFEXITED(wstatus);
  // Signal deaths are stored as negative numbers, so they cannot be mistaken for an exit code.
  r.status = r.exited ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
  return r;
}

}  // namespace

// Each case runs the real executable in a separate process, because the limits and the full output
// must not affect the test process.
TEST(CliFaults, TheExecutableReportsLimitsFullOutputAndItsVersion) {
  TempDir dir;
  const std::string target = dir.file("out.stak");
  WriteBytes(target, kOld);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    rlim_t fileLimit;
    bool fullOutput;
    int status;
    std::string outStart;
    std::string inErr;
  } cases[] = {
      {"version", {"--version"}, 0, false, 0, "stakwise-cli 0.", ""},
      {"file-size limit", {"convert", kExample, target}, 64, false, 1, "", "write error"},
      {"full standard output", {"show", kExample}, 0, true, 1, "", "standard output"},
      {"check to a full output", {"check", kExample}, 0, true, 1, "", "standard output"},
      {"diff to a full output", {"diff", kExample, kExample}, 0, true, 2, "", "standard output"},
  };
  // /dev/full is required by three of the cases, so without it the whole test is skipped.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = write_faults::Names(dir.file(""));
    ProcessResult r = RunExecutable(c.args, c.fileLimit, c.fullOutput);
    // Being killed, for example by SIGXFSZ, counts as a failure; the command must exit on its own.
    ASSERT_TRUE(r.exited) << "killed by signal " << -r.status;
    EXPECT_EQ(r.status, c.status) << r.err;
    // An empty outStart always matches, so only the version case checks the start of standard
    // output.
    EXPECT_TRUE(r.out.starts_with(c.outStart)) << r.out;
    // An empty inErr is found at position 0, so the version case puts no condition on standard
    // error.
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(target), kOld);
    // Even the version and output cases write nothing; this check catches a temporary file left by
    // the failed convert.
    EXPECT_EQ(write_faults::Names(dir.file("")), before);  // no temporary file left behind
  }
}

// A file too large for the memory there is, and lists nested to overflow a recursive reader:
// a message naming the file, never a crash.
TEST(CliFaults, TooLargeAndTooDeepInputsAreNamedNotCrashedOn) {
  // Each case here runs the executable without a file limit. Only the last run sets a limit, on
  // address space.
  TempDir dir;
  const std::string deep = dir.file("deep.kicad_pcb");
  WriteBytes(deep, "(kicad_pcb\n (general\n" + std::string(50000, '(') + "\n");
  for (const char* command : {"show", "check"}) {
    SCOPED_TRACE(command);
    ProcessResult r = RunExecutable({command, deep}, 0, false);
    ASSERT_TRUE(r.exited) << "killed by signal " << -r.status;
    EXPECT_EQ(r.status, 1);
    // The message is searched in both streams together, so it may appear on either standard error
    // or standard output.
    EXPECT_NE((r.err + r.out).find(deep + "\", line 3: lists nest deeper than 1000"),
              std::string::npos)
        << r.err << r.out;
  }
#if defined(__SANITIZE_ADDRESS__)
  // The depth cases have already run above. Only the memory-limit case is skipped under
  // AddressSanitizer.
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
#endif
#endif
  // A sparse file: 2 GB long, next to nothing on the disk.
  const std::string big = dir.file("big.stak");
  // An empty file is created and then extended with resize_file to 2<<30 = 2,147,483,648 bytes.
  WriteBytes(big, "");
  fs::resize_file(big, rlim_t{2} << 30);
  ProcessResult r =
      RunExecutable({"convert", big, dir.file("out.son")}, 0, false, rlim_t{512} << 20);
  ASSERT_TRUE(r.exited) << "killed by signal " << -r.status;
  EXPECT_EQ(r.status, 1);
  // All of standard error is compared exactly: one line with the program name, the path and the
  // reason.
  EXPECT_EQ(r.err, "stakwise-cli: " + big + ": not enough memory to read it\n");
  // A read that failed must not leave an output file behind.
  EXPECT_FALSE(fs::exists(dir.file("out.son")));
}
#endif
