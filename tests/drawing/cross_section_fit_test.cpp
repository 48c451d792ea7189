// The cross-section fitted to its width: columns, elided names, via labels that keep apart and
// level labels thinned where they would collide.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "drawing/cross_section.h"
#include "drawing/svg_writer.h"
#include "stack_builder.h"

namespace {

using drawing::Alignment;
using drawing::Columns;
using drawing::Scene;
using drawing::SceneLabel;
using drawing::StakObject;
using drawing_test::Labels;
using drawing_test::LabelsWithText;
using drawing_test::RectanglesOf;
using drawing_test::StackBuilder;

constexpr int kProportional = drawing::kProportionalMode;
constexpr int kSemi = drawing::kSemiProportionalMode;
constexpr int kFixed = drawing::kFixedMode;

int Width(const std::string& text) {
  return drawing::EstimatedTextWidth(text, 11);
}

// Left and right end of a label as the default measure lays it out.
std::array<int, 2> Extent(const SceneLabel& l) {
  const int w = Width(l.text);
  const int left = l.alignment == Alignment::Left    ? l.x
                   : l.alignment == Alignment::Right ? l.x - w
                                                     : l.x - w / 2;
  return {left, left + w};
}

bool Overlap(const SceneLabel& a, const SceneLabel& b, int height) {
  const auto ea = Extent(a), eb = Extent(b);
  return ea[0] < eb[1] && eb[0] < ea[1] && std::abs(a.y - b.y) < height;
}

// A stack-up with everything that carries text: long names, losses, one to five metals per
// level and vias in every kind of slot.
StackBuilder BusyStack() {
  StackBuilder b;
  b.Diel(20, 3.5, 0, "Solder_mask_and_protective_coating_layer");
  b.Diel(100, 4.4, 0.02, "Prepreg_2116_resin_rich_from_the_second_supplier");
  b.Diel(35, 11.9, 0, "Si");
  b.Diel(200, 4.4, 0, "Core_FR4_high_Tg_halogen_free_laminate");
  for (int k = 0; k < 5; ++k) b.Metal("2", 0.5, "Signal_layer_routing_" + std::to_string(k));
  b.Metal("0", 35, "Top_copper_with_a_long_layout_layer_name", "Normal").sigma = 5.8e7;
  b.Metal("1", 17, "Inner1_plane", "ThickMetalModel").sigma = 5.8e7;
  b.Metal("1", 17, "Inner1_signal", "ThickMetalModel");
  b.Via("TOP", "0", "Microvia_laser_drilled_top_to_inner");
  b.Via("0", "2", "Buried_via_between_inner_layers");
  b.Via("2", "GND", "Through_hole_plated_with_copper");
  return b;
}

}  // namespace

TEST(ColumnsForWidth, KeepsTheDesignedColumnsAndScalesTheArea) {
  const struct {
    int width, nameRoom;
    int bandRight, areaRight, nameLeft, erRight;
  } cases[] = {
      {850, 0, 800, 600, 650, 790},       // the designed layout
      {850, 500, 800, 600, 650, 790},     // no extra width to give to names
      {1250, 0, 1200, 1000, 1050, 1190},  // wider: the area grows
      {1250, 60, 1200, 940, 990, 1190},   // ... and the names get what they need
      {1250, 500, 1200, 900, 950, 1190},  // ... up to a quarter of the extra width
      {700, 0, 650, 450, 500, 640},       // narrower: the area shrinks
      {660, 0, 610, 410, 460, 600},       // the narrowest layout in columns
  };
  for (const auto& c : cases) {
    const Columns col = drawing::ColumnsForWidth(c.width, c.nameRoom);
    EXPECT_EQ(
        (std::array{col.bandLeft, col.bandRight, col.areaLeft, col.areaRight, col.lossRight,
                    col.nameLeft, col.erRight, col.levelLabelRight, col.thicknessLabel}),
        (std::array{50, c.bandRight, 220, c.areaRight, c.areaRight, c.nameLeft, c.erRight, 40, 60}))
        << c.width << " / " << c.nameRoom;
  }
  // The area maps its designed columns linearly; at the designed width unchanged.
  const Columns design = drawing::ColumnsForWidth(850);
  const Columns wide = drawing::ColumnsForWidth(1230);
  for (int x : {220, 300, 380, 600}) EXPECT_EQ(design.Area(x), x);
  EXPECT_EQ((std::array{wide.Area(220), wide.Area(410), wide.Area(600)}),
            (std::array{220, 410 + 190, 980}));
}

TEST(ElideToWidth, CutsAtTheEndAndOnlyBetweenCharacters) {
  auto chars = [](std::string_view t) {
    int n = 0;
    for (unsigned char c : t) n += (c & 0xC0) != 0x80;
    return n * 10;  // every character 10 pixels
  };
  const struct {
    std::string text;
    int maxWidth;
    std::string expected;
  } cases[] = {
      {"Core", 40, "Core"}, {"Core", 100, "Core"}, {"Core_FR4", 50, "Core…"},
      {"ΩΩΩΩΩ", 30, "ΩΩ…"}, {"Core", 10, "…"},     {"Core", 9, ""},
      {"", 0, ""},          {"Core", -5, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drawing::ElideToWidth(c.text, c.maxWidth, chars), c.expected)
        << c.text << " in " << c.maxWidth;
  }
}

TEST(ColumnsForWidth, NarrowSurfacesGetTheCompactLayout) {
  const struct {
    int width;
    bool compact;
    int bandRight, areaLeft, areaRight, erRight;
  } cases[] = {
      {659, true, 651, 58, 643, 647},   {300, true, 292, 58, 284, 288},
      {240, true, 232, 58, 224, 228},   {100, true, 232, 58, 224, 228},  // the narrowest compact
      {660, false, 610, 220, 410, 600},
  };
  for (const auto& c : cases) {
    const Columns col = drawing::ColumnsForWidth(c.width);
    EXPECT_EQ((std::array{int(col.compact), col.bandLeft, col.bandRight, col.areaLeft,
                          col.areaRight, col.erRight}),
              (std::array{int(c.compact), 50, c.bandRight, c.areaLeft, c.areaRight, c.erRight}))
        << c.width;
  }
}

// Narrower than the columns need, each dielectric gets one line over its band: thickness, name
// and permittivity, clear of the metals' labels; the via labels keep apart and every text stays
// on the surface.
TEST(DrawStackup, CompactLayoutKeepsEveryTextOnANarrowSurface) {
  for (int width : {240, 280, 320, 500, 659}) {
    StackBuilder b = BusyStack();
    const Scene scene = b.Draw(kSemi, 900, drawing::kShowResistance, {}, 0.01, 500, width);
    const auto labels = Labels(scene);
    for (const auto& l : labels) {
      const auto e = Extent(l);
      EXPECT_GE(e[0], 0) << width << ": " << l.text;
      EXPECT_LE(e[1], width) << width << ": " << l.text;
      EXPECT_FALSE(l.text.starts_with("rho=")) << width;  // the loss is left to the tooltip
    }
    std::vector<SceneLabel> metalLabels, dielectricLines, viaLabels;
    for (const auto& l : labels) {
      if (l.alignment == Alignment::Center) viaLabels.push_back(l);
      if (l.text.find("Ohm/sq") != std::string::npos ||
          l.text.find("Lossless") != std::string::npos) {
        metalLabels.push_back(l);
      }
      for (const auto& m : b.stak.MetalList) {
        if (l.text.find(m->LayerName.substr(0, 6)) != std::string::npos) metalLabels.push_back(l);
      }
    }
    for (const auto& d : b.stak.DielectricList) {
      const auto band = RectanglesOf(scene, d.get()).at(0);
      const SceneLabel* er = nullptr;
      for (const auto& l : labels) {
        if (l.text.starts_with("er=") && l.y >= std::min(band.y1, band.y2) &&
            l.y < std::max(band.y1, band.y2) && !er) {
          er = &l;
        }
      }
      ASSERT_TRUE(er) << width << ": " << d->name;
      EXPECT_EQ(er->x, std::max(width, drawing::kNarrowestWidth) - 12) << width;
      // The thickness and the name on the same line, the name whole or cut at its end.
      bool named = false;
      for (const auto& l : labels) {
        if (l.y != er->y || l.alignment == Alignment::Center) continue;
        dielectricLines.push_back(l);
        if (l.alignment != Alignment::Left) continue;
        const std::string kept =
            l.text.ends_with("…") ? l.text.substr(0, l.text.size() - 3) : l.text;
        named = named || (!kept.empty() && d->name.starts_with(kept));
      }
      EXPECT_TRUE(named) << width << ": " << d->name;
    }
    for (const auto& line : dielectricLines) {
      for (const auto& m : metalLabels) {
        EXPECT_FALSE(Overlap(line, m, 13)) << width << ": " << line.text << " / " << m.text;
      }
    }
    for (size_t i = 0; i < viaLabels.size(); ++i) {
      for (size_t j = i + 1; j < viaLabels.size(); ++j) {
        EXPECT_FALSE(Overlap(viaLabels[i], viaLabels[j], 13))
            << width << ": " << viaLabels[i].text << " / " << viaLabels[j].text;
      }
    }
  }
}

TEST(DrawStackup, EveryTextFitsItsWidthFromTheNarrowestUp) {
  for (int width : {660, 700, 800, 850, 900, 1200, 1600, 2400}) {
    StackBuilder b = BusyStack();
    const Scene scene = b.Draw(kSemi, 900, drawing::kShowResistance, {}, 0.01, 500, width);
    const int right = std::max(width, drawing::kMinimumWidth);
    const auto labels = Labels(scene);
    for (const auto& l : labels) {
      const auto e = Extent(l);
      EXPECT_GE(e[0], 0) << width << ": " << l.text;
      EXPECT_LE(e[1], right - 40) << width << ": " << l.text;  // inside the band's margin
    }
    // Every band shows its permittivity at the band's right end, and its name clear of it.
    for (const auto& d : b.stak.DielectricList) {
      const auto band = RectanglesOf(scene, d.get()).at(0);
      const int row = static_cast<int>(drawing::RoundHalfEven((band.y1 + band.y2) / 2.0)) - 5;
      const SceneLabel* er = nullptr;
      const SceneLabel* name = nullptr;
      for (const auto& l : labels) {
        if (l.y != row) continue;
        if (l.text.starts_with("er=")) er = &l;
        if (l.alignment == Alignment::Left && l.x > 400) name = &l;
      }
      ASSERT_TRUE(er && name) << width << ": " << d->name;
      EXPECT_EQ(er->x, right - 60) << width;
      EXPECT_LT(Extent(*name)[1], Extent(*er)[0]) << width << ": " << name->text;
      const std::string kept =
          name->text.ends_with("…") ? name->text.substr(0, name->text.size() - 3) : name->text;
      EXPECT_TRUE(d->name.starts_with(kept)) << name->text;
    }
    // Via columns move with the area but never get wider than designed.
    for (const auto& via : b.stak.ViaList) {
      for (const auto& r : RectanglesOf(scene, via.get())) {
        EXPECT_LE(r.x2 - r.x1, 60) << width;
        EXPECT_GE(r.x2 - r.x1, 10) << width;
      }
    }
    // Labels of metals keep apart, and so do labels of vias.
    auto kind = [](const SceneLabel& l) {
      return l.alignment == Alignment::Center ? 2 : (l.x > 200 && l.opaque ? 1 : 0);
    };
    for (size_t i = 0; i < labels.size(); ++i) {
      for (size_t j = i + 1; j < labels.size(); ++j) {
        if (kind(labels[i]) != 0 && kind(labels[i]) == kind(labels[j])) {
          EXPECT_FALSE(Overlap(labels[i], labels[j], 13))
              << width << ": " << labels[i].text << " / " << labels[j].text;
        }
      }
    }
  }
}

TEST(DrawStackup, WideSurfacesShowLongNamesWhole) {
  StackBuilder b = BusyStack();
  const Scene narrow = b.Draw(kFixed, 900, 1, {}, 0.01, 5, 850);
  const Scene wide = b.Draw(kFixed, 900, 1, {}, 0.01, 5, 2400);
  for (const auto& d : b.stak.DielectricList) {
    EXPECT_EQ(LabelsWithText(wide, d->name).size(), 1u) << d->name;
  }
  EXPECT_TRUE(LabelsWithText(narrow, "Core_FR4_high_Tg_halogen_free_laminate").empty());
  EXPECT_EQ(LabelsWithText(wide, " Top_copper_with_a_long_layout_layer_name ").size(), 1u);
}

TEST(DrawStackup, ElidedLabelsOfMetalsAndViasLeaveAreasForTheirTooltips) {
  StackBuilder b;
  b.Diel(1);
  b.Diel(1);
  auto& metal = b.Metal(
      "0", 0, "A_very_long_layout_layer_name_for_a_thin_metal_on_the_top_level_of_the_whole_board",
      "Normal");
  auto& via = b.Via("TOP", "0", "A_very_long_via_layer_name_in_one_column");
  const Scene scene = b.Draw(kFixed);
  ASSERT_EQ(scene.labelAreas.size(), 2u);
  EXPECT_EQ(scene.labelAreas[0].theObject, StakObject(&metal));
  EXPECT_EQ(scene.labelAreas[1].theObject, StakObject(&via));
  // The metal's label reaches above its four-pixel bar; its area covers the label.
  const auto bar = RectanglesOf(scene, &metal).at(0);
  const auto& area = scene.labelAreas[0];
  EXPECT_LT(area.ymin, std::min(bar.y1, bar.y2));
  EXPECT_EQ(area.xmin, 230);
  EXPECT_LE(area.xmax, 590);
  // Both texts were cut.
  int cut = 0;
  for (const auto& l : Labels(scene)) cut += l.text.find("…") != std::string::npos;
  EXPECT_EQ(cut, 2);
}

TEST(DrawStackup, ViaLabelsInOneSlotKeepApart) {
  // Vias of one layer name share a column; those from one level start their labels on one row.
  const struct {
    std::vector<std::array<const char*, 3>> vias;  // from, to, layer name
  } cases[] = {
      {{{"TOP", "GND", "V1"}, {"TOP", "2", "V1"}, {"TOP", "1", "V1"}}},
      {{{"0", "GND", "VA"}, {"0", "2", "VB"}, {"1", "2", "VC"}, {"0", "GND", "VD"}}},
  };
  for (const auto& c : cases) {
    StackBuilder b;
    for (int i = 0; i < 4; ++i) b.Diel(1);
    for (const auto& v : c.vias) b.Via(v[0], v[1], v[2]);
    const Scene scene = b.Draw(kFixed, 600);
    std::vector<SceneLabel> labels;
    for (const auto& l : Labels(scene)) {
      if (l.alignment == Alignment::Center) labels.push_back(l);
    }
    ASSERT_EQ(labels.size(), c.vias.size());
    for (size_t i = 0; i < labels.size(); ++i) {
      // Each label stays on its own via.
      const auto r = RectanglesOf(scene, b.stak.ViaList[i].get()).at(0);
      EXPECT_GE(labels[i].y, std::min(r.y1, r.y2)) << labels[i].text;
      EXPECT_LE(labels[i].y + 13, std::max(r.y1, r.y2)) << labels[i].text;
      for (size_t j = i + 1; j < labels.size(); ++j) {
        EXPECT_FALSE(Overlap(labels[i], labels[j], 13))
            << labels[i].text << " / " << labels[j].text;
      }
    }
  }
}

TEST(DrawStackup, LevelLabelsThatWouldCollideAreThinnedOut) {
  StackBuilder b;
  b.Diel(100);
  for (int i = 0; i < 6; ++i) b.Diel(0.2);
  b.Diel(100);
  b.Metal("3", 0.1, "M3", "Normal");  // a level holding a metal is kept first
  const Scene scene = b.Draw(kProportional, 700);
  std::vector<SceneLabel> levels;
  for (const auto& l : Labels(scene)) {
    if (l.x == 40) levels.push_back(l);
  }
  std::vector<std::string> texts;
  for (const auto& l : levels) texts.push_back(l.text);
  // Levels 0 to 6 lie within a few pixels: only the one with the metal is printed.
  EXPECT_EQ(texts, (std::vector<std::string>{"3", "GND"}));
  for (size_t i = 0; i + 1 < levels.size(); ++i) {
    EXPECT_GE(levels[i + 1].y - levels[i].y, 13);
  }
  // With room enough every level keeps its label.
  const Scene tall = b.Draw(kFixed, 700);
  int count = 0;
  for (const auto& l : Labels(tall)) count += l.x == 40;
  EXPECT_EQ(count, 8);
}
