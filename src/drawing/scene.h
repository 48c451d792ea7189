// A picture as a list of primitives with exact pixel geometry and colours, in drawing order, plus
// the hit rectangles of the cross-section. Painted by the windows and written as SVG; decided once
// here.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "drawing/drawing_item.h"

namespace drawing {

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color kWhite{255, 255, 255};
inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kRed{255, 0, 0};
inline constexpr Color kGray{128, 128, 128};
inline constexpr Color kYellow{255, 255, 0};
inline constexpr Color kMetalFill{230, 230, 230};
inline constexpr Color kViaFill{200, 200, 200};
inline constexpr Color kSelectedViaFill{220, 220, 220};

// Rising hatch: diagonal lines from lower left to upper right, gaps left transparent.
enum class BrushStyle { Solid, RisingHatch };
// Mask: each colour channel of the pixel beneath is ANDed with the pen or brush colour.
enum class PenMode { Copy, Mask };
enum class Alignment { Left, Right, Center };

// Filled and outlined rectangle between two corners given in any order; the outline runs
// through the corner pixels.
struct SceneRectangle {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  BrushStyle brushStyle = BrushStyle::Solid;
  Color brushColor;
  Color penColor;
  int penWidth = 1;
  PenMode penMode = PenMode::Copy;
};

// Text whose cell has its top at row y; x is the left end, right end or centre by alignment.
struct SceneLabel {
  int x = 0, y = 0;
  bool opaque = false;  // the text cell is filled with `background` first
  Color background;
  Color fontColor;
  Alignment alignment = Alignment::Left;
  std::string text;  // UTF-8
};

struct SceneLine {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Color color;
  int penWidth = 1;
};

// Filled and outlined circle inside the box (left, top)..(right, bottom).
struct SceneCircle {
  int left = 0, top = 0, right = 0, bottom = 0;
  Color penColor;
  int penWidth = 1;
  Color brushColor;
};

// An open line through points at fractional pixel positions (0, 0 the picture's top left corner).
struct ScenePoint {
  double x = 0, y = 0;
};
struct ScenePolyline {
  std::vector<ScenePoint> points;
  Color color;
  int penWidth = 1;
};

// A grid of colour samples, `columns` by `rows` row by row from the top left, stretched with
// smooth interpolation over the box (left, top)..(left + width, top + height).
struct SceneRaster {
  int left = 0, top = 0, width = 0, height = 0;
  int columns = 0, rows = 0;
  std::vector<Color> samples;
};

using ScenePrimitive =
    std::variant<SceneRectangle, SceneLabel, SceneLine, SceneCircle, ScenePolyline, SceneRaster>;

struct Scene {
  int width = 0;
  int height = 0;
  std::string fontFamily = "Tahoma";
  int fontPixelSize = 11;  // character height
  std::vector<ScenePrimitive> primitives;
  // Hit rectangles in drawing order; later items lie on top.
  std::vector<TDrawingItem> aDrawingList;
  // Where the labels of metals and vias lie (they reach past a thin bar or a via), for
  // tooltips only: clicks use aDrawingList.
  std::vector<TDrawingItem> labelAreas;
  // The drawn height of each metal of the stack-up's list, in display units: a block's height,
  // 0 for a sheet or a metal not drawn. The layout's own result; the stack-up stays unchanged.
  std::vector<double> metalHeights;
};

}  // namespace drawing
