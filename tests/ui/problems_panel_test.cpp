// The problems list under the document windows: what it lists, when it shows by itself, and
// where a double-click takes the user.
#include "ui/frame/problems_panel.h"

#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>
#include <string>

#include "editor_test_support.h"
#include "interchange/format_registry.h"
#include "model/validate.h"
#include "ui/document/preview_form.h"
#include "ui/document/text_lines_view.h"

using editor_test::EditorTest;
using ui::TStakForm;

namespace {

const QString kFaulty = QStringLiteral(STAKWISE_TEST_DATA "/check/faulty.stak");
const QString kBoard = QStringLiteral(STAKWISE_EXAMPLES "/rf_board_4layer.stak");

// A row as the list shows it: severity, line, entry, message.
std::string RowText(const QTreeWidgetItem* item) {
  return QStringList({item->text(0), item->text(1), item->text(2), item->text(3)})
      .join(QLatin1Char('|'))
      .toStdString();
}

std::string FindingText(const model::Finding& f) {
  return std::string(model::SeverityText(f.severity)) + "|" +
         (f.line > 0 ? std::to_string(f.line) : std::string()) + "|" + f.entryLabel + "|" +
         f.message;
}

// The rows of the list, one per line, so a difference shows readably.
std::string ListedRows(const ui::TProblemsPanel* panel) {
  std::string rows;
  for (int i = 0; i < panel->List->topLevelItemCount(); ++i) {
    rows += RowText(panel->List->topLevelItem(i)) + "\n";
  }
  return rows;
}

int RowWith(const ui::TProblemsPanel* panel, const QString& text) {
  for (int i = 0; i < panel->List->topLevelItemCount(); ++i) {
    if (panel->List->topLevelItem(i)->text(3).contains(text)) return i;
  }
  return -1;
}

void DoubleClickRow(ui::TProblemsPanel* panel, int row) {
  QTreeWidgetItem* item = panel->List->topLevelItem(row);
  ASSERT_NE(item, nullptr);
  panel->List->scrollToItem(item);
  const QRect rect = panel->List->visualItemRect(item);
  // A double-click as the platform delivers it: a click, then a press that is also a double-click.
  QTest::mouseClick(panel->List->viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mousePress(panel->List->viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseDClick(panel->List->viewport(), Qt::LeftButton, {}, rect.center());
}

}  // namespace

class ProblemsPanel : public EditorTest {
 protected:
  // The frame's idle update, which keeps the list and the count in step with the documents.
  void Idle() {
    QApplication::processEvents();
    frame->UpdateActions();
  }
  ui::TProblemsPanel* Panel() const { return frame->ProblemsPanel; }
};

TEST_F(ProblemsPanel, ListsWhatTheCommandLineCheckFindsAndShowsItselfAfterABadLoad) {
  Start();
  EXPECT_FALSE(Panel()->isVisible());
  TStakForm* doc = frame->OpenFile(kFaulty);
  Idle();
  ASSERT_TRUE(Panel()->isVisible());

  // The same core check the command line runs, on the file read by the registry's reader.
  model::Tstak stak;
  interchange::ReadResult read;
  interchange::FormatById("stak").read(kFaulty.toStdString(), stak, read, false);
  stak.SetDependencies();
  std::string expected;
  for (const model::Finding& f : model::CheckStak(stak, read.report)) {
    expected += FindingText(f) + "\n";
  }
  EXPECT_EQ(ListedRows(Panel()), expected);
  EXPECT_NE(expected.find("error|8|via \"Copper\" (V33)|starts and ends on the same level"),
            std::string::npos)
      << expected;
  EXPECT_EQ(frame->ProblemCount->text(), QStringLiteral("3 errors, 5 warnings"));
  EXPECT_EQ(Panel()->Document(), doc);
}

TEST_F(ProblemsPanel, ACleanFileLeavesItHiddenAndTheWindowMenuShowsIt) {
  Start();
  frame->OpenFile(kBoard);
  Idle();
  EXPECT_FALSE(Panel()->isVisible());
  EXPECT_EQ(Panel()->List->topLevelItemCount(), 0);
  EXPECT_EQ(frame->ProblemCount->text(), QStringLiteral("0 errors, 0 warnings"));

  frame->UpdateWindowMenu();
  QAction* toggle = nullptr;
  for (QAction* a : frame->WindowMenu->actions()) {
    if (a->text() == QStringLiteral("&Problems")) toggle = a;
  }
  ASSERT_NE(toggle, nullptr);
  toggle->trigger();
  EXPECT_TRUE(Panel()->isVisible());
  toggle->trigger();
  EXPECT_FALSE(Panel()->isVisible());
}

TEST_F(ProblemsPanel, DoubleClickSelectsTheEntryInTableAndDrawing) {
  Start();
  TStakForm* doc = frame->OpenFile(kFaulty);
  Idle();
  struct Case {
    QString message;
    QWidget* sheet;
    QTableWidget* grid;
    drawing::StakObject entry;
  } cases[] = {
      {QStringLiteral("same level"), doc->ViasSheet, doc->ViaGrid, doc->Stak().GetVia(0)},
      {QStringLiteral("entered in nm"), doc->MetalsSheet, doc->MetalGrid, doc->Stak().GetMetal(0)},
      {QStringLiteral("not positive"), doc->DielectricsSheet, doc->DielectricGrid,
       doc->Stak().GetDielectric(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    const int row = RowWith(Panel(), c.message);
    ASSERT_GE(row, 0) << ListedRows(Panel());
    DoubleClickRow(Panel(), row);
    EXPECT_EQ(doc->PageControl1->currentWidget(), c.sheet);
    EXPECT_EQ(doc->PreviewForm->selectedObject, c.entry);
  }
  EXPECT_EQ(doc->CurrentRow(doc->DielectricGrid), 2);
}

TEST_F(ProblemsPanel, DoubleClickOnALoadNoteShowsItsLineInTheFileText) {
  Start();
  TStakForm* doc = frame->OpenFile(kFaulty);
  Idle();
  const int row = RowWith(Panel(), QStringLiteral("FOO"));
  ASSERT_GE(row, 0) << ListedRows(Panel());
  EXPECT_EQ(Panel()->List->topLevelItem(row)->text(1), QStringLiteral("7"));
  // With the cross-section in front, the document window comes to the front to show the line.
  frame->MdiArea->setActiveSubWindow(doc->PreviewForm);
  ASSERT_EQ(frame->MdiArea->activeSubWindow(), doc->PreviewForm);
  DoubleClickRow(Panel(), row);
  EXPECT_EQ(frame->MdiArea->activeSubWindow(), doc);
  EXPECT_EQ(doc->PageControl1->currentWidget(), doc->StakSheet);
  const QTextCursor cursor = doc->StakMemo->textCursor();
  EXPECT_EQ(cursor.blockNumber(), 6);
  EXPECT_EQ(cursor.selectedText(), QStringLiteral("FOO 1 2 3"));

  // Once the text is rebuilt from the stack-up, line 7 is another line: the note stays, the
  // text is not marked, and the status bar says why.
  doc->RefreshAll();
  Idle();
  doc->StakMemo->moveCursor(QTextCursor::Start);
  DoubleClickRow(Panel(), RowWith(Panel(), QStringLiteral("FOO")));
  EXPECT_EQ(doc->StakMemo->textCursor().blockNumber(), 0);
  EXPECT_TRUE(frame->statusBar()->currentMessage().contains(QStringLiteral("as read")));
}

TEST_F(ProblemsPanel, ALargeFileMarksTheLineInItsLineView) {
  Start();
  const QString path = files.filePath(QStringLiteral("large.stak"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 30000; ++i) {
      f.write(i == 25000 ? "BOGUS keyword\r\n" : "DIEL 10 4.4 1 0.02 0 0 \"core\"\r\n");
    }
  }
  TStakForm* doc = frame->OpenFile(path);
  Idle();
  ASSERT_TRUE(Panel()->isVisible());
  const int row = RowWith(Panel(), QStringLiteral("BOGUS"));
  ASSERT_GE(row, 0) << ListedRows(Panel()).substr(0, 2000);
  DoubleClickRow(Panel(), row);
  EXPECT_EQ(doc->PageControl1->currentWidget(), doc->StakSheet);
  ASSERT_TRUE(doc->StakView->isVisible());
  EXPECT_EQ(doc->StakView->markedLine(), 25000u);
  const size_t first = doc->StakView->firstVisibleLine();
  EXPECT_LE(first, 25000u);
  EXPECT_GT(first + 200, 25000u);
}

TEST_F(ProblemsPanel, EditsRefreshTheListAndUndoBringsTheLinesBack) {
  Start();
  TStakForm* doc = frame->OpenFile(kFaulty);
  Idle();
  const std::string asRead = ListedRows(Panel());
  ASSERT_GE(RowWith(Panel(), QStringLiteral("same level")), 0);

  // Mend the via: its error goes, and entries no longer point at lines of a text that is not
  // shown any more; the load notes keep theirs.
  editor_test::ChangeDocument(doc, [](model::Tstak& s) {
    model::TVia via = *s.GetVia(0);
    via.SonLevel = "2";
    via.SonToLevel = "3";
    return model::ReplaceVia(s, 0, via);
  });
  Idle();
  EXPECT_EQ(RowWith(Panel(), QStringLiteral("same level")), -1) << ListedRows(Panel());
  EXPECT_EQ(frame->ProblemCount->text(), QStringLiteral("2 errors, 5 warnings"))
      << ListedRows(Panel());
  const int note = RowWith(Panel(), QStringLiteral("FOO"));
  ASSERT_GE(note, 0);
  EXPECT_EQ(Panel()->List->topLevelItem(note)->text(1), QStringLiteral("7"));
  const int metal = RowWith(Panel(), QStringLiteral("entered in nm"));
  ASSERT_GE(metal, 0);
  EXPECT_EQ(Panel()->List->topLevelItem(metal)->text(1), QString());

  doc->Undo1Execute();
  Idle();
  EXPECT_EQ(ListedRows(Panel()), asRead);
}

TEST_F(ProblemsPanel, FollowsTheActiveDocumentAndEmptiesWhenNoneIsLeft) {
  Start();
  TStakForm* faulty = frame->OpenFile(kFaulty);
  TStakForm* board = frame->OpenFile(kBoard);
  Idle();
  EXPECT_EQ(Panel()->Document(), board);
  EXPECT_EQ(Panel()->List->topLevelItemCount(), 0);
  frame->ActivateDocument(faulty);
  Idle();
  EXPECT_EQ(Panel()->Document(), faulty);
  EXPECT_GT(Panel()->List->topLevelItemCount(), 0);
  for (TStakForm* doc : frame->Documents()) doc->close();
  Idle();
  EXPECT_EQ(Panel()->List->topLevelItemCount(), 0);
  EXPECT_EQ(frame->ProblemCount->text(), QString());
}
