// The frame's habits: recent files, the document list of the Window menu, and opening a file
// that is already open.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMenu>

#include "editor_test_support.h"
#include "ui/document/preview_form.h"

using editor_test::EditorTest;
using ui::TStakForm;

namespace {

// Menu entries that name files or documents (the ones with data or past the separator).
// One text per line, so that a difference shows readably.
std::string Lines(const QStringList& texts) {
  return texts.join(QLatin1Char('\n')).toStdString();
}

QStringList EntryTexts(const QMenu* menu) {
  QStringList texts;
  bool pastSeparator = false;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      // The entries follow the last separator.
      pastSeparator = true;
      texts.clear();
    } else if (pastSeparator || a->data().isValid()) {
      texts << a->text();
    }
  }
  return texts;
}

QAction* EntryNaming(const QMenu* menu, const QString& path) {
  for (QAction* a : menu->actions()) {
    if (a->text().endsWith(QLatin1Char(' ') + path)) return a;
  }
  return nullptr;
}

}  // namespace

class FrameHabits : public EditorTest {
 protected:
  QString MakeFile(const QString& name) {
    const QString path = files.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("DIEL 10 4.4 1 0.02 0 0 \"core\"\r\n");
    return path;
  }

  TStakForm* OpenThroughDialog(const QString& path) {
    prompts.files.push_back({path, 1});
    frame->FileOpen1->trigger();
    return frame->GetActiveDocument();
  }

  void Restart() {
    frame->close();
    frame.reset();
    Start();
  }
};

TEST_F(FrameHabits, RecentFilesKeepTheNewestEightAcrossARestart) {
  Start();
  QStringList paths;
  for (int i = 1; i <= 9; ++i) paths << MakeFile(QStringLiteral("f%1.stak").arg(i));
  for (const QString& p : paths) OpenThroughDialog(p);
  OpenThroughDialog(paths[2]);  // open already: activates it and moves it to the front
  EXPECT_EQ(frame->Documents().size(), 9);

  Restart();
  frame->UpdateRecentFilesMenu();
  const QStringList expected = {"&1 " + paths[2], "&2 " + paths[8], "&3 " + paths[7],
                                "&4 " + paths[6], "&5 " + paths[5], "&6 " + paths[4],
                                "&7 " + paths[3], "&8 " + paths[1]};
  EXPECT_EQ(Lines(EntryTexts(frame->RecentFilesMenu)), Lines(expected));

  // Choosing an entry opens that file.
  EntryNaming(frame->RecentFilesMenu, paths[5])->trigger();
  ASSERT_EQ(frame->Documents().size(), 1);
  EXPECT_EQ(frame->Documents()[0]->FileName(), paths[5]);
  EXPECT_EQ(frame->Documents()[0]->Stak().DielectricCount(), 1);
  EXPECT_TRUE(EntryTexts(frame->RecentFilesMenu).first().endsWith(paths[5]));
}

TEST_F(FrameHabits, AMissingRecentFileLeavesTheListWithAMessage) {
  Start();
  const QString kept = MakeFile("kept.stak");
  const QString gone = MakeFile("gone.stak");
  OpenThroughDialog(kept);
  OpenThroughDialog(gone);
  frame->Documents()[1]->close();
  ASSERT_TRUE(QFile::remove(gone));

  frame->UpdateRecentFilesMenu();
  EntryNaming(frame->RecentFilesMenu, gone)->trigger();
  EXPECT_EQ(frame->Documents().size(), 1);
  ASSERT_EQ(prompts.Texts("information").size(), 1);
  EXPECT_TRUE(prompts.Texts("information")[0].contains(gone));
  EXPECT_EQ(Lines(EntryTexts(frame->RecentFilesMenu)), Lines(QStringList({"&1 " + kept})));

  Restart();
  frame->UpdateRecentFilesMenu();
  EXPECT_EQ(Lines(EntryTexts(frame->RecentFilesMenu)), Lines(QStringList({"&1 " + kept})));
}

TEST_F(FrameHabits, SaveAsPutsTheNewNameFirst) {
  Start();
  frame->FileNew1->trigger();
  const QString saved = files.filePath("saved.stak");
  prompts.files.push_back({saved, 1});
  frame->FileSaveAs1->trigger();
  frame->UpdateRecentFilesMenu();
  EXPECT_EQ(Lines(EntryTexts(frame->RecentFilesMenu)), Lines(QStringList({"&1 " + saved})));
}

TEST_F(FrameHabits, OpeningAnOpenFileActivatesItsWindowEveryWay) {
  Start();
  const QString a = MakeFile("a.stak");
  const QString b = MakeFile("b.stak");
  TStakForm* docA = OpenThroughDialog(a);
  OpenThroughDialog(b);
  docA->PreviewForm->showMinimized();
  docA->showMinimized();

  // The dialog, a drop and another spelling of the same path all find the open window.
  const struct {
    const char* how;
    std::function<void()> open;
  } ways[] = {
      {"dialog", [&] { OpenThroughDialog(a); }},
      {"drop", [&] { frame->FilesDropped({a}); }},
      {"other spelling", [&] { frame->OpenFile(files.filePath("sub/../a.stak")); }},
  };
  for (const auto& way : ways) {
    frame->MdiArea->setActiveSubWindow(frame->Documents()[1]);
    way.open();
    EXPECT_EQ(frame->Documents().size(), 2) << way.how;
    EXPECT_EQ(frame->MdiArea->activeSubWindow(), docA) << way.how;
    EXPECT_FALSE(docA->isMinimized()) << way.how;
  }
}

TEST_F(FrameHabits, WindowMenuListsTheDocumentsAndActivatesTheChosenOne) {
  Start();
  frame->FileNew1->trigger();
  frame->FileNew1->trigger();
  frame->FileNew1->trigger();
  const auto docs = frame->Documents();
  ASSERT_EQ(docs.size(), 3);

  frame->UpdateWindowMenu();
  EXPECT_EQ(Lines(EntryTexts(frame->WindowMenu)),
            Lines(QStringList({"&1 unnamed1.stak", "&2 unnamed3.stak", "&3 unnamed5.stak"})));
  // The document of the active cross-section is the checked one.
  const auto entries = frame->WindowMenu->actions().mid(7);
  ASSERT_EQ(entries.size(), 3);
  EXPECT_TRUE(entries[2]->isChecked());
  EXPECT_FALSE(entries[0]->isChecked());

  entries[0]->trigger();
  EXPECT_EQ(frame->MdiArea->activeSubWindow(), docs[0]);
  frame->UpdateWindowMenu();
  EXPECT_TRUE(frame->WindowMenu->actions().mid(7)[0]->isChecked());

  // A closed document leaves the list.
  docs[1]->close();
  frame->UpdateWindowMenu();
  EXPECT_EQ(Lines(EntryTexts(frame->WindowMenu)),
            Lines(QStringList({"&1 unnamed1.stak", "&2 unnamed5.stak"})));
}

// The recent files' menu follows every open and save in the session, the first one included,
// and a file named on the command line is listed and shown by its full path like any other.
TEST_F(FrameHabits, RecentFilesFollowTheFirstSessionAndTheCommandLineFileHasItsFullPath) {
  const QString first = MakeFile("first.stak");
  const QString saved = files.filePath("saved.stak");
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(files.path()));
  Start({QStringLiteral("first.stak")});
  QDir::setCurrent(previous);
  QApplication::processEvents();
  ASSERT_EQ(frame->Documents().size(), 1);
  TStakForm* doc = frame->Documents()[0];
  EXPECT_EQ(doc->FileName(), first);
  EXPECT_TRUE(frame->RecentFilesMenu->isEnabled());
  EXPECT_EQ(Lines(EntryTexts(frame->RecentFilesMenu)), Lines(QStringList({"&1 " + first})));

  prompts.files.push_back({saved, 1});
  frame->FileSaveAs1->trigger();
  EXPECT_EQ(Lines(EntryTexts(frame->RecentFilesMenu)),
            Lines(QStringList({"&1 " + saved, "&2 " + first})));
}
