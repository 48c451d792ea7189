// A hit rectangle of the cross-section and the entry drawn there.
#pragma once

#include <variant>

#include "model/stak.h"

namespace drawing {

// The entry a picture element belongs to; std::monostate for background and decoration.
using StakObject = std::variant<std::monostate, const model::TDielectric*, const model::TMetal*,
                                const model::TVia*>;

inline bool IsNone(const StakObject& object) {
  return std::holds_alternative<std::monostate>(object);
}

class TDrawingItem {
 public:
  int xmin = 0;
  int xmax = 0;
  int ymin = 0;  // the smaller of the two rows
  int ymax = 0;
  StakObject theObject;

  TDrawingItem() = default;
  // x is kept as given; y is put in order.
  TDrawingItem(int axmin, int aymin, int axmax, int aymax, StakObject aObject);

  // The object when (x, y) lies inside, bounds included; none otherwise.
  StakObject testCoordinates(int x, int y) const;
};

}  // namespace drawing
