// Recovery files: written every minute for changed documents in the data folder, gone after a
// normal close, and offered back at the next start after the editor was killed.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>

#include "editor_test_support.h"
#include "test_support.h"
#include "ui/frame/recovery_files.h"

using editor_test::EditorTest;
using ui::Answer;
using ui::TStakForm;

namespace {

const std::string kTwoLayers = "DIEL 5 2 1 0 0 0 \"d\"\r\nDIEL 7 3 1 0 0 0 \"e\"\r\n";

// Every recovered text under the data folder, whichever session wrote it.
QStringList RecoveryTexts() {
  QStringList texts;
  QDirIterator it(ui::RecoveryFiles::Folder(), {QStringLiteral("*.stak")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) texts << it.next();
  return texts;
}

}  // namespace

TEST_F(EditorTest, RecoveryFilesFollowChangedDocumentsAndGoWithANormalClose) {
  const QString name = files.filePath("board.stak");
  test_support::WriteBytes(name.toStdString(), kTwoLayers);
  Start();
  ui::RecoveryFiles* recovery = frame->Recovery;
  EXPECT_TRUE(recovery->timer.isActive());
  EXPECT_EQ(recovery->timer.interval(), 60 * 1000);
  TStakForm* doc = frame->OpenDocument(name);
  recovery->WriteChanged();
  EXPECT_TRUE(RecoveryTexts().isEmpty());  // nothing changed, nothing written

  editor_test::AddLines(doc, {"DIEL 9 4 1 0 0 0 \"f\""});
  recovery->WriteChanged();
  const QStringList texts = RecoveryTexts();
  ASSERT_EQ(texts.size(), 1);
  EXPECT_TRUE(texts[0].startsWith(recovery->SessionFolder()));
  EXPECT_EQ(test_support::ReadBytes(texts[0].toStdString()),
            kTwoLayers + "DIEL 9 4 1 0 0 0 \"f\"\r\n");
  // The user's file and its folder are left alone.
  EXPECT_EQ(test_support::ReadBytes(name.toStdString()), kTwoLayers);
  EXPECT_EQ(QDir(files.path()).entryList(QDir::Files).size(), 1);

  ASSERT_TRUE(doc->SaveStakFile());
  recovery->WriteChanged();
  EXPECT_TRUE(RecoveryTexts().isEmpty());  // saved: nothing to recover

  editor_test::AddLines(doc, {"DIEL 1 1 1 0 0 0 \"g\""});
  recovery->WriteChanged();
  EXPECT_EQ(RecoveryTexts().size(), 1);
  // A normal close: the session's folder goes, and the next start offers nothing.
  const QString session = recovery->SessionFolder();
  doc->document.MarkSaved();
  frame->close();
  frame.reset();
  EXPECT_FALSE(QDir(session).exists());
  EXPECT_TRUE(RecoveryTexts().isEmpty());
  Start();
  EXPECT_TRUE(prompts.asked.empty());
}

#if defined(__unix__)
TEST_F(EditorTest, AKilledEditorsChangesAreOfferedAtTheNextStart) {
  const QString name = files.filePath("board.stak");
  test_support::WriteBytes(name.toStdString(), kTwoLayers);
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  child.setProcessEnvironment(env);
  child.start(QStringLiteral(STAKWISE_RECOVERY_CHILD), {name, QCoreApplication::applicationName()});
  ASSERT_TRUE(child.waitForFinished(60000));
  ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.exitCode();
  EXPECT_EQ(test_support::ReadBytes(name.toStdString()), kTwoLayers);
  ASSERT_EQ(RecoveryTexts().size(), 1);

  // Cancel keeps them for later; Yes restores them under the file's own name, changed.
  prompts.answers = {Answer::Cancel};
  Start();
  ASSERT_EQ(prompts.Texts("yesnocancel").size(), 1);
  EXPECT_TRUE(prompts.Texts("yesnocancel")[0].contains(name));
  EXPECT_TRUE(frame->Documents().isEmpty());
  frame->close();
  frame.reset();
  ASSERT_EQ(RecoveryTexts().size(), 1);

  prompts.asked.clear();
  prompts.answers = {Answer::Yes};
  Start();
  ASSERT_EQ(prompts.Texts("yesnocancel").size(), 1);
  ASSERT_EQ(frame->Documents().size(), 1);
  TStakForm* doc = frame->Documents().first();
  EXPECT_EQ(doc->FileName(), name);
  EXPECT_TRUE(doc->document.Changed());
  ASSERT_EQ(doc->Stak().DielectricCount(), 3);
  EXPECT_EQ(doc->Stak().DielectricList[2]->name, "unsaved");
  EXPECT_TRUE(RecoveryTexts().isEmpty());  // taken back: the crashed session's files are gone
  // A Save writes the user's file.
  ASSERT_TRUE(doc->SaveStakFile());
  EXPECT_EQ(test_support::ReadBytes(name.toStdString()),
            kTwoLayers + "DIEL 3 3 1 0 0 0 \"unsaved\"\r\n");
}
#endif
