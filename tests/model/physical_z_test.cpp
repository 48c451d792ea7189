/*
 * Checks ComputePhysicalZ, which turns a stack listed from the top down into heights measured up
 * from a ground face at zero. Each level is the bottom face of the dielectric with that number, so
 * each dielectric's span follows from the thicknesses below it. Metals and vias take their spans
 * from their levels, and a level that names no face gives no height.
 */
#include "model/physical_z.h"

#include <gtest/gtest.h>

#include <string>

using namespace model;

namespace {

// Three layers 100 / 20 / 500 µm from the top: faces at 620, 520, 500 and 0.
Tstak ThreeLayers() {
  Tstak stak;
  for (double t : {100.0, 20.0, 500.0}) {
    auto d = TDielectric::CreateFromScratch();
    d->thickness = t;
    stak.DielectricList.push_back(std::move(d));
  }
  return stak;
}

TEST(PhysicalZ, LevelsAndDielectricsFromTheBottomUp) {
  Tstak stak = ThreeLayers();
  PhysicalZ z = ComputePhysicalZ(stak);
  struct Case {
    std::string level;
    std::optional<double> z;
  } cases[] = {{"TOP", 620}, {"0", 520}, {"1", 500}, {"2", 0}, {"GND", 0},
               {"3", 0},     {"4", {}},  {"-2", {}}, {"", {}}, {"x", {}}};
  // The level text goes through LayerStringToNumber first; in this three-layer stack "3" lands on
  // the ground face just like "GND", while "4", "-2", empty and non-numeric text have no height.
  for (const auto& c : cases) {
    EXPECT_EQ(z.LevelZ(stak.LayerStringToNumber(c.level)), c.z) << "level " << c.level;
  }
  ASSERT_EQ(z.dielectrics.size(), 3u);
  EXPECT_DOUBLE_EQ(z.dielectrics[0].zmin, 520);
  EXPECT_DOUBLE_EQ(z.dielectrics[0].zmax, 620);
  EXPECT_DOUBLE_EQ(z.dielectrics[2].zmin, 0);
  EXPECT_DOUBLE_EQ(z.dielectrics[2].zmax, 500);
}

TEST(PhysicalZ, ThickMetalsGrowUpThinMetalsAreSheetsViasSpanTheirLevels) {
  Tstak stak = ThreeLayers();
  auto metal = [&](const std::string& level, const std::string& type, double t) {
    auto m = TMetal::CreateFromScratch();
    m->SonLevel = level;
    m->SonMetalType = type;
    m->thickness = t;
    stak.MetalList.push_back(std::move(m));
  };
  // A thick metal on level 0 starts at that face, 520, and grows up by its thickness to 523; the
  // normal metal on level 1 stays a sheet at 500.
  metal("0", "ThickMetalModel", 3);
  metal("1", "Normal", 3);
  metal("GND", "ThickMetalModel", 35);
  metal("", "Normal", 1);
  metal("7", "Normal", 1);
  auto via = [&](const std::string& from, const std::string& to) {
    auto v = TVia::CreateFromScratch();
    v->SonLevel = from;
    v->SonToLevel = to;
    stak.ViaList.push_back(std::move(v));
  };
  // A via spans the faces of its two levels in either order, so TOP to GND is 0 to 620, and one
  // end with an empty level gives the via no span.
  via("TOP", "GND");
  via("1", "0");  // reversed: still the span between the two faces
  via("0", "");

  PhysicalZ z = ComputePhysicalZ(stak);
  ASSERT_TRUE(z.metals[0]);
  EXPECT_DOUBLE_EQ(z.metals[0]->zmin, 520);
  EXPECT_DOUBLE_EQ(z.metals[0]->zmax, 523);
  ASSERT_TRUE(z.metals[1]);
  EXPECT_DOUBLE_EQ(z.metals[1]->zmin, 500);
  EXPECT_DOUBLE_EQ(z.metals[1]->zmax, 500);
  ASSERT_TRUE(z.metals[2]);
  EXPECT_DOUBLE_EQ(z.metals[2]->zmax, 35);
  EXPECT_FALSE(z.metals[3]);
  EXPECT_FALSE(z.metals[4]);
  ASSERT_TRUE(z.vias[0]);
  EXPECT_DOUBLE_EQ(z.vias[0]->zmin, 0);
  EXPECT_DOUBLE_EQ(z.vias[0]->zmax, 620);
  ASSERT_TRUE(z.vias[1]);
  EXPECT_DOUBLE_EQ(z.vias[1]->zmin, 500);
  EXPECT_DOUBLE_EQ(z.vias[1]->zmax, 520);
  EXPECT_FALSE(z.vias[2]);
}

// With no dielectrics, levels -1 and 0 both reach the ground at zero and level 1 has no face.
TEST(PhysicalZ, EmptyStackHasOnlyTheGroundFace) {
  Tstak stak;
  PhysicalZ z = ComputePhysicalZ(stak);
  EXPECT_EQ(z.LevelZ(-1), 0.0);
  EXPECT_EQ(z.LevelZ(0), 0.0);
  EXPECT_FALSE(z.LevelZ(1));
}

}  // namespace
