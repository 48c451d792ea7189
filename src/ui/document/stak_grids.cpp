#include "ui/document/stak_grids.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <memory>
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

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    if (!text_(table_, index.row() + 1, index.column())) return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    return editor;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto text = text_(table_, index.row() + 1, index.column())) {
      static_cast<QLineEdit*>(editor)->setText(*text);
    }
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    commit_(table_, index.row() + 1, index.column(), static_cast<QLineEdit*>(editor)->text());
  }

 private:
  model::EntryKind table_;
  StakGrids::CellText text_;
  StakGrids::CellCommit commit_;
};

}  // namespace

// The table a grid was last given. Its cells read their texts from here when they are painted
// or asked, so filling a grid converts no cell text and a tab out of sight costs nothing.
struct StakGrids::Shown {
  model::TableText table;
};

namespace {

class TableCell : public QTableWidgetItem {
 public:
  TableCell(std::shared_ptr<const StakGrids::Shown> shown, int row, int column)
      : shown_(std::move(shown)), row_(static_cast<size_t>(row) + 1), column_(column) {}

  QVariant data(int role) const override {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return QTableWidgetItem::data(role);
    const auto& rows = shown_->table.rows;
    if (row_ >= rows.size() || column_ >= rows[row_].size()) return QString();
    return QString::fromStdString(rows[row_][column_]);
  }

 private:
  std::shared_ptr<const StakGrids::Shown> shown_;
  size_t row_;  // in the table, where 0 is the header
  size_t column_;
};

}  // namespace

StakGrids::StakGrids() {
  DielectricGrid = MakeGrid(10, true);
  DielectricGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  DielectricGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  MetalGrid = MakeGrid(9, false);
  ViaGrid = MakeGrid(8, false);
}

QTableWidget* StakGrids::MakeGrid(int columns, bool fixedFirstColumn) {
  // The look is set before the rows exist: each change of font or header measures every row.
  auto* grid = new QTableWidget;
  auto shown = std::make_shared<Shown>();
  shown_[grid] = shown;
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(18);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(11);
  grid->setFont(f);
  grid->horizontalHeader()->setFont(f);
  grid->horizontalHeader()->setSectionsClickable(false);
  grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grid->horizontalHeader()->setStretchLastSection(false);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setColumnCount(columns);
  grid->setRowCount(model::kTableRowCount - 1);
  {
    // The view, not shown yet, need not hear of each new cell.
    const QSignalBlocker block(grid->model());
    for (int r = 0; r < grid->rowCount(); ++r) {
      for (int c = 0; c < columns; ++c) {
        auto* item = new TableCell(shown, r, c);
        if (fixedFirstColumn && c == 0) item->setBackground(grid->palette().button());
        grid->setItem(r, c, item);
      }
    }
  }
  grid->setCurrentCell(0, 0);
  return grid;
}

void StakGrids::Fill(QTableWidget* grid, model::TableText table) {
  QStringList header;
  for (const auto& text : table.rows[0]) header << QString::fromStdString(text);
  grid->setHorizontalHeaderLabels(header);
  for (int c = 0; c < grid->columnCount(); ++c) {
    const int width = table.columnWidths[static_cast<size_t>(c)];
    grid->setColumnHidden(c, width == 0);
    if (width > 0) grid->setColumnWidth(c, width);
  }
  shown_.at(grid)->table = std::move(table);
  grid->viewport()->update();
}

int StakGrids::CurrentRow(const QTableWidget* grid) {
  return std::max(grid->currentRow(), 0) + 1;
}

void StakGrids::SetCurrentRow(QTableWidget* grid, int row) {
  if (row < 1 || row > grid->rowCount()) return;
  const int column = std::max(grid->currentColumn(), 0);
  const bool same = grid->currentRow() == row - 1;
  // The row alone is selected: rows selected before a merge or an undo are not left with it.
  grid->selectionModel()->setCurrentIndex(
      grid->model()->index(row - 1, column),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Same row: still runs the row's click handling, as making it current would.
  if (same) emit grid->cellClicked(row - 1, column);
}

int StakGrids::SelectionTop() const {
  const auto ranges = DielectricGrid->selectedRanges();
  if (ranges.isEmpty()) return CurrentRow(DielectricGrid);
  int top = ranges.first().topRow();
  for (const auto& r : ranges) top = std::min(top, r.topRow());
  return top + 1;
}

int StakGrids::SelectionBottom() const {
  const auto ranges = DielectricGrid->selectedRanges();
  if (ranges.isEmpty()) return CurrentRow(DielectricGrid);
  int bottom = ranges.first().bottomRow();
  for (const auto& r : ranges) bottom = std::max(bottom, r.bottomRow());
  return bottom + 1;
}

bool StakGrids::OneDielectricRowSelected() const {
  return SelectionTop() == SelectionBottom();
}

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
