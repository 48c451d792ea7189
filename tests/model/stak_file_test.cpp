/*
 * Tests the native stack-up text in both directions. Writer tests build entries by hand and
 * compare `GetAsString` or `BuildStakText` output character for character. Reader tests feed lines
 * through `ParseStakString` or `ReadStakText` and inspect the resulting lists. Round-trip tests
 * write, read and write again, and require identical joined text. GDSLAYER and DXFLAYER lines are
 * separate from the entry lines and reach only entries read before them, so the order of lines in
 * every read matters.
 */
#include "model/stak_file.h"

#include <gtest/gtest.h>

using namespace model;

namespace {

// Parses the lines one by one in the given order and does not call `SetDependencies`, so the
// result shows parsing alone; mapping lines in the list only reach entries listed above them.
Tstak ReadLines(std::initializer_list<std::string_view> lines) {
  Tstak stak;
  for (auto line : lines) stak.ParseStakString(line);
  return stak;
}

}  // namespace

// Each expected string is exact, including the trailing blank after a Volume via's fill kind, so
// any change to spacing, quoting or field order fails here.
TEST(StakWriter, ExampleLinesComeOutExactly) {
  Tstak stak;
  auto d = TDielectric::CreateFromScratch();
  d->thickness = 100;
  d->erel = 4.4;
  d->tane = 0.02;
  // mrel 1 and the name "new" come from `CreateFromScratch`; the sixth field is the conductivity,
  // as the `1E20` case further down shows.
  EXPECT_EQ(d->GetAsString(), "DIEL 100 4.4 1 0.02 0 0 \"new\"");

  auto metal = TMetal::CreateFromScratch();
  metal->SonLevel = "0";
  metal->LayerName = "M1";
  metal->thickness = 35;
  EXPECT_EQ(metal->GetAsString(),
            "METAL M1 0 0 0 0 0 1 \"NewMetal\" 0 \"ThickMetalModel\" INF 35 0 2 \"Default\"");
  // With no layer name the entry is written as a MATERIAL line without layer and level fields; its
  // default sigma of 1e20 prints as INF, like the scratch metal's.
  EXPECT_EQ(TMetal::CreateLossLess()->GetAsString(),
            "MATERIAL \"Lossless\" 0 0 0 0 1 \"Normal\" INF 0 0 2");

  auto via = TVia::CreateFromScratch();
  via->SonLevel = "0";
  via->SonToLevel = "GND";
  via->LayerName = "V1";
  EXPECT_EQ(via->GetAsString(),
            "VIA V1 0 0 0 0 0 1 \"NewVia\" 0 GND \"Volume\" INF 10 0 2 \"Default\" \"PadsOff\" "
            "100 \"Solid\" ");
  // The lossless via still writes its thickness 10, fill factor 100 and fill kind, but no levels.
  EXPECT_EQ(TVia::CreateLossLess()->GetAsString(),
            "VMATERIAL \"Lossless\" 0 0 0 1 \"Volume\" INF 10 100 \"Solid\" ");

  // Mappings are not part of the entry's own line; `BuildStakText` adds one line each after it,
  // GDS before DXF, which gives three lines for a single metal.
  metal->GDSLayer = "31;0";
  metal->DXFLayer = "METAL1";
  stak.MetalList.push_back(std::move(metal));
  TextLines lines = BuildStakText(stak);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "GDSLAYER M1 31;0");
  EXPECT_EQ(lines[2], "DXFLAYER M1 METAL1");
}

// Checks which optional tail fields each entry writes and how conductivities are formatted.
TEST(StakWriter, TailsAndConductivities) {
  TMetal metal;
  metal.LayerName = "M2";
  metal.SonLevel = "1";
  // A cross-section makes the metal write its long tail: subsection limits 1 100 1 100, the
  // edge-mesh flag, the cross-section and both roughness values.
  metal.crossSection = "rect";
  metal.topRough = 0.3;
  // A conductivity of 2e19 also prints as INF.
  metal.sigma = 2e19;
  EXPECT_EQ(metal.GetAsString(),
            "METAL M2 0 0 0 0 0 1 \"NewMetal\" 1 \"ThickMetalModel\" INF 0 0 2 \"Default\" 1 100 "
            "1 100 \"EdgeMeshOn\" \"rect\" 0.3 0 ");
  // Without a layer name the MATERIAL line drops the subsection limits and edge-mesh flag, but
  // keeps cross-section and roughness; 5.8e7 prints in full as 58000000.
  metal.LayerName.clear();
  metal.sigma = 5.8e7;
  EXPECT_EQ(metal.GetAsString(),
            "MATERIAL \"NewMetal\" 0 0 0 0 1 \"ThickMetalModel\" 58000000 0 0 2 \"rect\" 0.3 0 ");

  TDielectric d;
  // A dielectric writes a large conductivity as 1E20 rather than INF.
  d.sigma = 1e20;
  EXPECT_EQ(d.GetAsString(), "DIEL 0 1 1 0 0 1E20 \"new\"");

  // A Volume via's line is written with pads and a fill factor; the via stays as it was, and
  // the repair puts the written values into it.
  TVia via;
  via.LayerName = "V";
  via.SonLevel = "TOP";
  via.SonToLevel = "0";
  // An empty pads value and a fill factor of 0 are what a Volume via without a tail holds; the
  // writer puts PadsOff and 100 in the text without changing these fields.
  via.pads.clear();
  via.fillfactor = 0;
  EXPECT_EQ(via.GetAsString(),
            "VIA V 0 0 0 0 0 1 \"NewVia\" TOP 0 \"Volume\" INF 10 0 2 \"Default\" \"PadsOff\" 100 "
            "\"Solid\" ");
  EXPECT_EQ(via.pads, "");
  EXPECT_EQ(via.fillfactor, 0);
  // Returns true because it filled in values; the second call finds nothing left to change and
  // returns false.
  EXPECT_TRUE(RepairViaTail(via));
  EXPECT_EQ(via.pads, "PadsOff");
  EXPECT_EQ(via.fillfactor, 100);
  EXPECT_FALSE(RepairViaTail(via));
  // A Normal via carries no tail, so empty pads stay empty and the line ends after "Default".
  via.SonMetalType = "Normal";
  via.pads.clear();
  EXPECT_FALSE(RepairViaTail(via));  // no tail, nothing written for it
  EXPECT_EQ(via.GetAsString(),
            "VIA V 0 0 0 0 0 1 \"NewVia\" TOP 0 \"Normal\" INF 10 0 2 \"Default\"");
}

TEST(StakReader, MixedFileReadsAsDocumented) {
  // The data file lies under the directory given by `STAKWISE_TEST_DATA`; the expected values
  // below depend on that file's contents.
  TextFile file = ReadTextFile(STAKWISE_TEST_DATA "/mixed.stak");
  Tstak stak;
  ReadStakText(stak, file.lines);
  ASSERT_EQ(stak.DielectricCount(), 3);
  EXPECT_EQ(stak.DielectricList[0]->name, "FR4 core");
  EXPECT_EQ(stak.DielectricList[0]->tane, 0.02);
  EXPECT_EQ(stak.DielectricList[1]->thickness, 35);
  EXPECT_EQ(stak.DielectricList[1]->name, "Air");
  // A DIEL line with only a thickness.
  EXPECT_EQ(stak.DielectricList[2]->thickness, 2);
  EXPECT_EQ(stak.DielectricList[2]->erel, 0);
  EXPECT_EQ(stak.DielectricList[2]->name, "");

  ASSERT_EQ(stak.MetalCount(), 3);
  const TMetal& m1 = *stak.MetalList[0];
  EXPECT_EQ(m1.sigma, 1e20);
  EXPECT_EQ(m1.color, 3);
  EXPECT_EQ(m1.MetalName, "Copper");
  EXPECT_EQ(m1.GDSLayer, "");  // the mapping lines stood above the metal
  EXPECT_EQ(m1.DXFLayer, "METAL1");
  EXPECT_EQ(m1.xmin, 0);  // no tail: subsection limits read as 0
  EXPECT_EQ(m1.xmax, 0);
  EXPECT_EQ(m1.useEdgeMesh, "");
  // Reading leaves `son_index` at the creation value -1.
  EXPECT_EQ(m1.son_index, -1);
  const TMetal& m2 = *stak.MetalList[1];
  EXPECT_EQ(m2.MetalName, "Gold plated");
  EXPECT_EQ(m2.sigma, 4.1e7);
  EXPECT_EQ(m2.filltype, "Conformal");
  // The tail gives the x limits, then the y limits.
  EXPECT_EQ(m2.xmin, 2);
  EXPECT_EQ(m2.xmax, 50);
  EXPECT_EQ(m2.ymin, 3);
  EXPECT_EQ(m2.ymax, 60);
  EXPECT_EQ(m2.useEdgeMesh, "EdgeMeshOff");
  EXPECT_EQ(m2.crossSection, "rect");
  EXPECT_EQ(m2.botRough, 0.4);
  // A MATERIAL line carries none of these fields, so they keep the creation defaults, unlike `m1`,
  // a METAL line without a tail whose limits read as 0.
  const TMetal& lossless = *stak.MetalList[2];
  EXPECT_EQ(lossless.filltype, "Default");
  EXPECT_EQ(lossless.xmax, 100);
  EXPECT_EQ(lossless.useEdgeMesh, "EdgeMeshOn");
  EXPECT_TRUE(lossless.LayerName.empty());

  ASSERT_EQ(stak.ViaCount(), 2);
  EXPECT_EQ(stak.ViaList[0]->DXFLayer, "VIA ONE");  // quoted mapping, without quotes
  EXPECT_EQ(stak.ViaList[0]->SonToLevel, "GND");
  EXPECT_EQ(stak.ViaList[1]->pads, "PadsOff");
  EXPECT_EQ(stak.ViaList[1]->numSheets, 2);
}

TEST(StakReader, KeywordAndMappingRules) {
  // The lines cover these cases: a via sharing a metal's layer name, two metals with the same
  // name, a lower-case name, a lower-case keyword, a quoted name, and a metal placed after the
  // mappings.
  Tstak stak = ReadLines({
      "METAL M1 0 0 0 0 0 1 \"A\" 0 \"Normal\" INF 1 0 2 \"Default\"",
      "VIA M1 0 0 0 0 0 1 \"V\" 0 GND \"Normal\" INF 1 0 2 \"Default\"",
      "METAL M1 0 0 0 0 0 1 \"B\" 1 \"Normal\" INF 1 0 2 \"Default\"",
      "METAL m1 0 0 0 0 0 1 \"C\" 1 \"Normal\" INF 1 0 2 \"Default\"",
      "GDSLAYER M1 31;0",
      "gdslayer M1 77",
      "GDSLAYER \"M1\" 78",
      "METAL M1 0 0 0 0 0 1 \"D\" 1 \"Normal\" INF 1 0 2 \"Default\"",
  });
  ASSERT_EQ(stak.MetalCount(), 4);
  // Neither the lower-case keyword line nor the quoted-name line replaces 31;0 on the two M1
  // metals.
  EXPECT_EQ(stak.MetalList[0]->GDSLayer, "31;0");
  EXPECT_EQ(stak.MetalList[1]->GDSLayer, "31;0");
  EXPECT_EQ(stak.MetalList[2]->GDSLayer, "");  // letter case of the layer name counts
  EXPECT_EQ(stak.MetalList[3]->GDSLayer, "");  // below the mapping line
  // Mappings go by layer name, so the via named M1 receives the mapping as well.
  EXPECT_EQ(stak.ViaList[0]->GDSLayer, "31;0");
  // A Normal via has no tail: empty pads and kind, fill factor 100.
  EXPECT_EQ(stak.ViaList[0]->pads, "");
  EXPECT_EQ(stak.ViaList[0]->voltype, "");
  EXPECT_EQ(stak.ViaList[0]->fillfactor, 100);

  // Each of the two mapped metals writes its own line.
  TextLines lines = BuildStakText(stak);
  int gdsLines = 0;
  for (auto line : lines) gdsLines += line == "GDSLAYER M1 31;0";
  // Each line must match the whole text exactly, so only the three entries holding 31;0 count.
  EXPECT_EQ(gdsLines, 3);  // two metals and the via
}

TEST(StakReader, BadValuesReadAsZeroAndLongLinesWhole) {
  // abc, -INF and 1,5 are each read as 0; the METAL line is cut short after its layer name, so its
  // remaining numbers read as 0 too.
  Tstak stak = ReadLines({"DIEL abc -INF 1,5", "METAL M1 x"});
  ASSERT_EQ(stak.DielectricCount(), 1);
  EXPECT_EQ(stak.DielectricList[0]->thickness, 0);
  EXPECT_EQ(stak.DielectricList[0]->erel, 0);
  EXPECT_EQ(stak.DielectricList[0]->mrel, 0);
  EXPECT_EQ(stak.MetalList[0]->growth, 0);
  EXPECT_EQ(stak.MetalList[0]->sigma, 0);

  // A 100000-character name is kept whole, so line length is not limited when reading.
  std::string longName(100000, 'n');
  Tstak big = ReadLines({"DIEL 1 2 1 0 0 0 \"" + longName + "\""});
  ASSERT_EQ(big.DielectricCount(), 1);
  EXPECT_EQ(big.DielectricList[0]->name, longName);
}

// A mapping value containing blanks is written in quotes, and reading it back strips them.
TEST(StakRoundTrip, MappingWithBlanksIsQuotedAndComesBack) {
  Tstak stak;
  auto metal = TMetal::CreateFromScratch();
  metal->LayerName = "M1";
  metal->SonLevel = "0";
  metal->DXFLayer = "METAL 1 TOP";
  metal->GDSLayer = "31;0";
  stak.MetalList.push_back(std::move(metal));
  TextLines lines = BuildStakText(stak);
  EXPECT_EQ(lines[1], "GDSLAYER M1 31;0");
  EXPECT_EQ(lines[2], "DXFLAYER M1 \"METAL 1 TOP\"");
  Tstak back;
  ReadStakText(back, lines);
  EXPECT_EQ(back.MetalList[0]->DXFLayer, "METAL 1 TOP");
  // Writing the read-back model again must reproduce the first text exactly.
  EXPECT_EQ(BuildStakText(back).Joined(), lines.Joined());
}

// An entry written without a level loses its mapping lines; placed entries that share its layer
// name must not pick up its mappings when read back.
TEST(StakWriter, MappingLinesOnlyForEntriesWhoseLayerNameIsWritten) {
  // Each case: a placed metal and via on layer M1 without mappings, and one more entry that
  // carries the layer name M1 and mappings but is written without a level.
  struct Case {
    const char* what;
    bool metal;
    const char* level;
    const char* toLevel;
  } cases[] = {
      {"metal without level", true, "", ""},
      {"via without start level", false, "", "GND"},
      {"via without end level", false, "0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The placed M1 metal and via have no mappings of their own, so any mapping line in the output
    // could only come from the added entry.
    Tstak stak = ReadLines({
        "DIEL 10 4 1 0 0 0 \"a\"",
        "METAL M1 0 0 0 0 0 1 \"A\" 0 \"Normal\" INF 1 0 2 \"Default\"",
        "VIA M1 0 0 0 0 0 1 \"V\" 0 GND \"Normal\" INF 1 0 2 \"Default\"",
    });
    if (c.metal) {
      auto m = TMetal::CreateFromScratch();
      m->LayerName = "M1";
      m->SonLevel = c.level;
      m->GDSLayer = "99;1";
      m->DXFLayer = "LOST";
      stak.MetalList.push_back(std::move(m));
    } else {
      auto v = TVia::CreateFromScratch();
      v->LayerName = "M1";
      v->SonLevel = c.level;
      v->SonToLevel = c.toLevel;
      v->GDSLayer = "99;1";
      v->DXFLayer = "LOST";
      stak.ViaList.push_back(std::move(v));
    }
    TextLines lines = BuildStakText(stak);
    for (auto line : lines) {
      // Field 1 is the keyword, so no line of either mapping kind may appear.
      EXPECT_NE(GetField(1, line, true), "GDSLAYER") << line;
      EXPECT_NE(GetField(1, line, true), "DXFLAYER") << line;
    }
    Tstak back;
    ReadStakText(back, lines);
    // After reading back, the placed entries on M1 must still have no mappings.
    EXPECT_EQ(back.MetalList[0]->GDSLayer, "");
    EXPECT_EQ(back.ViaList[0]->DXFLayer, "");
  }
}

// Covers a repeating fraction, a small conductivity, a non-ASCII name and an Array via with a
// fractional fill factor.
TEST(StakRoundTrip, WrittenModelReadsBackTheSame) {
  Tstak stak;
  auto d = TDielectric::CreateFromScratch();
  d->thickness = 1.0 / 3;
  d->erel = 11.9;
  d->sigma = 1e-4;
  d->name = "Si_µ";
  stak.DielectricList.push_back(std::move(d));
  auto m = TMetal::CreateFromScratch();
  m->LayerName = "TM";
  m->SonLevel = "GND";
  m->sigma = 3.7e7;
  m->thickness = 2.8;
  m->crossSection = "trap";
  m->xmin = 5;
  m->GDSLayer = "7;2";
  stak.MetalList.push_back(std::move(m));
  auto v = TVia::CreateFromScratch();
  v->LayerName = "V";
  v->SonLevel = "TOP";
  v->SonToLevel = "0";
  v->SonMetalType = "Array";
  v->fillfactor = 42.5;
  v->DXFLayer = "V";
  stak.ViaList.push_back(std::move(v));

  TextLines first = BuildStakText(stak);
  Tstak back;
  ReadStakText(back, first);
  // Texts are compared, so 1/3 only has to print the same after one read; it need not come back
  // bit for bit.
  EXPECT_EQ(BuildStakText(back).Joined(), first.Joined());
  EXPECT_EQ(back.MetalList[0]->xmin, 5);
  EXPECT_EQ(back.MetalList[0]->GDSLayer, "7;2");
  EXPECT_EQ(back.ViaList[0]->fillfactor, 42.5);
  EXPECT_EQ(back.DielectricList[0]->name, "Si_µ");
}
