// The substrate reader's placing of metals and vias on the faces of its layers, compared on
// seeded random substrates with the rule applied one metal and one layer at a time (inserting
// each grown layer as it comes), which the reader now does with an index of heights and
// grown layers put in place at the end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interchange/slm_parser.h"
#include "load_report_support.h"
#include "model/stak.h"
#include "random_stak.h"

using model::TDielectric;
using model::TMetal;
using model::TVia;

namespace {

// Two heights are one face only when they differ by less than 1e-20, so for heights taken from
// RandomSubstrate's table, whose values are equal or at least 1e-6 apart, only equal heights
// match.
bool SameHeight(double a, double b) {
  return std::fabs(a - b) < 1e-20;
}

// Applies the placing rule step by step: vias and metals take levels from matching layer heights,
// metals sharing a layer are turned thin, then each thick metal grows as soon as its face is met,
// a grown layer being inserted at once so that later metals see it. Notes go to the report, when
// one is given, in that same order, and errors ends up naming the thin metals.
void OneByOneMomentumLayers(model::Tstak& stak, std::string& errors, model::LoadReport* report) {
  auto& DielectricList = stak.DielectricList;
  auto& MetalList = stak.MetalList;
  auto& ViaList = stak.ViaList;
  // The line lists are resized to the entry counts so that indexing by entry below stays in range.
  if (report) {
    report->lines.dielectrics.resize(DielectricList.size(), 0);
    report->lines.metals.resize(MetalList.size(), 0);
    report->lines.vias.resize(ViaList.size(), 0);
  }
  // Finds a metal's source line by looking up its address, giving 0 when the metal is not in the
  // list; it is only called while report is set.
  auto metalLine = [&](const TMetal* metal) {
    for (size_t i = 0; i < MetalList.size(); ++i) {
      if (MetalList[i].get() == metal) return report->lines.metals[i];
    }
    return 0;
  };
  // Layer count before any layer is grown; the via pass and the first metal passes use it, while
  // the growth pass rereads the count.
  const int n = stak.DielectricCount();
  if (!ViaList.empty() && n > 0) {
    for (auto& via : ViaList) {
      // Each layer whose height equals the via's sets the via's levels to that layer and the next
      // one; with several such layers the last one wins, as the loop does not stop.
      for (int i = 0; i < n; ++i) {
        if (SameHeight(via->slm_zpos, DielectricList[static_cast<size_t>(i)]->slm_zpos)) {
          via->SonLevel = stak.LayerNumberToString(i);
          via->SonToLevel = stak.LayerNumberToString(i + 1);
        }
      }
    }
  }

  std::string thinList;
  if (!MetalList.empty() && n > 0) {
    for (auto& metal : MetalList) {
      // Only faces with a layer below them count, hence n - 1; the last matching layer wins, and a
      // metal with no match keeps the level it had, possibly preset.
      for (int i = 0; i < n - 1; ++i) {
        if (SameHeight(metal->slm_zpos, DielectricList[static_cast<size_t>(i)]->slm_zpos)) {
          metal->SonLevel = stak.LayerNumberToString(i);
        }
      }
    }

    // Several metals at one height cannot be thick metals: they become thin ones.
    for (auto& dielectric : DielectricList) dielectric->MetalsOnLevel.clear();
    // Metals are grouped by level number; a level whose number falls outside 0..n-1 puts the metal
    // in no group.
    for (auto& metal : MetalList) {
      const int k = stak.LayerStringToNumber(metal->SonLevel);
      if (k >= 0 && k < n)
        DielectricList[static_cast<size_t>(k)]->MetalsOnLevel.push_back(metal.get());
    }
    for (auto& dielectric : DielectricList) {
      // A layer with two or more metals demotes every one of them to Normal with "_thin" appended,
      // so a thick metal there never grows in the pass below; a single metal is left as it is.
      if (dielectric->MetalsOnLevel.size() <= 1) continue;
      for (TMetal* metal : dielectric->MetalsOnLevel) {
        const std::string name = metal->MetalName;
        metal->SonMetalType = "Normal";
        thinList += name + " ";
        metal->MetalName += "_thin";
        if (report) {
          report->Note(metalLine(metal), "metal \"" + name +
                                             "\" shares its level with another metal and is "
                                             "read as the thin metal \"" +
                                             metal->MetalName + "\"");
        }
      }
    }

    // Growth pass, in list order: the layer count is read again on each step, so a layer inserted
    // at i + 1 is itself visited, and with its height of -1 it can match a metal at -1.
    for (size_t mi = 0; mi < MetalList.size(); ++mi) {
      auto& metal = MetalList[mi];
      for (int i = 0; i < stak.DielectricCount() - 1; ++i) {
        TDielectric& dielectric = *DielectricList[static_cast<size_t>(i)];
        if (!SameHeight(metal->slm_zpos, dielectric.slm_zpos)) continue;
        metal->SonLevel = stak.LayerNumberToString(i);
        // Growing up thickens layer i, the layer above the face, by the metal's thickness: a 3 µm
        // metal under a 5 µm layer leaves it 8. The type then becomes ThickMetalModel, so a later
        // matching layer does not grow it again.
        if (metal->SonMetalType == "ThickMetalModelUp") {
          metal->SonMetalType = "ThickMetalModel";
          dielectric.thickness += metal->thickness;
          if (report) {
            report->Note(report->lines.metals[mi],
                         "thick metal \"" + metal->MetalName + "\" grows up: layer \"" +
                             dielectric.name + "\" above it read " +
                             model::FloatToGeneral(metal->thickness) + " µm thicker");
          }
        } else if (metal->SonMetalType == "ThickMetalModelDown") {
          // The metal grows down: a layer of its thickness, of the material below, takes it.
          auto grown = DielectricList[static_cast<size_t>(i + 1)]->Clone();
          // The clone of the layer below takes only the metal's thickness; its other values, such
          // as permittivity, stay those of that layer.
          grown->thickness = metal->thickness;
          grown->name += "_TM";
          // A height of -1 matches no face drawn from real heights, but it does match metals drawn
          // at -1.
          grown->slm_zpos = -1.0;
          stak.InsertDielectric(i + 1, std::move(grown));
          // The metal moves onto the grown layer, and every later layer's index goes up by one.
          metal->SonLevel = stak.LayerNumberToString(i + 1);
          metal->SonMetalType = "ThickMetalModel";
          if (report) {
            auto& lines = report->lines.dielectrics;
            // The report's layer lines shift with the list, the grown layer taking the metal's
            // line, so lines stay aligned with layers.
            lines.insert(lines.begin() + i + 1, report->lines.metals[mi]);
            report->Note(report->lines.metals[mi],
                         "thick metal \"" + metal->MetalName + "\" grows down: layer \"" +
                             DielectricList[static_cast<size_t>(i + 1)]->name + "\" of " +
                             model::FloatToGeneral(metal->thickness) + " µm inserted below it");
          }
        }
      }
    }
  }

  if (report) {
    for (size_t i = 0; i < MetalList.size(); ++i) {
      const TMetal& metal = *MetalList[i];
      // Warnings go only to entries still without a level that have a source line; a preset level
      // counts as placed.
      if (!metal.SonLevel.empty() || report->lines.metals[i] == 0) continue;
      report->Note(report->lines.metals[i],
                   "metal \"" + metal.MetalName + "\" at height " +
                       model::FloatToGeneral(metal.slm_zpos) +
                       " m is not at a face between two layers, left without level",
                   model::Severity::Warning);
    }
    for (size_t i = 0; i < ViaList.size(); ++i) {
      const TVia& via = *ViaList[i];
      if (!via.SonLevel.empty() || report->lines.vias[i] == 0) continue;
      report->Note(report->lines.vias[i],
                   "via \"" + via.MetalName + "\" at height " +
                       model::FloatToGeneral(via.slm_zpos) +
                       " m is not at the bottom of a layer, left without levels",
                   model::Severity::Warning);
    }
  }

  // Empty when no metal was turned thin; otherwise the names, each followed by a space.
  errors = thinList.empty()
               ? std::string()
               : "The following metals layers have been set to thin metal: " + thinList;
}

// Layers, metals and vias at heights drawn from a few values, so that faces are shared,
// metals pile up on one level and some sit at -1, the height of grown layers.
model::Tstak RandomSubstrate(random_stak::Draw& draw) {
  // 2e-6 appears twice to make shared faces likelier, and -1.0 is the height grown layers get, so
  // metals can land on them.
  model::Tstak stak;
  const double heights[] = {0, 1e-6, 2e-6, 2e-6, 5e-6, -1.0, 1e-5};
  auto height = [&] { return heights[draw.Below(7)]; };
  // Layers are named from the countdown, L<k> first down to L0, with small whole-number thickness
  // and permittivity.
  for (int k = draw.Below(6); k >= 0; --k) {
    auto d = TDielectric::CreateFromScratch();
    d->name = "L" + std::to_string(k);
    d->thickness = 1 + draw.Below(9);
    d->erel = 1 + draw.Below(5);
    d->slm_zpos = height();
    stak.DielectricList.push_back(std::move(d));
  }
  const char* types[] = {"Normal", "ThickMetalModelUp", "ThickMetalModelDown", "General"};
  for (int k = draw.Below(8); k > 0; --k) {
    auto m = TMetal::CreateFromScratch();
    m->MetalName = m->LayerName = "M" + std::to_string(k);
    m->SonMetalType = types[draw.Below(4)];
    // A metal thickness of 0 can be drawn, which gives a grown layer of zero thickness.
    m->thickness = draw.Below(5);
    m->slm_zpos = height();
    // Some metals start with a level, GND or a small number, so that levels not given by heights
    // also reach the grouping into thin metals.
    if (draw.Chance(10)) m->SonLevel = draw.Chance(50) ? "GND" : std::to_string(draw.Below(4));
    stak.MetalList.push_back(std::move(m));
  }
  for (int k = draw.Below(4); k > 0; --k) {
    auto v = TVia::CreateFromScratch();
    v->MetalName = v->LayerName = "V" + std::to_string(k);
    v->slm_zpos = height();
    stak.ViaList.push_back(std::move(v));
  }
  return stak;
}

// Renders every layer's name, thickness and height, then each entry's levels and type, so one
// string comparison covers the whole placing.
std::string Levels(const model::Tstak& stak) {
  std::string text;
  for (const auto& d : stak.DielectricList) {
    text += d->name + " " + model::FloatToGeneral(d->thickness) + " " +
            model::FloatToGeneral(d->slm_zpos) + "\n";
  }
  for (const auto& m : stak.MetalList)
    text += m->MetalName + "@" + m->SonLevel + " " + m->SonMetalType + "\n";
  for (const auto& v : stak.ViaList)
    text += v->MetalName + "@" + v->SonLevel + "-" + v->SonToLevel + "\n";
  return text;
}

}  // namespace

TEST(SlmProperties, IndexedPlacingMatchesTheRuleAppliedOneLayerAtATime) {
  int grown = 0, onGrown = 0;  // seeds where layers were grown, and metals sat on them
  for (uint32_t seed : random_stak::Seeds(2000)) {
    SCOPED_TRACE("STAKWISE_SEED=" + std::to_string(seed));
    random_stak::Draw draw(seed);
    model::Tstak a = RandomSubstrate(draw);
    model::Tstak b;
    // b is built by copying every entry of a before either is placed, so both rules start from the
    // same substrate.
    for (const auto& d : a.DielectricList)
      b.DielectricList.push_back(std::make_unique<TDielectric>(*d));
    for (const auto& m : a.MetalList) b.MetalList.push_back(std::make_unique<TMetal>(*m));
    for (const auto& v : a.ViaList) b.ViaList.push_back(std::make_unique<TVia>(*v));
    model::LoadReport reportA, reportB;
    // Both reports get the same source lines, layers from 1, metals from 20 and vias from 40, so
    // notes and inserted layer lines can be told apart.
    for (model::LoadReport* r : {&reportA, &reportB}) {
      for (size_t i = 0; i < a.DielectricList.size(); ++i)
        r->lines.dielectrics.push_back(int(i) + 1);
      for (size_t i = 0; i < a.MetalList.size(); ++i) r->lines.metals.push_back(int(i) + 20);
      for (size_t i = 0; i < a.ViaList.size(); ++i) r->lines.vias.push_back(int(i) + 40);
    }
    // Layer count before placing, compared afterwards to tell whether any layer was grown.
    const size_t layers = a.DielectricList.size();
    std::string errorsA, errorsB;
    interchange::SetMomentumLayers(a, errorsA, &reportA);
    OneByOneMomentumLayers(b, errorsB, &reportB);
    ASSERT_EQ(Levels(a), Levels(b));
    EXPECT_EQ(errorsA, errorsB);
    EXPECT_EQ(test_support::NoteTexts(reportA), test_support::NoteTexts(reportB));
    EXPECT_EQ(reportA.lines.dielectrics, reportB.lines.dielectrics);
    if (a.DielectricList.size() > layers) ++grown;
    // A seed counts once when some metal drawn at -1 ended on a grown layer, the case where a
    // metal lands on a layer inserted during placing.
    for (const auto& m : a.MetalList) {
      const int k = a.LayerStringToNumber(m->SonLevel);
      if (k >= 0 && k < a.DielectricCount() && a.DielectricList[size_t(k)]->name.ends_with("_TM") &&
          m->slm_zpos == -1.0) {
        ++onGrown;
        break;
      }
    }
  }
  // The minimum counts are checked only when Seeds(2) yields two seeds; otherwise they are not
  // asserted.
  if (random_stak::Seeds(2).size() == 2) {
    EXPECT_GT(grown, 100);
    EXPECT_GT(onGrown, 5);
  }
}
