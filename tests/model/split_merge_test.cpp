/*
 * Tests splitting one dielectric of a stack-up into two and merging a run of neighbouring
 * dielectrics into one, on stacks built by StackOf and the fixture helpers that place metals and
 * vias on levels. A split takes the lower half's thickness as an equal share, a typed value or a
 * thick metal's thickness, names the halves with _1 and _2, copies the material and renumbers
 * levels below the cut. A merge checks the layers' material, may ask through a callback before
 * moving metals and via ends off inner faces, and when refused or declined leaves every stored
 * line as it was. SetDependencies links metals to the dielectrics whose faces hold them, and the
 * tests call it after building a stack.
 */
#include "model/split_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stak_fixtures.h"

using namespace model;
using stak_fixtures::AddMetal;
using stak_fixtures::AddVia;

namespace {

// Aggregate initialisation fills the fields in declaration order, so {100, 3.5, 0.01, 0.002, 1.5,
// 0.001} sets thickness, erel, sigma, tane, mrel and tanm; unset ones stay a lossless,
// non-magnetic material with erel 4.4.
struct Layer {
  double thickness;
  double erel = 4.4;
  double sigma = 0;
  double tane = 0;
  double mrel = 1;
  double tanm = 0;
};

// Layers are pushed from the top down, so a layer's place in the list is the position
// GetDielectric and the split and merge calls take, and its name L0, L1 and so on records that
// place.
Tstak StackOf(std::initializer_list<Layer> layers) {
  Tstak stak;
  int i = 0;
  for (const Layer& l : layers) {
    auto d = TDielectric::CreateFromScratch();
    d->thickness = l.thickness;
    d->erel = l.erel;
    d->sigma = l.sigma;
    d->tane = l.tane;
    d->mrel = l.mrel;
    d->tanm = l.tanm;
    d->name = "L" + std::to_string(i++);
    stak.DielectricList.push_back(std::move(d));
  }
  return stak;
}

// Every stored field of the stack-up, as the native lines hold them.
std::vector<std::string> Lines(Tstak& stak) {
  // Appending each metal's level, and each via's from and to levels, to its string lets a
  // before-and-after compare catch a moved level as well as a changed value.
  std::vector<std::string> lines;
  for (auto& d : stak.DielectricList) lines.push_back(d->GetAsString());
  for (auto& m : stak.MetalList) lines.push_back(m->GetAsString() + " @" + m->SonLevel);
  for (auto& v : stak.ViaList)
    lines.push_back(v->GetAsString() + " @" + v->SonLevel + ">" + v->SonToLevel);
  return lines;
}

}  // namespace

TEST(Split, EqualHalvesKeepMaterialAndLevels) {
  Tstak stak = StackOf({{10}, {20}, {100, 3.5, 0.01, 0.002, 1.5, 0.001}, {5}});
  stak.GetDielectric(2)->name = "FR4";
  TMetal* below = AddMetal(stak, "2");
  TMetal* above = AddMetal(stak, "1");
  TVia* via = AddVia(stak, "2", "1");
  stak.SetDependencies();

  // Equal mode halves the thickness and needs neither the text nor a metal.
  const SplitResult r = SplitDielectric(stak, 2, {SplitMode::Equal, ""}, nullptr);
  ASSERT_TRUE(r.split);
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(stak.DielectricCount(), 5);
  const TDielectric& upper = *stak.GetDielectric(2);
  const TDielectric& lower = *stak.GetDielectric(3);
  EXPECT_EQ(upper.name, "FR4_1");
  EXPECT_EQ(lower.name, "FR4_2");
  EXPECT_DOUBLE_EQ(upper.thickness, 50);
  EXPECT_DOUBLE_EQ(lower.thickness, 50);
  for (const TDielectric* d : {&upper, &lower}) {
    EXPECT_DOUBLE_EQ(d->erel, 3.5);
    EXPECT_DOUBLE_EQ(d->sigma, 0.01);
    EXPECT_DOUBLE_EQ(d->tane, 0.002);
    EXPECT_DOUBLE_EQ(d->mrel, 1.5);
    EXPECT_DOUBLE_EQ(d->tanm, 0.001);
  }
  // Level "2" was the bottom face of the split layer; the cut adds a face above it, so the same
  // face is now "3", while "1", the split layer's top face, keeps its number.
  EXPECT_EQ(below->SonLevel, "3");  // still on the bottom of the lower half
  EXPECT_EQ(above->SonLevel, "1");
  EXPECT_EQ(via->SonLevel, "3");
  EXPECT_EQ(via->SonToLevel, "1");
  // Dependencies are rebuilt before the lower half is asked which metals sit on its bottom face.
  stak.SetDependencies();
  ASSERT_EQ(stak.GetDielectric(3)->GetMetalCountOnLevel(), 1);
  EXPECT_EQ(stak.GetDielectric(3)->GetMetalOnLevel(0), below);
}

// The text gives the lower half's thickness and the upper half keeps the rest: "30" on a 100 layer
// gives 70 over 30. Empty and "0" give a lower half of zero and "-5" gives 105 over -5; "100" and
// more, including "INF", are refused as too thick, and "abc" or "3,5" as not a number.
TEST(Split, ByValue) {
  struct Case {
    std::string text;
    bool split;
    double upper, lower;
    std::string error;
  };
  const Case cases[] = {
      {"30", true, 70, 30, ""},
      {"0", true, 100, 0, ""},
      {"", true, 100, 0, ""},
      {"-5", true, 105, -5, ""},
      {"99.5", true, 0.5, 99.5, ""},
      {"100", false, 0, 0, "Split failed: specified split thickness larger than layer height"},
      {"150", false, 0, 0, "Split failed: specified split thickness larger than layer height"},
      {"INF", false, 0, 0, "Split failed: specified split thickness larger than layer height"},
      {"abc", false, 0, 0, "Split failed: Cannot convert \"abc\""},
      {"3,5", false, 0, 0, "Split failed: Cannot convert \"3,5\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Tstak stak = StackOf({{10}, {100}});
    // A metal on the last layer's bottom written as a number stays as it was on failure.
    AddMetal(stak, "1");
    // The via crosses the split layer, so its line also takes part in the unchanged-on-failure
    // compare.
    AddVia(stak, "TOP", "GND");
    stak.SetDependencies();
    const std::vector<std::string> before = Lines(stak);

    const SplitResult r = SplitDielectric(stak, 1, {SplitMode::Value, c.text}, nullptr);
    EXPECT_EQ(r.split, c.split);
    EXPECT_EQ(r.error, c.error);
    if (c.split) {
      ASSERT_EQ(stak.DielectricCount(), 3);
      EXPECT_DOUBLE_EQ(stak.GetDielectric(1)->thickness, c.upper);
      EXPECT_DOUBLE_EQ(stak.GetDielectric(2)->thickness, c.lower);
      EXPECT_EQ(stak.GetDielectric(1)->name, "L1_1");
      EXPECT_EQ(stak.GetDielectric(2)->name, "L1_2");
    } else {
      EXPECT_EQ(Lines(stak), before);
    }
  }
}

// The 30 thick metal sits on level 0, the bottom of the 100 layer; Metal mode ignores the text and
// cuts at the metal's top, giving 70 over 30, and the metal follows its face to the new level "1".
TEST(Split, AtThickMetalGivesLowerLayerTheMetalThickness) {
  Tstak stak = StackOf({{100}, {40}});
  TMetal* thick = AddMetal(stak, "0", "ThickMetalModel", 30);
  stak.SetDependencies();
  // With no metal chosen, SplitMetalOf gives the layer's first metal on its bottom face, which is
  // the one added here.
  const TMetal* metal = SplitMetalOf(*stak.GetDielectric(0), nullptr);
  ASSERT_EQ(metal, thick);
  ASSERT_TRUE(CanSplitAtMetal(*stak.GetDielectric(0), metal));

  const SplitResult r = SplitDielectric(stak, 0, {SplitMode::Metal, "ignored"}, metal);
  ASSERT_TRUE(r.split);
  EXPECT_DOUBLE_EQ(stak.GetDielectric(0)->thickness, 70);
  EXPECT_DOUBLE_EQ(stak.GetDielectric(1)->thickness, 30);
  EXPECT_EQ(thick->SonLevel, "1");
}

// Only a ThickMetalModel metal strictly thinner than the layer, here 20, allows a split: 20 and 25
// are refused and 5 is allowed. With no choice the first metal decides, so a normal metal ahead of
// a thick one blocks the split until the thick one is chosen.
TEST(Split, MetalSplitOfferedOnlyForAThinnerThickMetal) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, double>> metals;  // type and thickness, on level 0
    int chosen;                                          // index in metals, -1 for none
    bool allowed;
  };
  const Case cases[] = {
      {"no metal", {}, -1, false},
      {"first metal is not thick", {{"Normal", 5}, {"ThickMetalModel", 5}}, -1, false},
      {"thick metal as thick as the layer", {{"ThickMetalModel", 20}}, -1, false},
      {"thick metal thicker than the layer", {{"ThickMetalModel", 25}}, -1, false},
      {"thinner thick metal", {{"ThickMetalModel", 5}}, -1, true},
      {"chosen metal counts, not the first", {{"Normal", 5}, {"ThickMetalModel", 5}}, 1, true},
      {"chosen thin metal", {{"ThickMetalModel", 5}, {"Normal", 5}}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tstak stak = StackOf({{20}, {20}});
    std::vector<TMetal*> metals;
    // Every metal goes on level 0, the bottom face of the first 20 layer.
    for (const auto& [type, t] : c.metals) metals.push_back(AddMetal(stak, "0", type, t));
    stak.SetDependencies();
    const TMetal* metal =
        SplitMetalOf(*stak.GetDielectric(0), c.chosen >= 0 ? metals[c.chosen] : nullptr);
    EXPECT_EQ(CanSplitAtMetal(*stak.GetDielectric(0), metal), c.allowed);
    // A refused metal split must report no split and leave every stored line unchanged.
    if (!c.allowed) {
      const std::vector<std::string> before = Lines(stak);
      EXPECT_FALSE(SplitDielectric(stak, 0, {SplitMode::Metal, ""}, metal).split);
      EXPECT_EQ(Lines(stak), before);
    }
  }
}

// A metal's level gives the dielectric whose bottom face holds it: "0" and "2" map to those
// layers, while TOP, GND, empty, "3" past the last of three layers and "x" give -1.
TEST(Split, LayerOfMetalOnlyForAFaceOfADielectric) {
  Tstak stak = StackOf({{1}, {2}, {3}});
  const std::pair<std::string, int> cases[] = {{"0", 0}, {"2", 2},  {"TOP", -1}, {"GND", -1},
                                               {"", -1}, {"3", -1}, {"x", -1}};
  for (const auto& [level, expected] : cases) {
    TMetal metal;
    metal.SonLevel = level;
    EXPECT_EQ(SplitLayerOfMetal(stak, metal), expected) << level;
  }
}

// Positions outside the list are refused and the count stays the same.
TEST(Split, NoLayerAtPositionDoesNothing) {
  Tstak stak = StackOf({{10}});
  EXPECT_FALSE(SplitDielectric(stak, 1, {}, nullptr).split);
  EXPECT_FALSE(SplitDielectric(stak, -1, {}, nullptr).split);
  EXPECT_EQ(stak.DielectricCount(), 1);
}

// Series permittivity over the merged thickness: 10 at erel 2 and 30 at erel 6 give 40 / (10/2 +
// 30/6) = 4; the equal sigma and tane carry over. No metals or vias means the callback is never
// called, and the names, which share no split stem, give "(merged)".
TEST(Merge, SeriesPermittivityAndSummedThickness) {
  Tstak stak = StackOf({{5}, {10, 2, 0.5, 0.01}, {30, 6, 0.5, 0.01}, {7}});
  stak.SetDependencies();
  bool asked = false;
  const MergeResult r = MergeDielectrics(stak, 1, 2, [&](const std::string&) {
    asked = true;
    return true;
  });
  EXPECT_EQ(r.outcome, MergeOutcome::Merged);
  EXPECT_FALSE(asked);
  ASSERT_EQ(stak.DielectricCount(), 3);
  const TDielectric& merged = *stak.GetDielectric(1);
  EXPECT_EQ(merged.name, "(merged)");
  EXPECT_DOUBLE_EQ(merged.thickness, 40);
  EXPECT_DOUBLE_EQ(merged.erel, 4);
  EXPECT_DOUBLE_EQ(merged.sigma, 0.5);
  EXPECT_DOUBLE_EQ(merged.tane, 0.01);
  EXPECT_EQ(stak.GetDielectric(0)->name, "L0");
  EXPECT_EQ(stak.GetDielectric(2)->name, "L3");
}

// Conductivity may differ by 1e-9 but not by 1e-7, and mrel by 5e-9 but not by 1e-4. When several
// checks fail, the message is the later layer's, and within one layer the magnetic message wins
// over conductivity and the permittivity message over magnetic.
TEST(Merge, RefusalsReportTheLastFinding) {
  struct Case {
    const char* what;
    std::vector<Layer> layers;
    std::string error;  // empty: merged
  };
  const Case cases[] = {
      {"conductivity 0 and 1e-9", {{1, 4, 0}, {1, 4, 1e-9}}, ""},
      {"conductivity 0 and 1e-7",
       {{1, 4, 0}, {1, 4, 1e-7}},
       "Cannot merge: Different conductivity"},
      {"loss tangent",
       {{1, 4, 0, 0.001}, {1, 4, 0, 0.002}},
       "Cannot merge: Different loss tangent"},
      {"conductivity then loss tangent",
       {{1, 4, 0, 0}, {1, 4, 1, 0}, {1, 4, 0, 0.1}},
       "Cannot merge: Different loss tangent"},
      {"loss tangent then conductivity",
       {{1, 4, 0, 0}, {1, 4, 0, 0.1}, {1, 4, 1, 0}},
       "Cannot merge: Different conductivity"},
      {"mrel just above 1", {{1, 4, 0, 0, 1.000000005}, {1, 4}}, ""},
      {"mrel 1.0001",
       {{1, 4}, {1, 4, 0, 0, 1.0001}},
       "Cannot merge: Magnetic property error, mrel > 1"},
      {"tanm", {{1, 4, 0, 0, 1, 1e-7}, {1, 4}}, "Cannot merge: Magnetic property error, tanm > 0"},
      {"magnetic after conductivity",
       {{1, 4, 0}, {1, 4, 1, 0, 1.5}},
       "Cannot merge: Magnetic property error, mrel > 1"},
      {"permittivity 0", {{1, 4}, {1, 0}}, "Cannot merge: Permittivity error, epsilon r <= 0"},
      {"negative permittivity",
       {{1, -2}, {1, 4}},
       "Cannot merge: Permittivity error, epsilon r <= 0"},
      {"permittivity after magnetic",
       {{1, 0, 0, 0, 2}, {1, 4}},
       "Cannot merge: Permittivity error, epsilon r <= 0"},
      {"no thickness", {{0, 4}, {0, 4}}, "Cannot merge: Thickness error, merged thickness <= 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tstak stak;
    for (const Layer& l : c.layers) {
      auto d = TDielectric::CreateFromScratch();
      d->thickness = l.thickness;
      d->erel = l.erel;
      d->sigma = l.sigma;
      d->tane = l.tane;
      d->mrel = l.mrel;
      d->tanm = l.tanm;
      stak.DielectricList.push_back(std::move(d));
    }
    stak.SetDependencies();
    const std::vector<std::string> before = Lines(stak);
    // Every layer is merged and the callback always agrees, so any refusal comes from the material
    // checks alone.
    const MergeResult r = MergeDielectrics(stak, 0, stak.DielectricCount() - 1,
                                           [](const std::string&) { return true; });
    if (c.error.empty()) {
      EXPECT_EQ(r.outcome, MergeOutcome::Merged);
      EXPECT_EQ(stak.DielectricCount(), 1);
    } else {
      EXPECT_EQ(r.outcome, MergeOutcome::Refused);
      EXPECT_EQ(r.error, c.error);
      EXPECT_EQ(Lines(stak), before);
    }
  }
}

// Layers 1 to 3 are merged: level 0 is the band's top face and stays, levels 1 and 2 are inner
// faces, and level 3 is its bottom face, which becomes 1 once the two inner faces are gone; level
// 4, the bottom of the last layer, becomes GND.
TEST(Merge, MetalOnInnerLevelAsksAndLosesItsLevel) {
  for (bool goOn : {false, true}) {
    SCOPED_TRACE(goOn);
    Tstak stak = StackOf({{3}, {10}, {10}, {10}, {3}});
    TMetal* onTop = AddMetal(stak, "0");     // top face of the first merged layer
    TMetal* inner = AddMetal(stak, "1");     // bottom of the first merged layer
    TMetal* onBottom = AddMetal(stak, "3");  // bottom of the last merged layer
    TMetal* lowest = AddMetal(stak, "4");
    TVia* via = AddVia(stak, "2", "GND");
    via->LayerName = "V";
    stak.SetDependencies();
    const std::vector<std::string> before = Lines(stak);
    std::vector<std::string> questions;
    const MergeResult r = MergeDielectrics(stak, 1, 3, [&](const std::string& q) {
      questions.push_back(q);
      return goOn;
    });
    EXPECT_EQ(questions, std::vector<std::string>{
                             "Metal on merged dielectrics will be unmapped, and via ends on them "
                             "will move to the merged layer's faces (\"V\"), do you want to "
                             "continue?"});
    // Declining the question gives Aborted and leaves every metal and via level as it was.
    if (!goOn) {
      EXPECT_EQ(r.outcome, MergeOutcome::Aborted);
      EXPECT_EQ(Lines(stak), before);
      continue;
    }
    EXPECT_EQ(r.outcome, MergeOutcome::Merged);
    ASSERT_EQ(stak.DielectricCount(), 3);
    EXPECT_EQ(onTop->SonLevel, "0");
    // A metal on an inner face has no face left, so its level is emptied.
    EXPECT_EQ(inner->SonLevel, "");
    EXPECT_EQ(onBottom->SonLevel, "1");
    EXPECT_EQ(lowest->SonLevel, "GND");
    EXPECT_EQ(via->SonLevel, "0");  // up to the merged layer's top face
    EXPECT_EQ(via->SonToLevel, "GND");
  }
}

// An end on an inner face moves to the merged layer's face farther from the via's other end: TOP
// to 1 ends at the bottom face, GND to 2 at the top face. Two ends on one inner face spread to
// both faces, and an upside-down via stays upside down. The quoted name in the question is the
// via's, set below.
TEST(Merge, ViaEndsOnInnerFacesMoveOutwardAndAreNamed) {
  // Five layers, 1..3 merged: inner faces 1 and 2; the merged layer spans faces 0 and 3.
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    const char* newFrom;  // levels after the merge, where faces 3 and 4 become 1 and GND
    const char* newTo;
  };
  const Case cases[] = {
      {"down from above the band", "TOP", "1", "TOP", "1"},
      {"up from below the band", "GND", "2", "GND", "0"},
      {"both ends inside", "1", "2", "0", "1"},
      {"both ends inside, upside down", "2", "1", "1", "0"},
      {"one face, both ends", "2", "2", "0", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tstak stak = StackOf({{3}, {10}, {10}, {10}, {3}});
    TVia* via = AddVia(stak, c.from, c.to);
    via->MetalName = "Cu";
    // A via ending on face 0, the band's top face, is outside the band and keeps both levels.
    TVia* outside = AddVia(stak, "TOP", "0");
    stak.SetDependencies();
    std::vector<std::string> questions;
    const MergeResult r = MergeDielectrics(stak, 1, 3, [&](const std::string& q) {
      questions.push_back(q);
      return true;
    });
    EXPECT_EQ(r.outcome, MergeOutcome::Merged);
    EXPECT_EQ(questions, std::vector<std::string>{"Via ends on merged dielectrics will move to "
                                                  "the merged layer's faces (\"Cu\"), do you "
                                                  "want to continue?"});
    EXPECT_EQ(via->SonLevel, c.newFrom);
    EXPECT_EQ(via->SonToLevel, c.newTo);
    EXPECT_EQ(outside->SonLevel, "TOP");
    EXPECT_EQ(outside->SonToLevel, "0");
  }
}

// Identical names are kept, a stem with _1 and _2 gives the stem back, and anything else,
// including a mix of split depths, different stems or an empty stem, gives "(merged)"; a null
// callback is fine since these stacks hold no metals or vias.
TEST(Merge, SplitLayersGetTheirNameBack) {
  struct Case {
    std::vector<std::string> names;
    std::string merged;
  };
  const Case cases[] = {
      {{"FR4_1", "FR4_2"}, "FR4"},       {{"FR4_1", "FR4_2_1", "FR4_2_2"}, "(merged)"},
      {{"FR4_2_1", "FR4_2_2"}, "FR4_2"}, {{"A_1", "B_2"}, "(merged)"},
      {{"FR4_1", "FR4_1"}, "FR4_1"},     {{"FR4_1", "FR4_x"}, "(merged)"},
      {{"_1", "_2"}, "(merged)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.merged);
    Tstak stak;
    for (const std::string& name : c.names) {
      auto d = TDielectric::CreateFromScratch();
      d->thickness = 10;
      d->erel = 4;
      d->name = name;
      stak.DielectricList.push_back(std::move(d));
    }
    stak.SetDependencies();
    ASSERT_EQ(MergeDielectrics(stak, 0, stak.DielectricCount() - 1, nullptr).outcome,
              MergeOutcome::Merged);
    EXPECT_EQ(stak.GetDielectric(0)->name, c.merged);
  }
  // A split followed by a merge is the layer it was.
  Tstak stak = StackOf({{3}, {10}, {3}});
  stak.SetDependencies();
  // A default split of L1 into L1_1 and L1_2, merged again, gives the name L1 back.
  ASSERT_TRUE(SplitDielectric(stak, 1, {}, nullptr).split);
  stak.SetDependencies();
  ASSERT_EQ(MergeDielectrics(stak, 1, 2, nullptr).outcome, MergeOutcome::Merged);
  EXPECT_EQ(stak.GetDielectric(1)->name, "L1");
}

// Level "1" is the bottom face of the last merged layer, which stays a face, so neither the metal
// nor the via end on it needs moving; the callback would decline but is never asked.
TEST(Merge, NoQuestionForMetalOnLastLayerOrViaEndsOutside) {
  Tstak stak = StackOf({{10}, {10}, {10}});
  AddMetal(stak, "1");
  AddVia(stak, "1", "TOP");
  stak.SetDependencies();
  bool asked = false;
  const MergeResult r = MergeDielectrics(stak, 0, 1, [&](const std::string&) {
    asked = true;
    return false;
  });
  EXPECT_EQ(r.outcome, MergeOutcome::Merged);
  EXPECT_FALSE(asked);
}

TEST(Merge, FewerThanTwoLayersDoesNothing) {
  Tstak stak = StackOf({{10}, {10}});
  stak.SetDependencies();
  // One layer, a reversed range, a last index past the end and a negative first index all give
  // Nothing.
  for (auto [first, last] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 2}, std::pair{-1, 1}}) {
    EXPECT_EQ(MergeDielectrics(stak, first, last, nullptr).outcome, MergeOutcome::Nothing);
  }
  EXPECT_EQ(stak.DielectricCount(), 2);
}
