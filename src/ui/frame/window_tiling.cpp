#include "ui/frame/window_tiling.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "ui/document/preview_form.h"
#include "ui/document/stak_form.h"

namespace ui {

namespace {

// Below these a tile is too small to show a table or a cross-section: the tiles wrap instead.
constexpr int kMinCellHeight = 180;
constexpr int kMinCellWidth = 480;
// A stored window smaller than this (a thin tile of many) is placed afresh instead.
constexpr QSize kMinRestored(200, 150);

bool Usable(const QRect& r) {
  return r.width() >= kMinRestored.width() && r.height() >= kMinRestored.height();
}

}  // namespace

std::vector<QRect> TileCells(const QRect& area, int count, TileDirection direction) {
  std::vector<QRect> cells;
  if (count <= 0 || area.isEmpty()) return cells;
  int rows = 1;
  int columns = 1;
  if (direction == TileDirection::Horizontal) {
    rows = std::clamp(area.height() / kMinCellHeight, 1, count);
    columns = (count + rows - 1) / rows;
  } else {
    columns = std::clamp(area.width() / kMinCellWidth, 1, count);
    rows = (count + columns - 1) / columns;
  }
  // Edges from one division, so that neighbouring cells meet without a gap.
  auto edge = [](int start, int length, int parts, int k) {
    return start + static_cast<int>(static_cast<long long>(length) * k / parts);
  };
  for (int i = 0; i < count; ++i) {
    const int row = direction == TileDirection::Horizontal ? i % rows : i / columns;
    const int column = direction == TileDirection::Horizontal ? i / rows : i % columns;
    const int left = edge(area.left(), area.width(), columns, column);
    const int right = edge(area.left(), area.width(), columns, column + 1);
    const int top = edge(area.top(), area.height(), rows, row);
    const int bottom = edge(area.top(), area.height(), rows, row + 1);
    cells.emplace_back(left, top, right - left, bottom - top);
  }
  return cells;
}

PairRects SplitCell(const QRect& cell) {
  // The table has more columns to show than the cross-section needs width.
  const int tableWidth = cell.width() * 11 / 20;
  return {QRect(cell.left(), cell.top(), tableWidth, cell.height()),
          QRect(cell.left() + tableWidth, cell.top(), cell.width() - tableWidth, cell.height())};
}

void TileDocuments(QMdiArea* area, TileDirection direction) {
  // A document's pair shares a cell; a window of no document gets one alone.
  struct Tile {
    QMdiSubWindow* first;
    QMdiSubWindow* second;
  };
  std::vector<Tile> tiles;
  const auto windows = area->subWindowList();
  for (QMdiSubWindow* w : windows) {
    if (auto* doc = qobject_cast<TStakForm*>(w)) {
      tiles.push_back({doc, doc->PreviewForm});
    } else if (auto* preview = qobject_cast<TPreviewForm*>(w)) {
      if (!preview->StakForm) tiles.push_back({preview, nullptr});
    } else {
      tiles.push_back({w, nullptr});
    }
  }
  const std::vector<QRect> cells =
      TileCells(area->viewport()->rect(), static_cast<int>(tiles.size()), direction);
  for (size_t i = 0; i < cells.size(); ++i) {
    const Tile& tile = tiles[i];
    const PairRects rects = tile.second ? SplitCell(cells[i]) : PairRects{cells[i], QRect()};
    tile.first->showNormal();
    tile.first->setGeometry(rects.table);
    if (tile.second) {
      tile.second->showNormal();
      tile.second->setGeometry(rects.crossSection);
    }
  }
}

std::optional<QRect> FreeCell(const QRect& area, const std::vector<QRect>& taken) {
  // Past nine a cell is a sliver on any screen.
  constexpr int kMostCells = 9;
  for (int count = 1; count <= kMostCells; ++count) {
    for (TileDirection direction : {TileDirection::Horizontal, TileDirection::Vertical}) {
      for (const QRect& cell : TileCells(area, count, direction)) {
        if (count > 1 && (cell.width() < kMinCellWidth || cell.height() < kMinCellHeight)) {
          continue;
        }
        if (std::none_of(taken.begin(), taken.end(),
                         [&cell](const QRect& r) { return r.intersects(cell); })) {
          return cell;
        }
      }
    }
  }
  return std::nullopt;
}

void PlaceNewDocument(QMdiArea* area, TStakForm* doc, const std::optional<PairRects>& stored) {
  const QRect viewport = area->viewport()->rect();
  QMdiSubWindow* section = doc->PreviewForm;
  if (viewport.isEmpty() || !section) return;  // not laid out yet
  std::vector<QRect> taken;
  for (QMdiSubWindow* w : area->subWindowList()) {
    if (w == doc || w == section || !w->isVisible() || w->isMinimized()) continue;
    if (w->isMaximized()) return;  // the new pair is shown maximized as well
    taken.push_back(w->geometry());
  }
  if (stored && taken.empty()) {
    const PairRects fitted{FitInside(stored->table, viewport),
                           FitInside(stored->crossSection, viewport)};
    if (!fitted.table.intersects(fitted.crossSection) && Usable(fitted.table) &&
        Usable(fitted.crossSection)) {
      doc->setGeometry(fitted.table);
      section->setGeometry(fitted.crossSection);
      return;
    }
  }
  if (const std::optional<QRect> cell = FreeCell(viewport, taken)) {
    const PairRects rects = SplitCell(*cell);
    doc->setGeometry(rects.table);
    section->setGeometry(rects.crossSection);
    return;
  }
  // Full: wide rows keep every table readable.
  TileDocuments(area, TileDirection::Horizontal);
}

QRect FitInside(QRect window, const QRect& area) {
  if (area.isEmpty()) return window;
  window.setSize(window.size().boundedTo(area.size()));
  if (window.right() > area.right()) window.moveRight(area.right());
  if (window.bottom() > area.bottom()) window.moveBottom(area.bottom());
  if (window.left() < area.left()) window.moveLeft(area.left());
  if (window.top() < area.top()) window.moveTop(area.top());
  return window;
}

}  // namespace ui
