/*
 * Turns a Scene into a standalone SVG document. A first pass collects the hatch colours and notes
 * whether any raster exists, so the header can declare the xlink namespace and a defs block with
 * one pattern per colour. A second pass writes every primitive in drawing order inside a group
 * that carries the font. Rectangles, lines and circles are placed so that their pixels match what
 * the window paints, and rasters become base64 PNG images. All numbers go through Num, so the
 * output does not depend on the locale.
 */
#include "drawing/svg_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "drawing/png_encoder.h"
#include "model/str_util.h"

namespace drawing {

namespace {

std::string Hex(Color c) {
  return "#" + model::HexColorText(c.r, c.g, c.b);
}

// The id is the colour's hex digits without '#', so the url(#...) in WriteRectangle and the
// pattern id written by WriteHatchPattern always agree.
std::string HatchId(Color c) {
  return "hatch-" + Hex(c).substr(1);
}

// Significant digits of a number in the picture: every pixel coordinate exactly, a scaled one
// far below a pixel.
constexpr int kSvgDigits = 10;

// As printf's %.10g in the C locale, in every locale.
std::string Num(double v) {
  // Thirty-two characters hold any double at ten significant digits, sign and exponent included,
  // so to_chars always fits.
  char buffer[32];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, kSvgDigits).ptr;
  return std::string(buffer, end);
}

// Line height of the font: the text cell of an opaque label.
int CellHeight(int pixelSize) {
  // With the default 11 px font the cell is 13 px tall (13.2 rounded), and the ascent below is 10
  // px (10.23 rounded).
  return static_cast<int>(std::lround(pixelSize * 1.2));
}
// Distance from the top of the cell to the base line.
int Ascent(int pixelSize) {
  return static_cast<int>(std::lround(pixelSize * 0.93));
}

// The outline is a ring of pen pixels on the rectangle's border and the fill lies inside it,
// the pixels the window paints; a hatch keeps its gaps transparent.
void WriteRectangle(std::string& out, const SceneRectangle& r) {
  // The corners may come in any order. Width and height count pixels inclusively, so x1 = 10 and
  // x2 = 14 give a width of 5; doubles keep the subtraction from overflowing.
  const int left = std::min(r.x1, r.x2), right = std::max(r.x1, r.x2);
  const int top = std::min(r.y1, r.y2), bottom = std::max(r.y1, r.y2);
  const double width = static_cast<double>(right) - left + 1;
  const double height = static_cast<double>(bottom) - top + 1;
  const int ring = std::max(1, r.penWidth);
  const bool mask = r.penMode == PenMode::Mask;
  // Multiply equals the window's AND for channels that are 0 or 255.
  if (mask) out += "<g style=\"mix-blend-mode:multiply\">";
  // An inside exists only when both sides exceed two pen widths. A 5 by 5 rectangle with pen 2
  // gets a 1 by 1 inside, while a 4 by 4 one falls to the solid branch.
  if (width > 2 * ring && height > 2 * ring) {
    const double iw = width - 2 * ring, ih = height - 2 * ring;
    // The even-odd rule cuts the inner box out of the outer one, leaving only the ring in the pen
    // colour.
    out += "<path fill-rule=\"evenodd\" fill=\"" + Hex(r.penColor) + "\" d=\"M" + Num(left) + " " +
           Num(top) + "h" + Num(width) + "v" + Num(height) + "h" + Num(-width) + "zM" +
           Num(left + ring) + " " + Num(top + ring) + "v" + Num(ih) + "h" + Num(iw) + "v" +
           Num(-ih) + "z\"/>";
    const std::string fill = r.brushStyle == BrushStyle::Solid
                                 ? Hex(r.brushColor)
                                 : "url(#" + HatchId(r.brushColor) + ")";
    out += "<rect x=\"" + Num(left + ring) + "\" y=\"" + Num(top + ring) + "\" width=\"" + Num(iw) +
           "\" height=\"" + Num(ih) + "\" fill=\"" + fill + "\"/>";
  } else {
    // Too small for an inside: all outline.
    out += "<rect x=\"" + Num(left) + "\" y=\"" + Num(top) + "\" width=\"" + Num(width) +
           "\" height=\"" + Num(height) + "\" fill=\"" + Hex(r.penColor) + "\"/>";
  }
  if (mask) out += "</g>";
  out += '\n';
}

void WriteLabel(std::string& out, const SceneLabel& label, int pixelSize) {
  // The width is estimated, not measured, so the opaque cell and the alignment offsets rest on
  // EstimatedTextWidth. A centred label moves left by half of it, rounded down by integer
  // division.
  const int width = EstimatedTextWidth(label.text, pixelSize);
  int left = label.x;
  const char* anchor = "start";
  if (label.alignment == Alignment::Right) {
    left = label.x - width;
    anchor = "end";
  } else if (label.alignment == Alignment::Center) {
    left = label.x - width / 2;
    anchor = "middle";
  }
  if (label.opaque) {
    out += "<rect x=\"" + Num(left) + "\" y=\"" + Num(label.y) + "\" width=\"" + Num(width) +
           "\" height=\"" + Num(CellHeight(pixelSize)) + "\" fill=\"" + Hex(label.background) +
           "\"/>";
  }
  // x stays at label.x and text-anchor does the alignment; y moves from the cell top down to the
  // base line by the ascent.
  out += "<text x=\"" + Num(label.x) + "\" y=\"" +
         Num(static_cast<double>(label.y) + Ascent(pixelSize)) + "\" text-anchor=\"" + anchor +
         "\" fill=\"" + Hex(label.fontColor) + "\"";
  // The estimate may miss the real font; fitting the text keeps it inside its cell.
  if (label.opaque && width > 0) {
    out += " textLength=\"" + Num(width) + "\" lengthAdjust=\"spacingAndGlyphs\"";
  }
  out.append(">").append(model::MarkupEscape(label.text)).append("</text>\n");
}

void WriteLine(std::string& out, const SceneLine& line) {
  // Through the pixel centres with square caps: both end pixels are covered.
  out += "<line x1=\"" + Num(line.x1 + 0.5) + "\" y1=\"" + Num(line.y1 + 0.5) + "\" x2=\"" +
         Num(line.x2 + 0.5) + "\" y2=\"" + Num(line.y2 + 0.5) + "\" stroke=\"" + Hex(line.color) +
         "\" stroke-width=\"" + Num(std::max(1, line.penWidth)) +
         "\" stroke-linecap=\"square\"/>\n";
}

void WriteCircle(std::string& out, const SceneCircle& c) {
  // The radius comes from the box width alone, so a box taller than it is wide still draws a
  // circle.
  const double cx = (static_cast<double>(c.left) + c.right) / 2 + 0.5;
  const double cy = (static_cast<double>(c.top) + c.bottom) / 2 + 0.5;
  const double radius = std::abs(static_cast<double>(c.right) - c.left) / 2;
  out += "<circle cx=\"" + Num(cx) + "\" cy=\"" + Num(cy) + "\" r=\"" + Num(radius) + "\" fill=\"" +
         Hex(c.brushColor) + "\" stroke=\"" + Hex(c.penColor) + "\" stroke-width=\"" +
         Num(std::max(1, c.penWidth)) + "\"/>\n";
}

void WritePolyline(std::string& out, const ScenePolyline& line) {
  // Fewer than two points write nothing.
  if (line.points.size() < 2) return;
  out += "<polyline fill=\"none\" stroke=\"" + Hex(line.color) + "\" stroke-width=\"" +
         Num(std::max(1, line.penWidth)) + "\" points=\"";
  for (size_t i = 0; i < line.points.size(); ++i) {
    if (i > 0) out += ' ';
    out += Num(line.points[i].x) + "," + Num(line.points[i].y);
  }
  out += "\"/>\n";
}

std::string Base64(const std::string& data) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    // A final group may hold one or two bytes. Missing bytes read as zero, n + 1 digits are kept
    // and the rest become '='; one byte gives two digits and "==".
    const size_t n = std::min<size_t>(3, data.size() - i);
    unsigned v = 0;
    for (size_t k = 0; k < 3; ++k) {
      v = (v << 8) | (k < n ? static_cast<unsigned char>(data[i + k]) : 0u);
    }
    for (size_t k = 0; k < 4; ++k) {
      out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return out;
}

// The samples as an embedded PNG stretched over the box; viewers interpolate it smoothly.
void WriteRaster(std::string& out, const SceneRaster& r) {
  // An empty grid writes no image. A samples count that differs from columns times rows still
  // throws from EncodePng, out of SceneToSvg.
  if (r.columns <= 0 || r.rows <= 0) return;
  out += "<image x=\"" + Num(r.left) + "\" y=\"" + Num(r.top) + "\" width=\"" + Num(r.width) +
         "\" height=\"" + Num(r.height) +
         "\" preserveAspectRatio=\"none\" image-rendering=\"optimizeQuality\" "
         "xlink:href=\"data:image/png;base64," +
         Base64(EncodePng(r.columns, r.rows, r.samples)) + "\"/>\n";
}

// An 8 by 8 tile with one rising diagonal of pixels, the gaps transparent.
void WriteHatchPattern(std::string& out, Color color) {
  out += "<pattern id=\"" + HatchId(color) +
         "\" patternUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"8\" height=\"8\">";
  out += "<path fill=\"" + Hex(color) + "\" d=\"";
  // Pixel i sits at column i and row 7 - i. The tile is anchored at the picture's origin, so the
  // hatches of neighbouring rectangles line up.
  for (int i = 0; i < 8; ++i) out += "M" + Num(i) + " " + Num(7 - i) + "h1v1h-1z";
  out += "\"/></pattern>\n";
}

}  // namespace

// Only UTF-8 lead bytes count, so a multi-byte character such as µ adds the default 0.52 em. For
// example, "200 µm" at 11 px is 1.65 + 0.31 + 0.52 + 0.82 = 3.30 em, which gives 36 px.
int EstimatedTextWidth(const std::string& text, int pixelSize) {
  // Rough advances of a humanist sans-serif, in ems.
  double ems = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte of a UTF-8 sequence
    if (c == ' ') {
      ems += 0.31;
    } else if (c >= '0' && c <= '9') {
      ems += 0.55;
    } else if (std::string_view("iljtf.,:;'!|").find(static_cast<char>(c)) != std::string::npos) {
      ems += 0.28;
    } else if (c == 'm' || c == 'w' || c == 'M' || c == 'W') {
      ems += 0.82;
    } else if (c >= 'A' && c <= 'Z') {
      ems += 0.62;
    } else {
      ems += 0.52;
    }
  }
  return static_cast<int>(std::lround(ems * pixelSize));
}

std::string SceneToSvg(const Scene& scene) {
  std::string out;
  out.reserve(256 + scene.primitives.size() * 160);
  // A set of tuples keeps each hatch colour once, so no pattern id repeats in the defs.
  std::set<std::tuple<int, int, int>> hatchColors;
  bool raster = false;
  for (const auto& primitive : scene.primitives) {
    if (const auto* r = std::get_if<SceneRectangle>(&primitive)) {
      if (r->brushStyle == BrushStyle::RisingHatch) {
        hatchColors.emplace(r->brushColor.r, r->brushColor.g, r->brushColor.b);
      }
    }
    raster = raster || std::holds_alternative<SceneRaster>(primitive);
  }
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\"";
  // Embedded pictures are linked the SVG 1.1 way, which every viewer reads.
  if (raster) out += " xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
  out += " version=\"1.1\" width=\"" + Num(scene.width) + "\" height=\"" + Num(scene.height) +
         "\" viewBox=\"0 0 " + Num(scene.width) + " " + Num(scene.height) +
         "\" shape-rendering=\"crispEdges\">\n";

  if (!hatchColors.empty()) {
    out += "<defs>\n";
    for (const auto& [r, g, b] : hatchColors) {
      WriteHatchPattern(out, Color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b)});
    }
    out += "</defs>\n";
  }

  // The xml:space and white-space settings keep the runs of spaces that EstimatedTextWidth
  // counted.
  out += "<g font-family=\"" + model::MarkupEscape(scene.fontFamily) +
         ", 'DejaVu Sans', Verdana, sans-serif\" font-size=\"" + Num(scene.fontPixelSize) +
         "px\" xml:space=\"preserve\" style=\"white-space:pre\">\n";
  for (const auto& primitive : scene.primitives) {
    std::visit(
        [&](const auto& p) {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, SceneRectangle>) {
            WriteRectangle(out, p);
          } else if constexpr (std::is_same_v<T, SceneLabel>) {
            WriteLabel(out, p, scene.fontPixelSize);
          } else if constexpr (std::is_same_v<T, SceneLine>) {
            WriteLine(out, p);
          } else if constexpr (std::is_same_v<T, SceneCircle>) {
            WriteCircle(out, p);
          } else if constexpr (std::is_same_v<T, ScenePolyline>) {
            WritePolyline(out, p);
          } else {
            // A new alternative added to ScenePrimitive fails to compile here until it gets a
            // writer.
            static_assert(std::is_same_v<T, SceneRaster>);
            WriteRaster(out, p);
          }
        },
        primitive);
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace drawing
