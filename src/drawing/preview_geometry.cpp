/*
 * Finds the topmost drawing item under a click and scales the surface height by 1.3 for each zoom
 * step.
 */
#include "drawing/preview_geometry.h"

#include <limits>

#include "drawing/cross_section.h"

namespace drawing {

StakObject ObjectAt(const std::vector<TDrawingItem>& aDrawingList, int x, int y) {
  for (auto item = aDrawingList.rbegin(); item != aDrawingList.rend(); ++item) {
    StakObject hit = item->testCoordinates(x, y);
    if (!IsNone(hit)) return hit;
  }
  return std::monostate{};
}

int ZoomInHeight(int height) {
  const double h = RoundHalfEven(height * 1.3);
  if (h < std::numeric_limits<int>::max() && h > std::numeric_limits<int>::min()) {
    return static_cast<int>(h);
  }
  return height;
}

int ZoomOutHeight(int height, int visibleHeight) {
  const double x = height / 1.3;
  // Once zooming out would fall to the visible height or below, the height snaps to the whole
  // stack-up in view.
  if (x > visibleHeight) return static_cast<int>(RoundHalfEven(x));
  return ZoomAllHeight(visibleHeight);
}

}  // namespace drawing
