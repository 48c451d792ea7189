/*
 * Hit rectangles of the cross-section: the constructor sorts the rows so testCoordinates tests an
 * inclusive box; columns stay as given.
 */
#include "drawing/drawing_item.h"

#include <algorithm>

namespace drawing {

TDrawingItem::TDrawingItem(int axmin, int aymin, int axmax, int aymax, StakObject aObject)
    : xmin(axmin),
      xmax(axmax),
      ymin(std::min(aymin, aymax)),
      ymax(std::max(aymin, aymax)),
      theObject(aObject) {}

StakObject TDrawingItem::testCoordinates(int x, int y) const {
  if (xmin <= x && x <= xmax && ymin <= y && y <= ymax) return theObject;
  return std::monostate{};
}

}  // namespace drawing
