// The document window on saves and exports that fail and on files no one should have to open:
// an error naming the file, the previous file intact and the unsaved changes kept, or a clean
// (possibly empty) stack-up; never a crash or a hang.
#include <QAction>
#include <QDir>
#include <QPlainTextEdit>
#include <QTest>
#include <fstream>
#include <random>

#include "editor_test_support.h"
#include "test_support.h"
#include "write_faults.h"

#if defined(__unix__)
#include <sys/stat.h>
#endif

using editor_test::EditorTest;
using ui::TStakForm;
namespace fs = std::filesystem;

namespace {

const QString kExample = QStringLiteral(STAKWISE_EXAMPLES "/rf_board_4layer.stak");
const std::string kOld = "previous content";

enum class Fault { ReadOnlyFolder, ParentIsAFile, TargetIsAFolder, FailsHalfWay };

// Sets up `fault` for a file called `name` under `root`; returns the path to write and the path
// whose previous content must survive.
std::pair<std::string, std::string> Prepare(Fault fault, const fs::path& root,
                                            const std::string& name) {
  fs::create_directories(root);
  switch (fault) {
    case Fault::ReadOnlyFolder: {
      const fs::path dir = root / "locked";
      fs::create_directories(dir);
      test_support::WriteBytes((dir / name).string(), kOld);
      fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
      return {(dir / name).string(), (dir / name).string()};
    }
    case Fault::ParentIsAFile:
      test_support::WriteBytes((root / "plain.txt").string(), kOld);
      return {(root / "plain.txt" / name).string(), (root / "plain.txt").string()};
    case Fault::TargetIsAFolder:
      fs::create_directories(root / name);
      test_support::WriteBytes((root / name / "inside.txt").string(), kOld);
      return {(root / name).string(), (root / name / "inside.txt").string()};
    case Fault::FailsHalfWay:
      test_support::WriteBytes((root / name).string(), kOld);
      return {(root / name).string(), (root / name).string()};
  }
  return {};
}

// One way of writing the document: the frame's command, the save dialog's filter and the file
// name it writes.
struct Write {
  const char* what;
  int filter;  // 0: Save, -1: Save as, else the export filter
  const char* name;
};

}  // namespace

TEST_F(EditorTest, FailedSavesAndExportsNameTheFileAndKeepTheChanges) {
  Start();
  std::vector<Fault> faults = {Fault::ParentIsAFile, Fault::TargetIsAFolder};
  if (!write_faults::PermissionsIgnored(files.path().toStdString())) {
    faults.push_back(Fault::ReadOnlyFolder);
  }
#if defined(__unix__)
  faults.push_back(Fault::FailsHalfWay);
#endif
  const Write writes[] = {{"save", 0, "doc.stak"},     {"save as", -1, "doc.stak"},
                          {"Sonnet 13", 1, "out.son"}, {"Sonnet 12", 2, "out.son"},
                          {"GDSII map", 3, "out.lay"}, {"DXF map", 4, "out.lyr"},
                          {"HTML", 5, "out.html"}};
  int n = 0;
  for (Fault fault : faults) {
    for (const Write& write : writes) {
      SCOPED_TRACE(std::string(write.what) + ", fault " + std::to_string(static_cast<int>(fault)));
      const fs::path root = files.filePath(QString::number(++n)).toStdString();
      const auto [target, previous] = Prepare(fault, root, write.name);
      const QString qtarget = QString::fromStdString(target);

      TStakForm* doc = frame->OpenDocument(kExample);
      editor_test::AddLines(doc, {"DIEL 5 2 1 0 0 0 \"unsaved\""});
      ASSERT_TRUE(doc->document.Changed());
      // A plain save writes to the document's own name.
      if (write.filter == 0) doc->document.SetFileName(qtarget.toStdString());
      const QString name = doc->FileName();
      const QString title = doc->windowTitle();
      const auto before = write_faults::Names(fs::path(previous).parent_path());
      const size_t errors = prompts.Texts("error").size();
      if (write.filter != 0) prompts.files.push_back({qtarget, std::max(write.filter, 1)});
      QAction* command = write.filter == 0    ? frame->FileSave1
                         : write.filter == -1 ? frame->FileSaveAs1
                                              : frame->FileExport1;
#if defined(__unix__)
      if (fault == Fault::FailsHalfWay) {
        write_faults::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.active());
        command->trigger();
      } else {
        command->trigger();
      }
#else
      command->trigger();
#endif
      const QStringList shown = prompts.Texts("error");
      ASSERT_EQ(static_cast<size_t>(shown.size()), errors + 1);
      EXPECT_TRUE(shown.back().contains("\"" + qtarget + "\"")) << shown.back().toStdString();
      if (fault == Fault::FailsHalfWay) {
        EXPECT_TRUE(shown.back().contains("write error"));
      }
      EXPECT_EQ(test_support::ReadBytes(previous), kOld);
      EXPECT_EQ(write_faults::Names(fs::path(previous).parent_path()), before);
      EXPECT_TRUE(doc->document.Changed());
      EXPECT_EQ(doc->FileName(), name);
      EXPECT_EQ(doc->windowTitle(), title);
      EXPECT_TRUE(prompts.opened.isEmpty());  // no browser for an HTML file never written
      if (fault == Fault::ReadOnlyFolder) fs::permissions(root / "locked", fs::perms::owner_all);
      doc->document.MarkSaved();
      doc->close();
    }
  }
}

namespace {

std::string Utf16(std::string_view ascii, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return out;
}

const std::string kTwoLayers = "DIEL 5 2 1 0 0 0 \"d\"\r\nDIEL 7 3 1 0 0 0 \"e\"\r\n";

}  // namespace

TEST_F(EditorTest, AwkwardFilesOpenAsTheRulesSay) {
  Start();
  auto path = [this](const char* name) { return files.filePath(name).toStdString(); };
  fs::create_directories(path("folder.stak"));
  test_support::WriteBytes(path("vanished.stak"), kTwoLayers);
  fs::remove(path("vanished.stak"));
  test_support::WriteBytes(path("empty.stak"), "");
  test_support::WriteBytes(path("odd-le.stak"), Utf16(kTwoLayers, false) + "D");
  test_support::WriteBytes(path("odd-be.stak"), Utf16(kTwoLayers, true) + "D");
  test_support::WriteBytes(path("no-mark.stak"), Utf16(kTwoLayers, false).substr(2));
  test_support::WriteBytes(path("prose.stak"), "Dear reader,\r\nthis is no stack-up.\r\n");
  {
    // One line of 100 MB between two good ones.
    std::ofstream huge(path("huge.stak"), std::ios::binary);
    huge << "DIEL 5 2 1 0 0 0 \"d\"\r\n";
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 100; ++i) huge << block;
    huge << "\r\nDIEL 7 3 1 0 0 0 \"e\"\r\n";
  }
  struct Case {
    const char* name;
    const char* error;  // a part of the error shown, or nothing
    int dielectrics;
  } cases[] = {
      {"folder.stak", "it is a folder", 0},
      {"vanished.stak", nullptr, 0},
      {"empty.stak", nullptr, 0},
      {"odd-le.stak", nullptr, 2},
      {"odd-be.stak", nullptr, 2},
      {"huge.stak", nullptr, 2},
      // Text that yields no stack-up is said to be none.
      {"no-mark.stak", "no stack-up could be read from it: it holds NUL bytes", 0},
      {"prose.stak", "no stack-up could be read from it: nothing in it reads as", 0},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
#if defined(__unix__)
  // A pipe nobody writes to: opening it would wait forever.
  ASSERT_EQ(mkfifo(path("pipe.stak").c_str(), 0600), 0);
  all.push_back({"pipe.stak", "not a regular file", 0});
#endif
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    prompts.asked.clear();
    const QString name = files.filePath(c.name);
    TStakForm* doc = frame->OpenDocument(name);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->FileName(), name);
    EXPECT_EQ(doc->Stak().DielectricCount(), c.dielectrics);
    EXPECT_FALSE(doc->document.Changed());
    if (c.error) {
      ASSERT_EQ(prompts.Texts("error").size(), 1);
      EXPECT_TRUE(prompts.Texts("error")[0].contains("\"" + name + "\": " + c.error))
          << prompts.Texts("error")[0].toStdString();
    } else {
      EXPECT_TRUE(prompts.asked.empty());
    }
    doc->close();
  }
  fs::remove(path("huge.stak"));

  // Binary garbage under each reader's name: what can be read is read, or an error names it.
  std::mt19937 gen(7);
  std::string garbage(256 * 1024, '\0');
  for (char& ch : garbage) ch = static_cast<char>(gen() & 0xFF);
  for (const char* name : {"garbage.stak", "garbage.son", "garbage.slm"}) {
    SCOPED_TRACE(name);
    prompts.asked.clear();
    test_support::WriteBytes(path(name), garbage);
    TStakForm* doc = frame->OpenDocument(files.filePath(name));
    ASSERT_NE(doc, nullptr);
    for (const QString& error : prompts.Texts("error")) EXPECT_TRUE(error.contains(name));
    doc->close();
  }
}

// Another program rewrites the open file: the editor offers to read it again, and a Save asks
// before it overwrites a change made outside. Its own saves ask nothing.
TEST_F(EditorTest, ChangesMadeOutsideAreOfferedAndNeverOverwrittenSilently) {
  Start();
  const QString name = files.filePath("board.stak");
  const std::string path = name.toStdString();
  test_support::WriteBytes(path, kTwoLayers);
  TStakForm* doc = frame->OpenDocument(name);
  ASSERT_EQ(doc->Stak().DielectricCount(), 2);
  prompts.asked.clear();
  auto questions = [this] { return prompts.Texts("yesnocancel"); };
  auto waitForQuestion = [&](qsizetype count) {
    for (int i = 0; i < 250 && questions().size() < count; ++i) QTest::qWait(20);
  };

  // Read again when the user says so.
  prompts.answers = {ui::Answer::Yes};
  test_support::WriteBytes(path, kTwoLayers + "DIEL 9 4 1 0 0 0 \"f\"\r\n");
  waitForQuestion(1);
  ASSERT_EQ(questions().size(), 1);
  EXPECT_EQ(questions()[0], "board.stak was changed by another program. Reload it?");
  EXPECT_EQ(doc->Stak().DielectricCount(), 3);
  EXPECT_FALSE(doc->document.Changed());

  // Changed here, reload declined: Save asks, and No leaves the other program's file.
  editor_test::AddLines(doc, {"DIEL 1 1 1 0 0 0 \"mine\""});
  prompts.answers = {ui::Answer::No, ui::Answer::No};
  const std::string theirs = "DIEL 5 5 1 0 0 0 \"theirs\"\r\n";
  test_support::WriteBytes(path, theirs);
  waitForQuestion(2);
  ASSERT_EQ(questions().size(), 2);
  EXPECT_TRUE(questions()[1].endsWith("Your unsaved changes would be lost."))
      << questions()[1].toStdString();
  EXPECT_EQ(doc->Stak().DielectricCount(), 4);
  EXPECT_FALSE(doc->SaveStakFile());
  ASSERT_EQ(questions().size(), 3);
  EXPECT_TRUE(
      questions()[2].contains("board.stak was changed by another program since it was "
                              "opened or saved here. Overwrite that change?"));
  EXPECT_EQ(test_support::ReadBytes(path), theirs);
  EXPECT_TRUE(doc->document.Changed());

  // Yes writes; then the editor's own saves raise no question, now or when the watcher wakes.
  prompts.answers = {ui::Answer::Yes};
  ASSERT_TRUE(doc->SaveStakFile());
  EXPECT_EQ(model::ReadTextFile(path).lines.size(), 4u);
  editor_test::AddLines(doc, {"DIEL 2 2 1 0 0 0 \"more\""});
  ASSERT_TRUE(doc->SaveStakFile());
  QTest::qWait(300);
  EXPECT_EQ(questions().size(), 4);
  EXPECT_EQ(model::ReadTextFile(path).lines.size(), 5u);

  // Unchanged here, reload declined: what is shown is no longer on disk, so it counts as
  // unsaved and closing asks before it is lost.
  prompts.answers = {ui::Answer::No};
  test_support::WriteBytes(path, kTwoLayers);
  waitForQuestion(5);
  ASSERT_EQ(questions().size(), 5);
  EXPECT_EQ(doc->Stak().DielectricCount(), 5);
  EXPECT_TRUE(doc->document.Changed());
  EXPECT_TRUE(doc->windowTitle().contains(QLatin1Char('*'))) << doc->windowTitle().toStdString();
  prompts.answers = {ui::Answer::Cancel};
  EXPECT_FALSE(doc->close());
  ASSERT_EQ(questions().size(), 6);
  EXPECT_TRUE(questions()[5].startsWith("Save changes to material file"))
      << questions()[5].toStdString();
}
