// Colour grids as PNG data, for the pictures an SVG file embeds: the core has no toolkit to ask.
#pragma once

#include <string>
#include <vector>

#include "drawing/scene.h"

namespace drawing {

// An 8-bit RGB PNG of `pixels` (width by height, row by row from the top), compressed by stb's
// PNG writer. Throws std::invalid_argument when the sizes are no picture or do not match
// `pixels`.
std::string EncodePng(int width, int height, const std::vector<Color>& pixels);

}  // namespace drawing
