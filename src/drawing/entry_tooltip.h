// What hovering over the cross-section tells about an entry.
#pragma once

#include <string>

#include "drawing/drawing_item.h"
#include "drawing/scene.h"
#include "model/physical_z.h"
#include "model/stak.h"

namespace drawing {

// Name, material values, thickness and z range (µm above the bottom face of the stack) of a
// dielectric, metal or via of the stack-up, one line each; empty for none or for an entry the
// stack-up no longer holds. `metalLoss` orders a metal's conductivity and sheet resistance.
std::string EntryTooltip(const model::Tstak& stak, const model::PhysicalZ& z,
                         const StakObject& entry, int metalLoss);

// The entry whose tooltip shows at (x, y): the label of a metal or via first (it reaches past
// its bar or column), then the hit list as a click sees it.
StakObject TooltipObjectAt(const Scene& scene, int x, int y);

}  // namespace drawing
