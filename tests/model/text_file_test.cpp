#include "model/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#if defined(__unix__)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "test_support.h"
#include "write_faults.h"

using namespace model;
namespace fs = std::filesystem;

using test_support::TempDir;
using test_support::WriteBytes;

TEST(TextLines, SplitsAtEveryKindOfLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"\n\n", {"", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"x\n\ry", {"x", "", "y"}},
      {"a\r", {"a"}},
      {"\r\n\r", {"", ""}},
  };
  TempDir dir;
  const std::string path = dir.file("lines.txt");
  for (const auto& c : cases) {
    WriteBytes(path, c.text);
    // Taken from a string, and from a file read into a buffer of its own.
    for (const bool fromFile : {false, true}) {
      auto take = [&] { return fromFile ? ReadTextFile(path).lines : TextLines::FromText(c.text); };
      TextLines lines = take();
      // The text stays as read until its lines are asked for.
      EXPECT_EQ(lines.Text(), c.text);
      EXPECT_EQ(lines.empty(), c.text.empty());
      EXPECT_EQ(lines.LinesFound(), c.text.empty()) << c.text;
      const TextLines copy = lines;
      ASSERT_EQ(lines.size(), c.lines.size()) << c.text;
      EXPECT_TRUE(lines.LinesFound());
      size_t longest = 0;
      for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], c.lines[i]);
        longest = std::max(longest, c.lines[i].size());
      }
      EXPECT_EQ(lines.LongestLine(), longest) << c.text;
      ASSERT_EQ(copy.size(), c.lines.size()) << c.text;
      for (size_t i = 0; i < copy.size(); ++i) EXPECT_EQ(copy[i], c.lines[i]);
      // A line appended to a text as read ends the text's last line and follows it.
      TextLines grown = take();
      grown.append("z");
      std::vector<std::string> want = c.lines;
      want.push_back("z");
      ASSERT_EQ(grown.size(), want.size()) << c.text;
      std::string joined;
      for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(grown[i], want[i]) << c.text;
        joined += want[i] + "\n";
      }
      EXPECT_EQ(grown.Text(), joined);
      EXPECT_EQ(grown.LongestLine(), std::max<size_t>(longest, 1));
    }
  }
  TextLines built;
  built.append("one");
  built.append("");
  built.append("three");
  EXPECT_EQ(built.Joined(), "one\r\n\r\nthree\r\n");
}

TEST(TextEncodings, DecodeByMarkOrWindows1252) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    std::string utf8;
  } cases[] = {
      {"\xB5m \x80 \x81", TextEncoding::Windows1252, "µm € \xC2\x81"},
      {"\xEF\xBB\xBF"
       "\xC2\xB5m",
       TextEncoding::Utf8Bom, "µm"},
      {std::string("\xFF\xFE\xB5\x00m\x00\x3D\xD8\x00\xDE", 10), TextEncoding::Utf16LE,
       "µm\xF0\x9F\x98\x80"},
      {std::string("\xFE\xFF\x00\xFC\x00x", 6), TextEncoding::Utf16BE, "üx"},
      {std::string("\xFE\xFF\x00", 3), TextEncoding::Utf16BE, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    TextEncoding detected;
    EXPECT_EQ(DecodeText(c.bytes, detected), c.utf8);
    EXPECT_EQ(detected, c.encoding);
  }
}

// Only the shortest spelling of a code point of U+10FFFF or below that is no surrogate is
// UTF-8; anything else is one U+FFFD per longest valid start, so no other spelling of a line
// end or a quote reaches a reader. The lines where that happened are given for the note.
TEST(TextEncodings, Utf8IsDecodedByTheStandard) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string bytes;  // after the mark
    std::string utf8;
    std::vector<int> lines;
  } cases[] = {
      {"a\xC2\xB5\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xEE\x80\x80",
       "a\xC2\xB5\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xEE\x80\x80",
       {}},
      {"x\n\xE0\x80\x8A", "x\n" + r + r + r, {2}},                       // overlong LF
      {"\xE0\x80\xA2", r + r + r, {1}},                                  // overlong quote
      {"\xF0\x80\x80\xAF", r + r + r + r, {1}},                          // overlong "/"
      {"\xC0\x8A\xC1\xBF", r + r + r + r, {1}},                          // C0 and C1 leads
      {"\xED\xA0\x80\xED\xBF\xBF", r + r + r + r + r + r, {1}},          // surrogates
      {"\xED\x9F\xBF", "\xED\x9F\xBF", {}},                              // U+D7FF, just below them
      {"\xF4\x90\x80\x80\xF5\x80\xFF", r + r + r + r + r + r + r, {1}},  // past U+10FFFF
      {"\xE2\x82x\r\n\xE2\r\xF0\x9F\x98", r + "x\r\n" + r + "\r" + r, {1, 2, 3}},  // cut short
      {"\x80\xBF", r + r, {1}},  // continuation bytes alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    TextEncoding detected;
    std::vector<int> lines;
    EXPECT_EQ(DecodeText("\xEF\xBB\xBF" + c.bytes, detected, &lines), c.utf8);
    EXPECT_EQ(detected, TextEncoding::Utf8Bom);
    EXPECT_EQ(lines, c.lines);
    // The text written back is what was read, so nothing in it turns into a line end later.
    TextEncoding used;
    std::string cp1252 = EncodeText(c.utf8, TextEncoding::Windows1252, used);
    EXPECT_EQ(std::count(cp1252.begin(), cp1252.end(), '\n'),
              std::count(c.utf8.begin(), c.utf8.end(), '\n'));
  }
  // A lone UTF-16 surrogate is noted at its line as well.
  TextEncoding detected;
  std::vector<int> lines;
  EXPECT_EQ(DecodeText(std::string("\xFF\xFEx\x00\n\x00\x00\xD8y\x00", 10), detected, &lines),
            "x\n" + r + "y");
  EXPECT_EQ(lines, std::vector<int>{2});
}

TEST(TextEncodings, EveryWindows1252ByteRoundTrips) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  TextEncoding detected, used;
  std::string utf8 = DecodeText(all, detected);
  EXPECT_EQ(EncodeText(utf8, TextEncoding::Windows1252, used), all);
  EXPECT_EQ(used, TextEncoding::Windows1252);
}

TEST(TextFiles, WriterOutputComesBackByteForByte) {
  TempDir dir;
  TextLines lines;
  lines.append("DIEL 1 2 1 0 0 0 \"µ-Substrat_für_HF\"");
  lines.append("");
  for (auto encoding : {TextEncoding::Windows1252, TextEncoding::Utf8Bom, TextEncoding::Utf16LE,
                        TextEncoding::Utf16BE}) {
    std::string path = dir.file("t.stak");
    EXPECT_EQ(WriteTextFile(path, lines, encoding), encoding);
    TextFile back = ReadTextFile(path);
    EXPECT_EQ(back.encoding, encoding);
    ASSERT_EQ(back.lines.size(), 2u);
    EXPECT_EQ(back.lines[0], lines[0]);
    std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.substr(
                  bytes.size() -
                  (encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE ? 4 : 2)),
              encoding == TextEncoding::Utf16LE   ? std::string("\r\0\n\0", 4)
              : encoding == TextEncoding::Utf16BE ? std::string("\0\r\0\n", 4)
                                                  : std::string("\r\n"));
  }
  EXPECT_EQ(dir.count(), 1u);  // no temporary file left behind
}

TEST(TextFiles, TextTheCodePageCannotHoldIsWrittenAsUtf8) {
  TempDir dir;
  TextLines lines;
  lines.append("DIEL 1 1 1 0 0 0 \"50Ω_load\"");
  std::string path = dir.file("omega.stak");
  EXPECT_EQ(WriteTextFile(path, lines, TextEncoding::Windows1252), TextEncoding::Utf8Bom);
  TextFile back = ReadTextFile(path);
  EXPECT_EQ(back.encoding, TextEncoding::Utf8Bom);
  EXPECT_EQ(back.lines[0], lines[0]);
}

TEST(TextFiles, FailedWriteKeepsTheOldFileAndErrorsNameTheFile) {
  TempDir dir;
  std::string path = dir.file("keep.stak");
  WriteBytes(path, "old content");
  // A folder in the way of the temporary file's rename makes the write fail.
  std::string blocked = dir.file("sub");
  fs::create_directories(blocked);
  try {
    WriteFileAtomically(blocked, "new");
    ADD_FAILURE() << "writing over a folder succeeded";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find(blocked), std::string::npos);
  }
  try {
    WriteFileAtomically(dir.file("missing/x.stak"), "new");
    ADD_FAILURE() << "writing into a missing folder succeeded";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("missing/x.stak"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFileBytes(path), "old content");
  EXPECT_EQ(dir.count(), 2u);
  try {
    ReadTextFile(dir.file("absent.stak"));
    ADD_FAILURE();
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("absent.stak"), std::string::npos);
  }
  WriteFileAtomically(path, "new content");
  EXPECT_EQ(ReadFileBytes(path), "new content");
}

TEST(TextEncodings, PlainAsciiIsReadAsItIs) {
  std::string long_text(1000, 'a');
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"NUM 1\r\n", true},
      {long_text, true},
      {long_text + "\xE9", false},
      {std::string("\xEF\xBB\xBF") + "abc", false},
      {"\xFF\xFE"
       "a",
       false},
      {long_text.substr(0, 70) + "\x80" + long_text, false},
  };
  for (const auto& [bytes, ascii] : cases) {
    EXPECT_EQ(IsPlainAscii(bytes), ascii) << bytes.size();
    TextEncoding detected;
    if (ascii) {
      EXPECT_EQ(DecodeText(bytes, detected), bytes);
    }
  }
}

// The word-at-a-time splitter against a plain one, on texts with line ends at every offset.
TEST(TextLines, SplitMatchesAPlainSplitterAtEveryOffset) {
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const char alphabet[] = {'a', 'b', '\r', '\n', ' ', '\xC3'};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const unsigned length = next() % 90;
    for (unsigned i = 0; i < length; ++i) {
      // Mostly text, so lines run past a word of eight bytes.
      text += next() % 4 == 0 ? alphabet[2 + next() % 2] : alphabet[next() % 6];
    }
    std::vector<std::string> expected;
    std::string line;
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' || text[i] == '\n') {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        expected.push_back(line);
        line.clear();
        open = false;
      } else {
        line += text[i];
        open = true;
      }
    }
    if (open) expected.push_back(line);
    const TextLines lines = TextLines::FromText(text);
    ASSERT_EQ(lines.size(), expected.size()) << round;
    size_t longest = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(lines[i], expected[i]) << round;
      longest = std::max(longest, expected[i].size());
    }
    EXPECT_EQ(lines.LongestLine(), longest) << round;
  }
}

// The block-wise searches against plain ones, with the byte sought at every offset.
TEST(TextLines, LineEndAndAsciiSearchesMatchPlainOnesAtEveryOffset) {
  for (size_t length = 0; length < 140; ++length) {
    for (size_t at = 0; at <= length; ++at) {
      for (const char special : {'\n', '\r', '\xE9'}) {
        std::string text(length, 'x');
        if (at < length) text[at] = special;
        const bool endAt = at < length && special != '\xE9';
        for (size_t from = 0; from <= length; from += 7) {
          const size_t expected = endAt && from <= at ? at : length;
          ASSERT_EQ(FindLineEnd(text, from), expected) << length << " " << at << " " << from;
        }
        ASSERT_EQ(IsPlainAscii(text), special != '\xE9' || at == length) << length << " " << at;
      }
    }
  }
}

// Both ways of reading a whole file give the same bytes, or the same error naming the file.
TEST(TextFiles, BufferAndStringReadsAgree) {
  TempDir dir;
  WriteBytes(dir.file("empty.son"), "");
  WriteBytes(dir.file("text.son"), std::string("NUM 1\r\n\0\xFF", 9) + std::string(70000, 'x'));
  // Long enough to be read in several pieces; one byte above 0x7F in a late piece, or none.
  std::string plain(700000, 'x');
  for (size_t i = 100; i < plain.size(); i += 100) plain[i] = '\n';
  WriteBytes(dir.file("plain.son"), plain);
  plain[600001] = '\xE9';
  WriteBytes(dir.file("late.son"), plain);
  std::filesystem::create_directories(dir.file("folder.son"));
  for (const char* name :
       {"empty.son", "text.son", "plain.son", "late.son", "folder.son", "absent.son"}) {
    SCOPED_TRACE(name);
    std::string viaString, viaBuffer;
    try {
      viaString = ReadFileBytes(dir.file(name));
    } catch (const FileError& e) {
      viaString = std::string("error: ") + e.what();
    }
    try {
      const FileBytes buffer = ReadFileBuffer(dir.file(name));
      viaBuffer = std::string(buffer.view());
      EXPECT_EQ(buffer.ascii(), IsPlainAscii(viaBuffer));
    } catch (const FileError& e) {
      viaBuffer = std::string("error: ") + e.what();
    }
    EXPECT_EQ(viaBuffer, viaString);
    const bool readable = name[0] != 'f' && name[0] != 'a';
    EXPECT_EQ(viaString.find("error: "), readable ? std::string::npos : 0);
  }
}

#if defined(__unix__)
// File names of up to 255 bytes and the system's own reasons are POSIX's; Windows limits whole
// paths instead.
// A legal name of 250 bytes needs a temporary name beside it within 255 bytes; a name in
// two-byte letters must not be cut inside a letter. Errors of the folder say what is wrong.
TEST(AtomicWrites, LongNamesAndTheCauseOfAFolderThatTakesNoFile) {
  TempDir dir;
  std::string twoByte;
  for (int i = 0; i < 120; ++i) twoByte += "\xC3\xA9";
  for (const std::string& name : {std::string(245, 'n') + ".stak", twoByte + ".stak"}) {
    const std::string longPath = dir.file(name);
    WriteFileAtomically(longPath, "long");
    EXPECT_EQ(ReadFileBytes(longPath), "long");
    WriteFileAtomically(longPath, "longer");
    EXPECT_EQ(ReadFileBytes(longPath), "longer");
  }
  EXPECT_EQ(dir.count(), 2u);  // no temporary file left

  struct Case {
    std::string path;
    std::string cause;
  } cases[] = {
      {dir.file("missing/x.stak"), "cannot create a file in its folder: no such folder"},
      {dir.file(std::string(256, 'n')), "cannot create a file in its folder: the name is too long"},
  };
  for (const Case& c : cases) {
    try {
      WriteFileAtomically(c.path, "x");
      ADD_FAILURE() << c.path;
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
    }
  }
}

// A save keeps what the user set up around the file: its permissions and owner, a read-only
// mark, and a symbolic link naming it.
TEST(AtomicWrites, KeepModeAndLinksAndRefuseReadOnlyFiles) {
  TempDir dir;
  const std::string path = dir.file("private.stak");
  WriteBytes(path, "old");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  WriteFileAtomically(path, "new");
  EXPECT_EQ(ReadFileBytes(path), "new");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  const std::string locked = dir.file("locked.stak");
  WriteBytes(locked, "old");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  try {
    WriteFileAtomically(locked, "new");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("locked.stak\": the file is read-only"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ReadFileBytes(locked), "old");

  // Absolute and relative links, and a chain of two: the file named is written, the links stay.
  fs::create_directories(dir.file("real"));
  const std::string real = dir.file("real/board.stak");
  WriteBytes(real, "old");
  fs::create_symlink(real, dir.file("absolute.stak"));
  fs::create_symlink("real/board.stak", dir.file("relative.stak"));
  fs::create_symlink("relative.stak", dir.file("chain.stak"));
  fs::create_symlink("real/later.stak", dir.file("dangling.stak"));
  for (const char* link : {"absolute.stak", "relative.stak", "chain.stak", "dangling.stak"}) {
    SCOPED_TRACE(link);
    WriteFileAtomically(dir.file(link), std::string("via ") + link);
    EXPECT_TRUE(fs::is_symlink(dir.file(link)));
    EXPECT_EQ(ReadFileBytes(dir.file(link)), std::string("via ") + link);
  }
  EXPECT_EQ(ReadFileBytes(real), "via chain.stak");
  EXPECT_EQ(ReadFileBytes(dir.file("real/later.stak")), "via dangling.stak");
  EXPECT_EQ(write_faults::Names(dir.file("real")),
            (std::vector<std::string>{"board.stak", "later.stak"}));
}

// The check a caller makes before it writes other files refuses what the write would refuse,
// with the same message, and writes nothing.
TEST(AtomicWrites, TheCheckBeforehandRefusesWhatTheWriteWould) {
  TempDir dir;
  WriteBytes(dir.file("plain.stak"), "old");
  WriteBytes(dir.file("locked.stak"), "old");
  fs::permissions(dir.file("locked.stak"), fs::perms::owner_read | fs::perms::group_read);
  fs::create_directories(dir.file("folder.stak"));
  fs::create_symlink("loop.stak", dir.file("loop.stak"));
  struct Case {
    const char* name;
    const char* cause;  // empty: may be written
  } cases[] = {
      {"plain.stak", ""},
      {"new.stak", ""},
      {"locked.stak", "the file is read-only"},
      {"folder.stak", "it is a folder"},
      {"loop.stak", "too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    std::string checked, written;
    try {
      CheckWritableTarget(path);
    } catch (const FileError& e) {
      checked = e.what();
    }
    EXPECT_EQ(checked.empty(), std::string(c.cause).empty()) << checked;
    EXPECT_NE(checked.find(c.cause), std::string::npos) << checked;
    if (!checked.empty()) {
      try {
        WriteFileAtomically(path, "new");
      } catch (const FileError& e) {
        written = e.what();
      }
      EXPECT_EQ(checked, written);
    }
  }
  EXPECT_FALSE(fs::exists(dir.file("new.stak")));
  EXPECT_EQ(ReadFileBytes(dir.file("locked.stak")), "old");
}

// A loop of links is named as such when read and refused when written (the link stays); a
// folder that may not be searched is named as the cause, not as a missing file.
TEST(AtomicWrites, LinkLoopsAndUnsearchableFoldersAreNamed) {
  TempDir dir;
  fs::create_symlink("loop_b.stak", dir.file("loop_a.stak"));
  fs::create_symlink("loop_a.stak", dir.file("loop_b.stak"));
  for (const auto& [action, cause] :
       {std::pair<const char*, const char*>{"read", "too many levels of symbolic links"},
        {"write", "too many levels of symbolic links"}}) {
    SCOPED_TRACE(action);
    try {
      if (std::string(action) == "read") {
        ReadTextFile(dir.file("loop_a.stak"));
      } else {
        WriteFileAtomically(dir.file("loop_a.stak"), "x");
      }
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("loop_a.stak\": ") + cause),
                std::string::npos)
          << e.what();
    }
  }
  EXPECT_TRUE(fs::is_symlink(dir.file("loop_a.stak")));
  EXPECT_EQ(dir.count(), 2u);
  if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not stop root";
  fs::create_directories(dir.file("closed"));
  WriteBytes(dir.file("closed/in.stak"), "x");
  fs::permissions(dir.file("closed"), fs::perms::owner_read | fs::perms::owner_write);
  try {
    ReadTextFile(dir.file("closed/in.stak"));
    ADD_FAILURE();
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("permission denied"), std::string::npos) << e.what();
  }
  fs::permissions(dir.file("closed"), fs::perms::owner_all);
}

// A write killed before its rename leaves its temporary file; the next save of the same
// target removes it, and leaves other files alone, those of other targets included.
TEST(AtomicWrites, TheNextSaveRemovesATemporaryFileLeftByAKilledWrite) {
  TempDir dir;
  const std::string path = dir.file("out.stak");
  WriteBytes(path, "old");
  const std::string longName = std::string(250, 'n') + ".stak";
  const std::string kept[] = {"out.stak.~12-x.tmp", "other.stak.~5-0.tmp", "out.stak.bak",
                              "out.stak~1-0.tmp"};
  for (const std::string& name : kept) WriteBytes(dir.file(name), "keep");
  for (const char* left : {"out.stak.~123456-0.tmp", "out.stak.~9-17.tmp"}) {
    WriteBytes(dir.file(left), "half written");
  }
  WriteBytes(dir.file(longName), "long");
  // A long target's temporary name is cut to 255 bytes.
  WriteBytes(dir.file(longName.substr(0, 245) + ".~77-3.tmp"), "half");
  WriteFileAtomically(path, "new");
  WriteFileAtomically(dir.file(longName), "longer");
  std::vector<std::string> expected(std::begin(kept), std::end(kept));
  expected.push_back("out.stak");
  expected.push_back(longName);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(write_faults::Names(dir.file(".")), expected);
  EXPECT_EQ(ReadFileBytes(path), "new");
}

TEST(AtomicWrites, KeepTheOwnerWhereAllowedAndNameAFolderWithoutPermission) {
  TempDir dir;
  if (geteuid() == 0) {
    // Only root may give a file away; the file then keeps its owner and group.
    const std::string path = dir.file("theirs.stak");
    WriteBytes(path, "old");
    ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
    WriteFileAtomically(path, "new");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    GTEST_SKIP() << "folder permissions do not stop root";
  }
  fs::create_directories(dir.file("shut"));
  fs::permissions(dir.file("shut"), fs::perms::owner_read | fs::perms::owner_exec);
  try {
    WriteFileAtomically(dir.file("shut/x.stak"), "x");
    ADD_FAILURE();
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot create a file in its folder: permission denied"),
              std::string::npos)
        << e.what();
  }
  fs::permissions(dir.file("shut"), fs::perms::owner_all);
}
#endif
