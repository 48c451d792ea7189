// The editing commands of the document window: add, clone, delete, edit, insert dielectrics,
// add here, reorder, split, merge, typed cells, undo and redo. Each change is a model operation
// that the document applies as one undo step.
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <string>

#include "model/split_merge.h"
#include "model/stak_edits.h"
#include "ui/dialogs/dielectric_dialog.h"
#include "ui/dialogs/metal_dialog.h"
#include "ui/dialogs/split_form.h"
#include "ui/dialogs/via_dialog.h"
#include "ui/document/stak_form.h"
#include "ui/frame/app_objects.h"
#include "ui/frame/main_form.h"
#include "ui/frame/user_prompts.h"
#include "ui/tools/line_calculator_window.h"

namespace ui {

namespace {

QString Qt(const std::string& text) {
  return QString::fromStdString(text);
}
std::string Std(const QString& text) {
  return text.toStdString();
}

}  // namespace

// Does what a double-click on the current tab's table does. On any other tab nothing happens.
void TStakForm::Edit1Execute() {
  QWidget* tab = PageControl1->currentWidget();
  if (tab == DielectricsSheet) DielectricGridDblClick();
  if (tab == MetalsSheet) MetalGridDblClick();
  if (tab == ViasSheet) ViaGridDblClick();
}

// Only the metals and vias tabs add here. The dielectrics tab does nothing; AddDielectricAbove and
// AddDielectricBelow insert dielectrics instead.
void TStakForm::Add1Execute() {
  QWidget* tab = PageControl1->currentWidget();
  if (tab == MetalsSheet) AddMetal();
  if (tab == ViasSheet) AddVia();
}

// Needs a current metal row; without one nothing opens.
void TStakForm::LineCalculator1Execute() {
  if (const model::TMetal* metal = CurrentMetal()) OpenLineCalculator(LineMetalName(*metal));
}

// The document is made active before the calculator is started with the metal's name. An empty
// name or a missing main form stops here.
void TStakForm::OpenLineCalculator(const QString& metal) {
  if (metal.isEmpty() || !app_.MainForm) return;
  app_.MainForm->ActivateDocument(this);
  app_.MainForm->ToolsLineCalculator1Execute(metal);
}

// The step text becomes the name of the undo step. The returned EditResult carries whether the
// stack changed, any error text, and the entry the operation touched.
model::EditResult TStakForm::ApplyEdit(const std::string& step,
                                       const model::EditOperation& operation) {
  return document.Apply(step, operation);
}

// A cancelled dialog applies no edit. The lambda reads `edited` by reference, and is only called
// inside ApplyEdit while `edited` still lives. Only a changed stack selects the new entry.
void TStakForm::EditNewMetal(const model::TMetal& metal, const std::string& step) {
  model::EditResult result;
  if (auto edited = app_.MetalDialog->Edit(metal, Stak())) {
    result = ApplyEdit(step, [&](model::Tstak& s) { return model::AddMetal(s, *edited); });
  }
  if (result.changed) SelectNewEntry(result.entry);
}

void TStakForm::EditNewVia(const model::TVia& via, const std::string& step) {
  model::EditResult result;
  if (auto edited = app_.ViaDialog->Edit(via, Stak())) {
    result = ApplyEdit(step, [&](model::Tstak& s) { return model::AddVia(s, *edited); });
  }
  if (result.changed) SelectNewEntry(result.entry);
}

// The starting metal gets its colour from NewMetalColor on the current stack, before the dialog
// shows it.
void TStakForm::AddMetal() {
  model::TMetal metal;
  metal.color = model::NewMetalColor(Stak());
  EditNewMetal(metal, "Add metal");
}

void TStakForm::AddVia() {
  model::TVia via;
  via.color = model::NewViaColor(Stak());
  EditNewVia(via, "Add via");
}

// Metal and via copies go through the dialog before they are added. A dielectric copy is inserted
// at the current layer's row number.
void TStakForm::AddCloneExecute() {
  QWidget* tab = PageControl1->currentWidget();
  if (tab == MetalsSheet) {
    if (const model::TMetal* m = CurrentMetal()) CloneMetal(*m);
  } else if (tab == ViasSheet) {
    if (const model::TVia* v = CurrentVia()) CloneVia(*v);
  } else if (tab == DielectricsSheet) {
    // The copy goes below its layer, as Add below does.
    if (const model::TDielectric* d = CurrentDielectric()) {
      // Row r shows list position r - 1, so passing the row itself as position puts the copy right
      // after the current layer. For example, row 3 (position 2) inserts the copy at position 3.
      InsertDielectricAt(CurrentRow(DielectricGrid), "Clone dielectric", *d->Clone());
    }
  }
}

// The copy keeps the source's values except its colour, which NewMetalColor picks again.
void TStakForm::CloneMetal(const model::TMetal& aSource) {
  model::TMetal copy = *aSource.Clone();
  copy.color = model::NewMetalColor(Stak());
  EditNewMetal(copy, "Clone metal");
}

void TStakForm::CloneVia(const model::TVia& aSource) {
  model::TVia copy = *aSource.Clone();
  copy.color = model::NewViaColor(Stak());
  EditNewVia(copy, "Clone via");
}

// Row r of a table is list index r - 1. Dielectric deletion needs a single selected row, since
// that grid allows a range. Metals and vias delete their current row.
void TStakForm::Delete1Execute() {
  QWidget* tab = PageControl1->currentWidget();
  if (tab == DielectricsSheet) {
    if (OneDielectricRowSelected()) {
      const int i = CurrentRow(DielectricGrid) - 1;
      ApplyEdit("Delete dielectric",
                [i](model::Tstak& s) { return model::RemoveDielectric(s, i); });
    } else {
      Prompts().Error(this, QStringLiteral("Select only one layer to delete"));
    }
  } else if (tab == MetalsSheet) {
    const int i = CurrentRow(MetalGrid) - 1;
    ApplyEdit("Delete metal", [i](model::Tstak& s) { return model::RemoveMetal(s, i); });
  } else if (tab == ViasSheet) {
    const int i = CurrentRow(ViaGrid) - 1;
    ApplyEdit("Delete via", [i](model::Tstak& s) { return model::RemoveVia(s, i); });
  }
}

void TStakForm::InsertDielectricAt(int position, const std::string& step,
                                   const model::TDielectric& start) {
  model::EditResult result;
  if (auto edited = app_.DielectricDialog->Edit(start)) {
    // A position past the end is refused and the new layer dropped.
    result = ApplyEdit(
        step, [&](model::Tstak& s) { return model::InsertDielectric(s, position, *edited); });
  }
  if (result.changed) SelectNewEntry(result.entry);
}

// Inserting at position r - 1 puts the new layer before the current row's layer: row 1 gives
// position 0, the top. An empty stack always inserts at 0.
void TStakForm::AddDielectricAbove() {
  InsertDielectricAt(Stak().DielectricCount() > 0 ? CurrentRow(DielectricGrid) - 1 : 0,
                     "Add dielectric above");
}

// Inserting at position r puts the new layer after the current row's layer. An empty stack uses 0,
// because CurrentRow is at least 1 and position 1 would be past the end of an empty list.
void TStakForm::AddDielectricBelow() {
  InsertDielectricAt(Stak().DielectricCount() > 0 ? CurrentRow(DielectricGrid) : 0,
                     "Add dielectric below");
}

// Prefills a metal on the current dielectric row's level: row 3 gives level "2".
void TStakForm::AddMetalHereExecute() {
  const int row = CurrentRow(DielectricGrid);
  model::TMetal metal;
  metal.color = model::NewMetalColor(Stak());
  // Always a decimal level, also on the lowest layer.
  metal.SonLevel = std::to_string(row - 1);
  EditNewMetal(metal, "Add new metal here");
}

// The via runs from the current row's layer to the layer above it. For example, row 3 gives
// SonLevel for layer 2 and SonToLevel for layer 1; both texts come from LayerNumberToString.
void TStakForm::AddViaHereExecute() {
  const int row = CurrentRow(DielectricGrid);
  model::TVia via;
  via.color = model::NewViaColor(Stak());
  via.SonLevel = Stak().LayerNumberToString(row - 1);
  via.SonToLevel = Stak().LayerNumberToString(row - 2);
  EditNewVia(via, "Add new via here");
}

void TStakForm::MoveUp1Execute() {
  if (PageControl1->currentWidget() == MetalsSheet) MoveMetal(-1);
  if (PageControl1->currentWidget() == ViasSheet) MoveVia(-1);
}

void TStakForm::MoveDown1Execute() {
  if (PageControl1->currentWidget() == MetalsSheet) MoveMetal(1);
  if (PageControl1->currentWidget() == ViasSheet) MoveVia(1);
}

// The current row is moved by delta in the list, and the selection follows it on success. For
// example, row 4 moving up moves index 3 to 2 and makes row 3 current.
void TStakForm::MoveMetal(int delta) {
  const int r = CurrentRow(MetalGrid);
  const auto moved = ApplyEdit(delta < 0 ? "Move metal up" : "Move metal down",
                               [&](model::Tstak& s) { return model::MoveMetal(s, r - 1, delta); });
  if (moved.changed) SetCurrentRow(MetalGrid, r + delta);
}

void TStakForm::MoveVia(int delta) {
  const int r = CurrentRow(ViaGrid);
  const auto moved = ApplyEdit(delta < 0 ? "Move via up" : "Move via down",
                               [&](model::Tstak& s) { return model::MoveVia(s, r - 1, delta); });
  if (moved.changed) SetCurrentRow(ViaGrid, r + delta);
}

// From the metals tab, the layer to split is the dielectric at the metal's level. That row becomes
// current and the dielectrics tab is shown. A level outside the stack stops here. Pending events
// such as the tab change are handled before the split dialog asks.
void TStakForm::Split1Execute() {
  const model::TMetal* metal = nullptr;
  if (PageControl1->currentWidget() == MetalsSheet) {
    metal = CurrentMetal();
    if (!metal) return;
    const int level = Stak().LayerStringToNumber(metal->SonLevel);
    if (level < 0 || level >= Stak().DielectricCount()) return;
    SetCurrentRow(DielectricGrid, level + 1);
    PageControl1->setCurrentWidget(DielectricsSheet);
    QApplication::processEvents();
  }
  const model::TDielectric* layer = CurrentDielectric();
  if (!layer) return;
  // From the dielectrics tab, `metal` stays null. The dialog is told whether the layer can be
  // split at the chosen metal.
  const model::TMetal* splitMetal = model::SplitMetalOf(*layer, metal);
  auto choice = app_.SplitForm->Ask(model::CanSplitAtMetal(*layer, splitMetal));
  if (!choice) return;
  // The row is read after any jump from the metals tab, so it is the metal's level + 1 and the
  // index is the level.
  const int index = CurrentRow(DielectricGrid) - 1;
  const model::EditResult result = ApplyEdit("Split dielectric", [&](model::Tstak& s) {
    const model::SplitResult split = model::SplitDielectric(s, index, *choice, splitMetal);
    return model::EditResult{split.split, split.error, {model::EntryKind::Dielectric, index}};
  });
  if (!result.error.empty()) Prompts().Error(this, Qt(result.error));
  // The split layer moved one row down under its new upper part: its row becomes current
  // again, so the table and the cross-section's highlight show the same layer.
  if (result.changed) SetCurrentRow(DielectricGrid, index + 2);
}

// The selection's rows become list indices. A single row, or an empty selection falling back to
// the current row, gives first == last and merges nothing.
void TStakForm::Merge1Execute() {
  const int first = SelectionTop() - 1;
  const int last = SelectionBottom() - 1;
  if (first >= last) return;
  model::MergeResult result;
  ApplyEdit("Merge dielectrics", [&](model::Tstak& s) {
    // The model may ask OK/Abort questions while it merges; any answer other than OK counts as no.
    // `result` is filled inside the operation, so it is read after ApplyEdit returns.
    result = model::MergeDielectrics(s, first, last, [this](const std::string& question) {
      return Prompts().OkAbort(this, Qt(question)) == Answer::Ok;
    });
    return model::EditResult{result.outcome == model::MergeOutcome::Merged,
                             result.error,
                             {model::EntryKind::Dielectric, first}};
  });
  if (result.outcome == model::MergeOutcome::Refused) {
    Prompts().Error(this, Qt(result.error));
    return;
  }
  // Only a refusal shows an error; any other outcome that is not Merged shows nothing. After a
  // merge, the merged layer sits at first's row.
  if (result.outcome == model::MergeOutcome::Merged) SetCurrentRow(DielectricGrid, first + 1);
}

// Undo returns the entry the undone step touched. ShowStepEntry brings its tab to the front and
// makes its row current.
void TStakForm::Undo1Execute() {
  if (!document.CanUndo()) return;
  const model::EntryRef entry = document.Undo();
  ShowStepEntry(entry);
}

void TStakForm::Redo1Execute() {
  if (!document.CanRedo()) return;
  const model::EntryRef entry = document.Redo();
  ShowStepEntry(entry);
}

// EntryKind::None matches no grid and selects nothing.
void TStakForm::SelectNewEntry(const model::EntryRef& entry) {
  // Selected in the table in front; an entry added from another tab (a metal added on a
  // dielectric's level) leaves that tab where it is.
  QTableWidget* grid = entry.kind == model::EntryKind::Dielectric ? DielectricGrid
                       : entry.kind == model::EntryKind::Metal    ? MetalGrid
                       : entry.kind == model::EntryKind::Via      ? ViaGrid
                                                                  : nullptr;
  if (!grid || !PageControl1->currentWidget()->isAncestorOf(grid)) return;
  SetCurrentRow(grid, entry.index + 1);
}

void TStakForm::ShowStepEntry(const model::EntryRef& entry) {
  struct Target {
    QTableWidget* grid;
    QWidget* sheet;
    int count;
  };
  Target target{};
  switch (entry.kind) {
    case model::EntryKind::Dielectric:
      target = {DielectricGrid, DielectricsSheet, Stak().DielectricCount()};
      break;
    case model::EntryKind::Metal:
      target = {MetalGrid, MetalsSheet, Stak().MetalCount()};
      break;
    case model::EntryKind::Via:
      target = {ViaGrid, ViasSheet, Stak().ViaCount()};
      break;
    case model::EntryKind::None:
      return;
  }
  // Example: undoing the addition of the fourth of four metals gives index 3 with three metals
  // left, so clamp(4, 1, 3) makes row 3 current. An empty list still gets row 1.
  PageControl1->setCurrentWidget(target.sheet);
  // An entry the step removed again leaves the row next to where it stood.
  SetCurrentRow(target.grid, std::clamp(entry.index + 1, 1, std::max(target.count, 1)));
}

// Columns EditableCell does not map to a field are ignored. The table row (from 1) becomes list
// index row - 1, and CellStepName names the undo step after the field.
void TStakForm::CellEdited(model::EntryKind table, int row, int column, const QString& text) {
  const std::optional<model::CellField> field = model::EditableCell(table, column);
  if (!field) return;
  const model::EditResult result = ApplyEdit(model::CellStepName(*field), [&](model::Tstak& s) {
    return model::SetCell(s, row - 1, *field, Std(text));
  });
  // A good edit clears the error an earlier one left.
  ShowStatus(Qt(result.error));
  // After an error the cell shows the stored value again (a change shows itself).
  if (!result.changed) RefreshTables();
}

}  // namespace ui

namespace ui {

// The whole document is checked again. problemsRevision_ counts each new list before listeners
// hear of it.
void TStakForm::UpdateProblems() {
  problems_ = document.Check();
  ++problemsRevision_;
  emit ProblemsChanged();
}

// A finding points either at an entry of the stack or at a line of the text. An entry index
// outside the current list is ignored.
void TStakForm::ShowProblem(const model::Finding& problem) {
  const model::EntryRef& entry = problem.entry;
  if (entry.kind != model::EntryKind::None) {
    if (entry.index < 0 || entry.index >= EntryCount(entry.kind)) return;
    ShowStepEntry(entry);
    // The drawing follows as it does for a click on the row.
    if (entry.kind == model::EntryKind::Dielectric) {
      DielectricGridClick();
    } else if (entry.kind == model::EntryKind::Metal) {
      MetalGridClick();
    } else {
      ViaGridClick();
    }
    return;
  }
  // A finding with neither an entry nor a line number of at least 1 shows nothing.
  if (problem.line < 1) return;
  // The line is shown in this window: it comes to the front.
  if (QMdiArea* area = mdiArea()) {
    if (isMinimized()) showNormal();
    area->setActiveSubWindow(this);
  }
  // NotesInImportText picks which pane, import or stak, holds the line. If the text as read is no
  // longer shown, a status message replaces the jump.
  const bool import = document.NotesInImportText();
  PageControl1->setCurrentWidget(import ? ImportSheet : StakSheet);
  if (!document.ReadTextShown()) {
    ShowStatus(QStringLiteral("Line %1 is a line of the file as read; the text shown here has "
                              "changed since.")
                   .arg(problem.line));
    return;
  }
  panes_.ShowLine(import ? ImportMemo : StakMemo, problem.line);
}

}  // namespace ui
