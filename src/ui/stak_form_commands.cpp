// The editing commands of the document window: add, clone, delete, edit, insert dielectrics,
// add here, reorder, split and merge.
#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <algorithm>
#include <string>

#include "model/split_merge.h"
#include "ui/app_objects.h"
#include "ui/dielectric_dialog.h"
#include "ui/metal_dialog.h"
#include "ui/split_form.h"
#include "ui/stak_form.h"
#include "ui/user_prompts.h"
#include "ui/via_dialog.h"

namespace ui {

namespace {

QString Qt(const std::string& text) {
  return QString::fromStdString(text);
}

int MetalColor(const model::Tstak& stak) {
  return (stak.MetalCount() + 1) % 54;
}
int ViaColor(const model::Tstak& stak) {
  return (stak.ViaCount() + 37) % 54;
}

}  // namespace

// Runs the double-click edit of whichever tab is showing, so the command and a double-click on a
// row do the same thing; a page other than the three tables does nothing.
void TStakForm::Edit1Execute() {
  QWidget* tab = PageControl1->currentWidget();
  if (tab == DielectricsSheet) DielectricGridDblClick();
  if (tab == MetalsSheet) MetalGridDblClick();
  if (tab == ViasSheet) ViaGridDblClick();
}

// Only metals and vias are added here; on the dielectrics tab this does nothing, since dielectrics
// go in through the insert-above and insert-below commands.
void TStakForm::Add1Execute() {
  QWidget* tab = PageControl1->currentWidget();
  if (tab == MetalsSheet) AddMetal();
  if (tab == ViasSheet) AddVia();
}

// The dialog edits the new metal in place while it is still owned here; only on Accept does
// ownership move into MetalList, and on Cancel the metal is destroyed when the function returns.
// The tables are refreshed either way.
void TStakForm::EditNewMetal(std::unique_ptr<model::TMetal> metal) {
  App().MetalDialog->initValues(metal.get(), &aStak);
  if (Prompts().ExecDialog(App().MetalDialog) == QDialog::Accepted) {
    aStak.MetalList.push_back(std::move(metal));
  }
  RefreshAll();
}

// Same pattern as EditNewMetal: the via joins ViaList only if the dialog is accepted, otherwise it
// is freed on return.
void TStakForm::EditNewVia(std::unique_ptr<model::TVia> via) {
  App().ViaDialog->initValues(via.get(), &aStak);
  if (Prompts().ExecDialog(App().ViaDialog) == QDialog::Accepted) {
    aStak.ViaList.push_back(std::move(via));
  }
  RefreshAll();
}

// A fresh metal takes the next color index before the dialog opens, so the dialog already shows
// that color.
void TStakForm::AddMetal() {
  auto metal = model::TMetal::CreateFromScratch();
  metal->color = MetalColor(aStak);
  EditNewMetal(std::move(metal));
}

void TStakForm::AddVia() {
  auto via = model::TVia::CreateFromScratch();
  via->color = ViaColor(aStak);
  EditNewVia(std::move(via));
}

// With no current metal or via (for example an empty list), nothing is cloned and no dialog opens.
void TStakForm::AddCloneExecute() {
  QWidget* tab = PageControl1->currentWidget();
  if (tab == MetalsSheet) {
    if (const model::TMetal* m = CurrentMetal()) CloneMetal(*m);
  } else if (tab == ViasSheet) {
    if (const model::TVia* v = CurrentVia()) CloneVia(*v);
  }
}

// The copy keeps every field of the source except the color, which is taken anew from the metal
// count, as for a brand-new metal.
void TStakForm::CloneMetal(const model::TMetal& aSource) {
  auto copy = aSource.Clone();
  copy->color = MetalColor(aStak);
  EditNewMetal(std::move(copy));
}

void TStakForm::CloneVia(const model::TVia& aSource) {
  auto copy = aSource.Clone();
  copy->color = ViaColor(aStak);
  EditNewVia(std::move(copy));
}

// Table rows are 1-based (row r shows list position r - 1), hence the -1 on every index. A
// dielectric is deleted only when the selection covers exactly one row; for metals and vias the
// current row alone decides.
void TStakForm::Delete1Execute() {
  QWidget* tab = PageControl1->currentWidget();
  if (tab == DielectricsSheet) {
    if (OneDielectricRowSelected()) {
      aStak.RemoveDielectric(CurrentRow(DielectricGrid) - 1);
    } else {
      Prompts().Error(this, QStringLiteral("Select only one layer to delete"));
    }
  } else if (tab == MetalsSheet) {
    // CurrentRow is at least 1, so i is at least 0; a current row below the last entry gives i >=
    // count and nothing is erased.
    const int i = CurrentRow(MetalGrid) - 1;
    if (i < aStak.MetalCount()) aStak.MetalList.erase(aStak.MetalList.begin() + i);
  } else if (tab == ViasSheet) {
    const int i = CurrentRow(ViaGrid) - 1;
    if (i < aStak.ViaCount()) aStak.ViaList.erase(aStak.ViaList.begin() + i);
  }
  RefreshAll();
}

// The new layer is built and edited before it joins the stack; on Cancel it is simply dropped.
void TStakForm::InsertDielectricAt(int position) {
  auto dielectric = model::TDielectric::CreateFromScratch();
  App().DielectricDialog->initFromDielectric(dielectric.get());
  if (Prompts().ExecDialog(App().DielectricDialog) == QDialog::Accepted) {
    // A position past the end is refused and the new layer dropped.
    aStak.InsertDielectric(position, std::move(dielectric));
  }
  RefreshAll();
}

// The position is the list index of the current row, so the new layer takes its place and pushes
// it down: current row 3 gives position 2. An empty stack always inserts at 0.
void TStakForm::AddDielectricAbove() {
  InsertDielectricAt(aStak.DielectricCount() > 0 ? CurrentRow(DielectricGrid) - 1 : 0);
}

// One past the current row's list index, so the new layer lands under it: current row 3 gives
// position 3.
void TStakForm::AddDielectricBelow() {
  InsertDielectricAt(aStak.DielectricCount() > 0 ? CurrentRow(DielectricGrid) : 0);
}

void TStakForm::AddMetalHereExecute() {
  const int row = CurrentRow(DielectricGrid);
  auto metal = model::TMetal::CreateFromScratch();
  metal->color = MetalColor(aStak);
  // Always a decimal level, also on the lowest layer.
  metal->SonLevel = std::to_string(row - 1);
  EditNewMetal(std::move(metal));
}

// A via placed here runs from the current row's level down to the level one below, for example
// current row 3 gives SonLevel of level 2 and SonToLevel of level 1. Unlike AddMetalHereExecute,
// both levels take their text from the stack's own LayerNumberToString.
void TStakForm::AddViaHereExecute() {
  const int row = CurrentRow(DielectricGrid);
  auto via = model::TVia::CreateFromScratch();
  via->color = ViaColor(aStak);
  via->SonLevel = aStak.LayerNumberToString(row - 1);
  via->SonToLevel = aStak.LayerNumberToString(row - 2);
  EditNewVia(std::move(via));
}

// A delta of -1 moves the entry one row towards the top of the table.
void TStakForm::MoveUp1Execute() {
  if (PageControl1->currentWidget() == MetalsSheet) MoveMetal(-1);
  if (PageControl1->currentWidget() == ViasSheet) MoveVia(-1);
}

void TStakForm::MoveDown1Execute() {
  if (PageControl1->currentWidget() == MetalsSheet) MoveMetal(1);
  if (PageControl1->currentWidget() == ViasSheet) MoveVia(1);
}

namespace {

// r is a 1-based table row, and both r and r + delta must lie in 1..n for the swap to happen. For
// example, with n = 3, r = 3 and delta = 1, the target 4 is past the end and nothing moves; r = 2
// and delta = -1 swaps list positions 1 and 0.
template <typename List>
bool MoveInList(List& list, int r, int delta) {
  const int n = static_cast<int>(list.size());
  if (r <= n && r + delta <= n && r > 0 && r + delta > 0) {
    std::swap(list[static_cast<size_t>(r - 1)], list[static_cast<size_t>(r - 1 + delta)]);
    return true;
  }
  return false;
}

}  // namespace

// The current row follows the moved entry, so pressing move again keeps carrying the same metal; a
// refused move leaves the row where it was.
void TStakForm::MoveMetal(int delta) {
  const int r = CurrentRow(MetalGrid);
  if (MoveInList(aStak.MetalList, r, delta)) {
    SetCurrentRow(MetalGrid, r + delta);
  }
  RefreshAll();
}

void TStakForm::MoveVia(int delta) {
  const int r = CurrentRow(ViaGrid);
  if (MoveInList(aStak.ViaList, r, delta)) {
    SetCurrentRow(ViaGrid, r + delta);
  }
  RefreshAll();
}

// Started on the metals tab, the command first jumps to the dielectric the current metal sits on
// (table row level + 1) and switches to that tab. A metal whose level is outside the dielectric
// list ends the command silently.
void TStakForm::Split1Execute() {
  model::TMetal* metal = nullptr;
  if (PageControl1->currentWidget() == MetalsSheet) {
    metal = CurrentMetal();
    if (!metal) return;
    const int level = aStak.LayerStringToNumber(metal->SonLevel);
    if (level < 0 || level >= aStak.DielectricCount()) return;
    SetCurrentRow(DielectricGrid, level + 1);
    PageControl1->setCurrentWidget(DielectricsSheet);
    // Lets the tab switch and the new current row be handled before CurrentDielectric reads the
    // table.
    QApplication::processEvents();
  }
  model::TDielectric* layer = CurrentDielectric();
  if (!layer) return;
  // Dependencies are refreshed before the split helpers read the stack.
  aStak.SetDependencies();
  model::TMetal* splitMetal = model::SplitMetalOf(*layer, metal);
  // An empty choice means the split form was cancelled, and nothing changes.
  auto choice = App().SplitForm->Ask(model::CanSplitAtMetal(*layer, splitMetal));
  if (!choice) return;
  const int index = CurrentRow(DielectricGrid) - 1;
  model::SplitResult result = model::SplitDielectric(aStak, index, *choice, splitMetal);
  // An error is shown, but the tables are still refreshed, so anything the split did change
  // appears.
  if (!result.error.empty()) Prompts().Error(this, Qt(result.error));
  RefreshAll();
  // The split layer moved one row down under its new upper part: its row becomes current
  // again, so the table and the cross-section's highlight show the same layer.
  if (result.split) SetCurrentRow(DielectricGrid, index + 2);
}

// The selection's rows become list positions. A single selected row (first == last) has nothing to
// merge with and returns at once.
void TStakForm::Merge1Execute() {
  const int first = SelectionTop() - 1;
  const int last = SelectionBottom() - 1;
  if (first >= last) return;
  aStak.SetDependencies();
  model::MergeResult result =
      model::MergeDielectrics(aStak, first, last, [this](const std::string& question) {
        return Prompts().OkAbort(this, Qt(question)) == Answer::Ok;
      });
  if (result.outcome == model::MergeOutcome::Refused) {
    Prompts().Error(this, Qt(result.error));
    return;
  }
  // Only a completed merge refreshes the tables; any other outcome that is not Refused leaves the
  // window as it was.
  if (result.outcome == model::MergeOutcome::Merged) RefreshAll();
}

}  // namespace ui
