/*
 * Feeds substrate (.slm) lines through interchange's parser and importer and checks the stack-up
 * they build. Single lines go through CreateFromSLMString or ParseSLMString, and whole texts or
 * fixture files go through ImportSlm. The cases cover how loss kinds become tane, sigma and tanm,
 * how unit codes and words scale thickness, and how metal and via heights become levels. They also
 * cover how thick metals thicken or insert layers, and how metals sharing a face turn thin. The
 * last tests read again with a LoadReport and check that the report leaves the stack-up and
 * message unchanged, and that every entry keeps its source line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/import_slm.h"
#include "interchange/slm_parser.h"
#include "load_report_support.h"
#include "model/stak.h"
#include "model/text_file.h"

using model::TextLines;
using model::Tstak;

namespace {

// Wraps a literal text into TextLines so cases can be written inline. Returns ImportSlm's message,
// which is empty unless some metals were turned thin.
std::string ImportText(Tstak& stak, const std::string& text) {
  return interchange::ImportSlm(stak, TextLines::FromText(text));
}

// Folder of .slm fixtures; file names, including the notes/ subfolder, are appended to it.
const std::string kData = STAKWISE_TEST_DATA "/slm/";

}  // namespace

TEST(SlmDielectric, LossKindsHeightsAndFreeSpace) {
  struct Case {
    const char* line;
    double thickness, erel, tane, sigma, mrel, tanm, zpos;
  };
  const Case cases[] = {
      {"SUB1 \"Prepreg\" 0 4 0.08 1 1 0 0 0.0001 0.000135", 35, 4, 0.02, 0, 1, 0, 0.0001},
      {"SUB1 \"Core\" 1 4.4 0.02 1 1 0.001 0 0 0.0001", 100, 4.4, 0.02, 0, 1, 0.001, 0},
      {"SUB2 \"Silicon\" 2 11.9 10 1 1 0 0 0 0.0000014", 1.4, 11.9, 0, 10, 1, 0, 0},
      {"SUB2 \"Odd\" 7 3 0.5 1 1 0 0 0 0.00001", 10, 3, 0, 0, 1, 0, 0},
      {"SUB3 \"Ferrite\" 1 12 0 0 100 2 0 0 0.0001", 100, 12, 0, 0, 100, 0.02, 0},
      {"SUB3 \"Thin\" 1 7 0 1 1 0 0 0.0000114 0.0000124", 1, 7, 0, 0, 1, 0, 0.0000114},
      // An open layer takes the free-space height whatever its heights say.
      {"SUB0 \"Air\" 1 1 0 1 1 0 -1 0.0002 0.0001", 250, 1, 0, 0, 1, 0, 0.0002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The second argument is the free-space height, 250 µm; the Air case shows it replacing the
    // layer's own 100 µm.
    auto d = interchange::CreateFromSLMString<model::TDielectric>(c.line, 250);
    EXPECT_DOUBLE_EQ(d->thickness, c.thickness);
    EXPECT_DOUBLE_EQ(d->erel, c.erel);
    EXPECT_DOUBLE_EQ(d->tane, c.tane);
    EXPECT_DOUBLE_EQ(d->sigma, c.sigma);
    EXPECT_DOUBLE_EQ(d->mrel, c.mrel);
    EXPECT_DOUBLE_EQ(d->tanm, c.tanm);
    EXPECT_DOUBLE_EQ(d->slm_zpos, c.zpos);
  }
}

// Kind 0 divides by a permittivity, so a zero erel (electric) or a zero mrel (magnetic) leaves no
// dielectric at all, not one with an infinite loss.
TEST(SlmDielectric, LossPerPermittivityOfZeroDropsTheLayer) {
  for (const char* line :
       {"SUB1 \"E\" 0 0 0.08 1 1 0 0 0 0.0001", "SUB1 \"M\" 1 4 0.02 0 0 0.1 0 0 0.0001"}) {
    SCOPED_TRACE(line);
    Tstak stak;
    interchange::ParseSLMString(stak, line);
    EXPECT_EQ(stak.DielectricCount(), 0);
  }
}

// Kind 1 is lossless (sigma 1e20) and keeps its thickness. Kind 2 takes its conductivity. Kind 3
// picks the thick model from the direction field: 1 is Up, −1 is Down. Kind 4 is General, with Rdc
// and Rrf from fields 7 and 8 and no thickness. The unknown kind 5 falls back to lossless with
// thickness 0 but still carries the direction's type.
TEST(SlmMetal, KindsAndDirections) {
  struct Case {
    const char* tail;  // fields 6 to 13
    const char* type;
    double sigma, thickness, Rdc, Rrf;
  };
  const Case cases[] = {
      {"1 9 9 0 0 0 5 3", "Normal", 1e20, 5, 0, 0},
      {"2 5.8e7 3 0 0 0 9 3", "Normal", 5.8e7, 3, 0, 0},
      {"3 5.8e7 3 0 0 1 7 3", "ThickMetalModelUp", 5.8e7, 7, 0, 0},
      {"3 5.8e7 3 0 0 -1 7 3", "ThickMetalModelDown", 5.8e7, 7, 0, 0},
      {"4 25 30 0 0 -1 7 3", "General", 1e20, 0, 25, 30},
      {"5 25 30 0 0 1 7 3", "ThickMetalModelUp", 1e20, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    // The fixed head puts the metal at 0.0008 m with layer type 2, so every case becomes a TMetal
    // whatever the tail says.
    auto m = interchange::CreateFromSLMString<model::TMetal>(
        std::string("MET1 \"Top Cu\" 0.0008 0 2 ") + c.tail);
    EXPECT_EQ(m->SonMetalType, c.type);
    EXPECT_DOUBLE_EQ(m->sigma, c.sigma);
    EXPECT_DOUBLE_EQ(m->thickness, c.thickness);
    EXPECT_DOUBLE_EQ(m->Rdc, c.Rdc);
    EXPECT_DOUBLE_EQ(m->Rrf, c.Rrf);
    EXPECT_EQ(m->MetalName, "Top Cu");
    EXPECT_EQ(m->LayerName, "Top Cu");
    EXPECT_DOUBLE_EQ(m->slm_zpos, 0.0008);
    // A single line never assigns a level or reader's index; those come only from ImportSlm's
    // whole-stack pass.
    EXPECT_EQ(m->son_index, -1);
    EXPECT_EQ(m->color, 1);
    EXPECT_EQ(m->numSheets, 2);
    EXPECT_EQ(m->SonLevel, "");
    EXPECT_EQ(m->crossSection, "");
  }
}

// The thickness value is 2 in each case, so each expectation is 2 times the unit in µm, for
// example 2 mil = 50.8 and 2 ft = 609600.
TEST(SlmMetal, ThicknessUnitCodesAndWords) {
  struct Case {
    const char* unit;
    double thickness;
  };
  const Case cases[] = {
      // The digit codes as the old files give them.
      {"1", 50.8},
      {"2", 50800},
      {"3", 2},
      {"4", 2000},
      {"5", 20000},
      {"6", 2e6},
      {"7", 609600},
      {"9", 2},
      {"", 2},
      // Unit words of current files, in any letter case.
      {"nm", 0.002},
      {"um", 2},
      {"UM", 2},
      {"mm", 2000},
      {"MM", 2000},
      {"cm", 20000},
      {"m", 2e6},
      {"mil", 50.8},
      {"Mil", 50.8},
      {"in", 50800},
      {"ft", 609600},
      {"furlong", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    // Kind 3 with thickness 2 in field 12; the case's unit is field 13, and an empty unit leaves
    // the line with no field 13.
    auto m = interchange::CreateFromSLMString<model::TMetal>(
        std::string("MET1 \"M\" 0 0 2 3 1 0 0 0 0 2 ") + c.unit);
    EXPECT_DOUBLE_EQ(m->thickness, c.thickness);
  }
}

// Same tail for each kind, with 4e7 and 2 in fields 7 and 8. Kinds 2 and 3 read as Normal walls
// with conductivity 4e7 and an assumed 10 µm thickness. Kind 4 moves both numbers into Rdc and
// Rrf. The unknown kind 8 ends up with all zeros.
TEST(SlmVia, Kinds) {
  struct Case {
    const char* kind;
    const char* type;
    double sigma, thickness, Rdc, Rrf;
  };
  const Case cases[] = {
      {"1", "Normal", 1e20, 0, 0, 0}, {"2", "Normal", 4e7, 10, 0, 0},
      {"3", "Normal", 4e7, 10, 0, 0}, {"4", "General", 0, 0, 4e7, 2},
      {"8", "Normal", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto v = interchange::CreateFromSLMString<model::TVia>(std::string("MET9 \"V12\" 0.0001 0 4 ") +
                                                           c.kind + " 4e7 2 0 0 0 0 3");
    // Voltype, fill factor and pads are the same for every kind, so only type and losses vary per
    // case.
    EXPECT_EQ(v->SonMetalType, c.type);
    EXPECT_DOUBLE_EQ(v->sigma, c.sigma);
    EXPECT_DOUBLE_EQ(v->thickness, c.thickness);
    EXPECT_DOUBLE_EQ(v->Rdc, c.Rdc);
    EXPECT_DOUBLE_EQ(v->Rrf, c.Rrf);
    EXPECT_EQ(v->MetalName, "V12");
    EXPECT_EQ(v->LayerName, "V12");
    EXPECT_DOUBLE_EQ(v->slm_zpos, 0.0001);
    EXPECT_EQ(v->voltype, "Solid");
    EXPECT_DOUBLE_EQ(v->fillfactor, 100);
    EXPECT_EQ(v->pads, "PadsOff");
    EXPECT_EQ(v->son_index, -1);
  }
}

// The keyword prefix picks the family. Even so, SUBNAME adds nothing, and a MET line becomes a
// metal only for layer type 2 and a via only for 4. Type 3 and a quoted "2" both add nothing, and
// so do unrelated keywords and the empty line.
TEST(SlmParseLine, KeywordPrefixAndFieldFiveChooseTheEntry) {
  struct Case {
    const char* line;
    int dielectrics, metals, vias;
  };
  const Case cases[] = {
      {"SUB1 \"D\" 1 4 0 1 1 0 0 0 0.0001", 1, 0, 0},
      {"SUBSTRATE \"D\" 1 4 0 1 1 0 0 0 0.0001", 1, 0, 0},
      {"SUBNAME \"board\"", 0, 0, 0},
      {"SUBNAME \"\"", 0, 0, 0},
      {"MET1 \"M\" 0 0 2 1 0 0 0 0 0 1 3", 0, 1, 0},
      {"METAL \"M\" 0 0 2 1 0 0 0 0 0 1 3", 0, 1, 0},
      {"MET1 \"M\" 0 0 4 1 0 0 0 0 0 1 3", 0, 0, 1},
      {"MET1 \"M\" 0 0 3 1 0 0 0 0 0 1 3", 0, 0, 0},
      {"MET1 \"M\" 0 0 \"2\" 1 0 0 0 0 0 1 3", 0, 0, 0},
      {"UNIT METER", 0, 0, 0},
      {"VERSION 2", 0, 0, 0},
      {"TOP \"FreeSpace\"", 0, 0, 0},
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Tstak stak;
    interchange::ParseSLMString(stak, c.line);
    EXPECT_EQ(stak.DielectricCount(), c.dielectrics);
    EXPECT_EQ(stak.MetalCount(), c.metals);
    EXPECT_EQ(stak.ViaCount(), c.vias);
  }
}

namespace {

// Three layers: top 0.0003 to 0.0004, middle 0.0001 to 0.0003, bottom 0 to 0.0001.
const std::string kThreeLayers =
    "SUB1 \"Top\" 1 3 0.001 1 1 0 0 0.0003 0.0004\n"
    "SUB2 \"Mid\" 1 4 0.002 1 1 0 0 0.0001 0.0003\n"
    "SUB3 \"Bot\" 1 5 0.003 1 1 0 0 0 0.0001\n";

}  // namespace

// M1 grows up and M2 grows down from the same face at 0.0003, so both lose their thickness model.
// They are renamed with _thin and listed in the returned message, each name followed by a space.
// M3 alone at 0.0001 keeps its name.
TEST(SlmMomentumLayers, ThinMetalsAndTheirMessage) {
  Tstak stak;
  std::string message = ImportText(stak, kThreeLayers +
                                             "MET1 \"M1\" 0.0003 0 2 3 5.8e7 0 0 0 1 5 3\n"
                                             "MET2 \"M2\" 0.0003 0 2 3 5.8e7 0 0 0 -1 5 3\n"
                                             "MET3 \"M3\" 0.0001 0 2 3 5.8e7 0 0 0 0 5 3\n");
  EXPECT_EQ(message, "The following metals layers have been set to thin metal: M1 M2 ");
  ASSERT_EQ(stak.MetalCount(), 3);
  ASSERT_EQ(stak.DielectricCount(), 3);  // thin metals grow nowhere
  // Top stays 0.0004 − 0.0003 = 100 µm because M1's upward growth was dropped with its thick
  // model.
  EXPECT_DOUBLE_EQ(stak.GetDielectric(0)->thickness, 100);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(stak.GetMetal(i)->MetalName, "M" + std::to_string(i + 1) + "_thin");
    EXPECT_EQ(stak.GetMetal(i)->SonMetalType, "Normal");
    // Faces are numbered from the top: 0.0003 (Top over Mid) is level 0 and 0.0001 (Mid over Bot)
    // is level 1.
    EXPECT_EQ(stak.GetMetal(i)->SonLevel, "0");
  }
  EXPECT_EQ(stak.GetMetal(2)->MetalName, "M3");
  EXPECT_EQ(stak.GetMetal(2)->SonLevel, "1");
}

// Each case appends MET lines to kThreeLayers and compares names, thicknesses, levels and types
// flattened into strings, so one mismatch shows the whole stack.
TEST(SlmMomentumLayers, LevelsAndThickMetals) {
  struct Case {
    const char* name;
    std::string lines;
    std::vector<std::string> layers;  // name:thickness
    std::vector<std::string> metals;  // name:level:type
    std::vector<std::string> vias;    // name:from:to
  };
  const Case cases[] = {
      {"a metal at the bottom of the last layer gets no level",
       "MET1 \"Floor\" 0 0 2 3 1 0 0 0 1 5 3\n",
       {"Top:100", "Mid:200", "Bot:100"},
       {"Floor::ThickMetalModelUp"},
       {}},
      {"growing up thickens the layer above",
       "MET1 \"Up\" 0.0001 0 2 3 1 0 0 0 1 5 3\n",
       {"Top:100", "Mid:205", "Bot:100"},
       {"Up:1:ThickMetalModel"},
       {}},
      {"growing down inserts a layer of the material below and moves what is under it",
       "MET1 \"Low\" 0.0001 0 2 3 1 0 0 0 0 5 3\n"
       "MET2 \"Down\" 0.0003 0 2 3 1 0 0 0 -1 5 3\n"
       "MET3 \"Via\" 0.0003 0 4 2 1 0 0 0 0 0 3\n"
       "MET4 \"Deep\" 0.0001 0 4 2 1 0 0 0 0 0 3\n",
       {"Top:100", "Mid_TM:5", "Mid:200", "Bot:100"},
       {"Low:2:Normal", "Down:1:ThickMetalModel"},
       {"Via:0:2", "Deep:2:GND"}},
      {"a via at the bottom of the last layer",
       "MET1 \"Under\" 0 0 4 2 1 0 0 0 0 0 3\n",
       {"Top:100", "Mid:200", "Bot:100"},
       {},
       {"Under:GND:3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tstak stak;
    // None of these cases puts two metals on one face, so no metal is made thin and the message
    // stays empty.
    EXPECT_EQ(ImportText(stak, kThreeLayers + c.lines), "");
    std::vector<std::string> layers, metals, vias;
    for (const auto& d : stak.DielectricList) {
      // FloatToGeneral writes 205 as "205", matching the case strings.
      layers.push_back(d->name + ":" + model::FloatToGeneral(d->thickness));
    }
    for (const auto& m : stak.MetalList) {
      metals.push_back(m->MetalName + ":" + m->SonLevel + ":" + m->SonMetalType);
    }
    for (const auto& v : stak.ViaList)
      vias.push_back(v->MetalName + ":" + v->SonLevel + ":" + v->SonToLevel);
    EXPECT_EQ(layers, c.layers);
    EXPECT_EQ(metals, c.metals);
    EXPECT_EQ(vias, c.vias);
  }
}

// Down at 0.0003 with 5 µm inserts Mid_TM between Top and Mid. It copies Mid's erel 4 and tane
// 0.002, which are the material below the metal, not Top's.
TEST(SlmMomentumLayers, InsertedLayerCopiesTheMaterialBelow) {
  Tstak stak;
  ImportText(stak, kThreeLayers + "MET2 \"Down\" 0.0003 0 2 3 1 0 0 0 -1 5 3\n");
  ASSERT_EQ(stak.DielectricCount(), 4);
  const model::TDielectric& grown = *stak.GetDielectric(1);
  EXPECT_EQ(grown.name, "Mid_TM");
  EXPECT_DOUBLE_EQ(grown.erel, 4);
  EXPECT_DOUBLE_EQ(grown.tane, 0.002);
  // −1 is the position the inserted layer carries in place of a height from the file.
  EXPECT_DOUBLE_EQ(grown.slm_zpos, -1.0);
}

// A model that already has dielectrics is cleared, metals too, and its free-space height falls
// back to a fresh model's 1000. A model with none keeps its metals and its FreeSpaceHeight of 50,
// which the open Air layer then takes.
TEST(SlmImport, AModelWithDielectricsIsReplacedOneWithoutIsExtended) {
  const std::string file =
      "SUB0 \"Air\" 1 1 0 1 1 0 -1 0.0004 0.0004\n"
      "SUB1 \"Top\" 1 3 0.001 1 1 0 0 0.0003 0.0004\n";
  {
    Tstak stak;
    stak.FreeSpaceHeight = 50;
    stak.DielectricList.push_back(model::TDielectric::CreateFromScratch());
    stak.MetalList.push_back(model::TMetal::CreateFromScratch());
    ImportText(stak, file);
    ASSERT_EQ(stak.DielectricCount(), 2);
    EXPECT_EQ(stak.GetDielectric(0)->name, "Air");
    EXPECT_DOUBLE_EQ(stak.GetDielectric(0)->thickness, 1000);  // a fresh model's height
    EXPECT_EQ(stak.MetalCount(), 0);
  }
  {
    Tstak stak;
    stak.FreeSpaceHeight = 50;
    stak.MetalList.push_back(model::TMetal::CreateFromScratch());
    ImportText(stak, file);
    ASSERT_EQ(stak.DielectricCount(), 2);
    EXPECT_DOUBLE_EQ(stak.GetDielectric(0)->thickness, 50);
    ASSERT_EQ(stak.MetalCount(), 1);
    EXPECT_EQ(stak.GetMetal(0)->MetalName, "NewMetal");
  }
}

namespace {

struct LayerWant {
  const char* name;
  double thickness, erel, tane, sigma;
};
struct MetalWant {
  const char* name;
  const char* level;
  const char* type;
  double sigma, thickness;
};

}  // namespace

// Fixture reads checked layer by layer. In board_codes, FreeSpace is 1035 = 1000 free space + 35
// µm from TopCu growing up into it. Core_TM (18 µm) is inserted by InnerCu growing down, and
// Shield at height 0 gets no level.
TEST(SlmImport, SubstrateFiles) {
  struct Case {
    const char* file;
    const char* message;
    std::vector<LayerWant> layers;
    std::vector<MetalWant> metals;
    std::vector<std::string> vias;  // name:from:to
  };
  const Case cases[] = {
      {"board_codes.slm",
       "The following metals layers have been set to thin metal: ResA ResB ",
       {{"FreeSpace", 1035, 1, 0, 0},
        {"Prepreg", 35, 4.2, 0.02, 0},
        {"Core_TM", 18, 4.4, 0.02, 0},
        {"Core", 700, 4.4, 0.02, 0},
        {"Ferrite", 100, 12, 0, 0.5}},
       {{"TopCu", "0", "ThickMetalModel", 5.8e7, 35},
        {"InnerCu", "2", "ThickMetalModel", 5.8e7, 18},
        {"ResA_thin", "3", "Normal", 1e20, 0},
        {"ResB_thin", "3", "Normal", 1e6, 2000},
        {"Shield", "", "Normal", 1e20, 5}},
       {"Via12:1:3"}},
      {"ic_unit_words.slm",
       "",
       {{"Air", 1000, 1, 0, 0},
        {"Passivation", 4, 7, 0, 0},
        {"Oxide", 10, 4.1, 0, 0},
        {"Silicon_TM", 0.5, 11.9, 0, 10},
        {"Silicon", 1.4, 11.9, 0, 10}},
       {{"TopMetal", "1", "ThickMetalModel", 3e7, 3},
        {"Metal1", "3", "ThickMetalModel", 3.5e7, 0.5},
        {"Pad", "0", "Normal", 4.1e7, 2.54}},
       {"Via1:2:GND"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Tstak stak;
    // Reads the fixture from disk so its own line ends and layout are part of the test.
    EXPECT_EQ(interchange::ImportSlm(stak, model::ReadTextFile(kData + c.file).lines), c.message);
    ASSERT_EQ(stak.DielectricCount(), static_cast<int>(c.layers.size()));
    for (size_t i = 0; i < c.layers.size(); ++i) {
      SCOPED_TRACE(c.layers[i].name);
      const model::TDielectric& d = *stak.DielectricList[i];
      EXPECT_EQ(d.name, c.layers[i].name);
      EXPECT_DOUBLE_EQ(d.thickness, c.layers[i].thickness);
      EXPECT_DOUBLE_EQ(d.erel, c.layers[i].erel);
      EXPECT_DOUBLE_EQ(d.tane, c.layers[i].tane);
      EXPECT_DOUBLE_EQ(d.sigma, c.layers[i].sigma);
    }
    ASSERT_EQ(stak.MetalCount(), static_cast<int>(c.metals.size()));
    for (size_t i = 0; i < c.metals.size(); ++i) {
      SCOPED_TRACE(c.metals[i].name);
      const model::TMetal& m = *stak.MetalList[i];
      EXPECT_EQ(m.MetalName, c.metals[i].name);
      EXPECT_EQ(m.SonLevel, c.metals[i].level);
      EXPECT_EQ(m.SonMetalType, c.metals[i].type);
      EXPECT_DOUBLE_EQ(m.sigma, c.metals[i].sigma);
      EXPECT_DOUBLE_EQ(m.thickness, c.metals[i].thickness);
    }
    std::vector<std::string> vias;
    for (const auto& v : stak.ViaList)
      vias.push_back(v->MetalName + ":" + v->SonLevel + ":" + v->SonToLevel);
    EXPECT_EQ(vias, c.vias);
  }
}

namespace {

// What one noted read yields: ImportSlm's message, the notes as "line severity: text" strings, and
// the per-entry source lines.
struct NotedRead {
  std::string message;
  std::vector<std::string> notes;
  model::SourceLines lines;
};

// A substrate file read with a report; the same read without one must give the same stack-up
// and message.
NotedRead ReadNoted(const TextLines& lines) {
  Tstak stak, plain;
  model::LoadReport report;
  // Each ImportSlm here starts from a fresh Tstak. Comparing StackUpText covers levels and
  // reader's indexes too, so the report may change nothing in the model.
  const std::string message = interchange::ImportSlm(stak, lines, &report);
  EXPECT_EQ(interchange::ImportSlm(plain, lines), message);
  EXPECT_EQ(test_support::StackUpText(stak), test_support::StackUpText(plain));
  // report.lines holds one source line per entry, parallel to each list, so the sizes must match.
  EXPECT_EQ(report.lines.dielectrics.size(), stak.DielectricList.size());
  EXPECT_EQ(report.lines.metals.size(), stak.MetalList.size());
  EXPECT_EQ(report.lines.vias.size(), stak.ViaList.size());
  return {message, test_support::NoteTexts(report), report.lines};
}

}  // namespace

// Each notes fixture triggers one case, and the note carries the file line that caused it.
// board_codes gathers many at once and shows that notes follow file order, not the order layers
// end up in.
TEST(SlmImportNotes, EachFixtureNotesWhatWasSkippedDefaultedOrChangedAtItsLine) {
  struct Case {
    const char* file;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"notes/sub_not_a_number.slm",
       {"7 warning: SUB2 permittivity \"3.6x\" is not a number, read as 0"}},
      {"notes/sub_divides_by_zero.slm",
       {"7 warning: SUB2 electric loss kind 0 divides by a permittivity of 0, line ignored",
        // Without the layer below, the metal's height is the stack's bottom.
        "8 warning: metal \"Top\" at height 0.0003 m is not at a face between two layers, left "
        "without level"}},
      {"notes/sub_unknown_loss_kind.slm",
       {"6 warning: SUB1 electric loss kind 5 is not known, its loss 0.015 is not taken"}},
      {"notes/open_layer.slm",
       {"6 note: open layer \"Air\" gets the free-space height of 1000 µm"}},
      {"notes/metal_unknown_kind.slm",
       {"8 warning: MET1 metal kind \"7\" is not known, read as a lossless metal of thickness 0"}},
      {"notes/metal_unknown_unit.slm",
       {"8 warning: MET1 thickness unit \"furlong\" is not known, read as micrometres"}},
      {"notes/metal_unknown_direction.slm",
       {"8 warning: MET1 thickness direction \"2\" is not known, read as not growing"}},
      {"notes/layer_type_not_held.slm",
       {"9 warning: MET2 layer type 3 is not a metal (2) or via (4), line ignored"}},
      {"notes/via_wall.slm",
       {"9 note: via \"Via12\" read as a wall of the assumed thickness 10 µm"}},
      {"notes/via_unknown_kind.slm",
       {"9 warning: MET2 via kind \"9\" is not known, read with conductivity 0"}},
      {"notes/unknown_keyword.slm", {"6 note: unknown keyword GRID, line ignored"}},
      {"notes/metal_off_face.slm",
       {"8 warning: metal \"Top\" at height 0.00031 m is not at a face between two layers, left "
        "without level"}},
      {"notes/via_off_bottom.slm",
       {"9 warning: via \"Via12\" at height 0.0004 m is not at the bottom of a layer, left "
        "without levels"}},
      {"notes/thin_metals.slm",
       {"8 note: metal \"Top\" shares its level with another metal and is read as the thin "
        "metal \"Top_thin\"",
        "10 note: metal \"Bottom\" shares its level with another metal and is read as the thin "
        "metal \"Bottom_thin\""}},
      // Thick metals growing up and down; the notes come in file order.
      {"board_codes.slm",
       {"6 note: open layer \"FreeSpace\" gets the free-space height of 1000 µm",
        "10 note: thick metal \"TopCu\" grows up: layer \"FreeSpace\" above it read 35 µm "
        "thicker",
        "11 note: thick metal \"InnerCu\" grows down: layer \"Core_TM\" of 18 µm inserted "
        "below it",
        "12 note: metal \"ResA\" shares its level with another metal and is read as the thin "
        "metal \"ResA_thin\"",
        "13 note: metal \"ResB\" shares its level with another metal and is read as the thin "
        "metal \"ResB_thin\"",
        "14 warning: metal \"Shield\" at height 0 m is not at a face between two layers, left "
        "without level",
        "15 note: via \"Via12\" read as a wall of the assumed thickness 10 µm",
        "16 warning: MET7 layer type 3 is not a metal (2) or via (4), line ignored"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ReadNoted(model::ReadTextFile(kData + c.file).lines).notes, c.notes);
  }
}

// A layer a thick metal inserts comes from that metal's line.
TEST(SlmImportNotes, EachEntryKeepsTheLineItCameFrom) {
  const NotedRead read = ReadNoted(model::ReadTextFile(kData + "board_codes.slm").lines);
  EXPECT_EQ(read.lines.dielectrics, std::vector<int>({6, 7, 11, 8, 9}));
  EXPECT_EQ(read.lines.metals, std::vector<int>({10, 11, 12, 13, 14}));
  EXPECT_EQ(read.lines.vias, std::vector<int>({15}));
}

// Entries that were in the model before the file's get no line and no notes.
TEST(SlmImportNotes, EntriesAlreadyThereGetNoLine) {
  // The scratch metal comes before the file is read and there are no dielectrics, so the model is
  // extended and that metal stays first.
  Tstak stak;
  stak.MetalList.push_back(model::TMetal::CreateFromScratch());
  model::LoadReport report;
  interchange::ImportSlm(
      stak, TextLines::FromText(kThreeLayers + "MET1 \"M\" 0.0001 0 2 3 1 0 0 0 0 5 3\n"), &report);
  EXPECT_EQ(test_support::NoteTexts(report), std::vector<std::string>());
  EXPECT_EQ(report.lines.dielectrics, std::vector<int>({1, 2, 3}));
  EXPECT_EQ(report.lines.metals, std::vector<int>({0, 4}));
}
