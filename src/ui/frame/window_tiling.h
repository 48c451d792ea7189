// Where Tile puts the windows of the open documents, and where a new window may open.
#pragma once

#include <QRect>
#include <optional>
#include <vector>

class QMdiArea;

namespace ui {
class TStakForm;
}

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

// The largest cell of `area` that none of `taken` overlaps: the whole area, else the halves,
// thirds and so on of a tiling, as long as a cell stays usable. Nullopt when none is free.
std::optional<QRect> FreeCell(const QRect& area, const std::vector<QRect>& taken);

// Places a newly opened document's table and cross-section. The only document takes the
// stored pair when both fit the area without covering each other; otherwise the pair is split
// across a free cell, and where none is left every document is tiled. Never partly outside
// the area, never on an earlier document.
void PlaceNewDocument(QMdiArea* area, TStakForm* doc, const std::optional<PairRects>& stored);

// The window moved, and shrunk where it must be, so that it lies wholly inside `area`. An
// empty area (not laid out yet) leaves it as it is.
QRect FitInside(QRect window, const QRect& area);

}  // namespace ui
