// The document window's three tables (dielectrics, metals, vias): their look, their filling
// from the model's cell texts, and the current row and selection the commands act on.
#pragma once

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
  static void Fill(QTableWidget* grid, const model::TableText& table);

  // Current row of a table: row 0 is the header, row r shows list position r - 1.
  static int CurrentRow(const QTableWidget* grid);
  static void SetCurrentRow(QTableWidget* grid, int row);
  // Top and bottom row of the dielectric table's selection.
  int SelectionTop() const;
  int SelectionBottom() const;
  bool OneDielectricRowSelected() const;

 private:
  static QTableWidget* MakeGrid(int columns, bool fixedFirstColumn);
};

}  // namespace ui
