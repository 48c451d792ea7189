#include "drawing/cross_section.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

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

// The metals drawn on level i. The bottom face is both level N-1 and "GND" (number N); the
// metals of either are drawn there together, in metal-list order.
std::vector<TMetal*> MetalsDrawnOnLevel(const Tstak& stak, int i) {
  const int n = stak.DielectricCount();
  if (i != n - 1) return stak.DielectricList[static_cast<size_t>(i)]->MetalsOnLevel;
  std::vector<TMetal*> metals;
  for (const auto& metal : stak.MetalList) {
    if (metal->SonLevel.empty()) continue;
    const int k = stak.LayerStringToNumber(metal->SonLevel);
    if (k == n - 1 || k == n) metals.push_back(metal.get());
  }
  return metals;
}

std::string MetalLossText(const TMetal& metal, int metalLoss) {
  if (metal.sigma >= model::kInfSpellingLimit || metal.thickness <= 1e-9) return " Lossless ";
  if (metalLoss == kShowConductivity) return model::FloatToEng(metal.sigma, 3, true) + " S/m";
  const double product = metal.sigma * metal.thickness;
  const double r = product == 0 ? HUGE_VAL : 1e6 / product;
  // No conductance at all: the sheet resistance is infinite, as in the metal table.
  if (!std::isfinite(r)) return "INF Ohm/sq";
  return model::FloatToEng(r, 0, false) + "Ohm/sq";
}

// Records primitives the way the window's surface draws them, one call per element.
class SceneBuilder {
 public:
  SceneBuilder(Scene& scene, double ztop) : scene_(scene), ztop_(ztop) {}

  int Y(double z) const { return HeightToY(z, ztop_, scene_.height); }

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
  int penWidth_ = 1;
};

void DrawDielectrics(Tstak& stak, const DrawOptions& options, SceneBuilder& out) {
  const int n = stak.DielectricCount();
  for (int i = 0; i < n; ++i) {
    const TDielectric& d = *stak.DielectricList[static_cast<size_t>(i)];
    const StakObject object = &d;
    const bool selected = options.selectedObject == object;
    const int y1 = out.Y(d.zmin);
    const int y2 = out.Y(d.zmax);
    out.DrawRectangle(50, y1, 800, y2, BrushStyle::Solid, GetDielectricColor(d.erel),
                      selected ? kRed : kBlack, selected ? 2 : 1, PenMode::Copy, object);
    out.SetPenWidth(1);
    const bool lossy = d.sigma > 1e-6;
    if (lossy) {
      out.DrawRectangle(50, y1, 800, y2, BrushStyle::RisingHatch, GetDielectricColor(d.erel + 2),
                        kBlack, 1, PenMode::Copy, std::monostate{});
    }
    out.DrawLabel(40, y1 - 5, false, kWhite, kBlack, Alignment::Right, stak.LayerNumberToString(i));

    if (std::abs(static_cast<std::int64_t>(y2) - y1) > 15) {
      const int m = RoundedMiddle(y1, y2) - 5;
      out.DrawLabel(60, m, false, kWhite, kBlack, Alignment::Left,
                    model::FloatToGeneral(d.thickness) + "um");
      out.DrawLabel(650, m, false, kWhite, d.erel >= 5 ? kBlack : kGray, Alignment::Left, d.name);
      out.DrawLabel(790, m, false, kWhite, kBlack, Alignment::Right,
                    "er=" + model::FloatToEng(d.erel, 2, false));
      if (lossy) {
        std::string loss = options.metalLoss == kShowConductivity
                               ? "sigma=" + model::FloatToEng(d.sigma, 3, false) + " S/m"
                               : "rho=" + model::FloatToEng(100 / d.sigma, 1, false) + " Ohm*cm";
        out.DrawLabel(600, m, false, kWhite, kBlack, Alignment::Right, std::move(loss));
      }
    }

    // Dimensions of a single thick metal on this level (none on the lowest level).
    const TMetal* metal = d.MetalsOnLevel.size() == 1
                              ? stak.GetMetalAtLevel(stak.LayerNumberToString(i), 0)
                              : nullptr;
    if (metal == nullptr || !IsThickMetal(*metal)) continue;
    const double dt = d.thickness;
    const double mt = metal->thickness;
    const double f = AnnotationHeight(stak, d, *metal);
    const int a = out.Y(d.zmin + f);
    const int b = out.Y(d.zmax);
    if (std::abs(static_cast<std::int64_t>(b) - a) > 15 && dt - mt > 0) {
      out.DrawLabel(200, RoundedMiddle(a, b) - 7, false, kWhite, kGray, Alignment::Right,
                    model::FloatToGeneral(RoundHalfEven((dt - mt) * 1000) / 1000) + "µm");
      out.DrawLine(140, a, 210, a, kGray);
    }
    const int c = out.Y(d.zmin);
    const int e = out.Y(d.zmin + f);
    if (std::abs(static_cast<std::int64_t>(e) - c) > 15) {
      out.DrawLabel(200, RoundedMiddle(c, e) - 7, false, kWhite, kGray, Alignment::Right,
                    model::FloatToGeneral(mt) + "µm");
    }
  }
}

void DrawMetals(Tstak& stak, const DrawOptions& options, SceneBuilder& out) {
  const int count = stak.DielectricCount();
  for (int i = 0; i < count; ++i) {
    const TDielectric& d = *stak.DielectricList[static_cast<size_t>(i)];
    const std::vector<TMetal*> metals = MetalsDrawnOnLevel(stak, i);
    const int n = static_cast<int>(metals.size());
    for (int k = 0; k < n; ++k) {
      TMetal* metal = metals[static_cast<size_t>(k)];
      if (metal == nullptr) continue;
      const StakObject object = static_cast<const TMetal*>(metal);
      const bool selected = options.selectedObject == object;
      const Color pen = selected ? kRed : kBlack;
      const int penWidth = selected ? 2 : 1;
      const Slot slot = MetalSlot(k, n);
      const bool block = IsThickMetal(*metal);
      int y1, y2;
      if (!block) {
        y1 = out.Y(d.zmin) - 2;
        y2 = y1 + 4;
        out.DrawRectangle(slot.x1, y1, slot.x2, y2, BrushStyle::Solid, kMetalFill, pen, penWidth,
                          PenMode::Copy, object);
        metal->displayThickness = 0;
      } else {
        const double e = BlockHeight(stak, i, *metal);
        y1 = out.Y(d.zmin);
        y2 = out.Y(d.zmin + e);
        out.DrawRectangle(slot.x1, y1, slot.x2, y2, BrushStyle::Solid, kMetalFill, pen, penWidth,
                          PenMode::Copy, object);
        // Marks on the block's two lower corners.
        out.DrawCircle(slot.x1 - 2, y1 - 2, slot.x1 + 2, y1 + 2, kBlack, penWidth, kMetalFill);
        out.DrawCircle(slot.x2 - 2, y1 - 2, slot.x2 + 2, y1 + 2, kBlack, penWidth, kMetalFill);
        metal->displayThickness = e;
      }

      const int r = RoundedMiddle(y1, y2) - 7;
      if (!metal->LayerName.empty()) {
        out.DrawLabel(slot.x1 + 10, r, !block, kWhite, kBlack, Alignment::Left,
                      " " + metal->LayerName + " ");
      } else {
        // Yellow marks a metal without a layer name.
        out.DrawLabel(slot.x1 + 10, r, true, kYellow, kBlack, Alignment::Left,
                      "  " + metal->MetalName + " ");
      }
      if (n == 1) {
        out.DrawLabel(slot.x2 - 10, r, !block, kWhite, kBlack, Alignment::Right,
                      MetalLossText(*metal, options.metalLoss));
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

void DrawVias(Tstak& stak, const DrawOptions& options, SceneBuilder& out) {
  const int count = stak.DielectricCount();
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
      const std::vector<TMetal*> lowerMetals = MetalsDrawnOnLevel(stak, lowerLevel);
      const int nl = static_cast<int>(lowerMetals.size());
      double s = 0;
      for (int k = 0; k < nl; ++k) {
        const double t = lowerMetals[static_cast<size_t>(k)]->displayThickness;
        s = k == 0 ? t : std::min(s, t);
      }
      const int yl = out.Y(d.zmin + s);
      const int labelRow = l - u == 1 ? TruncatedMiddle(yu, yl) - 7 : yu + 5;

      const StakObject object = &via;
      const bool selected = options.selectedObject == object;
      const int n = std::max(nu, nl);
      const int copies = n >= 2 ? n : 1;
      for (int k = 0; k < copies; ++k) {
        Slot slot;
        if (n >= 2) {
          slot = ViaSlot(k, n);
        } else {
          slot.x1 = 300 + 80 * (column % 3);
          slot.x2 = slot.x1 + 60;
        }
        out.DrawRectangle(slot.x1, yl, slot.x2, yu, BrushStyle::Solid,
                          selected ? kSelectedViaFill : kViaFill, selected ? kRed : kBlack,
                          selected ? 2 : 1, PenMode::Mask, object);
        const int x = TruncatedMiddle(slot.x1, slot.x2);
        if (!via.LayerName.empty()) {
          out.DrawLabel(x, labelRow, false, kWhite, kBlack, Alignment::Center, via.LayerName);
        } else {
          out.DrawLabel(x, labelRow, true, kYellow, kBlack, Alignment::Center, " " + via.MetalName);
        }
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

void SetDisplaySettings(model::Tstak& stak, int displayMode, double minDisplayHeight,
                        double maxDisplayHeight) {
  stak.DisplayMode = displayMode;
  switch (displayMode) {
    case kFixedMode:
      stak.MinDisplayThick = 1;
      stak.MaxDisplayThick = 1;
      break;
    case kProportionalMode:
      stak.MinDisplayThick = 0;
      stak.MaxDisplayThick = 1e20;
      break;
    case kSemiProportionalMode:
      stak.MinDisplayThick = minDisplayHeight;
      stak.MaxDisplayThick = maxDisplayHeight;
      break;
    default:
      break;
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
  // e = 0 would divide by zero; its limit from above saturates green and blue.
  const double inverse = e != 0 ? 1 / e : HUGE_VAL;
  double r = 250 - 30 * (e - 1);
  double g = 255 - 20 * (e - 1) + 20 * inverse + 10 * e;
  const double b = 15 * e + 100 + 250 * inverse;
  if (3.8 < e && e < 4.5) {
    r += 50 * (e - 3.8);
    g -= 100 * (e - 3.8);
  }
  auto channel = [](double c) -> std::uint8_t {
    if (!(c >= 0)) return 0;  // NaN too
    if (c > 255) return 255;
    return static_cast<std::uint8_t>(RoundHalfEven(c));
  };
  return {channel(r), channel(g), channel(b)};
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

Slot ViaSlot(int k, int n) {
  if (n <= 3) {
    static constexpr Slot kSlots[] = {{240, 300}, {520, 580}, {380, 440}};
    return kSlots[std::clamp(k, 0, 2)];
  }
  const double w = RoundHalfEven(380.0 / n);
  const int centre = ToPixel((k + 0.5) * w + 230 - 10);
  return {centre - 10, centre + 10};
}

Scene DrawStackup(model::Tstak& stak, const DrawOptions& options) {
  Scene scene;
  scene.width = options.width;
  scene.height = options.height;
  if (stak.DielectricCount() == 0) return scene;

  SceneBuilder out(scene, stak.DielectricList[0]->zmax);
  out.DrawRectangle(0, 0, options.width, options.height, BrushStyle::Solid, kWhite, kWhite, 1,
                    PenMode::Copy, std::monostate{});
  DrawDielectrics(stak, options, out);
  // Metals first: the via pass reads the block heights they leave.
  DrawMetals(stak, options, out);
  DrawVias(stak, options, out);
  return scene;
}

}  // namespace drawing
