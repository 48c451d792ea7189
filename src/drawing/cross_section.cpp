#include "drawing/cross_section.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "drawing/svg_writer.h"
#include "model/pattern_swatches.h"
#include "model/str_util.h"

namespace drawing {

namespace {

using model::TDielectric;
using model::TMetal;
using model::Tstak;
using model::TVia;

// Pixel rows stay this far inside the int range so that small offsets cannot overflow.
constexpr double kPixelLimit = std::numeric_limits<int>::max() - 1000.0;

int ToPixel(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(RoundHalfEven(std::clamp(value, -kPixelLimit, kPixelLimit)));
}

// round((a + b) / 2) without overflowing int.
int RoundedMiddle(int a, int b) {
  return ToPixel((static_cast<double>(a) + static_cast<double>(b)) / 2);
}

// (a + b) div 2, truncating toward zero.
int TruncatedMiddle(int a, int b) {
  return static_cast<int>((static_cast<std::int64_t>(a) + b) / 2);
}

bool IsThickMetal(const TMetal& metal) {
  return metal.SonMetalType == "ThickMetalModel";
}

// Display height of a metal thickness by its dielectric's display ratio.
double ScaledHeight(const Tstak& stak, const TDielectric& d, double mt) {
  if (d.thickness > 0) return mt * (d.zmax - d.zmin) / d.thickness;
  // A layer without thickness has no display ratio: clamp the metal like a layer instead.
  double t = mt;
  if (t > stak.MaxDisplayThick) t = stak.MaxDisplayThick;
  if (t < stak.MinDisplayThick) t = stak.MinDisplayThick;
  return t;
}

// Block height of a thick metal on level i, in display units.
double BlockHeight(const Tstak& stak, int i, const TMetal& metal) {
  const TDielectric& d = *stak.DielectricList[static_cast<size_t>(i)];
  const double dt = d.thickness;
  const double mt = metal.thickness;
  if (stak.DisplayMode != kFixedMode) return ScaledHeight(stak, d, mt);
  if (std::fabs(dt - mt) < 1e-9) return 1;
  if (mt < dt) return 0.5;
  // Walk the rest upward, a whole unit per covered dielectric, half for the one it ends in;
  // the block stops at the top of the stack.
  double e = 1;
  double q = mt - dt;
  for (int j = i - 1; j >= 0 && q > 1e-9; --j) {
    q -= stak.DielectricList[static_cast<size_t>(j)]->thickness;
    e += (std::fabs(q) < 1e-9 || q > 1e-9) ? 1 : 0.5;
  }
  return e;
}

// Height of the thick-metal dimension marks; fixed mode marks a thicker metal at 1.25.
double AnnotationHeight(const Tstak& stak, const TDielectric& d, const TMetal& metal) {
  const double dt = d.thickness;
  const double mt = metal.thickness;
  if (stak.DisplayMode != kFixedMode) return ScaledHeight(stak, d, mt);
  if (std::fabs(dt - mt) < 1e-9) return 1;
  if (mt < dt) return 0.5;
  return 1.25;
}

// The metals drawn on level i.
std::vector<const TMetal*> MetalsDrawnOnLevel(const Tstak& stak, int i) {
  const std::vector<TMetal*> metals = stak.MetalsOnFace(i);
  return {metals.begin(), metals.end()};
}

std::string MetalLossText(const TMetal& metal, int metalLoss) {
  const double r = model::SheetResistance(metal);
  if (r == 0) return " Lossless ";
  // A metal given by its Rdc has no conductivity to show: its resistance stands instead.
  if (metalLoss == kShowConductivity && !(metal.Rdc > 0)) {
    return model::FloatToEng(metal.sigma, 3, true) + " S/m";
  }
  // No conductance at all: the sheet resistance is infinite, as in the metal table.
  if (!std::isfinite(r)) return "INF Ohm/sq";
  return model::FloatToEng(r, 0, false) + "Ohm/sq";
}

// Records primitives the way the window's surface draws them, one call per element.
class SceneBuilder {
 public:
  SceneBuilder(Scene& scene, double ztop, const DrawOptions& options)
      : scene_(scene), ztop_(ztop), textHeight_(std::max(1, options.textHeight)) {
    if (options.textWidth) {
      width_ = options.textWidth;
    } else {
      const int pixelSize = scene.fontPixelSize;
      width_ = [pixelSize](std::string_view text) {
        return EstimatedTextWidth(std::string(text), pixelSize);
      };
    }
  }

  int Y(double z) const { return HeightToY(z, ztop_, scene_.height); }
  int TextWidth(std::string_view text) const { return width_(text); }
  int TextHeight() const { return textHeight_; }
  const TextWidthFunction& Measure() const { return width_; }
  Columns columns;

  // Where a label of an entry lies, for its tooltip.
  void AddLabelArea(int left, int top, int width, StakObject object) {
    scene_.labelAreas.emplace_back(left, top, left + width, top + textHeight_, object);
  }

  void DrawRectangle(int x1, int y1, int x2, int y2, BrushStyle style, Color brush, Color pen,
                     int penWidth, PenMode mode, StakObject object) {
    penWidth_ = penWidth;
    scene_.primitives.emplace_back(
        SceneRectangle{x1, y1, x2, y2, style, brush, pen, penWidth, mode});
    scene_.aDrawingList.emplace_back(x1, y1, x2, y2, object);
  }

  void DrawLabel(int x, int y, bool opaque, Color background, Color font, Alignment alignment,
                 std::string text) {
    scene_.primitives.emplace_back(
        SceneLabel{x, y, opaque, background, font, alignment, std::move(text)});
  }

  // Uses the pen width of the last rectangle, as the surface's pen does.
  void DrawLine(int x1, int y1, int x2, int y2, Color color) {
    scene_.primitives.emplace_back(SceneLine{x1, y1, x2, y2, color, penWidth_});
  }

  void DrawCircle(int left, int top, int right, int bottom, Color pen, int penWidth, Color brush) {
    scene_.primitives.emplace_back(SceneCircle{left, top, right, bottom, pen, penWidth, brush});
  }

  void SetPenWidth(int width) { penWidth_ = width; }

 private:
  Scene& scene_;
  double ztop_;
  int textHeight_;
  TextWidthFunction width_;
  int penWidth_ = 1;
};

// The "er=" text of a dielectric.
std::string ErText(const TDielectric& d) {
  // An engineering prefix on a permittivity below 1 ("500.00 m") reads as a unit.
  if (d.erel < 1) {
    return "er=" +
           (d.erel >= 0.01 ? model::FloatToFixed(d.erel, 2) : model::FloatToGeneral(d.erel));
  }
  return "er=" + model::FloatToEng(d.erel, 2, false);
}

// Room the dielectric name has between its column and the "er=" text.
int NameWidthLimit(const SceneBuilder& out, const TDielectric& d) {
  constexpr int kGap = 6;
  return out.columns.erRight - out.TextWidth(ErText(d)) - kGap - out.columns.nameLeft;
}

// Extra width the longest name needs beyond its room at the designed width.
int NameRoom(const Tstak& stak, const SceneBuilder& out) {
  int room = 0;
  for (const auto& d : stak.DielectricList) {
    room = std::max(room, out.TextWidth(d->name) - NameWidthLimit(out, *d));
  }
  return room;
}

// " text " with the text elided so that the whole label fits `maxWidth`.
std::string PaddedLabel(const std::string& before, const std::string& text, int maxWidth,
                        const SceneBuilder& out) {
  const int padding = out.TextWidth(before + " ");
  return before + ElideToWidth(text, maxWidth - padding, out.Measure()) + " ";
}

// Level labels that can be printed without running into each other: the bottom face first,
// then the levels that hold metals, then the rest, each from the top.
std::vector<bool> VisibleLevelLabels(const Tstak& stak, const SceneBuilder& out) {
  const int n = stak.DielectricCount();
  std::vector<int> order;
  order.reserve(static_cast<size_t>(n));
  order.push_back(n - 1);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < n - 1; ++i) {
      const bool metals = stak.DielectricList[static_cast<size_t>(i)]->GetMetalCountOnLevel() > 0;
      if (metals == (pass == 0)) order.push_back(i);
    }
  }
  std::vector<bool> visible(static_cast<size_t>(n), false);
  std::vector<int> rows;
  const std::int64_t h = out.TextHeight();
  for (int i : order) {
    const int row = out.Y(stak.DielectricList[static_cast<size_t>(i)]->zmin) - 5;
    bool free = true;
    for (int other : rows) free = free && std::abs(static_cast<std::int64_t>(other) - row) >= h;
    if (!free) continue;
    rows.push_back(row);
    visible[static_cast<size_t>(i)] = true;
  }
  return visible;
}

void DrawDielectrics(const Tstak& stak, const DrawOptions& options, SceneBuilder& out) {
  const int n = stak.DielectricCount();
  const Columns& c = out.columns;
  const std::vector<bool> levelLabels = VisibleLevelLabels(stak, out);
  for (int i = 0; i < n; ++i) {
    const TDielectric& d = *stak.DielectricList[static_cast<size_t>(i)];
    const StakObject object = &d;
    const bool selected = options.selectedObject == object;
    const int y1 = out.Y(d.zmin);
    const int y2 = out.Y(d.zmax);
    out.DrawRectangle(c.bandLeft, y1, c.bandRight, y2, BrushStyle::Solid,
                      GetDielectricColor(d.erel), selected ? kRed : kBlack, selected ? 2 : 1,
                      PenMode::Copy, object);
    out.SetPenWidth(1);
    const bool lossy = d.sigma > 1e-6;
    if (lossy) {
      out.DrawRectangle(c.bandLeft, y1, c.bandRight, y2, BrushStyle::RisingHatch,
                        GetDielectricColor(d.erel + 2), kBlack, 1, PenMode::Copy, std::monostate{});
    }
    if (levelLabels[static_cast<size_t>(i)]) {
      out.DrawLabel(c.levelLabelRight, y1 - 5, false, kWhite, kBlack, Alignment::Right,
                    stak.LayerNumberToString(i));
    }

    if (std::abs(static_cast<std::int64_t>(y2) - y1) > 15 && !c.compact) {
      const int m = RoundedMiddle(y1, y2) - 5;
      out.DrawLabel(c.thicknessLabel, m, false, kWhite, kBlack, Alignment::Left,
                    model::FloatToGeneral(d.thickness) + "um");
      out.DrawLabel(c.nameLeft, m, false, kWhite, d.erel >= 5 ? kBlack : kGray, Alignment::Left,
                    ElideToWidth(d.name, NameWidthLimit(out, d), out.Measure()));
      out.DrawLabel(c.erRight, m, false, kWhite, kBlack, Alignment::Right, ErText(d));
      if (lossy) {
        std::string loss = options.metalLoss == kShowConductivity
                               ? "sigma=" + model::FloatToEng(d.sigma, 3, false) + " S/m"
                               : "rho=" + model::FloatToEng(100 / d.sigma, 1, false) + " Ohm*cm";
        out.DrawLabel(c.lossRight, m, false, kWhite, kBlack, Alignment::Right, std::move(loss));
      }
    }

    // Dimensions of a single thick metal on this level (none on the lowest level).
    const TMetal* metal = d.MetalsOnLevel.size() == 1
                              ? stak.GetMetalAtLevel(stak.LayerNumberToString(i), 0)
                              : nullptr;
    if (metal == nullptr || !IsThickMetal(*metal) || c.compact) continue;
    const double dt = d.thickness;
    const double mt = metal->thickness;
    const double f = AnnotationHeight(stak, d, *metal);
    const int a = out.Y(d.zmin + f);
    const int b = out.Y(d.zmax);
    if (std::abs(static_cast<std::int64_t>(b) - a) > 15 && dt - mt > 0) {
      out.DrawLabel(c.dimensionLabelRight, RoundedMiddle(a, b) - 7, false, kWhite, kGray,
                    Alignment::Right,
                    model::FloatToGeneral(RoundHalfEven((dt - mt) * 1000) / 1000) + "µm");
      out.DrawLine(c.dimensionLineLeft, a, c.dimensionLineRight, a, kGray);
    }
    const int bottom = out.Y(d.zmin);
    const int e = out.Y(d.zmin + f);
    if (std::abs(static_cast<std::int64_t>(e) - bottom) > 15) {
      out.DrawLabel(c.dimensionLabelRight, RoundedMiddle(bottom, e) - 7, false, kWhite, kGray,
                    Alignment::Right, model::FloatToGeneral(mt) + "µm");
    }
  }
}

// The one line of a dielectric's texts in the compact layout.
struct CompactLine {
  const TDielectric* dielectric;
  int row;
  std::string thickness, name, er;
};
// Labels of metals and vias already placed, so that via labels sharing a slot do not cover
// each other and move off the metal labels where their via has room.
class LabelBoxes {
 public:
  explicit LabelBoxes(int textHeight) : h_(textHeight) {}

  void AddMetalLabel(int left, int width, int row) { taken_.push_back({left, width, row, false}); }
  // True when a text there would cover no metal or via label.
  bool IsFree(int left, int width, int row) const { return Free(left, width, row, true); }

  // The row for a via label of width w centred on x: `row` when free, else the nearest free row
  // further down, then further up, inside top..bottom. Where none is free the label keeps its
  // row over a metal label; empty when it would cover another via label.
  std::optional<int> PlaceViaLabel(int x, int w, int row, int top, int bottom) {
    const int left = x - w / 2;
    std::optional<int> found;
    if (Free(left, w, row, true)) found = row;
    for (std::int64_t r = static_cast<std::int64_t>(row) + h_; !found && r + h_ <= bottom;
         r += h_) {
      if (Free(left, w, static_cast<int>(r), true)) found = static_cast<int>(r);
    }
    for (std::int64_t r = static_cast<std::int64_t>(row) - h_; !found && r >= top; r -= h_) {
      if (Free(left, w, static_cast<int>(r), true)) found = static_cast<int>(r);
    }
    if (!found && Free(left, w, row, false)) found = row;
    if (found) taken_.push_back({left, w, *found, true});
    return found;
  }

 private:
  struct Box {
    int left, width, row;
    bool via;
  };
  bool Free(int left, int w, int row, bool ofMetalsToo) const {
    for (const Box& b : taken_) {
      if (!b.via && !ofMetalsToo) continue;
      const bool apartX = static_cast<std::int64_t>(left) + w <= b.left ||
                          static_cast<std::int64_t>(b.left) + b.width <= left;
      const bool apartY = std::abs(static_cast<std::int64_t>(row) - b.row) >= h_;
      if (!apartX && !apartY) return false;
    }
    return true;
  }
  std::int64_t h_;
  std::vector<Box> taken_;
};

// Drawn height of each metal drawn, for the vias that end on it.
using MetalHeights = std::unordered_map<const TMetal*, double>;

void DrawMetals(const Tstak& stak, const DrawOptions& options, SceneBuilder& out,
                LabelBoxes& labels, MetalHeights& heights) {
  const int count = stak.DielectricCount();
  for (int i = 0; i < count; ++i) {
    const TDielectric& d = *stak.DielectricList[static_cast<size_t>(i)];
    const std::vector<const TMetal*> metals = MetalsDrawnOnLevel(stak, i);
    const int n = static_cast<int>(metals.size());
    for (int k = 0; k < n; ++k) {
      const TMetal* metal = metals[static_cast<size_t>(k)];
      if (metal == nullptr) continue;
      const StakObject object = metal;
      const bool selected = options.selectedObject == object;
      const Color pen = selected ? kRed : kBlack;
      const int penWidth = selected ? 2 : 1;
      const Slot designed = out.columns.compact ? CompactMetalSlot(k, n) : MetalSlot(k, n);
      const Slot slot{out.columns.Area(designed.x1), out.columns.Area(designed.x2)};
      const bool block = IsThickMetal(*metal);
      int y1, y2;
      if (!block) {
        y1 = out.Y(d.zmin) - 2;
        y2 = y1 + 4;
        out.DrawRectangle(slot.x1, y1, slot.x2, y2, BrushStyle::Solid, kMetalFill, pen, penWidth,
                          PenMode::Copy, object);
        heights[metal] = 0;
      } else {
        const double e = BlockHeight(stak, i, *metal);
        y1 = out.Y(d.zmin);
        y2 = out.Y(d.zmin + e);
        out.DrawRectangle(slot.x1, y1, slot.x2, y2, BrushStyle::Solid, kMetalFill, pen, penWidth,
                          PenMode::Copy, object);
        // Marks on the block's two lower corners.
        out.DrawCircle(slot.x1 - 2, y1 - 2, slot.x1 + 2, y1 + 2, kBlack, penWidth, kMetalFill);
        out.DrawCircle(slot.x2 - 2, y1 - 2, slot.x2 + 2, y1 + 2, kBlack, penWidth, kMetalFill);
        heights[metal] = e;
      }

      const int r = RoundedMiddle(y1, y2) - 7;
      // The name stays inside the slot's margins and clear of the loss text.
      std::string loss;
      int room = (slot.x2 - 10) - (slot.x1 + 10);
      if (n == 1) {
        loss = MetalLossText(*metal, options.metalLoss);
        room -= out.TextWidth(loss) + 4;
      }
      std::string label;
      if (!metal->LayerName.empty()) {
        label = PaddedLabel(" ", metal->LayerName, room, out);
        out.DrawLabel(slot.x1 + 10, r, !block, kWhite, kBlack, Alignment::Left, label);
      } else {
        // Yellow marks a metal without a layer name.
        label = PaddedLabel("  ", metal->MetalName, room, out);
        out.DrawLabel(slot.x1 + 10, r, true, kYellow, kBlack, Alignment::Left, label);
      }
      out.AddLabelArea(slot.x1 + 10, r, out.TextWidth(label), object);
      labels.AddMetalLabel(slot.x1 + 10, out.TextWidth(label), r);
      if (n == 1) {
        const int lossWidth = out.TextWidth(loss);
        labels.AddMetalLabel(slot.x2 - 10 - lossWidth, lossWidth, r);
        out.DrawLabel(slot.x2 - 10, r, !block, kWhite, kBlack, Alignment::Right, std::move(loss));
      }
    }
  }
}

// The via's levels, or false when it is not drawn.
bool ViaLevels(const Tstak& stak, const TVia& via, int& upper, int& lower) {
  if (via.SonLevel.empty() || via.SonToLevel.empty()) return false;
  const int n = stak.DielectricCount();
  const int a = stak.LayerStringToNumber(via.SonLevel);
  const int b = stak.LayerStringToNumber(via.SonToLevel);
  if (a == b || a < -1 || a > n || b < -1 || b > n) return false;
  upper = std::min(a, b);
  lower = std::max(a, b);
  return true;
}

void DrawVias(const Tstak& stak, const DrawOptions& options, SceneBuilder& out, LabelBoxes& labels,
              const MetalHeights& heights) {
  const int count = stak.DielectricCount();
  const Columns& columns = out.columns;
  int column = 1;
  const size_t viaCount = stak.ViaList.size();
  for (size_t v = 0; v < viaCount; ++v) {
    const TVia& via = *stak.ViaList[v];
    int u = 0, l = 0;
    if (ViaLevels(stak, via, u, l)) {
      int yu, nu;
      if (u == -1) {
        yu = out.Y(stak.DielectricList[0]->zmax);
        nu = 0;
      } else {
        const TDielectric& d = *stak.DielectricList[static_cast<size_t>(u)];
        yu = out.Y(d.zmin);
        nu = static_cast<int>(MetalsDrawnOnLevel(stak, u).size());
      }
      // Ends on the lowest top face among the metals of its lower level; "GND" is the bottom
      // face, where the metals of level N-1 lie too.
      const int lowerLevel = std::min(l, count - 1);
      const TDielectric& d = *stak.DielectricList[static_cast<size_t>(lowerLevel)];
      const std::vector<const TMetal*> lowerMetals = MetalsDrawnOnLevel(stak, lowerLevel);
      const int nl = static_cast<int>(lowerMetals.size());
      double s = 0;
      for (int k = 0; k < nl; ++k) {
        const auto drawn = heights.find(lowerMetals[static_cast<size_t>(k)]);
        const double t = drawn == heights.end() ? 0 : drawn->second;
        s = k == 0 ? t : std::min(s, t);
      }
      const int yl = out.Y(d.zmin + s);
      const int labelRow = l - u == 1 ? TruncatedMiddle(yu, yl) - 7 : yu + 5;

      const StakObject object = &via;
      const bool selected = options.selectedObject == object;
      const int n = std::max(nu, nl);
      const int copies = n >= 2 ? n : 1;
      for (int k = 0; k < copies; ++k) {
        Slot designed;
        int pitch;  // designed distance to the neighbouring slot
        if (n >= 2) {
          designed = ViaSlot(k, n);
          pitch = n <= 3 ? 140 : static_cast<int>(RoundHalfEven(380.0 / n));
        } else {
          // Compact, the three columns spread over the area, so their labels get room.
          pitch = columns.compact ? 120 : 80;
          designed.x1 = (columns.compact ? 240 : 300) + pitch * (column % 3);
          designed.x2 = designed.x1 + 60;
        }
        // The column's centre moves with the area; it gets narrower, never wider.
        const int centre = columns.Area(TruncatedMiddle(designed.x1, designed.x2));
        const int half = ToPixel((designed.x2 - designed.x1) / 2 * std::min(1.0, columns.Scale()));
        const Slot slot{centre - half, centre + half};
        out.DrawRectangle(slot.x1, yl, slot.x2, yu, BrushStyle::Solid,
                          selected ? kSelectedViaFill : kViaFill, selected ? kRed : kBlack,
                          selected ? 2 : 1, PenMode::Mask, object);
        const int x = TruncatedMiddle(slot.x1, slot.x2);
        // A label may not reach into the neighbouring slot.
        const int room =
            std::max(slot.x2 - slot.x1, columns.Area(220 + pitch) - columns.Area(220) - 6);
        const bool named = !via.LayerName.empty();
        const std::string label =
            named ? ElideToWidth(via.LayerName, room, out.Measure())
                  : " " + ElideToWidth(via.MetalName, room - out.TextWidth(" "), out.Measure());
        const int w = out.TextWidth(label);
        const auto row = labels.PlaceViaLabel(x, w, labelRow, std::min(yu, yl), std::max(yu, yl));
        if (!row) continue;
        out.DrawLabel(x, *row, !named, kYellow, kBlack, Alignment::Center, label);
        out.AddLabelArea(x - w / 2, *row, w, object);
      }
    }
    // Consecutive vias of one layer name share a column.
    if (v + 1 < viaCount) {
      const TVia& next = *stak.ViaList[v + 1];
      if (via.LayerName.empty() || next.LayerName != via.LayerName) ++column;
    }
  }
}

}  // namespace

std::optional<DisplayLimits> ModeLimits(int displayMode, double minDisplayHeight,
                                        double maxDisplayHeight) {
  switch (displayMode) {
    case kFixedMode:
      return DisplayLimits{1, 1};
    case kProportionalMode:
      return DisplayLimits{0, 1e20};
    case kSemiProportionalMode:
      return DisplayLimits{minDisplayHeight, maxDisplayHeight};
    default:
      return std::nullopt;
  }
}

void SetDisplaySettings(model::Tstak& stak, int displayMode, double minDisplayHeight,
                        double maxDisplayHeight) {
  stak.DisplayMode = displayMode;
  if (const auto limits = ModeLimits(displayMode, minDisplayHeight, maxDisplayHeight)) {
    stak.MinDisplayThick = limits->minDisplayThick;
    stak.MaxDisplayThick = limits->maxDisplayThick;
  }
}

double RoundHalfEven(double value) {
  const double r = std::round(value);
  if (std::fabs(value - std::trunc(value)) == 0.5) return 2 * std::round(value / 2);
  return r;
}

int HeightToY(double z, double ztop, int height) {
  double ratio = 0;
  if (ztop > 0 && std::isfinite(ztop)) ratio = z / ztop;
  if (std::isnan(ratio)) ratio = 0;
  return ToPixel(height * 0.95 * (1 - 0.95 * ratio));
}

Color GetDielectricColor(double e) {
  const std::array<int, 3> c = model::DielectricBandColor(e);
  return {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
          static_cast<std::uint8_t>(c[2])};
}

Slot MetalSlot(int k, int n) {
  switch (n) {
    case 1:
      return {220, 600};
    case 2:
      return k == 0 ? Slot{220, 320} : Slot{500, 600};
    case 3:
      return k == 0 ? Slot{220, 320} : k == 1 ? Slot{500, 600} : Slot{360, 460};
    default:
      break;
  }
  const double w = RoundHalfEven(380.0 / n);
  const int centre = ToPixel((k + 0.5) * w + 230 - 10);
  // Many metals make the slot narrower than its margins; keep it a bar at its centre rather
  // than turning it inside out.
  const int h = std::max(0, (static_cast<int>(w) - 10) / 2);
  return {centre - h, centre + h};
}

Slot CompactMetalSlot(int k, int n) {
  switch (n) {
    case 2:
      return k == 0 ? Slot{220, 405} : Slot{415, 600};
    case 3:
      return k == 0 ? Slot{220, 340} : k == 1 ? Slot{480, 600} : Slot{350, 470};
    default:
      return MetalSlot(k, n);
  }
}

Slot ViaSlot(int k, int n) {
  if (n <= 3) {
    static constexpr Slot kSlots[] = {{240, 300}, {520, 580}, {380, 440}};
    return kSlots[std::clamp(k, 0, 2)];
  }
  const double w = RoundHalfEven(380.0 / n);
  const int centre = ToPixel((k + 0.5) * w + 230 - 10);
  return {centre - 10, centre + 10};
}

double Columns::Scale() const {
  return (areaRight - areaLeft) / 380.0;
}

int Columns::Area(int designX) const {
  return areaLeft + ToPixel((designX - 220) * Scale());
}

Columns ColumnsForWidth(int width, int nameRoom) {
  Columns c;
  if (width < kMinimumWidth) {
    const int narrow = std::max(width, kNarrowestWidth);
    c.compact = true;
    c.bandRight = narrow - 8;
    c.thicknessLabel = c.bandLeft + 4;
    c.areaLeft = c.bandLeft + 8;
    c.areaRight = c.bandRight - 8;
    c.lossRight = c.areaRight;
    c.nameLeft = c.thicknessLabel;
    c.erRight = c.bandRight - 4;
    c.dimensionLabelRight = c.dimensionLineLeft = c.dimensionLineRight = c.areaLeft;
    return c;
  }
  const int w = width;
  c.bandRight = w - (kDesignWidth - 800);
  const int extra = std::max(0, w - kDesignWidth);
  const int rightPart = 200 + std::clamp(nameRoom, 0, extra / 4);
  c.areaRight = c.bandRight - rightPart;
  c.lossRight = c.areaRight;
  c.nameLeft = c.areaRight + 50;
  c.erRight = c.bandRight - 10;
  return c;
}

std::string ElideToWidth(const std::string& text, int maxWidth, const TextWidthFunction& width) {
  if (width(text) <= maxWidth) return text;
  static const std::string kEllipsis = "…";
  // Cut only between UTF-8 sequences.
  std::vector<size_t> cuts;
  for (size_t i = 1; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  }
  size_t lo = 0, hi = cuts.size();  // the answer is among the first `hi` cuts, or none
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (width(text.substr(0, cuts[mid - 1]) + kEllipsis) <= maxWidth) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  if (lo > 0) return text.substr(0, cuts[lo - 1]) + kEllipsis;
  return width(kEllipsis) <= maxWidth ? kEllipsis : std::string();
}

namespace {

// Places each dielectric's line of the compact layout: at the middle of its band, or where a
// metal's label is there at its top or bottom; a band too low for a line gets none. The lines
// take their room before the via labels are placed.
std::vector<CompactLine> PlaceCompactLines(const Tstak& stak, SceneBuilder& out,
                                           LabelBoxes& labels) {
  std::vector<CompactLine> lines;
  const Columns& c = out.columns;
  const int h = out.TextHeight();
  for (const auto& dielectric : stak.DielectricList) {
    const TDielectric& d = *dielectric;
    const int top = out.Y(d.zmax);
    const int bottom = out.Y(d.zmin);
    if (std::abs(static_cast<std::int64_t>(bottom) - top) <= 15) continue;
    CompactLine line{&d, 0, model::FloatToGeneral(d.thickness) + "um", {}, ErText(d)};
    const int left = c.thicknessLabel;
    const int right = c.erRight;
    const int width = right - left;
    std::optional<int> row;
    for (int candidate : {RoundedMiddle(top, bottom) - 5, top + 2, bottom - h - 2}) {
      if (candidate >= top && candidate + h <= bottom + 1 &&
          labels.IsFree(left, width, candidate)) {
        row = candidate;
        break;
      }
    }
    line.row = row.value_or(RoundedMiddle(top, bottom) - 5);
    const int nameLeft = left + out.TextWidth(line.thickness) + 8;
    const int nameRoom = right - out.TextWidth(line.er) - 8 - nameLeft;
    line.name = ElideToWidth(d.name, nameRoom, out.Measure());
    labels.AddMetalLabel(left, width, line.row);
    lines.push_back(std::move(line));
  }
  return lines;
}

// Drawn last, on the band's own colour, so that the via columns pass behind the texts.
void DrawCompactLines(const std::vector<CompactLine>& lines, SceneBuilder& out) {
  const Columns& c = out.columns;
  for (const CompactLine& line : lines) {
    const Color background = GetDielectricColor(line.dielectric->erel);
    const Color text = line.dielectric->erel >= 5 ? kBlack : kGray;
    out.DrawLabel(c.thicknessLabel, line.row, true, background, kBlack, Alignment::Left,
                  line.thickness);
    const int nameLeft = c.thicknessLabel + out.TextWidth(line.thickness) + 8;
    if (!line.name.empty()) {
      out.DrawLabel(nameLeft, line.row, true, background, text, Alignment::Left, line.name);
    }
    out.DrawLabel(c.erRight, line.row, true, background, kBlack, Alignment::Right, line.er);
  }
}

}  // namespace

Scene DrawStackup(const model::Tstak& stak, const DrawOptions& options) {
  Scene scene;
  scene.width = options.width;
  scene.height = options.height;
  if (stak.DielectricCount() == 0) return scene;

  SceneBuilder out(scene, stak.DielectricList[0]->zmax, options);
  out.columns = ColumnsForWidth(kDesignWidth);
  out.columns = ColumnsForWidth(options.width, NameRoom(stak, out));
  out.DrawRectangle(0, 0, options.width, options.height, BrushStyle::Solid, kWhite, kWhite, 1,
                    PenMode::Copy, std::monostate{});
  DrawDielectrics(stak, options, out);
  // Metals first: the via pass reads the block heights they leave.
  LabelBoxes labels(out.TextHeight());
  MetalHeights heights;
  DrawMetals(stak, options, out, labels, heights);
  std::vector<CompactLine> lines;
  if (out.columns.compact) lines = PlaceCompactLines(stak, out, labels);
  DrawVias(stak, options, out, labels, heights);
  DrawCompactLines(lines, out);
  scene.metalHeights.reserve(stak.MetalList.size());
  for (const auto& metal : stak.MetalList) {
    const auto drawn = heights.find(metal.get());
    scene.metalHeights.push_back(drawn == heights.end() ? 0 : drawn->second);
  }
  return scene;
}

}  // namespace drawing
