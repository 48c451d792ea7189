/*
 * Tests the `Tstak` model directly: creation defaults, cloning, converting between level text and
 * numbers, inserting and removing dielectrics with the renumbering of metal and via levels, the
 * per-level metal lists and display heights from `SetDependencies`, mapping and layer-name
 * lookups, and the sheet-resistance helpers. Stacks are built by `StackOf` and the `stak_fixtures`
 * helpers. Those helpers return raw pointers into the stak's lists, so a test can check an entry
 * after the stak has changed it in place.
 */
#include "model/stak.h"

#include <gtest/gtest.h>

#include <cmath>

#include "stak_fixtures.h"

using namespace model;
using stak_fixtures::AddMetal;
using stak_fixtures::AddVia;

namespace {

// A stack of n dielectrics with the given thicknesses (top to bottom).
Tstak StackOf(std::initializer_list<double> thicknesses) {
  // Entries are pushed directly into `DielectricList`, with no dependencies computed.
  Tstak stak;
  for (double t : thicknesses) {
    auto d = TDielectric::CreateFromScratch();
    d->thickness = t;
    stak.DielectricList.push_back(std::move(d));
  }
  return stak;
}

}  // namespace

TEST(Tstak, NewStackUpHasCreationValues) {
  Tstak stak;
  EXPECT_EQ(stak.DielectricCount(), 0);
  EXPECT_EQ(stak.MetalCount(), 0);
  EXPECT_EQ(stak.ViaCount(), 0);
  EXPECT_EQ(stak.FreeSpaceHeight, 1000);
  EXPECT_EQ(stak.MinDisplayThick, 0.01);
  EXPECT_EQ(stak.MaxDisplayThick, 5.0);
  EXPECT_EQ(stak.DisplayMode, 0);
  // Getters return `nullptr` for an index outside the list, including -1.
  EXPECT_EQ(stak.GetDielectric(0), nullptr);
  EXPECT_EQ(stak.GetMetal(-1), nullptr);
  EXPECT_EQ(stak.GetVia(0), nullptr);
}

TEST(Tstak, EntryDefaults) {
  auto scratch = TMetal::CreateFromScratch();
  auto lossless = TMetal::CreateLossLess();
  EXPECT_EQ(scratch->MetalName, "NewMetal");
  EXPECT_EQ(scratch->SonMetalType, "ThickMetalModel");
  EXPECT_EQ(lossless->MetalName, "Lossless");
  EXPECT_EQ(lossless->SonMetalType, "Normal");
  for (const TMetal* m : {scratch.get(), lossless.get()}) {
    // Both factories share these values; a sigma of 1e20 is the one the writer prints as INF.
    EXPECT_EQ(m->sigma, 1e20);
    EXPECT_EQ(m->thickness, 0);
    EXPECT_EQ(m->color, 1);
    EXPECT_EQ(m->numSheets, 2);
    EXPECT_EQ(m->filltype, "Default");
    EXPECT_EQ(m->xmin, 1);
    EXPECT_EQ(m->xmax, 100);
    EXPECT_EQ(m->ymin, 1);
    EXPECT_EQ(m->ymax, 100);
    EXPECT_EQ(m->useEdgeMesh, "EdgeMeshOn");
    EXPECT_EQ(m->son_index, -1);
    EXPECT_TRUE(m->SonLevel.empty());
  }
  auto via = TVia::CreateFromScratch();
  auto losslessVia = TVia::CreateLossLess();
  EXPECT_EQ(via->MetalName, "NewVia");
  EXPECT_EQ(losslessVia->MetalName, "Lossless");
  for (const TVia* v : {via.get(), losslessVia.get()}) {
    EXPECT_EQ(v->SonMetalType, "Volume");
    EXPECT_EQ(v->thickness, 10);
    EXPECT_EQ(v->pads, "PadsOff");
    EXPECT_EQ(v->fillfactor, 100);
    EXPECT_EQ(v->voltype, "Solid");
    EXPECT_EQ(v->son_index, -1);
  }
  auto d = TDielectric::CreateFromScratch();
  EXPECT_EQ(d->name, "new");
  EXPECT_EQ(d->erel, 1);
  EXPECT_EQ(d->mrel, 1);
  EXPECT_EQ(d->thickness, 0);
}

// A clone keeps the material fields and `son_index`, but comes back without layer name, levels,
// mappings or `slm_zpos`.
TEST(Tstak, ClonesAreUnplacedCopiesOfTheMaterial) {
  TVia via;
  via.Rdc = 1;
  via.Rrf = 2;
  via.Xdc = 3;
  via.LayerName = "V1";
  via.SonLevel = "0";
  via.SonToLevel = "GND";
  via.GDSLayer = "40";
  via.DXFLayer = "VIA1";
  via.slm_zpos = 5;
  via.son_index = 4;
  via.voltype = "Wall";
  auto copy = via.Clone();
  EXPECT_EQ(copy->Rdc, 1);
  EXPECT_EQ(copy->Rrf, 2);
  EXPECT_EQ(copy->Xdc, 3);
  EXPECT_EQ(copy->voltype, "Wall");
  EXPECT_EQ(copy->son_index, 4);
  EXPECT_TRUE(copy->LayerName.empty() && copy->SonLevel.empty() && copy->SonToLevel.empty());
  EXPECT_TRUE(copy->GDSLayer.empty() && copy->DXFLayer.empty());
  EXPECT_EQ(copy->slm_zpos, 0);

  TMetal metal;
  metal.MetalName = "Cu";
  metal.crossSection = "rect";
  metal.topRough = 0.3;
  metal.LayerName = "M1";
  metal.SonLevel = "1";
  metal.xmax = 50;
  auto metalCopy = metal.Clone();
  EXPECT_EQ(metalCopy->MetalName, "Cu");
  EXPECT_EQ(metalCopy->crossSection, "rect");
  EXPECT_EQ(metalCopy->topRough, 0.3);
  EXPECT_EQ(metalCopy->xmax, 50);
  EXPECT_TRUE(metalCopy->LayerName.empty() && metalCopy->SonLevel.empty());

  Tstak stak = StackOf({1, 2});
  AddMetal(stak, "0");
  // `SetDependencies` fills `MetalsOnLevel` and the heights, so the clone below is checked against
  // a filled original.
  stak.SetDependencies();
  stak.DielectricList[0]->name = "FR4";
  auto dCopy = stak.DielectricList[0]->Clone();
  EXPECT_EQ(dCopy->name, "FR4");
  EXPECT_EQ(dCopy->zmax, stak.DielectricList[0]->zmax);
  // The clone keeps `zmax` but not the list of metal pointers owned by the original's stack.
  EXPECT_TRUE(dCopy->MetalsOnLevel.empty());
}

TEST(Tstak, LevelTextsAndNumbers) {
  Tstak stak = StackOf({1, 1, 1, 1});
  struct Case {
    const char* text;
    int number;
  } cases[] = {{"GND", 4}, {"TOP", -1}, {"2", 2}, {"gnd", -2}, {"", -2},
               {"x", -2},  {"-5", -5},  {"7", 7}, {" 1", 1},   {"$2", 2}};
  for (const auto& c : cases) EXPECT_EQ(stak.LayerStringToNumber(c.text), c.number) << c.text;
  // With 4 dielectrics the last index, 3, is written as GND, while 4 is written as a plain number.
  EXPECT_EQ(stak.LayerNumberToString(3), "GND");
  EXPECT_EQ(stak.LayerNumberToString(-1), "TOP");
  EXPECT_EQ(stak.LayerNumberToString(2), "2");
  EXPECT_EQ(stak.LayerNumberToString(4), "4");
  Tstak empty;
  // With no dielectrics the last index is -1, so -1 comes out as GND instead of TOP.
  EXPECT_EQ(empty.LayerNumberToString(-1), "GND");
}

TEST(Tstak, InsertDielectricMovesLevelsBelowIt) {
  Tstak stak = StackOf({1, 1, 1, 1});
  TMetal* on1 = AddMetal(stak, "1");
  TMetal* on3 = AddMetal(stak, "3");
  TMetal* on0 = AddMetal(stak, "0");
  TMetal* unplaced = AddMetal(stak, "");
  TMetal* onGnd = AddMetal(stak, "GND");
  TVia* through = AddVia(stak, "TOP", "GND");
  TVia* inner = AddVia(stak, "1", "2");
  // Numbered levels from 1 down move one further. "3" becomes 4, the new last index, and is
  // therefore written as GND; "0", TOP, GND and unplaced levels keep their text.
  stak.InsertDielectric(1, TDielectric::CreateFromScratch());
  EXPECT_EQ(stak.DielectricCount(), 5);
  EXPECT_EQ(on1->SonLevel, "2");
  EXPECT_EQ(on3->SonLevel, "GND");
  EXPECT_EQ(on0->SonLevel, "0");
  EXPECT_EQ(unplaced->SonLevel, "");
  EXPECT_EQ(onGnd->SonLevel, "GND");
  EXPECT_EQ(through->SonLevel, "TOP");
  EXPECT_EQ(through->SonToLevel, "GND");
  EXPECT_EQ(inner->SonLevel, "2");
  EXPECT_EQ(inner->SonToLevel, "3");
}

TEST(Tstak, InsertDielectricOutsideTheRangeDoesNothing) {
  Tstak stak = StackOf({1, 2});
  auto bottom = TDielectric::CreateFromScratch();
  TDielectric* raw = bottom.get();
  // An index equal to the count appends at the bottom.
  stak.InsertDielectric(2, std::move(bottom));
  ASSERT_EQ(stak.DielectricCount(), 3);
  EXPECT_EQ(stak.GetDielectric(2), raw);
  // Index 4 is past the end, -1 is negative, and a null dielectric is refused; all three leave the
  // count at 3.
  stak.InsertDielectric(4, TDielectric::CreateFromScratch());
  stak.InsertDielectric(-1, TDielectric::CreateFromScratch());
  stak.InsertDielectric(0, nullptr);
  EXPECT_EQ(stak.DielectricCount(), 3);
}

TEST(Tstak, RemoveDielectricRenumbersAndClears) {
  struct Case {
    int removed;
    const char* before;
    const char* after;
  } cases[] = {
      {1, "1", ""},      {1, "2", "1"},     {1, "3", "GND"}, {1, "0", "0"},
      {1, "TOP", "TOP"}, {1, "GND", "GND"}, {3, "3", ""},    {3, "GND", ""},
      {3, "2", "2"},     {1, "", ""},       {1, "zz", "zz"},
  };
  for (const auto& c : cases) {
    Tstak stak = StackOf({1, 1, 1, 1});
    TMetal* metal = AddMetal(stak, c.before);
    TVia* via = AddVia(stak, c.before, c.before);
    stak.RemoveDielectric(c.removed);
    EXPECT_EQ(stak.DielectricCount(), 3);
    EXPECT_EQ(metal->SonLevel, c.after) << "remove " << c.removed << " level " << c.before;
    EXPECT_EQ(via->SonLevel, c.after);
    EXPECT_EQ(via->SonToLevel, c.after);
    EXPECT_EQ(stak.MetalCount(), 1);  // the metal stays, only unplaced
  }
  Tstak stak = StackOf({1, 1});
  // Index 2 is past the end of two dielectrics and -1 is negative, so neither removes anything.
  stak.RemoveDielectric(2);
  stak.RemoveDielectric(-1);
  EXPECT_EQ(stak.DielectricCount(), 2);
}

TEST(Tstak, SetDependenciesListsMetalsAndComputesHeights) {
  // Thicknesses 100, 0.005 and 3 are shown clamped to the display limits of 5 and 0.01, which
  // makes the heights below stack from 0 at the bottom.
  Tstak stak = StackOf({100, 0.005, 3});
  TMetal* a = stak_fixtures::AddNamedMetal(stak, "0", "A");
  AddMetal(stak, "TOP");
  AddMetal(stak, "GND");
  AddMetal(stak, "junk");
  TMetal* b = stak_fixtures::AddNamedMetal(stak, "0", "B");
  TMetal* last = stak_fixtures::AddNamedMetal(stak, "2", "L");
  // TOP, GND and unreadable levels belong to no dielectric, so only A and B are listed on level 0
  // and L on level 2.
  stak.SetDependencies();
  const auto& top = *stak.DielectricList[0];
  ASSERT_EQ(top.MetalsOnLevel.size(), 2u);
  EXPECT_EQ(top.MetalsOnLevel[0], a);
  EXPECT_EQ(top.MetalsOnLevel[1], b);
  EXPECT_EQ(stak.DielectricList[2]->GetMetalCountOnLevel(), 1);
  EXPECT_EQ(stak.DielectricList[2]->GetMetalOnLevel(0), last);
  EXPECT_EQ(stak.GetMetalCountAtLevel("2"), 0);  // bottom face holds no metals for lookups
  EXPECT_EQ(stak.GetMetalAtLevel("2", 0), nullptr);
  EXPECT_EQ(stak.GetMetalAtLevel("0", 1), b);
  EXPECT_EQ(stak.GetMetalAtLevel("0", 2), nullptr);
  EXPECT_EQ(stak.GetMetalAtLevel("0", -1), nullptr);
  EXPECT_EQ(stak.GetMetalCountAtLevel("TOP"), 0);
  EXPECT_EQ(stak.GetMetalCountAtLevel("GND"), 0);

  // Bottom layer 0–3; the middle 0.005 is shown as 0.01, giving 3–3.01; the top 100 is shown as 5,
  // giving 3.01–8.01.
  EXPECT_DOUBLE_EQ(stak.DielectricList[2]->zmin, 0);
  EXPECT_DOUBLE_EQ(stak.DielectricList[2]->zmax, 3);
  EXPECT_DOUBLE_EQ(stak.DielectricList[1]->zmin, 3);
  EXPECT_DOUBLE_EQ(stak.DielectricList[1]->zmax, 3.01);
  EXPECT_DOUBLE_EQ(stak.DielectricList[0]->zmin, 3.01);
  EXPECT_DOUBLE_EQ(stak.DielectricList[0]->zmax, 8.01);

  // Running it again starts the lists afresh.
  stak.SetDependencies();
  EXPECT_EQ(top.MetalsOnLevel.size(), 2u);
  // Crossed limits: the lower one wins.
  stak.MinDisplayThick = 2;
  stak.MaxDisplayThick = 1;
  stak.SetDependencies();
  // Each layer is now shown 2 thick, so the top ends at 3 × 2 = 6.
  EXPECT_DOUBLE_EQ(stak.DielectricList[0]->zmax, 6);
}

TEST(Tstak, MappingsAndLayerLookup) {
  Tstak stak = StackOf({1, 1});
  EXPECT_FALSE(stak.ExistDXFMappings());
  EXPECT_FALSE(stak.ExistGDSMappings());
  stak_fixtures::AddNamedMetal(stak, "0", "m1");
  stak_fixtures::AddNamedMetal(stak, "0", "M1");
  stak_fixtures::AddNamedMetal(stak, "0", "M2");
  // All three metals sit on level 0, so the results 1 and 2 are their positions in `MetalList`.
  // "M1" finds the exact-case entry at 1 rather than "m1" at 0, while "m2" still finds "M2".
  EXPECT_EQ(stak.GetLevelFromLayername("M1"), 1);
  EXPECT_EQ(stak.GetLevelFromLayername("m2"), 2);
  EXPECT_EQ(stak.GetLevelFromLayername("M3"), -1);
  // A DXF mapping on a via alone is enough for `ExistDXFMappings`.
  AddVia(stak, "0", "GND")->DXFLayer = "VIA";
  EXPECT_TRUE(stak.ExistDXFMappings());
  EXPECT_FALSE(stak.ExistGDSMappings());
  stak.MetalList[0]->GDSLayer = "31;0";
  EXPECT_TRUE(stak.ExistGDSMappings());
}

// A set Rdc gives the resistance directly; otherwise it is 1 / (sigma × thickness in metres), with
// very large conductivities treated as lossless.
TEST(SheetResistance, RdcWhenSetElseConductivityOverThickness) {
  struct Case {
    const char* type;
    double rdc, sigma, thickness;
    double ohms;  // -1: infinite
    bool has;     // a finite resistance of its own
  };
  const Case cases[] = {
      {"Resistor", 0, 4e4, 1, 25, true},  // a NiP film: 1 / (4e4 S/m x 1 µm)
      {"Resistor", 0.02, 0, 0, 0.02, true},
      {"Rdc/Rrf", 50, 5.8e7, 17.5, 50, true},  // Rdc rules over the film
      {"Normal", 0, 5.8e7, 35, 1 / (5.8e7 * 35e-6), true},
      {"Normal", 0, 1e20, 35, 0, false},  // INF: lossless
      {"Normal", 0, 1e19, 35, 0, false},
      {"Resistor", 0, 4e4, 0, 0, false},  // no film thickness: nothing to carry it
      {"Resistor", 0, 0, 1, -1, false},   // conducts nothing
      {"Resistor", 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.rdc) + " " + std::to_string(c.sigma) +
                 " " + std::to_string(c.thickness));
    TMetal m;
    m.SonMetalType = c.type;
    m.Rdc = c.rdc;
    m.sigma = c.sigma;
    m.thickness = c.thickness;
    // A negative expected value marks an infinite result, which `EXPECT_NEAR` cannot compare.
    if (c.ohms < 0) {
      EXPECT_TRUE(std::isinf(SheetResistance(m)));
    } else {
      // The tolerance is relative, so expected zeros must come out exactly 0.
      EXPECT_NEAR(SheetResistance(m), c.ohms, c.ohms * 1e-12);
    }
    EXPECT_EQ(HasSheetResistance(m), c.has);
    // A metal counts as resistive when its Rdc is positive or its type is Resistor, whatever its
    // conductivity.
    EXPECT_EQ(IsResistiveMetal(m), c.rdc > 0 || std::string(c.type) == "Resistor");
  }
}
