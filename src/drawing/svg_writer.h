// A Scene as an SVG document with the same pixel geometry and colours.
#pragma once

#include <string>

#include "drawing/scene.h"

namespace drawing {

// The mask mode becomes a multiply blend, its nearest SVG equivalent. Labels on an opaque cell
// are fitted to an estimated text width, so the cell always holds its text.
std::string SceneToSvg(const Scene& scene);

// Estimated advance of a UTF-8 text in the scene's font, in pixels.
int EstimatedTextWidth(const std::string& text, int pixelSize);

}  // namespace drawing
