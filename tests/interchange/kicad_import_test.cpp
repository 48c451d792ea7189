// Reading a KiCad board's stack-up: fixtures of each layout and version, and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/import_error.h"
#include "interchange/import_kicad.h"
#include "model/physical_z.h"
#include "model/text_file.h"
#include "model/validate.h"

using namespace model;

namespace {

// A stack-up and the report of the one read that fills it.
struct Board {
  Tstak stak;
  LoadReport report;
};

void Read(Board& b, const std::string& name) {
  // The full path is both read and given to the importer as the file name.
  const std::string path = STAKWISE_TEST_DATA "/kicad/" + name;
  interchange::ImportKicad(b.stak, ReadFileBytes(path), path, &b.report);
}

// "name thickness er tand" per dielectric, top first.
std::vector<std::string> Dielectrics(const Tstak& s) {
  // The same text as Entries in the apply tests, dielectrics only.
  std::vector<std::string> out;
  for (const auto& d : s.DielectricList) {
    out.push_back(d->name + " " + FloatToGeneral(d->thickness) + " " + FloatToGeneral(d->erel) +
                  " " + FloatToGeneral(d->tane));
  }
  return out;
}

// "layer@level thickness dxf" per metal.
std::vector<std::string> Metals(const Tstak& s) {
  std::vector<std::string> out;
  for (const auto& m : s.MetalList) {
    // Every copper is read as a thick metal of 5.8e7 S/m, the conductivity the notes give as
    // 58000000 S/m.
    EXPECT_EQ(m->SonMetalType, "ThickMetalModel");
    EXPECT_EQ(m->sigma, 5.8e7);
    out.push_back(m->LayerName + "@" + m->SonLevel + " " + FloatToGeneral(m->thickness) + " " +
                  m->DXFLayer);
  }
  return out;
}

std::string Via(const Tstak& s) {
  // Expects a single via from the top copper's level to the bottom's; any other count is shown
  // instead.
  if (s.ViaList.size() != 1) return "vias: " + std::to_string(s.ViaList.size());
  return s.ViaList[0]->SonLevel + "-" + s.ViaList[0]->SonToLevel;
}

std::vector<std::string> Notes(const LoadReport& r) {
  std::vector<std::string> out;
  for (const Finding& f : r.notes) {
    out.push_back(std::to_string(f.line) + ": " + SeverityText(f.severity) + ": " + f.message);
  }
  return out;
}

TEST(KicadImport, EachBoardShape) {
  struct Case {
    const char* file;
    std::vector<std::string> dielectrics, metals;
    std::string via;
    std::vector<std::string> notes;
  } cases[] = {
      {"two_layer_masks.kicad_pcb",
       {"Air 1000 1 0", "F.Mask 45 3.3 0", "FR4 1545 4.5 0.02", "Epoxy (test) 10 3.8 0.025"},
       {"Front@1 35 F.Cu", "Back_Side@2 35 B.Cu"},
       "1-2",
       {"22: note: an \"Air\" layer of 1000 µm is added above the board",
        "22: note: F.Mask has no epsilon_r: KiCad's default 3.3 is used",
        "23: note: copper conductivity is not in the file: 58000000 S/m is used for every "
        "copper layer",
        "23: note: each copper layer grows into the layer above it, which is made thicker "
        "by the copper's thickness (KiCad measures dielectrics between copper surfaces)"}},
      {"four_layer_prepreg_core.kicad_pcb",
       {"Air 1035 1 0", "PP-A 217.5 3.66 0.004", "Core-B 517.5 3.55 0.0027", "PP-A 235 3.66 0.004"},
       {"F.Cu@0 35 F.Cu", "GND_plane@1 17.5 In1.Cu", "In2.Cu@2 17.5 In2.Cu", "B.Cu@GND 35 B.Cu"},
       "0-GND",
       {"13: note: an \"Air\" layer of 1000 µm is added above the board",
        "13: note: copper conductivity is not in the file: 58000000 S/m is used for every "
        "copper layer",
        "13: note: each copper layer grows into the layer above it, which is made thicker "
        "by the copper's thickness (KiCad measures dielectrics between copper surfaces)",
        "3: warning: board thickness 1 mm differs from the sum of its layers, 1.005 mm"}},
      {"plies_addsublayer.kicad_pcb",
       {"Air 1000 1 0", "F.Mask 55 3.3 0", "Ply-X 300 4.2 0.015", "Ply-Y 385 4.3 0",
        "B.Mask 20 3.3 0"},
       {"F.Cu@1 35 F.Cu", "B.Cu@3 35 B.Cu"},
       "1-3",
       {"6: note: an \"Air\" layer of 1000 µm is added above the board",
        "6: note: F.Mask has no epsilon_r: KiCad's default 3.3 is used",
        "10: warning: ply 3 of dielectric 1 has thickness 0 and is left out",
        "12: note: B.Mask has no epsilon_r: KiCad's default 3.3 is used",
        "7: note: copper conductivity is not in the file: 58000000 S/m is used for every "
        "copper layer",
        "7: note: each copper layer grows into the layer above it, which is made thicker "
        "by the copper's thickness (KiCad measures dielectrics between copper surfaces)",
        "2: warning: board thickness 0.8 mm differs from the sum of its layers, 0.76 mm"}},
      {"kicad9_tokens.kicad_pcb",
       {"Air 1018 1 0", "R-1 118 3.4 0.001", "R-2 218 3.5 0.001", "R-1 135 4.5 0.02"},
       {"F.Cu@0 18 F.Cu", "In1.Cu@1 18 In1.Cu", "In2.Cu@2 18 In2.Cu", "B.Cu@GND 35 B.Cu"},
       "0-GND",
       {"16: note: an \"Air\" layer of 1000 µm is added above the board",
        "42: note: dielectric 3 has no epsilon_r: KiCad's default 4.5 is used",
        "42: note: dielectric 3 has no loss_tangent: KiCad's default 0.02 is used",
        "47: note: B.Cu has no thickness: KiCad's default 0.035 mm is used",
        "16: note: copper conductivity is not in the file: 58000000 S/m is used for every "
        "copper layer",
        "16: note: each copper layer grows into the layer above it, which is made thicker "
        "by the copper's thickness (KiCad measures dielectrics between copper surfaces)",
        "6: warning: board thickness 0.5 mm differs from the sum of its layers, 0.489 mm"}},
      {"no_stackup.kicad_pcb",
       {"Air 1000 1 0", "F.Mask 45 3.3 0", "FR4 515 4.5 0.02", "FR4 515 4.5 0.02",
        "FR4 515 4.5 0.02", "B.Mask 10 3.3 0"},
       {"F.Cu@1 35 F.Cu", "In1.Cu@2 35 In1.Cu", "In2.Cu@3 35 In2.Cu", "B.Cu@4 35 B.Cu"},
       "1-4",
       {"2: note: the board has no stack-up: KiCad's default for 4 copper layers and 1.6 mm is "
        "used",
        "0: note: an \"Air\" layer of 1000 µm is added above the board",
        "0: note: F.Mask has no epsilon_r: KiCad's default 3.3 is used",
        "0: note: B.Mask has no epsilon_r: KiCad's default 3.3 is used",
        "0: note: copper conductivity is not in the file: 58000000 S/m is used for every "
        "copper layer",
        "0: note: each copper layer grows into the layer above it, which is made thicker "
        "by the copper's thickness (KiCad measures dielectrics between copper surfaces)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Board b;
    Read(b, c.file);
    EXPECT_EQ(Dielectrics(b.stak), c.dielectrics);
    EXPECT_EQ(Metals(b.stak), c.metals);
    EXPECT_EQ(Via(b.stak), c.via);
    EXPECT_EQ(Notes(b.report), c.notes);
  }
}

TEST(KicadImport, CopperTakesItsHeightSoGapsAndBoardThicknessAreKiCads) {
  Board b;
  Read(b, "four_layer_1p66.kicad_pcb");
  // ComputePhysicalZ gives each metal a z range; a metal without one fails the assertion.
  const PhysicalZ z = ComputePhysicalZ(b.stak);
  ASSERT_EQ(b.stak.MetalCount(), 4);
  std::vector<ZRange> cu;
  for (const auto& range : z.metals) {
    ASSERT_TRUE(range.has_value());
    cu.push_back(*range);
  }
  // Each copper is 35 µm high, and the facing surfaces are the dielectrics' distances apart.
  for (const ZRange& c : cu) EXPECT_NEAR(c.zmax - c.zmin, 35, 1e-9);
  // Gaps of 150, 1200 and 150 µm between facing copper surfaces are the dielectric thicknesses as
  // KiCad wrote them.
  EXPECT_NEAR(cu[0].zmin - cu[1].zmax, 150, 1e-9);
  EXPECT_NEAR(cu[1].zmin - cu[2].zmax, 1200, 1e-9);
  EXPECT_NEAR(cu[2].zmin - cu[3].zmax, 150, 1e-9);
  // Masks, dielectrics and copper make the board's 1.66 mm (the air above is ours).
  double board = 0;
  // From index 1: index 0 is the added air, which is not part of the board.
  for (size_t i = 1; i < b.stak.DielectricList.size(); ++i) {
    board += b.stak.DielectricList[i]->thickness;
  }
  EXPECT_NEAR(board, 1660, 1e-9);
  for (const std::string& note : Notes(b.report)) {
    EXPECT_EQ(note.find("differs from the sum"), std::string::npos) << note;
  }
  // A normal board has no copper thicker than the layer it grows into.
  b.stak.SetDependencies();
  for (const Finding& f : ValidateStak(b.stak)) {
    EXPECT_EQ(f.message.find("thicker than the dielectric"), std::string::npos) << f.message;
  }
}

TEST(KicadImport, ReplacesWhatTheStackUpHeldAndRecordsLines) {
  Board b;
  // An entry of each kind before the read: the counts of 4 show they were replaced, not kept.
  b.stak.DielectricList.push_back(TDielectric::CreateFromScratch());
  b.stak.MetalList.push_back(TMetal::CreateFromScratch());
  Read(b, "four_layer_prepreg_core.kicad_pcb");
  EXPECT_EQ(b.stak.DielectricCount(), 4);
  EXPECT_EQ(b.stak.MetalCount(), 4);
  EXPECT_EQ(b.report.lines.dielectrics, (std::vector<int>{0, 14, 16, 18}));
  EXPECT_EQ(b.report.lines.metals, (std::vector<int>{13, 15, 17, 19}));
}

TEST(KicadImport, ErrorsNameTheFileAndLine) {
  struct Case {
    std::string text;
    size_t line;
    std::string message;
  } cases[] = {
      {"", 1, "not an s-expression: the file must start with \"(\""},
      {"kicad_pcb (version 1)", 1, "not an s-expression: the file must start with \"(\""},
      {"(kicad_pcb\n (version 1)\n (general (thickness 1)", 3,
       "unbalanced parentheses: \"(\" here is never closed"},
      {"(kicad_pcb\n (footprint \"x\"\n  (at 1 2)\n", 2,
       "unbalanced parentheses: \"(\" here is never closed"},
      {"(kicad_pcb (version 1))\n)", 2, "unbalanced parentheses: \")\" without \"(\""},
      {"(kicad_pcb (gr_text \"open\n", 1, "a quoted text here is never closed"},
      {"(kicad_sch (version 1))", 1, "not a KiCad board: the file starts with \"(kicad_sch\""},
      {"(kicad_pcb\n (setup\n  (stackup\n   (layer \"F.Cu\" (type \"copper\") (thickness abc))\n"
       "   (layer \"B.Cu\" (type \"copper\") (thickness 0.035)))))",
       4, "thickness of F.Cu \"abc\" is not a number"},
      {"(kicad_pcb\n (setup\n  (stackup\n   (layer \"F.Cu\") (layer \"dielectric 1\" (epsilon_r "
       "4))\n   (layer \"B.Cu\"))))",
       4, "dielectric 1 has no thickness"},
      {"(kicad_pcb (layers (0 \"F.Cu\" signal) (31 \"B.Cu\" signal)))", 1,
       "the board has no stack-up, and no board thickness and copper layers to make KiCad's "
       "default one from"},
      // Nesting deep enough to overflow a recursive reader is refused at the list too deep.
      {"(kicad_pcb\n (general\n" + std::string(50000, '('), 3, "lists nest deeper than 1000"},
      {"(kicad_pcb (general\n" + std::string(998, '(') + std::string(999, ')') + "\n(b", 3,
       "unbalanced parentheses: \"(\" here is never closed"},
      // Lines ended by a CR alone are counted, inside quoted texts and skipped lists too.
      {"(kicad_pcb\r (version 1)\r (general (thickness 1)", 3,
       "unbalanced parentheses: \"(\" here is never closed"},
      {"(kicad_pcb\r (footprint \"a\rb\"\r  (at 1 2))\r (x\r", 5,
       "unbalanced parentheses: \"(\" here is never closed"},
      {"(kicad_pcb\r\n (gr_text \"x\")\r\n)\r\n)", 4,
       "unbalanced parentheses: \")\" without \"(\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Tstak stak;
    // A stack-up that already has one named dielectric, so the test can show that a failed read
    // leaves it alone.
    auto d = TDielectric::CreateFromScratch();
    d->name = "kept";
    stak.DielectricList.push_back(std::move(d));
    try {
      interchange::ImportKicad(stak, c.text, "board.kicad_pcb");
      ADD_FAILURE() << "no error";
    } catch (const interchange::ImportError& e) {
      // Every error names the file given to the importer and the line.
      EXPECT_EQ(e.fileName(), "board.kicad_pcb");
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // Nothing of a failed read reaches the stack-up.
    ASSERT_EQ(stak.DielectricCount(), 1);
    EXPECT_EQ(stak.DielectricList[0]->name, "kept");
  }
}

}  // namespace
