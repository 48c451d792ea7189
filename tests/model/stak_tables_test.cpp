/*
 * Tests the text of the dielectric, metal and via tables. Each table has a header row, one row per
 * entry and a width for each column; a width of 0 hides that column. Stacks are parsed from lines
 * and then given `SetDependencies`, which fills the per-level metal lists that the level columns
 * show. The checks cover number formatting, derived cells such as resistivity and sheet
 * resistance, the detail text for each model type, mapping columns that appear only when some
 * entry has a mapping, and the row cap.
 */
#include "model/stak_tables.h"

#include <gtest/gtest.h>

#include "model/stak_file.h"

using namespace model;

namespace {

// `SetDependencies` runs after all lines are parsed, so the metals-on-level lists match the final
// stack.
Tstak Read(std::initializer_list<std::string_view> lines) {
  Tstak stak;
  for (auto line : lines) stak.ParseStakString(line);
  stak.SetDependencies();
  return stak;
}

}  // namespace

// The fifth DIEL field lands in the tanm column and the sixth in S/m.
TEST(DielectricTable, CellsAndConditions) {
  Tstak stak = Read({
      "DIEL 100 4.4 1 0.02 0 1E-6 \"FR4\"",
      "DIEL 0.5 11.9 1.0001 1E-10 0 0.01 \"Si\"",
      "DIEL 3 1 2 0 0.001 0 \"Ferrite\"",
      "METAL A 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 35 0 2 \"Default\"",
      "METAL B 0 0 0 0 0 1 \"Au\" 0 \"Normal\" INF 35 0 2 \"Default\"",
  });
  TableText t = DielectricTableText(stak);
  ASSERT_EQ(t.rows.size(), 4u);
  EXPECT_EQ(t.rows[0],
            (std::vector<std::string>{"", "Thickness [µm]", "Material name", "eps_r", "S/m",
                                      "Ohm*cm", "µr", "tand", "tanm", "Metal on level"}));
  // The row label is the index padded to three characters. FR4's 1E-6 S/m and Si's µr 1.0001 and
  // tand 1E-10 are shown as blank cells. "A B" lists both metals on level 0, separated by a blank.
  EXPECT_EQ(t.rows[1],
            (std::vector<std::string>{"  0", "100", "FR4", "4.4", "", "", "", "0.02", "", "A B"}));
  // Ohm*cm is 100 divided by S/m: 100 / 0.01 = 10000.
  EXPECT_EQ(t.rows[2], (std::vector<std::string>{"  1", "0.5", "Si", "11.9", "0.01", "10000", "",
                                                 "", "", ""}));
  EXPECT_EQ(t.rows[3][6], "2");
  EXPECT_EQ(t.rows[3][8], "0.001");
  // The label column is 50 wide and the metals-on-level column 1000.
  EXPECT_EQ(t.columnWidths[0], 50);
  EXPECT_EQ(t.columnWidths[9], 1000);
}

TEST(MetalTable, CellsDetailsAndHiddenColumns) {
  Tstak stak = Read({
      "DIEL 100 4.4 1 0 0 0 \"FR4\"",
      "DIEL 100 4.4 1 0 0 0 \"FR4\"",
      "METAL TOP 0 0 0 0 0 1 \"Cu\" 0 \"ThickMetalModel\" 5.8E7 35 0 3 \"Default\"",
      "METAL L2 0 0 0 0 0 1 \"Lossless\" GND \"Normal\" 2E19 35 0.5 2 \"\"",
      "METAL L3 0 25 0 0 0 1 \"Thin\" 1 \"Resistor\" 1E6 0 0 2 \"Staircase\"",
      "METAL L4 0 0 0 0 0 1 \"Dead\" 1 \"Normal\" 0 2 1 2 \"Default\"",
  });
  // No entry has a mapping yet, so both mapping columns have width 0 and count as hidden.
  TableText t = MetalTableText(stak);
  EXPECT_EQ(t.columnWidths[0], 0);
  EXPECT_EQ(t.columnWidths[1], 0);
  EXPECT_TRUE(t.IsHidden(0));
  ASSERT_EQ(t.rows.size(), 5u);
  // The sheet resistance is 1 / (5.8e7 S/m × 35e-6 m) = 1/2030 ≈ 4.926e-4 Ohm/sq, shown as 492.6
  // uOhm/sq. The conductivity has three decimals, and the thick model shows its sheet count as
  // NS=3.
  EXPECT_EQ(t.rows[1], (std::vector<std::string>{"", "", "TOP", "0", "Cu", "35µm", "492.6 uOhm/sq",
                                                 "5.800E7", "\"ThickMetalModel\", NS=3"}));
  // A conductivity of 2E19 is shown as Lossless and INF; CR is the 0.5 after the thickness, and an
  // empty fill type is left empty after the equals sign.
  EXPECT_EQ(t.rows[2][6], "Lossless");
  EXPECT_EQ(t.rows[2][7], "INF");
  EXPECT_EQ(t.rows[2][8], "\"Normal\", CR=0.5, Filltype=");
  // A resistor is its Rdc, though it has no thickness to carry its conductivity.
  EXPECT_EQ(t.rows[3][6], "25.0 Ohm/sq");
  EXPECT_EQ(t.rows[3][7], "100.000E4");
  // A resistor names its model and sheet resistance instead of "(other)".
  EXPECT_EQ(t.rows[3][8], "\"Resistor\", Rdc=25 Ohm/sq, Filltype=Staircase");
  // A conductivity of 0 has no finite sheet resistance.
  EXPECT_EQ(t.rows[4][6], "INF Ohm/sq");
  EXPECT_EQ(t.rows[4][7], "0.000E0");
  // A resistor film given by conductivity and thickness: 1 / (4e4 S/m x 1 µm), in both cells.
  stak.ParseStakString("METAL L5 0 0 0 0 0 12 \"NiP\" 0 \"Resistor\" 40000 1 0 2 \"Default\"");
  stak.SetDependencies();
  const TableText film = MetalTableText(stak);
  ASSERT_EQ(film.rows.size(), 6u);
  EXPECT_EQ(film.rows[5][6], "25.0 Ohm/sq");
  EXPECT_EQ(film.rows[5][8], "\"Resistor\", Rdc=25 Ohm/sq");

  // A DXF mapping on a via alone makes column 0 visible at width 80 in both the metal and via
  // tables; column 1 stays hidden.
  stak.ParseStakString("VMATERIAL \"x\" 0 0 0 1 \"Volume\" INF 10 100 \"Solid\"");
  stak.ViaList[0]->DXFLayer = "V";
  TableText shown = MetalTableText(stak);
  EXPECT_EQ(shown.columnWidths[0], 80);
  EXPECT_EQ(ViaTableText(stak).columnWidths[0], 80);
  EXPECT_EQ(shown.columnWidths[1], 0);
}

// Three dielectrics, metals on levels 0 and 1, and one via for each model type, plus an unplaced
// VMATERIAL.
TEST(ViaTable, LevelsAndDetails) {
  Tstak stak = Read({
      "DIEL 1 1 1 0 0 0 \"a\"",
      "DIEL 1 1 1 0 0 0 \"b\"",
      "DIEL 1 1 1 0 0 0 \"c\"",
      "METAL M1 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 1 0 2 \"Default\"",
      "METAL M1b 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 1 0 2 \"Default\"",
      "METAL M2 0 0 0 0 0 1 \"Cu\" 1 \"Normal\" INF 1 0 2 \"Default\"",
      "VIA V1 0 0 0 0 0 1 \"Cu\" 0 1 \"Normal\" 5.8E7 2.5 0.3 2 \"Default\"",
      "VIA V2 0 0 0 0 0 1 \"Cu\" TOP GND \"ThickMetalModel\" INF 3 0 2 \"Default\"",
      "VIA V3 0 0 0 0 0 1 \"Cu\" 1 2 \"Volume\" INF 4 0 2 \"Default\" \"PadsOff\" 100 \"Wall\" ",
      "VIA V4 0 0 0 0 0 1 \"Cu\" 1 2 \"Volume\" INF 4 0 2 \"Default\" \"PadsOff\" 100 \"Solid\" ",
      "VIA V5 0 0 0 0 0 1 \"Cu\" 1 2 \"Surface\" INF 4 0 2 \"Default\" \"PadsOff\" 100 \"Solid\" ",
      "VIA V6 0 0 0 0 0 1 \"Cu\" 1 2 \"Array\" INF 4 0 2 \"Default\" \"PadsOff\" 37.5 \"Solid\" ",
      "VMATERIAL \"Odd\" 0 0 0 1 \"General\" INF 10 100 \"Solid\" ",
  });
  TableText t = ViaTableText(stak);
  ASSERT_EQ(t.rows.size(), 8u);
  EXPECT_EQ(t.rows[0][3], "Start level");
  // A placed level is followed by the layer names of its metals in parentheses, taken from the
  // lists `SetDependencies` filled.
  EXPECT_EQ(t.rows[1][3], "0 (M1 M1b)");
  EXPECT_EQ(t.rows[1][4], "1 (M2)");
  EXPECT_EQ(t.rows[1][6], "5.800E7");
  EXPECT_EQ(t.rows[1][7], "\"Normal\",  wt=2.5µm, CR=0.3");
  EXPECT_EQ(t.rows[2][3], "TOP");
  EXPECT_EQ(t.rows[2][4], "GND");
  EXPECT_EQ(t.rows[2][7], "\"Thick metal model\",  wall thickness=3µm");
  EXPECT_EQ(t.rows[3][4], "GND");  // the bottom face written by its number: one name for it
  // A Volume via with fill kind Wall is described as a hollow tube using its thickness.
  EXPECT_EQ(t.rows[3][7], "Hollow tube with wt=4µm");
  EXPECT_EQ(t.rows[4][7], "\"Via Volume\" Solid");
  EXPECT_EQ(t.rows[5][7], "\"Via Surface\"");
  EXPECT_EQ(t.rows[6][7], "\"Via Array\", fill factor=37.5%");
  EXPECT_EQ(t.rows[7][3], "");  // not placed: no parentheses
  EXPECT_EQ(t.rows[7][7], "(other)");
  // The detail column is 800 wide.
  EXPECT_EQ(t.columnWidths[7], 800);
}

// Tables stop after 254 entry rows plus the header, while the file still writes a line for each of
// the 300 metals.
TEST(Tables, ShowAtMostTheFirst254Entries) {
  Tstak stak;
  for (int i = 0; i < 300; ++i) stak.MetalList.push_back(TMetal::CreateFromScratch());
  stak.SetDependencies();
  EXPECT_EQ(MetalTableText(stak).rows.size(), 255u);
  EXPECT_EQ(BuildStakText(stak).size(), 300u);
}
