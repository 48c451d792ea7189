// Layout of the cross-section: a stack-up and the surface size become a Scene.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "drawing/scene.h"
#include "model/stak.h"

namespace drawing {

// Display modes of the cross-section (Tstak::DisplayMode).
inline constexpr int kFixedMode = 1;
inline constexpr int kProportionalMode = 2;
inline constexpr int kSemiProportionalMode = 3;

// Metal-loss choice: conductivity; every other value shows resistance.
inline constexpr int kShowConductivity = 0;
inline constexpr int kShowResistance = 1;

// The height limits a display mode draws with: fixed and proportional have their own, the
// semi-proportional mode the given ones; none for an unknown mode.
struct DisplayLimits {
  double minDisplayThick;
  double maxDisplayThick;
};
std::optional<DisplayLimits> ModeLimits(int displayMode, double minDisplayHeight,
                                        double maxDisplayHeight);

// Puts the display mode into the stack-up with the height limits that mode draws with; an
// unknown mode leaves the limits as they are. Run SetDependencies afterwards.
void SetDisplaySettings(model::Tstak& stak, int displayMode, double minDisplayHeight,
                        double maxDisplayHeight);

// Nearest integer, ties to even.
double RoundHalfEven(double value);

// Pixel row of display height z on a surface `height` pixels high whose stack top is ztop.
// Without a vertical scale (ztop 0, negative or not finite) every height maps to the base line.
int HeightToY(double z, double ztop, int height);

// Fill colour of a dielectric with relative permittivity e.
Color GetDielectricColor(double e);

// Pixel columns x1..x2 of one slot.
struct Slot {
  int x1 = 0;
  int x2 = 0;
  friend bool operator==(const Slot&, const Slot&) = default;
};

// Slot of metal k of n on one level.
Slot MetalSlot(int k, int n);
// The same in the compact layout: two or three metals share the area without gaps to spare,
// so that their names keep room; each still holds the via slot of its place.
Slot CompactMetalSlot(int k, int n);
// Slot of copy k of a via whose levels hold n >= 2 metals.
Slot ViaSlot(int k, int n);

// Advance of a UTF-8 text in the scene's font, in pixels.
using TextWidthFunction = std::function<int(std::string_view)>;

// The surface width at which every column is the designed one (the band from 50 to 800).
inline constexpr int kDesignWidth = 850;
// The narrowest surface the cross-section is laid out for in columns: at that width its texts
// still fit beside each other. Narrower surfaces, down to kNarrowestWidth, get the compact
// layout; a window narrower still scrolls sideways.
inline constexpr int kMinimumWidth = 660;
inline constexpr int kNarrowestWidth = 240;

// Columns of one surface width. The text columns at both ends of the band keep their designed
// distances from its edges; the metal and via area between them takes the rest.
struct Columns {
  int levelLabelRight = 40;
  int bandLeft = 50;
  int bandRight = 800;
  int thicknessLabel = 60;
  int dimensionLabelRight = 200;
  int dimensionLineLeft = 140;
  int dimensionLineRight = 210;
  int areaLeft = 220;  // metal and via area
  int areaRight = 600;
  int lossRight = 600;  // dielectric loss text, right-aligned
  int nameLeft = 650;   // dielectric name
  int erRight = 790;    // "er=" text, right-aligned
  // Narrower than kMinimumWidth: metals and vias take the whole band, each dielectric's
  // thickness, name and permittivity share one line laid over it, and the dielectric loss and
  // the dimensions of thick metals are left to the tooltips.
  bool compact = false;

  // A designed column of the metal and via area (220..600) at this width.
  int Area(int designX) const;
  // Width of the area against its designed 380 pixels.
  double Scale() const;
};

// Columns for a surface `width` pixels wide (never narrower than kNarrowestWidth; compact below
// kMinimumWidth). A surface wider than designed gives up to a quarter of its extra width, and at
// most `nameRoom`, to the names.
Columns ColumnsForWidth(int width, int nameRoom = 0);

// The text cut at its end to fit `maxWidth`, with "…" in place of what is left out; empty when
// not even that fits.
std::string ElideToWidth(const std::string& text, int maxWidth, const TextWidthFunction& width);

struct DrawOptions {
  int width = 900;   // surface width W in pixels; the layout fits it from kNarrowestWidth up
  int height = 700;  // surface height H in pixels
  int metalLoss = kShowResistance;
  StakObject selectedObject;  // highlighted entry
  // Measures texts for eliding and overlap; empty: an estimate for the scene's font.
  TextWidthFunction textWidth;
  int textHeight = 13;  // height of a text cell
};

// The whole picture and its hit list, laid out for the options' width, with the drawn height of
// every metal. Expects SetDependencies to have run. A stack-up without dielectrics
// gives an empty scene. Long names are elided, via labels that would overlap move along their
// via, and level labels that would collide are thinned out (the bottom face and levels holding
// metals first).
Scene DrawStackup(const model::Tstak& stak, const DrawOptions& options);

}  // namespace drawing
