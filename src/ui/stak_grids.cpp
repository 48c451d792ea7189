/*
 * Builds the document window's three tables, fills them from the model's cell texts, and converts
 * between the widget's 0-based rows and the 1-based row numbers the commands work with, where row
 * 0 of the text table is the header. Cell edits go through CellDelegate, which asks a CellText
 * callback for a cell's text and hands the typed text to a CellCommit callback instead of writing
 * it into the item, so what the table shows after the next Fill is what the document kept. The
 * selection queries look only at the dielectric table, the one grid allowing a contiguous
 * multi-row selection.
 */
#include "ui/stak_grids.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <utility>

namespace ui {

namespace {

// Edits a cell in a line of its own and hands the text on instead of storing it in the table:
// the document decides, and the table is refilled from it.
class CellDelegate : public QStyledItemDelegate {
 public:
  CellDelegate(model::EntryKind table, StakGrids::CellText text, StakGrids::CellCommit commit,
               QObject* parent)
      : QStyledItemDelegate(parent),
        table_(table),
        text_(std::move(text)),
        commit_(std::move(commit)) {}

  // An empty text from the callback marks the cell as not editable, so no editor opens. The widget
  // row is shifted by one because row 0 of the text table is the header.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    if (!text_(table_, index.row() + 1, index.column())) return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    return editor;
  }
  // A cell whose text cannot be read leaves the editor blank.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto text = text_(table_, index.row() + 1, index.column())) {
      static_cast<QLineEdit*>(editor)->setText(*text);
    }
  }
  // The item model is not written: the text goes only to the commit callback, and the item keeps
  // its old text until the tables are refilled.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    commit_(table_, index.row() + 1, index.column(), static_cast<QLineEdit*>(editor)->text());
  }

 private:
  // Which of the three tables this delegate serves, passed back with each callback.
  model::EntryKind table_;
  StakGrids::CellText text_;
  StakGrids::CellCommit commit_;
};

}  // namespace

// The dielectric table alone allows a contiguous multi-row selection, which the merge command
// reads as a range, and its first column is shaded like a button. The metal and via tables keep
// single-row selection.
StakGrids::StakGrids() {
  DielectricGrid = MakeGrid(10, true);
  DielectricGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  DielectricGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  MetalGrid = MakeGrid(9, false);
  ViaGrid = MakeGrid(8, false);
}

// There is one widget row fewer than kTableRowCount because the text table's row 0 becomes the
// header. Every cell gets an item up front, so Fill can use item(r, c) directly instead of meeting
// a null pointer for an unset cell. Editing stays off until SetCellEditing.
QTableWidget* StakGrids::MakeGrid(int columns, bool fixedFirstColumn) {
  auto* grid = new QTableWidget(model::kTableRowCount - 1, columns);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(11);
  grid->setFont(f);
  grid->horizontalHeader()->setFont(f);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(18);
  grid->horizontalHeader()->setSectionsClickable(false);
  grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grid->horizontalHeader()->setStretchLastSection(false);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int r = 0; r < grid->rowCount(); ++r) {
    for (int c = 0; c < columns; ++c) {
      auto* item = new QTableWidgetItem;
      if (fixedFirstColumn && c == 0) item->setBackground(grid->palette().button());
      grid->setItem(r, c, item);
    }
  }
  // Starts with the first entry row current, so CurrentRow returns 1.
  grid->setCurrentCell(0, 0);
  return grid;
}

// Expects table.rows[0] to hold the header texts and columnWidths to have at least one width per
// grid column. A width of 0 hides the column.
void StakGrids::Fill(QTableWidget* grid, const model::TableText& table) {
  QStringList header;
  for (const auto& text : table.rows[0]) header << QString::fromStdString(text);
  grid->setHorizontalHeaderLabels(header);
  for (int c = 0; c < grid->columnCount(); ++c) {
    const int width = table.columnWidths[static_cast<size_t>(c)];
    grid->setColumnHidden(c, width == 0);
    if (width > 0) grid->setColumnWidth(c, width);
  }
  // Blocks the grid's signals while texts change, so filling is not taken for an edit. Only texts
  // that differ are set.
  const QSignalBlocker block(grid);
  for (int r = 0; r < grid->rowCount(); ++r) {
    const size_t row = static_cast<size_t>(r) + 1;
    for (int c = 0; c < grid->columnCount(); ++c) {
      QString text = row < table.rows.size()
                         ? QString::fromStdString(table.rows[row][static_cast<size_t>(c)])
                         : QString();
      QTableWidgetItem* item = grid->item(r, c);
      if (item->text() != text) item->setText(text);
    }
  }
  grid->viewport()->update();
}

// Turns the widget's 0-based row into the 1-based row number: currentRow 2 gives 3, and no current
// row (-1) counts as the first entry row, 1.
int StakGrids::CurrentRow(const QTableWidget* grid) {
  return std::max(grid->currentRow(), 0) + 1;
}

// Row numbers outside 1..rowCount are ignored. The current column is kept, falling back to column
// 0.
void StakGrids::SetCurrentRow(QTableWidget* grid, int row) {
  if (row < 1 || row > grid->rowCount()) return;
  const int column = std::max(grid->currentColumn(), 0);
  if (grid->currentRow() == row - 1) {
    // Same row: still runs the row's click handling, as making it current would.
    grid->selectRow(row - 1);
    emit grid->cellClicked(row - 1, column);
    return;
  }
  grid->setCurrentCell(row - 1, column);
  grid->selectRow(row - 1);
}

// Takes the smallest top row over all selected ranges. With no selection it falls back to the
// current row, so SelectionTop and SelectionBottom then agree.
int StakGrids::SelectionTop() const {
  const auto ranges = DielectricGrid->selectedRanges();
  if (ranges.isEmpty()) return CurrentRow(DielectricGrid);
  int top = ranges.first().topRow();
  for (const auto& r : ranges) top = std::min(top, r.topRow());
  return top + 1;
}

// Takes the largest bottom row over all ranges, with the same fallback as SelectionTop.
int StakGrids::SelectionBottom() const {
  const auto ranges = DielectricGrid->selectedRanges();
  if (ranges.isEmpty()) return CurrentRow(DielectricGrid);
  int bottom = ranges.first().bottomRow();
  for (const auto& r : ranges) bottom = std::max(bottom, r.bottomRow());
  return bottom + 1;
}

// Also true when nothing is selected, because both ends then fall back to the current row.
bool StakGrids::OneDielectricRowSelected() const {
  return SelectionTop() == SelectionBottom();
}

// Each grid gets its own delegate parented to that grid, so it goes when the grid goes. Editing
// then starts with the platform edit key or any typed key.
void StakGrids::SetCellEditing(CellText text, CellCommit commit) {
  const std::pair<QTableWidget*, model::EntryKind> grids[] = {
      {DielectricGrid, model::EntryKind::Dielectric},
      {MetalGrid, model::EntryKind::Metal},
      {ViaGrid, model::EntryKind::Via}};
  for (const auto& [grid, kind] : grids) {
    grid->setItemDelegate(new CellDelegate(kind, text, commit, grid));
    grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  }
}

}  // namespace ui
