// Colour grids as PNG data, for the pictures an SVG file embeds: the core has no toolkit to ask.
#pragma once

#include <string>
#include <vector>

#include "drawing/scene.h"

namespace drawing {

// An 8-bit RGB PNG of `pixels` (width by height, row by row from the top), stored without
// compression: the grids embedded are small.
std::string EncodePng(int width, int height, const std::vector<Color>& pixels);

}  // namespace drawing
