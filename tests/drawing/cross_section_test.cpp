/*
 * Checks the cross-section drawing: its pure helpers (half-even rounding, height-to-pixel mapping,
 * dielectric colours, display settings, metal and via slots) and DrawStackup, which turns a
 * stack-up into a Scene of rectangles, circles, lines, labels and a hit list (aDrawingList) of the
 * objects in drawing order. Each test builds a fresh stack with StackBuilder, draws it with a
 * display mode, height, loss option and optional selection, then finds rectangles by their model
 * object and labels by their text. The expected pixels follow from HeightToY, which puts display
 * height 0 at 0.95 H and the stack top at 0.0475 H, and from the default 850-pixel width, where
 * bands run from 50 to 800 and the metal area from 220 to 600.
 */
#include "drawing/cross_section.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "drawing/preview_geometry.h"
#include "stack_builder.h"
#include "stak_state.h"

namespace {

using drawing::Alignment;
using drawing::BrushStyle;
using drawing::Color;
using drawing::HeightToY;
using drawing::PenMode;
using drawing::Scene;
using drawing::SceneLabel;
using drawing::SceneRectangle;
using drawing::Slot;
using drawing::StakObject;
using drawing_test::LabelsWithText;
using drawing_test::RectanglesOf;
using drawing_test::StackBuilder;

// Short names for the three display modes, passed as the mode argument to Draw and
// SetDisplaySettings.
constexpr int kFixed = drawing::kFixedMode;
constexpr int kProportional = drawing::kProportionalMode;
constexpr int kSemi = drawing::kSemiProportionalMode;

// Each overload wraps the address of a model object in a StakObject. Scene items are compared by
// that address, so the argument must be the element held in the builder's stack; a copy would
// match nothing.
StakObject Obj(const model::TDielectric& d) {
  return &d;
}
StakObject Obj(const model::TMetal& m) {
  return &m;
}
StakObject Obj(const model::TVia& v) {
  return &v;
}

// Exact halves go to the even neighbour (0.5 to 0, 2.5 to 2, -2.5 to -2), and other values go to
// the nearest integer (2.4 to 2, -0.6 to -1).
TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
  const struct {
    double in, out;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {1098.5, 1098}, {2.4, 2}, {-0.6, -1}};
  for (const auto& c : cases) EXPECT_EQ(drawing::RoundHalfEven(c.in), c.out) << c.in;
}

// The mapping is y = 0.95 H - 0.9025 H * z / ztop, rounded. For example, z 1 of 2 at H 1000 gives
// 950 - 451.25 = 498.75, which rounds to 499. A zero, negative, infinite or NaN scale puts every
// height on the base line, and a huge quotient is clamped rather than overflowing int.
TEST(HeightToY, MapsTopAndBaseAndSurvivesMissingScale) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double z, ztop;
    int height, y;
  } cases[] = {
      {0, 3, 800, 760},   // display height 0 at 0.95 H
      {3, 3, 800, 38},    // the top at 0.0475 H
      {1, 2, 1000, 499},  // 950 * 0.525 = 498.75
      {5, 0, 1000, 950},  // no vertical scale: everything on the base line
      {5, -2, 1000, 950},
      {5, inf, 1000, 950},
      {nan, 4, 1000, 950},
      {1e300, 1e-300, 1000, -(std::numeric_limits<int>::max() - 1000)},  // clamped, no overflow
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HeightToY(c.z, c.ztop, c.height), c.y) << c.z << " / " << c.ztop;
  }
}

// Each case pins one permittivity to its RGB. The 3.8 and 4.5 cases sit exactly on the band's
// bounds and fall outside it. -1 shows that channels clamp, and 0 yields white rather than
// dividing by zero.
TEST(GetDielectricColor, FollowsTheColourRule) {
  const struct {
    double e;
    Color color;
  } cases[] = {
      {1, {250, 255, 255}},   {4.0, {170, 220, 222}}, {4.4, {178, 176, 223}}, {11.9, {0, 158, 255}},
      {6.4, {88, 214, 235}},  {3.8, {166, 242, 223}},  // the band 3.8 < e < 4.5 excludes its bounds
      {4.5, {145, 234, 223}}, {-1, {255, 255, 0}},     // channels clamp to 0..255
      {0, {255, 255, 255}},                            // no division by zero: the limit from above
  };
  for (const auto& c : cases) EXPECT_EQ(drawing::GetDielectricColor(c.e), c.color) << c.e;
}

// Fixed mode forces both limits to 1. Proportional mode sets 0 and 1e20, so no thickness is
// clamped. Semi mode takes the given 0.2 and 7. Unknown modes (0 and 4) are stored, but the limits
// stay as they were.
TEST(SetDisplaySettings, SetsModeAndLimits) {
  const struct {
    int mode;
    double min, max;
  } cases[] = {{kFixed, 1, 1}, {kProportional, 0, 1e20}, {kSemi, 0.2, 7}, {0, 0.5, 9}, {4, 0.5, 9}};
  for (const auto& c : cases) {
    // Limits of 0.5 and 9 are set first so that the cases where SetDisplaySettings leaves them
    // alone can be told apart from the given 0.2 and 7.
    model::Tstak stak;
    stak.MinDisplayThick = 0.5;
    stak.MaxDisplayThick = 9;
    drawing::SetDisplaySettings(stak, c.mode, 0.2, 7);
    EXPECT_EQ(stak.DisplayMode, c.mode);
    EXPECT_EQ(stak.MinDisplayThick, c.min) << c.mode;
    EXPECT_EQ(stak.MaxDisplayThick, c.max) << c.mode;
  }
}

// zmax - zmin is the display thickness after drawing. Fixed mode makes every band one unit,
// proportional mode keeps the real thicknesses, and semi mode, with the builder's limits, clamps
// 100 to 5 and 0.001 to 0.01.
TEST(DrawStackup, BandHeightsFollowTheDisplayMode) {
  const struct {
    int mode;
    double heights[3];
  } cases[] = {{kFixed, {1, 1, 1}}, {kSemi, {5, 1, 0.01}}, {kProportional, {100, 1, 0.001}}};
  for (const auto& c : cases) {
    StackBuilder b;
    b.Diel(100);
    b.Diel(1);
    b.Diel(0.001);
    const Scene scene = b.Draw(c.mode, 1000);
    // The first dielectric is the top of the stack, so its zmax is the scale that HeightToY maps
    // to 0.0475 H.
    const double ztop = b.stak.DielectricList[0]->zmax;
    for (int i = 0; i < 3; ++i) {
      const auto& d = *b.stak.DielectricList[static_cast<size_t>(i)];
      EXPECT_NEAR(d.zmax - d.zmin, c.heights[i], 1e-12) << c.mode << " layer " << i;
      const auto rects = RectanglesOf(scene, Obj(d));
      ASSERT_EQ(rects.size(), 1u);
      EXPECT_EQ(rects[0].x1, 50);
      EXPECT_EQ(rects[0].x2, 800);
      // y1 is the band's lower edge (the larger y) and y2 its upper edge, so a band's rectangle
      // runs downward from y1 to y2 on screen.
      EXPECT_EQ(rects[0].y1, HeightToY(d.zmin, ztop, 1000));
      EXPECT_EQ(rects[0].y2, HeightToY(d.zmax, ztop, 1000));
    }
  }
  // Fixed mode: equal bands up to one pixel of rounding.
  StackBuilder b;
  // Three one-unit bands over ztop 3 at H 1000 share 950 - 47.5 = 902.5 pixels, about 300.8 each,
  // so every band is 301 give or take the rounding of its edges.
  for (double t : {100.0, 1.0, 0.001}) b.Diel(t);
  const Scene scene = b.Draw(kFixed, 1000);
  for (const auto& d : b.stak.DielectricList) {
    const auto r = RectanglesOf(scene, Obj(*d)).at(0);
    EXPECT_NEAR(r.y1 - r.y2, 301, 1);
  }
}

// The loss tangent 0.01 is shown either as resistivity or as conductivity; 10 k Ohm*cm and 10 mS/m
// are the same value. Any metalLoss other than 0, here 7, selects resistivity.
TEST(DrawStackup, LossyDielectricIsHatchedAndLabelled) {
  const struct {
    int metalLoss;
    const char* lossText;
  } cases[] = {{drawing::kShowResistance, "rho=10.0 k Ohm*cm"},
               {drawing::kShowConductivity, "sigma=10.000 m S/m"},
               {7, "rho=10.0 k Ohm*cm"}};  // anything but 0 means resistance
  for (const auto& c : cases) {
    StackBuilder b;
    auto& d = b.Diel(100, 4.4, 0.01, "FR4");
    const Scene scene = b.Draw(kFixed, 1000, c.metalLoss);
    const auto rects = drawing_test::Rectangles(scene);
    // The hatch is a separate rectangle that carries no object, so a click on a lossy band still
    // hits the band item beneath it.
    ASSERT_EQ(rects.size(), 3u);  // background, band, hatch
    const SceneRectangle& band = rects[1].first;
    EXPECT_EQ(rects[1].second, Obj(d));
    EXPECT_EQ(band.brushStyle, BrushStyle::Solid);
    EXPECT_EQ(band.brushColor, (Color{178, 176, 223}));
    EXPECT_EQ(band.penColor, drawing::kBlack);
    EXPECT_EQ(band.penWidth, 1);
    const SceneRectangle& hatch = rects[2].first;
    EXPECT_TRUE(drawing::IsNone(rects[2].second));
    EXPECT_EQ(hatch.brushStyle, BrushStyle::RisingHatch);
    // The hatch colour equals the colour GetDielectricColor gives permittivity 6.4 in the colour
    // test above.
    EXPECT_EQ(hatch.brushColor, (Color{88, 214, 235}));
    EXPECT_EQ((std::array{hatch.x1, hatch.y1, hatch.x2, hatch.y2}),
              (std::array{band.x1, band.y1, band.x2, band.y2}));

    // Band 950..48: texts on row round(499) - 5.
    const int m = 494;
    const struct {
      const char* text;
      int x;
      Alignment alignment;
      Color color;
    } labels[] = {{"100um", 60, Alignment::Left, drawing::kBlack},
                  {"FR4", 650, Alignment::Left, drawing::kGray},
                  {"er=4.40 ", 790, Alignment::Right, drawing::kBlack},
                  {c.lossText, 600, Alignment::Right, drawing::kBlack}};
    for (const auto& l : labels) {
      const auto found = LabelsWithText(scene, l.text);
      ASSERT_EQ(found.size(), 1u) << l.text;
      EXPECT_EQ(found[0].x, l.x) << l.text;
      EXPECT_EQ(found[0].y, m) << l.text;
      EXPECT_EQ(found[0].alignment, l.alignment) << l.text;
      EXPECT_EQ(found[0].fontColor, l.color) << l.text;
      EXPECT_FALSE(found[0].opaque) << l.text;
    }
  }
}

// Permittivity 5 already gives a black name, while 4.99 stays grey.
TEST(DrawStackup, NameIsBlackFromPermittivityFiveAndLevelsAreLabelled) {
  StackBuilder b;
  b.Diel(1, 5, 0, "high");
  b.Diel(1, 4.99, 0, "low");
  b.Diel(1, 1, 0, "air");
  const Scene scene = b.Draw(kFixed, 1000);
  EXPECT_EQ(LabelsWithText(scene, "high").at(0).fontColor, drawing::kBlack);
  EXPECT_EQ(LabelsWithText(scene, "low").at(0).fontColor, drawing::kGray);
  const double ztop = b.stak.DielectricList[0]->zmax;
  const char* levels[] = {"0", "1", "GND"};
  // Level i is the bottom face of dielectric i, so its label is right-aligned at x 40, 5 pixels
  // above that face. The bottom face of the last dielectric reads "GND", and the top face of the
  // stack gets no "TOP" label.
  for (int i = 0; i < 3; ++i) {
    const auto found = LabelsWithText(scene, levels[i]);
    ASSERT_EQ(found.size(), 1u) << levels[i];
    EXPECT_EQ(found[0].x, 40);
    EXPECT_EQ(found[0].y,
              HeightToY(b.stak.DielectricList[static_cast<size_t>(i)]->zmin, ztop, 1000) - 5);
    EXPECT_EQ(found[0].alignment, Alignment::Right);
  }
  EXPECT_TRUE(LabelsWithText(scene, "TOP").empty());
}

// At H 17 a single layer spans round(16.15) - round(0.8075) = 16 - 1 = 15 pixels and keeps only
// its level label. At H 18 it spans 17 - 1 = 16 and shows all five texts: level, thickness, name,
// permittivity and loss.
TEST(DrawStackup, BandOfFifteenPixelsOrLessShowsOnlyItsLevelLabel) {
  // One layer spans round(0.95 H) - round(0.0475 H) pixels.
  const struct {
    int height, span;
    bool texts;
  } cases[] = {{17, 15, false}, {18, 16, true}};
  for (const auto& c : cases) {
    StackBuilder b;
    b.Diel(2, 4.4, 0.5, "core");
    const Scene scene = b.Draw(kFixed, c.height);
    const auto band = RectanglesOf(scene, Obj(*b.stak.DielectricList[0])).at(0);
    EXPECT_EQ(band.y1 - band.y2, c.span);
    EXPECT_EQ(LabelsWithText(scene, "GND").size(), 1u);
    EXPECT_EQ(drawing_test::Labels(scene).size(), c.texts ? 5u : 1u) << c.height;
  }
}

// MetalSlot takes (k, n), the reverse of the table's order. One metal gets the whole area. Two
// metals take the left and right ends, and a third goes in the middle. Four or more metals split
// the area into equal slots. Once a slot is narrower than the 10-pixel margin, it collapses to a
// zero-width bar at its centre; for example, 38 metals put metal 0 at 225.
TEST(MetalSlot, FollowsTheSlotTable) {
  const struct {
    int n, k;
    Slot slot;
  } cases[] = {
      {1, 0, {220, 600}},      {2, 0, {220, 320}}, {2, 1, {500, 600}},  {3, 0, {220, 320}},
      {3, 1, {500, 600}},      {3, 2, {360, 460}}, {4, 0, {226, 310}},  {4, 1, {320, 404}},
      {4, 2, {416, 500}},      {4, 3, {510, 594}}, {38, 0, {225, 225}}, {38, 37, {595, 595}},
      {45, 3, {248, 248}},  // slot width 8 < margin 10: kept a bar at its centre
      {1000, 999, {220, 220}},
  };
  for (const auto& c : cases) EXPECT_EQ(drawing::MetalSlot(c.k, c.n), c.slot) << c.n << "/" << c.k;
}

// In every case listed, each via slot is centred on MetalSlot(k, n): 270, 550, 410 and 552 at 60
// pixels wide, then 268 at 20 pixels for four metals.
TEST(ViaSlot, FollowsTheSlotTable) {
  const struct {
    int n, k;
    Slot slot;
  } cases[] = {{2, 0, {240, 300}}, {2, 1, {520, 580}}, {3, 2, {380, 440}},
               {4, 0, {258, 278}}, {4, 3, {542, 562}}, {1000, 5, {210, 230}}};
  for (const auto& c : cases) EXPECT_EQ(drawing::ViaSlot(c.k, c.n), c.slot) << c.n << "/" << c.k;
}

// Up to 800 metals on one level must not produce a bounding box with min above max. ObjectAt must
// find each metal at its own corner, and the via down to level 0 is copied once per metal slot.
TEST(DrawStackup, ManyMetalsOnOneLevelNeverTurnInsideOut) {
  for (int n : {38, 39, 45, 60, 400, 800}) {
    StackBuilder b;
    b.Diel(1);
    b.Diel(1);
    for (int k = 0; k < n; ++k) b.Metal("0", 0.5);
    b.Via("TOP", "0");
    const Scene scene = b.Draw(kSemi);
    for (const auto& item : scene.aDrawingList) {
      EXPECT_LE(item.xmin, item.xmax) << n;
      EXPECT_LE(item.ymin, item.ymax) << n;
    }
    // Every metal stays clickable at its slot.
    for (const auto& m : b.stak.MetalList) {
      const auto r = RectanglesOf(scene, Obj(*m)).at(0);
      EXPECT_TRUE(std::holds_alternative<const model::TMetal*>(
          drawing::ObjectAt(scene.aDrawingList, r.x1, r.y1)))
          << n;
    }
    EXPECT_EQ(RectanglesOf(scene, Obj(*b.stak.ViaList[0])).size(), static_cast<size_t>(n));
  }
}

TEST(DrawStackup, TwoMetalsOnALevelShareItAndAViaIsDrawnPerSlot) {
  StackBuilder b;
  b.Diel(1);
  b.Diel(1);
  b.Diel(1);
  // Slots are assigned per level in the order the metals were added, so A and B on level 0 take
  // the left and right slots, as do C and D on level 1.
  auto& a = b.Metal("0", 0, "A", "Normal");
  auto& c = b.Metal("1", 0, "C", "Normal");
  auto& bb = b.Metal("0", 0, "B", "Normal");
  auto& d = b.Metal("1", 0, "D", "Normal");
  auto& via = b.Via("0", "1", "VIA1");
  const Scene scene = b.Draw(kFixed, 1000);
  const struct {
    const model::TMetal* metal;
    int x1, x2;
  } cases[] = {{&a, 220, 320}, {&bb, 500, 600}, {&c, 220, 320}, {&d, 500, 600}};
  for (const auto& m : cases) {
    const auto r = RectanglesOf(scene, Obj(*m.metal)).at(0);
    EXPECT_EQ(r.x1, m.x1);
    EXPECT_EQ(r.x2, m.x2);
    // A Normal metal is a four-pixel bar centred on its level, and its drawn height is 0.
    EXPECT_EQ(r.y2 - r.y1, 4);  // a thin bar
    EXPECT_EQ(r.brushColor, drawing::kMetalFill);
    EXPECT_EQ(b.DrawnHeight(scene, *m.metal), 0);
  }
  // No loss label with more than one metal on a level.
  EXPECT_TRUE(LabelsWithText(scene, " Lossless ").empty());
  // A via ending on a level with two metals is drawn once per slot, at the via slots 240..300 and
  // 520..580, and each copy carries its own label.
  const auto copies = RectanglesOf(scene, Obj(via));
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ((std::array{copies[0].x1, copies[0].x2, copies[1].x1, copies[1].x2}),
            (std::array{240, 300, 520, 580}));
  EXPECT_EQ(LabelsWithText(scene, "VIA1").size(), 2u);
}

// Level 3 is the bottom of dielectric 3, at z 1 of ztop 5. A thick metal is drawn as tall as its
// thickness, with at least half a unit (0.4 gives 0.5). A 10 µm metal is cut to the 4 units left
// up to the top of the stack.
TEST(DrawStackup, ThickMetalHeightInFixedMode) {
  // Five layers of 1 um; the metal lies on level 3, under dielectric 3, with three above it.
  const struct {
    double mt, e;
  } cases[] = {{1, 1}, {0.4, 0.5}, {1.5, 1.5},
               {2, 2}, {2.5, 2.5}, {10, 4}};  // rising above the top: stops at the top of the stack
  for (const auto& c : cases) {
    StackBuilder b;
    for (int i = 0; i < 5; ++i) b.Diel(1);
    auto& metal = b.Metal("3", c.mt, "M3");
    const Scene scene = b.Draw(kFixed, 1000);
    EXPECT_DOUBLE_EQ(b.DrawnHeight(scene, metal), c.e) << c.mt;
    const double ztop = 5, zmin = 1;
    const auto r = RectanglesOf(scene, Obj(metal)).at(0);
    EXPECT_EQ(
        (std::array{r.x1, r.y1, r.x2, r.y2}),
        (std::array{220, HeightToY(zmin, ztop, 1000), 600, HeightToY(zmin + c.e, ztop, 1000)}))
        << c.mt;
    // Corner marks at the lower corners.
    const auto circles = drawing_test::PrimitivesOf<drawing::SceneCircle>(scene);
    ASSERT_EQ(circles.size(), 2u);
    // The two circles have radius 2 and are centred on the bar's lower corners, at x 220 and 600
    // on y1.
    EXPECT_EQ((std::array{circles[0].left, circles[0].top, circles[1].right, circles[1].bottom}),
              (std::array{218, r.y1 - 2, 602, r.y1 + 2}));
  }
}

// For the dimension marks, a metal thinner than one unit is marked as 0.5 units and a thicker one
// as 1.25 units. A gap label is added only when the metal is thinner than its one-unit layer.
TEST(DrawStackup, ThickMetalDimensionLabels) {
  // Fixed mode marks a thicker metal as if it were 1.25 units high.
  const struct {
    double mt;
    double f;
    const char* gapText;  // nullptr: no gap label
    const char* metalText;
  } cases[] = {{1, 1, nullptr, "1µm"},
               {0.4, 0.5, "0.6µm", "0.4µm"},
               {2.5, 1.25, nullptr, "2.5µm"},
               {0.12345, 0.5, "0.877µm", "0.12345µm"}};
  for (const auto& c : cases) {
    StackBuilder b;
    for (int i = 0; i < 5; ++i) b.Diel(1);
    b.Metal("3", c.mt, "M3");
    const Scene scene = b.Draw(kFixed, 1000);
    const auto y = [](double z) { return HeightToY(z, 5, 1000); };
    const auto lines = drawing_test::PrimitivesOf<drawing::SceneLine>(scene);
    if (c.gapText != nullptr) {
      // a is the marked top of the metal and bottom is y(2), the top of dielectric 3. The gap text
      // sits 7 pixels above the middle of the two, with a grey tick from 140 to 210 at a.
      const int a = y(1 + c.f), bottom = y(2);
      const auto gap = LabelsWithText(scene, c.gapText);
      ASSERT_EQ(gap.size(), 1u) << c.mt;
      EXPECT_EQ(gap[0].x, 200);
      EXPECT_EQ(gap[0].y, static_cast<int>(drawing::RoundHalfEven((a + bottom) / 2.0)) - 7);
      EXPECT_EQ(gap[0].fontColor, drawing::kGray);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ((std::array{lines[0].x1, lines[0].y1, lines[0].x2, lines[0].y2}),
                (std::array{140, a, 210, a}));
      EXPECT_EQ(lines[0].color, drawing::kGray);
    } else {
      EXPECT_TRUE(lines.empty()) << c.mt;
    }
    const auto label = LabelsWithText(scene, c.metalText);
    ASSERT_EQ(label.size(), 1u) << c.mt;
    EXPECT_EQ(label[0].y, static_cast<int>(drawing::RoundHalfEven((y(1) + y(1 + c.f)) / 2.0)) - 7)
        << c.mt;
    EXPECT_EQ(label[0].alignment, Alignment::Right);
  }
}

// Outside fixed mode a thick metal's drawn height is its thickness times the band's display
// thickness over its real thickness. In semi mode a 10 µm band drawn as 5 gives 4 * 5 / 10 = 2. A
// band of thickness 0 makes the metal clamp like a layer, so 3 stays 3 in semi mode and 7 stays 7
// in proportional mode.
TEST(DrawStackup, ThickMetalScalesWithItsDielectricOutsideFixedMode) {
  const struct {
    int mode;
    double dt, mt, e;
  } cases[] = {{kSemi, 10, 4, 2},  // band clamped to 5 units: 4 * 5 / 10
               {kSemi, 0.001, 0.002, 0.02},
               {kProportional, 10, 4, 4},
               {kSemi, 0, 3, 3},           // no thickness: the metal clamped like a layer
               {kProportional, 0, 7, 7}};  // instead of dividing by zero
  for (const auto& c : cases) {
    StackBuilder b;
    b.Diel(10);
    b.Diel(c.dt);
    b.Diel(10);
    auto& metal = b.Metal("1", c.mt);
    const Scene scene = b.Draw(c.mode, 1000);
    EXPECT_NEAR(b.DrawnHeight(scene, metal), c.e, 1e-12) << c.dt << " " << c.mt;
  }
}

// The sheet resistance is 1 / (sigma * thickness). 5.8e7 S/m over 1 µm gives 17.2 mOhm, printed as
// 17 mOhm/sq. 4e7 over 5 µm gives 5 mOhm, and 1 S/m over 1 µm gives 1e6 Ohm, printed as 1000
// kOhm/sq. A zero thickness, or a sigma of 1e19 or more, prints Lossless.
TEST(DrawStackup, MetalLabels) {
  const struct {
    double sigma, thickness;
    int metalLoss;
    const char* text;
  } cases[] = {{1e20, 1, 1, " Lossless "},  {1e19, 1, 0, " Lossless "},
               {5.8e7, 0, 1, " Lossless "}, {5.8e7, 1, 1, "17 mOhm/sq"},
               {4e7, 5, 1, "5 mOhm/sq"},    {5.8e7, 1, 0, "5.800E7 S/m"},
               {0, 1, 1, "INF Ohm/sq"},  // no conductance: no division by zero
               {1, 1, 1, "1000 kOhm/sq"}};
  for (bool thin : {true, false}) {
    for (const auto& c : cases) {
      StackBuilder b;
      b.Diel(5);
      b.Diel(5);
      auto& metal = b.Metal("0", c.thickness, "TOPMETAL", thin ? "Normal" : "ThickMetalModel");
      metal.sigma = c.sigma;
      const Scene scene = b.Draw(kSemi, 1000, c.metalLoss);
      const auto r = RectanglesOf(scene, Obj(metal)).at(0);
      const int row = static_cast<int>(drawing::RoundHalfEven((r.y1 + r.y2) / 2.0)) - 7;
      const auto loss = LabelsWithText(scene, c.text);
      ASSERT_EQ(loss.size(), 1u) << c.text;
      EXPECT_EQ((std::array{loss[0].x, loss[0].y}), (std::array{590, row}));
      EXPECT_EQ(loss[0].alignment, Alignment::Right);
      // Only Normal metals get opaque labels; thick-model labels are drawn over the block without
      // a fill.
      EXPECT_EQ(loss[0].opaque, thin);
      const auto name = LabelsWithText(scene, " TOPMETAL ");
      ASSERT_EQ(name.size(), 1u);
      EXPECT_EQ((std::array{name[0].x, name[0].y}), (std::array{230, row}));
      EXPECT_EQ(name[0].opaque, thin);
      EXPECT_EQ(name[0].background, drawing::kWhite);
    }
  }
}

// A resistor's label is its sheet resistance by the model's one rule; a metal given by its Rdc
// has no conductivity to show in either mode.
TEST(DrawStackup, ResistorLabelsShowTheirOhms) {
  // A Rdc of 0 makes the label follow sigma: 1 / (4e4 * 1e-6) = 25 Ohm/sq, or 4.000E4 S/m in
  // conductivity mode. A nonzero Rdc is printed as ohms in both modes and takes precedence over
  // sigma, so 50 stays 50.
  const struct {
    double rdc, sigma, thickness;
    int metalLoss;
    const char* text;
  } cases[] = {{0, 4e4, 1, 1, "25 Ohm/sq"},
               {0, 4e4, 1, 0, "4.000E4 S/m"},
               {0.02, 0, 0, 1, "20 mOhm/sq"},
               {0.02, 0, 0, 0, "20 mOhm/sq"},
               {50, 4e4, 1, 1, "50 Ohm/sq"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    StackBuilder b;
    b.Diel(5);
    b.Diel(5);
    auto& metal = b.Metal("0", c.thickness, "RES", "Resistor");
    metal.Rdc = c.rdc;
    metal.sigma = c.sigma;
    const Scene scene = b.Draw(kSemi, 1000, c.metalLoss);
    EXPECT_EQ(LabelsWithText(scene, c.text).size(), 1u);
  }
}

// With an empty layer name, the label shows the metal name on an opaque yellow background. The
// metal's text carries two leading spaces, and the via's text is centred at 410, the middle of its
// single column.
TEST(DrawStackup, UnnamedMetalAndViaGetYellowLabels) {
  StackBuilder b;
  b.Diel(1);
  b.Diel(1);
  auto& metal = b.Metal("0", 0, "", "Normal");
  metal.MetalName = "Copper";
  auto& via = b.Via("TOP", "0", "");
  via.MetalName = "Tungsten";
  const Scene scene = b.Draw(kFixed);
  const auto m = LabelsWithText(scene, "  Copper ");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_TRUE(m[0].opaque);
  EXPECT_EQ(m[0].background, drawing::kYellow);
  const auto v = LabelsWithText(scene, " Tungsten");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_TRUE(v[0].opaque);
  EXPECT_EQ(v[0].background, drawing::kYellow);
  EXPECT_EQ(v[0].alignment, Alignment::Center);
  EXPECT_EQ(v[0].x, 410);
}

// The ends may be given in either order. The via spans the full stack from 760 to 38 at H 800, and
// its hit item stores the smaller y as ymin.
TEST(DrawStackup, ViaFromTopToGroundSpansTheStack) {
  StackBuilder b;
  b.Diel(3);
  b.Diel(2);
  b.Metal("0", 1);  // metals on its levels do not matter for TOP and GND
  auto& via = b.Via("GND", "TOP", "THRU");
  const Scene scene = b.Draw(kSemi, 800);
  const auto r = RectanglesOf(scene, Obj(via));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ((std::array{r[0].x1, r[0].y1, r[0].x2, r[0].y2}), (std::array{380, 760, 440, 38}));
  EXPECT_EQ(r[0].penMode, PenMode::Mask);
  EXPECT_EQ(r[0].brushColor, drawing::kViaFill);
  const auto item = scene.aDrawingList.back();
  EXPECT_EQ((std::array{item.ymin, item.ymax}), (std::array{38, 760}));  // stored in order
  const auto label = LabelsWithText(scene, "THRU").at(0);
  // When a via crosses more than one layer, its label sits 5 pixels below its top end.
  EXPECT_EQ((std::array{label.x, label.y}), (std::array{410, 43}));  // more than one layer: top + 5
}

// The upper end is level 0 at z 10. The lower end is the top of the lowest metal on level 1: a 2
// µm thick block drawn 1 unit high, or 0 for a Normal sheet, so it lands at 5 + s.
TEST(DrawStackup, ViaEndsOnTheLowestMetalTopOfItsLowerLevel) {
  const struct {
    const char* secondType;
    double s;  // smallest block height on level 1, display units
  } cases[] = {{"ThickMetalModel", 1}, {"Normal", 0}};
  for (const auto& c : cases) {
    StackBuilder b;
    b.Diel(10);
    b.Diel(10);  // display 5 units in semi mode: a 2 um block is 1 unit high
    b.Diel(10);
    b.Metal("1", 4);
    b.Metal("1", 2, "M", c.secondType);
    auto& via = b.Via("0", "1");
    const Scene scene = b.Draw(kSemi, 1000);
    const double ztop = 15;
    const int yu = HeightToY(10, ztop, 1000), yl = HeightToY(5 + c.s, ztop, 1000);
    const auto r = RectanglesOf(scene, Obj(via));
    ASSERT_EQ(r.size(), 2u);  // two metals on the lower level: a copy per slot
    EXPECT_EQ((std::array{r[0].y1, r[0].y2}), (std::array{yl, yu}));
    const auto label = LabelsWithText(scene, "V").at(0);
    // Between adjacent levels the label is centred between the via's ends, 7 pixels up.
    EXPECT_EQ(label.y, (yu + yl) / 2 - 7);  // adjacent levels: centred between the ends
  }
}

// With two dielectrics, "1" and "GND" name the same bottom face, so metals given either way share
// its slots. A thick metal there grows upward from the base line.
TEST(DrawStackup, MetalsOnTheBottomFaceAreDrawnLikeOthers) {
  // Two dielectrics: the bottom face is level 1 and "GND" alike.
  const struct {
    std::vector<const char*> levels;
    const char* type;
    std::vector<drawing::Slot> slots;
  } cases[] = {
      {{"GND"}, "Normal", {{220, 600}}},
      {{"GND"}, "ThickMetalModel", {{220, 600}}},
      {{"1", "GND"}, "Normal", {{220, 320}, {500, 600}}},
      {{"GND", "1"}, "ThickMetalModel", {{220, 320}, {500, 600}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.levels[0]) + " " + c.type);
    StackBuilder b;
    b.Diel(10);
    b.Diel(10);
    std::vector<model::TMetal*> metals;
    for (size_t k = 0; k < c.levels.size(); ++k) {
      auto& metal = b.Metal(c.levels[k], 2, "BOT" + std::to_string(k), c.type);
      metal.sigma = 5.8e7;
      metals.push_back(&metal);
    }
    auto& via = b.Via("0", "GND");
    const Scene scene = b.Draw(kSemi, 1000);
    const bool thick = std::string(c.type) == "ThickMetalModel";
    const int base = HeightToY(0, 10, 1000);
    const int top = thick ? HeightToY(1, 10, 1000) : base;  // 2 um of a 10 um layer drawn 5
    for (size_t k = 0; k < metals.size(); ++k) {
      const auto r = RectanglesOf(scene, Obj(*metals[k]));
      ASSERT_EQ(r.size(), 1u);
      const std::array expected =
          thick ? std::array{c.slots[k].x1, base, c.slots[k].x2, top}
                : std::array{c.slots[k].x1, base - 2, c.slots[k].x2, base + 2};
      EXPECT_EQ((std::array{r[0].x1, r[0].y1, r[0].x2, r[0].y2}), expected);
      EXPECT_EQ(LabelsWithText(scene, " BOT" + std::to_string(k) + " ").size(), 1u);
    }
    // The loss text as on any level: only for a metal alone on its level.
    EXPECT_EQ(LabelsWithText(scene, "9 mOhm/sq").size(), metals.size() == 1 ? 1u : 0u);
    // A via down to "GND" ends on the metals there, as on any other level.
    const auto v = RectanglesOf(scene, Obj(via));
    ASSERT_EQ(v.size(), metals.size() == 1 ? 1u : 2u);
    EXPECT_EQ(v[0].y1, top);
  }
}

// With three dielectrics, each of these is skipped: an empty end, equal ends, an end out of range,
// an unknown name, "GND" with "3" (which name the same face), and lower-case "gnd".
TEST(DrawStackup, InvalidViasAreSkipped) {
  const struct {
    const char* from;
    const char* to;
  } cases[] = {{"", "1"},      {"1", ""},    {"1", "1"},
               {"TOP", "TOP"}, {"-2", "1"},  {"4", "1"},  // N = 3: levels run from -1 to 3
               {"x", "1"},     {"GND", "3"}, {"1", "gnd"}};
  for (const auto& c : cases) {
    StackBuilder b;
    for (int i = 0; i < 3; ++i) b.Diel(1);
    b.Via(c.from, c.to);
    const Scene scene = b.Draw(kFixed);
    EXPECT_TRUE(RectanglesOf(scene, Obj(*b.stak.ViaList[0])).empty()) << c.from << "-" << c.to;
    // The four items left are the background and the three bands.
    EXPECT_EQ(scene.aDrawingList.size(), 4u);
  }
}

// Vias are placed in three columns, at 380, 460 and 300, used in turn. Consecutive vias with the
// same non-empty layer name stay in one column.
TEST(DrawStackup, ViaColumnsFollowTheLayerNames) {
  const struct {
    std::vector<std::string> names;
    std::vector<int> x1;  // -1: skipped
  } cases[] = {
      {{"V1", "V1", "V2"}, {380, 380, 460}},
      {{"", "", ""}, {380, 460, 300}},  // empty names never share
      {{"A", "B", "C", "D"}, {380, 460, 300, 380}},
      {{"V1", "V2", "V1"}, {380, 460, 300}},  // only consecutive vias share
  };
  for (const auto& c : cases) {
    StackBuilder b;
    b.Diel(1);
    b.Diel(1);
    for (const auto& name : c.names) b.Via("TOP", "0", name);
    const Scene scene = b.Draw(kFixed);
    for (size_t v = 0; v < c.names.size(); ++v) {
      const auto r = RectanglesOf(scene, Obj(*b.stak.ViaList[v]));
      ASSERT_EQ(r.size(), 1u);
      EXPECT_EQ(r[0].x1, c.x1[v]) << "via " << v;
      EXPECT_EQ(r[0].x2, c.x1[v] + 60);
    }
  }
  // A skipped via still moves the column on.
  StackBuilder b;
  b.Diel(1);
  b.Diel(1);
  // The invalid first via still takes column 380, so the next one moves to 460.
  b.Via("", "0", "A");
  auto& second = b.Via("TOP", "0", "B");
  EXPECT_EQ(RectanglesOf(b.Draw(kFixed), Obj(second)).at(0).x1, 460);
}

TEST(DrawStackup, HitListIsInDrawingOrder) {
  StackBuilder b;
  auto& d0 = b.Diel(1, 4, 0.1);
  auto& d1 = b.Diel(1);
  auto& d2 = b.Diel(1);
  auto& ma = b.Metal("1", 0.5);
  auto& mb = b.Metal("0", 0.5);
  auto& mc = b.Metal("1", 0.5);
  b.Metal("TOP", 0.5);  // on no level: not drawn
  auto& v1 = b.Via("TOP", "1", "X");
  auto& v2 = b.Via("0", "GND", "Y");
  const Scene scene = b.Draw(kFixed);
  // The hit list holds the background (no object), then each dielectric followed by its hatch if
  // it is lossy, then metals by level in the order they were added. The metal on TOP is left out.
  // The via to level 1 appears twice for level 1's two metal slots, and the via from level 0
  // appears once.
  const std::vector<StakObject> expected = {{},      Obj(d0), {},      Obj(d1), Obj(d2), Obj(mb),
                                            Obj(ma), Obj(mc), Obj(v1), Obj(v1), Obj(v2)};
  std::vector<StakObject> objects;
  for (const auto& item : scene.aDrawingList) objects.push_back(item.theObject);
  EXPECT_EQ(objects, expected);
  const auto& background = scene.aDrawingList.front();
  EXPECT_EQ((std::array{background.xmin, background.ymin, background.xmax, background.ymax}),
            (std::array{0, 0, 850, 1000}));
  // A point above the stack hits only the background, which carries no object.
  EXPECT_EQ(drawing::ObjectAt(scene.aDrawingList, 400, 1), StakObject{});
}

// The selected item gets a red pen of width 2. Other items keep a black pen of width 1, and the
// background's pen is white. A selected dielectric keeps its permittivity colour and a selected
// metal keeps kMetalFill, while a selected via switches to kSelectedViaFill.
TEST(DrawStackup, SelectionIsHighlighted) {
  StackBuilder b;
  auto& d = b.Diel(1);
  b.Diel(1);
  auto& m = b.Metal("0", 0.5);
  auto& v = b.Via("TOP", "GND");
  const struct {
    StakObject selected;
    StakObject object;
    Color fill;
  } cases[] = {{Obj(d), Obj(d), drawing::GetDielectricColor(1)},
               {Obj(m), Obj(m), drawing::kMetalFill},
               {Obj(v), Obj(v), drawing::kSelectedViaFill}};
  for (const auto& c : cases) {
    const Scene scene = b.Draw(kFixed, 1000, 1, c.selected);
    for (const auto& [rect, object] : drawing_test::Rectangles(scene)) {
      const bool selected = object == c.object;
      EXPECT_EQ(rect.penColor,
                selected
                    ? drawing::kRed
                    : (object == StakObject{} && rect.x1 == 0 ? drawing::kWhite : drawing::kBlack));
      EXPECT_EQ(rect.penWidth, selected ? 2 : 1);
      if (selected) {
        EXPECT_EQ(rect.brushColor, c.fill);
      }
    }
  }
  // The selected block's corner marks keep its pen width.
  const Scene scene = b.Draw(kFixed, 1000, 1, Obj(m));
  for (const auto& circle : drawing_test::PrimitivesOf<drawing::SceneCircle>(scene)) {
    EXPECT_EQ(circle.penWidth, 2);
    EXPECT_EQ(circle.penColor, drawing::kBlack);
  }
}

// Without dielectrics, metals and vias are ignored and the scene keeps only its size: the default
// width of 850 and the given height.
TEST(DrawStackup, EmptyStackGivesAnEmptyScene) {
  StackBuilder b;
  b.Metal("0", 1);
  b.Via("TOP", "GND");
  const Scene scene = b.Draw(kSemi, 500);
  EXPECT_TRUE(scene.primitives.empty());
  EXPECT_TRUE(scene.aDrawingList.empty());
  EXPECT_EQ((std::array{scene.width, scene.height}), (std::array{850, 500}));
}

// Zero thickness everywhere leaves HeightToY without a scale, so every object item collapses onto
// the base line at 950. The metal's drawn height still reports its 2 µm.
TEST(DrawStackup, StackWithoutHeightDrawsOnTheBaseLine) {
  // Proportional mode and no thickness anywhere: no vertical scale.
  StackBuilder b;
  b.Diel(0);
  b.Diel(0);
  auto& metal = b.Metal("0", 2);
  b.Via("TOP", "GND");
  const Scene scene = b.Draw(kProportional, 1000);
  EXPECT_EQ(b.DrawnHeight(scene, metal), 2);
  for (const auto& item : scene.aDrawingList) {
    if (item.theObject == StakObject{}) continue;
    EXPECT_EQ((std::array{item.ymin, item.ymax}), (std::array{950, 950}));
  }
}

// The stack has 100 dielectrics, 500 metals spread over levels 0 to 99 in mixed types, and 200
// vias, some of whose ends may be invalid. Copies per slot keep the via count at 200 or more. Each
// mode must report one finite height per metal.
TEST(DrawStackup, LargeStackLaysOut) {
  StackBuilder b;
  for (int i = 0; i < 100; ++i) b.Diel(0.5 + i * 37 % 200, 1 + i % 12, i % 7 == 0 ? 0.02 : 0);
  for (int m = 0; m < 500; ++m) {
    b.Metal(std::to_string(m % 100), 0.2 + m % 50, m % 9 == 0 ? "" : "M",
            m % 3 == 0 ? "Normal" : "ThickMetalModel");
  }
  for (int v = 0; v < 200; ++v) {
    b.Via(v % 25 == 0 ? "TOP" : std::to_string(v % 99),
          v % 31 == 0 ? "GND" : std::to_string(v % 99 + 1 + v % 3), "V" + std::to_string(v / 2));
  }
  for (int mode : {kFixed, kProportional, kSemi}) {
    const Scene scene = b.Draw(mode, 700);
    size_t dielectrics = 0, metals = 0, vias = 0;
    for (const auto& item : scene.aDrawingList) {
      EXPECT_LE(item.ymin, item.ymax);
      if (std::holds_alternative<const model::TDielectric*>(item.theObject)) ++dielectrics;
      if (std::holds_alternative<const model::TMetal*>(item.theObject)) ++metals;
      if (std::holds_alternative<const model::TVia*>(item.theObject)) ++vias;
    }
    EXPECT_EQ(dielectrics, 100u);
    EXPECT_EQ(metals, 500u);
    EXPECT_GE(vias, 200u);  // five metals per level: a copy per slot
    ASSERT_EQ(scene.metalHeights.size(), b.stak.MetalList.size());
    for (double h : scene.metalHeights) EXPECT_TRUE(std::isfinite(h));
  }
}

// The snapshot is taken after SetDisplaySettings and SetDependencies, so any later difference can
// only come from DrawStackup. DrawStackup must return the metal heights in the scene rather than
// writing them into the stack-up.
TEST(DrawStackup, LeavesTheStackupAsItIs) {
  // Blocks, sheets, a via ending on them and one through the whole stack, in every mode: the
  // heights come back in the scene, the stack-up stays as it was.
  StackBuilder b;
  b.Diel(10);
  b.Diel(5, 4.4, 0.01);
  b.Diel(20);
  b.Metal("0", 3);
  b.Metal("1", 30);
  b.Metal("1", 0, "S", "Normal");
  b.Metal("GND", 2);
  b.Via("0", "1");
  b.Via("TOP", "GND");
  for (int mode : {kFixed, kProportional, kSemi}) {
    drawing::SetDisplaySettings(b.stak, mode, 0.01, 5);
    b.stak.SetDependencies();
    const test_support::StakState before = test_support::StateOf(b.stak);
    drawing::DrawOptions options;
    options.height = 700;
    const Scene scene = drawing::DrawStackup(b.stak, options);
    EXPECT_EQ(scene.metalHeights.size(), 4u);
    test_support::ExpectSameState(before, b.stak);
  }
}

}  // namespace

// A permittivity reads as a plain number: an SI prefix on one below 1 ("500.00 m") reads as a
// unit.
TEST(DrawStackup, PermittivityTextHasNoPrefix) {
  // Values of 1 or more get two decimals and a trailing space. Values below 1 are printed plainly,
  // as er=0.50 or er=0.004, with no prefix.
  const struct {
    double erel;
    const char* text;
  } cases[] = {{4.4, "er=4.40 "}, {1, "er=1.00 "}, {0.5, "er=0.50"}, {0.004, "er=0.004"}};
  for (const auto& c : cases) {
    StackBuilder b;
    b.Diel(1, c.erel, 0, "d");
    b.Diel(1, 3, 0, "other");
    EXPECT_EQ(LabelsWithText(b.Draw(kFixed, 1000), c.text).size(), 1u) << c.erel;
  }
}
