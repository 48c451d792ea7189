// What a click in the cross-section selects, and the heights the zoom commands give it.
#pragma once

#include <vector>

#include "drawing/drawing_item.h"

namespace drawing {

// The entry under (x, y): the hit list is searched from its end, so upper items win; items
// without an entry are passed over. None on empty space.
StakObject ObjectAt(const std::vector<TDrawingItem>& aDrawingList, int x, int y);

// Surface height after zooming in by 1.3; unchanged when it would not fit in 32 bits.
int ZoomInHeight(int height);
// Surface height after zooming out by 1.3, never lower than the visible height.
int ZoomOutHeight(int height, int visibleHeight);
// The whole stack-up in view.
inline int ZoomAllHeight(int visibleHeight) {
  return visibleHeight;
}

}  // namespace drawing
