/*
 * Tests the tooltip text and the hit-testing of the stack-up drawing. The first test builds a
 * stack with StackBuilder and computes its physical z. It then checks EntryTooltip's text for
 * dielectrics, metals, vias, unplaced entries and an empty object, and checks that a metal removed
 * from the stack gives an empty string. The second test draws a fixed-mode scene and checks which
 * object TooltipObjectAt picks at label, bar, via column, band and background points.
 */
#include "drawing/entry_tooltip.h"

#include <gtest/gtest.h>

#include <string>

#include "drawing/cross_section.h"
#include "model/physical_z.h"
#include "stack_builder.h"

namespace {

using drawing::StakObject;
using drawing_test::RectanglesOf;
using drawing_test::StackBuilder;

}  // namespace

TEST(EntryTooltip, NamesMaterialThicknessAndZRangeFromTheBottom) {
  StackBuilder b;
  // Dielectrics are added top first, so with Si's 35 µm at the bottom, FR4 spans 35…135 µm and
  // mask spans 135…155 µm, as the expected texts show.
  auto& mask = b.Diel(20, 3.5, 0, "mask");
  mask.tane = 0.025;
  auto& core = b.Diel(100, 4.4, 0.01, "FR4");
  b.Diel(35, 11.9, 0, "Si");
  auto& top = b.Metal("0", 17, "M1");  // thick, on the bottom face of the mask at 135
  top.MetalName = "copper";
  top.sigma = 5.8e7;
  // Rs is 1/(σ·t): 1/(4e7 · 2e-6) gives 12.5 mOhm/sq here, and copper's 1/(5.8e7 · 17e-6) gives
  // about 1.0.
  auto& sheet = b.Metal("1", 2, "", "Normal");
  sheet.MetalName = "gold";
  sheet.sigma = 4e7;
  // With an empty layer reference and no σ set, the expected text reads Lossless, INF and "not
  // placed".
  auto& loose = b.Metal("", 1, "M9");
  auto& via = b.Via("GND", "0", "V1");
  via.MetalName = "fill";
  via.sigma = 1e7;
  auto& half = b.Via("TOP", "", "V2");
  b.stak.SetDependencies();
  const model::PhysicalZ z = model::ComputePhysicalZ(b.stak);

  const struct {
    StakObject entry;
    // With 1, Rs is listed before σ; with 0, σ comes first, as the two copper cases show.
    int metalLoss;
    std::string text;
  } cases[] = {
      {&mask, 1,
       "Dielectric mask\nεr = 3.5, tanδ = 0.025, σ = 0 S/m\nthickness = 20 µm\nz = 135 … 155 µm"},
      {&core, 1,
       "Dielectric FR4\nεr = 4.4, tanδ = 0, σ = 0.01 S/m\nthickness = 100 µm\n"
       "z = 35 … 135 µm"},
      {&top, 1,
       "Metal M1 (copper)\nRs = 1.0 mOhm/sq, σ = 5.800E7 S/m\nthickness = 17 µm (thick metal)\n"
       "z = 135 … 152 µm"},
      {&top, 0,
       "Metal M1 (copper)\nσ = 5.800E7 S/m, Rs = 1.0 mOhm/sq\nthickness = 17 µm (thick metal)\n"
       "z = 135 … 152 µm"},
      {&sheet, 1,
       "Metal gold (no layer name)\nRs = 12.5 mOhm/sq, σ = 4.000E7 S/m\n"
       "thickness = 2 µm (drawn as a sheet)\nz = 35 µm"},
      {&loose, 1,
       "Metal M9 (NewMetal)\nRs = Lossless, σ = INF S/m\nthickness = 1 µm (thick metal)\n"
       "z: not placed"},
      {&via, 1, "Via V1 (fill)\nσ = 1.000E7 S/m\nfrom GND to 0, height = 135 µm\nz = 0 … 135 µm"},
      {&half, 1, "Via V2 (NewVia)\nσ = INF S/m\nfrom TOP to -\nz: not placed"},
      {StakObject{}, 1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drawing::EntryTooltip(b.stak, z, c.entry, c.metalLoss), c.text) << c.text;
  }

  // An entry that left the stack-up (the picture may be older) gives nothing.
  const model::TMetal* gone = b.stak.MetalList.back().get();
  // The removed metal's pointer is then no longer in MetalList, and an empty string is expected
  // for it.
  b.stak.MetalList.pop_back();
  EXPECT_EQ(drawing::EntryTooltip(b.stak, model::ComputePhysicalZ(b.stak), gone, 1), "");
}

TEST(TooltipObjectAt, LabelsOfMetalsAndViasComeBeforeTheBandsBeneath) {
  StackBuilder b;
  auto& upper = b.Diel(10);
  b.Diel(10);
  auto& metal = b.Metal("0", 1, "M1", "Normal");
  auto& via = b.Via("TOP", "GND", "V1");
  const drawing::Scene scene = b.Draw(drawing::kFixedMode, 600);
  const auto bar = RectanglesOf(scene, &metal).at(0);
  const auto column = RectanglesOf(scene, &via).at(0);
  const auto& label = scene.labelAreas.at(0);
  // The first label belongs to the metal, so the first case hits the metal through its label.
  ASSERT_EQ(label.theObject, StakObject(&metal));
  const struct {
    int x, y;
    StakObject expected;
  } cases[] = {
      {label.xmin + 2, label.ymin + 1, &metal},  // on the label, above the thin bar
      {bar.x2 - 3, bar.y1 + 1, &metal},          // on the bar
      {column.x1 + 2, column.y2 + 60, &via},     // on the via's column
      {bar.x2 - 3, bar.y1 - 30, &upper},         // the band above
      {5, 5, StakObject{}},                      // background
  };
  // The cases run from the label and the bar to the via column, the dielectric band above, and an
  // empty corner.
  for (const auto& c : cases) {
    EXPECT_EQ(drawing::TooltipObjectAt(scene, c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}
