// The document window's three tables (dielectrics, metals, vias): their look, their filling
// from the model's cell texts, and the current row and selection the commands act on.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "model/stak_edits.h"
#include "model/stak_tables.h"

class QTableWidget;

namespace ui {

class StakGrids {
 public:
  StakGrids();

  QTableWidget* DielectricGrid;
  QTableWidget* MetalGrid;
  QTableWidget* ViaGrid;

  // Sets header, column widths and every cell; rows past the table's entries are emptied.
  // Cell texts are read from the table when painted or asked for.
  void Fill(QTableWidget* grid, model::TableText table);

  // Current row of a table: row 0 is the header, row r shows list position r - 1.
  static int CurrentRow(const QTableWidget* grid);
  static void SetCurrentRow(QTableWidget* grid, int row);
  // Top and bottom row of the dielectric table's selection.
  int SelectionTop() const;
  int SelectionBottom() const;
  bool OneDielectricRowSelected() const;

  // Typing into a cell (F2 or any text key; a double-click stays the dialog's). `text` gives
  // the value to start from, or nothing where a cell cannot be typed into; `commit` receives
  // what was typed. Rows count from 1 as in the tables.
  using CellText = std::function<std::optional<QString>(model::EntryKind, int row, int column)>;
  using CellCommit =
      std::function<void(model::EntryKind, int row, int column, const QString& text)>;
  void SetCellEditing(CellText text, CellCommit commit);

  struct Shown;

 private:
  QTableWidget* MakeGrid(int columns, bool fixedFirstColumn);

  // Shared with the grid's cells, which may outlive this object while the widgets are torn down.
  std::map<const QTableWidget*, std::shared_ptr<Shown>> shown_;
};

}  // namespace ui
