// Undo and redo in the editor, the modified marker, the Edit menu, typing into table cells and
// the save dialog's starting point.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

#include "editor_test_support.h"
#include "test_support.h"
#include "ui/document/preview_form.h"
#include "ui/document/stak_form.h"

using editor_test::Accept;
using editor_test::Cancel;
using editor_test::EditorTest;
using ui::Answer;
using ui::TStakForm;

namespace {

// The document's native text as it stands.
QString Text(const TStakForm* doc) {
  // Joins the native lines with \n so that states from different steps compare as single strings.
  return QString::fromStdString(doc->document.StakText().Joined("\n"));
}

// Sends a key press with no modifiers straight to the target, then runs pending events.
void Press(QWidget* target, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  // The table commits a typed value once the key press is through.
  QApplication::processEvents();
}

// Starts typing into a cell as a user would (F2 when `first` is empty, else that character);
// the open editor, or nullptr when the cell cannot be typed into.
QLineEdit* StartTyping(QTableWidget* grid, int row, int column, const QString& first = {}) {
  // Rows are 1-based here while the grid's own rows start at 0, so row 1 is grid row 0.
  grid->setCurrentCell(row - 1, column);
  if (first.isEmpty()) {
    Press(grid, Qt::Key_F2);
  } else {
    // The first character is sent as both the key code and the text, as a real key press carries
    // them.
    Press(grid, first.at(0).unicode(), first);
  }
  // qobject_cast yields nullptr when no line editor sits on that cell, which is how a cell that
  // cannot be typed into shows.
  return qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(row - 1, column)));
}

// Types the whole text into a cell and presses Enter.
void TypeIntoCell(QTableWidget* grid, int row, int column, const QString& text) {
  QLineEdit* editor = StartTyping(grid, row, column);
  // ASSERT_NE returns from this helper only, so the calling test carries on after a failure here.
  ASSERT_NE(editor, nullptr);
  editor->setText(text);
  Press(editor, Qt::Key_Return);
}

}  // namespace

TEST_F(EditorTest, ScriptedSessionUndoneStepByStepGivesBackEveryEarlierText) {
  Start();
  frame->FileNew1->trigger();
  TStakForm* doc = frame->GetActiveDocument();
  ASSERT_NE(doc, nullptr);
  std::vector<QString> texts{Text(doc)};
  std::vector<QString> steps;
  // After each step, checks that both Undo captions name it and records the text and the step
  // name, so texts[i] is the state after steps[i - 1] and texts[0] is the new document.
  auto done = [&](const QString& step) {
    frame->UpdateActions();
    // The menu caption carries an & accelerator; the document's own Undo action does not.
    EXPECT_EQ(frame->EditUndo1->text(), "&Undo " + step);
    EXPECT_EQ(doc->Undo1->text(), "Undo " + step);
    texts.push_back(Text(doc));
    steps.push_back(step);
  };

  // Thicknesses of the three dielectrics in the order they are added; typed counts the dialogs
  // answered so far.
  const char* thick[] = {"500", "100", "50"};
  int typed = 0;
  // Each dielectric dialog gets a name with a space in it, which the final text shows written with
  // an underscore, as Layer_2.
  prompts.onDialog = [&](QDialog* d) {
    auto* dlg = static_cast<ui::TDielectricDialog*>(d);
    dlg->materialname->setText(QString("Layer %1").arg(typed));
    dlg->thickness->setText(thick[typed++]);
    dlg->erel->setText("4.4");
    dlg->btnOKClick();
    return d->result();
  };
  doc->AddDielectricBelow1->trigger();
  done("Add dielectric below");
  // Row 1 is chosen before each later add so the new dielectric is placed relative to the first
  // row.
  doc->SetCurrentRow(doc->DielectricGrid, 1);
  doc->AddDielectricBelow1->trigger();
  done("Add dielectric below");
  doc->SetCurrentRow(doc->DielectricGrid, 1);
  doc->AddDielectricAbove1->trigger();
  done("Add dielectric above");

  // Metal and via dialogs get layer names, with LayerNameExit run as leaving the name field would
  // run it.
  prompts.onDialog = [](QDialog* d) {
    if (auto* m = dynamic_cast<ui::TMetalDialog*>(d)) {
      m->LayerName->setText("M1");
      m->LayerNameExit();
      m->thickness->setText("35");
    }
    if (auto* v = dynamic_cast<ui::TViaDialog*>(d)) {
      v->LayerName->setText("V1");
      v->LayerNameExit();
    }
    return Accept(d);
  };
  doc->SetCurrentRow(doc->DielectricGrid, 2);
  doc->AddMetalHere->trigger();
  done("Add new metal here");
  doc->SetCurrentRow(doc->DielectricGrid, 3);
  doc->AddViaHere->trigger();
  done("Add new via here");

  // The split and merge dialogs are accepted as offered.
  prompts.onDialog = Accept;
  doc->PageControl1->setCurrentWidget(doc->DielectricsSheet);
  doc->SetCurrentRow(doc->DielectricGrid, 3);
  doc->Split1->trigger();
  done("Split dielectric");
  doc->SetCurrentRow(doc->DielectricGrid, 3);
  // Selects grid rows 2 and 3 over columns 0 to 9, the two dielectrics the merge joins.
  doc->DielectricGrid->setRangeSelected(QTableWidgetSelectionRange(2, 0, 3, 9), true);
  doc->Merge1->trigger();
  done("Merge dielectrics");
  // Typing 2.2 into column 3 sets the first dielectric's eps_r as one undoable step.
  TypeIntoCell(doc->DielectricGrid, 1, 3, "2.2");
  done("Edit eps_r");
  doc->PageControl1->setCurrentWidget(doc->MetalsSheet);
  doc->SetCurrentRow(doc->MetalGrid, 1);
  doc->Delete1->trigger();
  done("Delete metal");
  // Ten texts: the new document plus one for each of the nine steps.
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_TRUE(prompts.Texts("error").isEmpty());
  EXPECT_EQ(doc->Stak().DielectricCount(), 3);
  EXPECT_EQ(doc->Stak().MetalCount(), 0);
  EXPECT_TRUE(texts.back().contains("DIEL 50 2.2 1 0 0 0 \"Layer_2\""));

  // Undo runs from the last step backwards; each undo must give back the text from before its step
  // and offer that step for redo.
  for (size_t i = texts.size() - 1; i > 0; --i) {
    frame->EditUndo1->trigger();
    frame->UpdateActions();
    EXPECT_EQ(Text(doc), texts[i - 1]) << "undoing " << steps[i - 1].toStdString();
    EXPECT_EQ(frame->EditRedo1->text(), "&Redo " + steps[i - 1]);
  }
  // With every step undone, both Undo commands are disabled and the menu caption names no step.
  EXPECT_FALSE(doc->document.CanUndo());
  EXPECT_FALSE(frame->EditUndo1->isEnabled());
  EXPECT_FALSE(doc->Undo1->isEnabled());
  EXPECT_EQ(frame->EditUndo1->text(), "&Undo");
  // Redo then walks forward through the same texts in order.
  for (size_t i = 1; i < texts.size(); ++i) {
    frame->EditRedo1->trigger();
    EXPECT_EQ(Text(doc), texts[i]) << "redoing " << steps[i - 1].toStdString();
  }
  frame->UpdateActions();
  EXPECT_FALSE(doc->document.CanRedo());
  EXPECT_FALSE(frame->EditRedo1->isEnabled());
  EXPECT_EQ(Text(doc), texts.back());
}

TEST_F(EditorTest, EditMenuAndToolbarsCarryUndoAndRedoWithTheStandardKeys) {
  Start();
  QStringList menus;
  for (QAction* a : frame->menuBar()->actions()) menus << a->text();
  // File and Edit must be the first two menus.
  EXPECT_EQ(menus.mid(0, 2), (QStringList{"&File", "&Edit"}));
  EXPECT_EQ(frame->EditUndo1->shortcut(), QKeySequence("Ctrl+Z"));
  // Besides the platform's own redo keys.
  EXPECT_TRUE(frame->EditRedo1->shortcuts().contains(QKeySequence("Ctrl+Shift+Z")));
  EXPECT_TRUE(frame->EditRedo1->shortcuts().contains(QKeySequence("Ctrl+Y")));
  frame->UpdateActions();
  // With no document open there is nothing to undo.
  EXPECT_FALSE(frame->EditUndo1->isEnabled());  // no document

  TStakForm* doc = frame->OpenDocument("unnamed1.stak");
  // Each of the three document toolbars ends with Undo and Redo.
  for (QToolBar* bar : {doc->ActionToolBar1, doc->ActionToolBar2, doc->ActionToolBar3}) {
    QStringList captions;
    for (QAction* a : bar->actions()) captions << a->text();
    EXPECT_EQ(captions.mid(captions.size() - 2), (QStringList{"Undo", "Redo"}));
  }
  editor_test::AddLines(doc, {"DIEL 10 4 1 0 0 0 \"a\""});
  frame->UpdateActions();
  EXPECT_TRUE(frame->EditUndo1->isEnabled());
  // AddLines records its change under the step name Test change.
  EXPECT_EQ(frame->EditUndo1->text(), "&Undo Test change");
  // With the cross-section window active the commands act on its document.
  frame->MdiArea->setActiveSubWindow(doc->PreviewForm);
  frame->EditUndo1->trigger();
  EXPECT_EQ(doc->Stak().DielectricCount(), 0);
}

TEST_F(EditorTest, TitleMarkerFollowsTheChangedFlagAndClearsAtTheSavedState) {
  Start();
  const QString path = files.filePath("board.stak");
  test_support::WriteBytes(path.toStdString(), "DIEL 10 4 1 0 0 0 \"a\"\r\n");
  TStakForm* doc = frame->OpenDocument(path);
  EXPECT_EQ(doc->windowTitle(), path + "[*]");
  EXPECT_FALSE(doc->isWindowModified());

  // Typing 20 as the thickness marks the document; undoing it returns to the loaded state, which
  // clears the mark.
  TypeIntoCell(doc->DielectricGrid, 1, 1, "20");
  EXPECT_TRUE(doc->isWindowModified());
  doc->Undo1->trigger();
  EXPECT_FALSE(doc->document.Changed());
  EXPECT_FALSE(doc->isWindowModified());
  doc->Redo1->trigger();
  EXPECT_TRUE(doc->isWindowModified());
  // After the save, the redone state is the saved one, so undoing away from it sets the mark and
  // redoing back clears it.
  frame->FileSave1->trigger();
  EXPECT_FALSE(doc->isWindowModified());
  doc->Undo1->trigger();
  EXPECT_TRUE(doc->isWindowModified());
  doc->Redo1->trigger();
  EXPECT_FALSE(doc->isWindowModified());

  // A cancelled dialog changes nothing: no mark, no step to undo.
  prompts.onDialog = Cancel;
  doc->SetCurrentRow(doc->DielectricGrid, 1);
  // Edit opens the dielectric dialog, which is cancelled; the caption still names the thickness
  // edit, and that remains the only step.
  doc->Edit1->trigger();
  EXPECT_FALSE(doc->isWindowModified());
  EXPECT_EQ(doc->Undo1->text(), "Undo Edit thickness");
  EXPECT_EQ(doc->document.StepCount(), 1u);
}

TEST_F(EditorTest, TypedCellsAreCheckedLikeTheirDialogsAndAreOneStepEach) {
  Start();
  TStakForm* doc = frame->OpenDocument("unnamed1.stak");
  editor_test::AddLines(
      doc, {"DIEL 10 4 1 0 0 0 \"a\"", "MATERIAL \"Cu\" 0 0 0 0 1 \"Normal\" INF 35 0 2",
            "VMATERIAL \"W\" 0 0 0 1 \"Volume\" 1000 10 100 \"Solid\" "});
  // MarkSaved treats the added lines as the saved state; each valid value typed afterwards adds
  // one step.
  doc->document.MarkSaved();
  struct Case {
    QTableWidget* grid;
    int column;
    QString offered;  // what the editor starts from
    QString typed;
    QString shown;  // the cell afterwards
    QString status;
  } cases[] = {
      {doc->DielectricGrid, 1, "10", "12.5", "12.5", ""},
      {doc->DielectricGrid, 2, "a", "core layer", "core_layer", ""},
      {doc->DielectricGrid, 3, "4", "abc", "4",
       "Property error: eps_r of dielectric 0 \"core_layer\": Cannot convert \"abc\""},
      {doc->DielectricGrid, 4, "0", "0.01", "0.01", ""},
      {doc->DielectricGrid, 6, "1", "2", "2", ""},
      {doc->DielectricGrid, 7, "0", "0.02", "0.02", ""},
      {doc->DielectricGrid, 8, "0", "1e-3", "0.001", ""},
      {doc->MetalGrid, 5, "35", "2", "2µm", ""},
      {doc->MetalGrid, 7, "INF", "5.8e7", "5.800E7", ""},
      {doc->MetalGrid, 5, "2", "2 µm", "2µm",
       "Property error: thickness of metal \"Cu\": Cannot convert \"2 µm\""},
      {doc->MetalGrid, 5, "2", "-5", "2µm",
       "Property error: thickness of metal \"Cu\": a thickness cannot be below 0 (-5)"},
      {doc->ViaGrid, 6, "1000", "INF", "INF", ""},
  };
  // Counts accepted values; StepCount is one more than this because of the AddLines step.
  size_t steps = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // Not cleared between cases: a good edit clears the error of the one before.
    QLineEdit* editor = StartTyping(c.grid, 1, c.column);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), c.offered);
    editor->setText(c.typed);
    Press(editor, Qt::Key_Return);
    // The cell shows the value in the model's format: 1e-3 becomes 0.001, 5.8e7 becomes 5.800E7,
    // and a metal thickness gains µm.
    EXPECT_EQ(c.grid->item(0, c.column)->text(), c.shown);
    // A rejected value leaves the cell as it was and puts the dialog-style error in the status
    // bar; a good value clears that message.
    EXPECT_EQ(frame->statusBar()->currentMessage().toStdString(), c.status.toStdString());
    if (c.status.isEmpty()) ++steps;
    EXPECT_EQ(doc->document.StepCount(), steps + 1);  // and the lines read in
  }
  EXPECT_TRUE(prompts.asked.empty());
  EXPECT_TRUE(prompts.dialogsShown.empty());
  EXPECT_EQ(doc->Stak().GetMetal(0)->sigma, 5.8e7);

  // Typing a character starts with that character.
  QLineEdit* editor = StartTyping(doc->DielectricGrid, 1, 1, "7");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "7");
  Press(editor, Qt::Key_Return);
  EXPECT_EQ(doc->Stak().GetDielectric(0)->thickness, 7);
  // Escape keeps the value; cells without a typed value and empty rows open nothing.
  editor = StartTyping(doc->DielectricGrid, 1, 1);
  ASSERT_NE(editor, nullptr);
  editor->setText("99");
  // Escape drops the typed 99, so the thickness stays 7.
  Press(editor, Qt::Key_Escape);
  EXPECT_EQ(doc->Stak().GetDielectric(0)->thickness, 7);
  EXPECT_EQ(StartTyping(doc->DielectricGrid, 1, 5), nullptr);  // resistivity
  EXPECT_EQ(StartTyping(doc->DielectricGrid, 2, 1), nullptr);  // no layer there
  EXPECT_EQ(StartTyping(doc->MetalGrid, 1, 2), nullptr);       // layer name
  EXPECT_EQ(StartTyping(doc->ViaGrid, 1, 5), nullptr);
  // A double-click still opens the dialog.
  EXPECT_FALSE(doc->DielectricGrid->editTriggers() & QAbstractItemView::DoubleClicked);
  doc->DielectricGrid->setCurrentCell(0, 1);
  emit doc->DielectricGrid->cellDoubleClicked(0, 1);
  EXPECT_EQ(prompts.dialogsShown.size(), 1u);
}

TEST_F(EditorTest, UndoBringsBackADeletedEntryWithItsRowAndHighlight) {
  Start();
  TStakForm* doc = frame->OpenDocument("unnamed1.stak");
  // An unplaced metal keeps a layer name the native text does not carry.
  editor_test::AddLines(doc,
                        {"DIEL 10 4 1 0 0 0 \"a\"", "MATERIAL \"A\" 0 0 0 0 1 \"Normal\" INF 1 0 2",
                         "MATERIAL \"B\" 0 0 0 0 1 \"Normal\" INF 1 0 2"});
  // The layer name is set through a model edit because the native text does not carry it.
  editor_test::ChangeDocument(doc, [](model::Tstak& s) {
    model::TMetal m = *s.GetMetal(1);
    m.LayerName = "M2";
    return model::ReplaceMetal(s, 1, m);
  });
  doc->PageControl1->setCurrentWidget(doc->MetalsSheet);
  doc->SetCurrentRow(doc->MetalGrid, 2);
  doc->Delete1->trigger();
  EXPECT_TRUE(prompts.asked.empty());  // no question: it can be undone
  ASSERT_EQ(doc->Stak().MetalCount(), 1);
  // Leaving the metals tab lets the test see that undo brings it forward again.
  doc->PageControl1->setCurrentWidget(doc->DielectricsSheet);

  // Undo restores the metal at index 1 with its layer name, shows it in grid row 2, brings the
  // Metals tab forward and highlights it in the preview.
  doc->Undo1->trigger();
  ASSERT_EQ(doc->Stak().MetalCount(), 2);
  EXPECT_EQ(doc->Stak().GetMetal(1)->LayerName, "M2");
  EXPECT_EQ(doc->MetalGrid->item(1, 2)->text(), "M2");
  EXPECT_EQ(doc->PageControl1->currentWidget(), doc->MetalsSheet);
  EXPECT_EQ(doc->CurrentRow(doc->MetalGrid), 2);
  EXPECT_EQ(doc->PreviewForm->selectedObject,
            drawing::StakObject(static_cast<const model::TMetal*>(doc->Stak().GetMetal(1))));
  doc->Redo1->trigger();
  EXPECT_EQ(doc->Stak().MetalCount(), 1);
  EXPECT_EQ(doc->CurrentRow(doc->MetalGrid), 1);
  // After redo, either no highlight or the remaining metal is accepted.
  EXPECT_TRUE(drawing::IsNone(doc->PreviewForm->selectedObject) ||
              doc->PreviewForm->selectedObject ==
                  drawing::StakObject(static_cast<const model::TMetal*>(doc->Stak().GetMetal(0))));
}

TEST_F(EditorTest, ViaCalculatorAndCancelledDialogsWriteNothing) {
  Start();
  TStakForm* doc = frame->OpenDocument("unnamed1.stak");
  editor_test::AddLines(
      doc, {"DIEL 10 4 1 0 0 0 \"a\"", "DIEL 10 4 1 0 0 0 \"b\"",
            "VIA V1 0 0 0 0 0 1 \"W\" 0 TOP \"Volume\" INF 10 0 2 \"Default\" \"PadsOff\" 100 "
            "\"Solid\" "});
  const QString before = Text(doc);
  const size_t steps = doc->document.StepCount();
  // The via dialog's level boxes and material name are changed and its sigma calculator is opened
  // before everything is cancelled; any other dialog, the calculator included, is cancelled at
  // once.
  prompts.onDialog = [](QDialog* d) {
    if (auto* v = dynamic_cast<ui::TViaDialog*>(d)) {
      v->LayerBox->setCurrentIndex(1);  // TOP
      v->LayerToBox->setCurrentIndex(4);
      v->SigmaRightButton->click();  // the calculator, cancelled below
      v->materialname->setText("changed");
      return Cancel(d);
    }
    return Cancel(d);
  };
  doc->PageControl1->setCurrentWidget(doc->ViasSheet);
  doc->SetCurrentRow(doc->ViaGrid, 1);
  doc->Edit1->trigger();
  EXPECT_EQ(prompts.dialogsShown.size(), 2u);  // the via dialog and its calculator
  // The via keeps its levels and material, and both the text and the step count are unchanged.
  EXPECT_EQ(doc->Stak().GetVia(0)->SonLevel, "0");
  EXPECT_EQ(doc->Stak().GetVia(0)->SonToLevel, "TOP");
  EXPECT_EQ(doc->Stak().GetVia(0)->MetalName, "W");
  EXPECT_EQ(Text(doc), before);
  EXPECT_EQ(doc->document.StepCount(), steps);
}

TEST_F(EditorTest, ImportIsAStepAndSaveAsStartsInTheDocumentsFolder) {
  Start();
  const QString son = files.filePath("board.son");
  // The test data is copied into the temporary folder so that the document's folder is one the
  // test owns.
  QFile::copy(STAKWISE_TEST_DATA "/son/v12_mil_crlf.son", son);
  TStakForm* doc = frame->OpenDocument(son);
  ASSERT_GT(doc->Stak().DielectricCount(), 0);
  // Import is an undoable step whose result counts as saved: undoing it marks the document changed
  // and redo clears the mark again.
  EXPECT_FALSE(doc->document.Changed());
  frame->UpdateActions();
  EXPECT_EQ(frame->EditUndo1->text(), "&Undo Import");
  doc->Undo1->trigger();
  EXPECT_EQ(doc->Stak().DielectricCount(), 0);
  EXPECT_TRUE(doc->document.Changed());
  doc->Redo1->trigger();
  EXPECT_GT(doc->Stak().DielectricCount(), 0);
  EXPECT_FALSE(doc->document.Changed());

  // Empty answers cancel both dialogs, while the prompts log keeps the preset each dialog
  // proposed.
  prompts.files.push_back({});  // cancelled
  frame->FileSaveAs1->trigger();
  prompts.files.push_back({});
  frame->FileExport1->trigger();
  const QStringList asked = prompts.Texts("save");
  ASSERT_EQ(asked.size(), 2);
  // Save As proposes the imported file's base name with a .stak extension, in the same folder.
  EXPECT_TRUE(asked[0].endsWith(" preset:" + files.filePath("board.stak")))
      << asked[0].toStdString();
  // The export never proposes the project the document came from.
  EXPECT_TRUE(asked[1].endsWith(" preset:" + files.filePath("board_export")))
      << asked[1].toStdString();

  // An unnamed document proposes its bare name, with no folder.
  TStakForm* fresh = frame->OpenDocument("unnamed3.stak");
  frame->MdiArea->setActiveSubWindow(fresh);
  prompts.files.push_back({});
  frame->FileSaveAs1->trigger();
  EXPECT_TRUE(prompts.Texts("save").last().endsWith(" preset:unnamed3.stak"));
}
