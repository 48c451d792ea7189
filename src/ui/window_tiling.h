// Where Tile puts the windows of the open documents, and where a new window may open.
#pragma once

#include <QRect>
#include <vector>

class QMdiArea;

namespace ui {

enum class TileDirection {
  Horizontal,  // the documents one above the other
  Vertical,    // the documents side by side
};

// Cells for `count` documents in `area`: one row or column each while a cell stays usable,
// else a grid that wraps. Row by row for Vertical, column by column for Horizontal.
std::vector<QRect> TileCells(const QRect& area, int count, TileDirection direction);

// A document's cell shared by its table (left) and its cross-section (right).
struct PairRects {
  QRect table;
  QRect crossSection;
};
PairRects SplitCell(const QRect& cell);

// Tiles every document's window pair, and any other window in a cell of its own.
void TileDocuments(QMdiArea* area, TileDirection direction);

// The window moved, and shrunk where it must be, so that it lies wholly inside `area`. An
// empty area (not laid out yet) leaves it as it is.
QRect FitInside(QRect window, const QRect& area);

}  // namespace ui
