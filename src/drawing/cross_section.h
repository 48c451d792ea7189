// Layout of the cross-section: a stack-up and the surface size become a Scene.
#pragma once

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
// Slot of copy k of a via whose levels hold n >= 2 metals.
Slot ViaSlot(int k, int n);

struct DrawOptions {
  int width = 900;   // surface width W in pixels
  int height = 700;  // surface height H in pixels
  int metalLoss = kShowResistance;
  StakObject selectedObject;  // highlighted entry
};

// The whole picture and its hit list. Expects SetDependencies to have run; writes the
// displayThickness of every drawn metal. A stack-up without dielectrics gives an empty scene.
Scene DrawStackup(model::Tstak& stak, const DrawOptions& options);

}  // namespace drawing
