/*
 * Exercises the project (.son) import from single lines up to whole files: length units,
 * metal-type lines read as metals or vias, the routing of lines by ParseSONString, and the placing
 * of metals and vias on levels by MapMetal and MapVia. ImportSon is run on inline text and on
 * fixture files, checking the stack-up, its returned message, the file and line of an ImportError,
 * and the notes and source lines a LoadReport gathers. Several cases build the expected stack-up
 * by calling ParseSONString, MapMetal and MapVia in the order the reader meets the lines, then
 * CleanEntryNames and NameUnnamedPlacedEntries, and compare saved texts. A text read in place with
 * LF, CR LF or CR ends must give what its split lines give.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "interchange/import_error.h"
#include "interchange/import_son.h"
#include "interchange/son_parser.h"
#include "load_report_support.h"
#include "model/stak.h"
#include "model/stak_file.h"
#include "model/stak_names.h"
#include "model/text_file.h"

using model::TextLines;
using model::Tstak;

namespace {

// Splits a text into the TextLines form of ImportSon's input, as opposed to the string_view form
// read in place.
TextLines Lines(std::string text) {
  return TextLines::FromText(std::move(text));
}

// Imports under the name test.son, the name error messages are checked for, and returns the
// import's message.
std::string Import(Tstak& stak, std::string text) {
  return interchange::ImportSon(stak, Lines(std::move(text)), "test.son");
}

// Fixture folder, built from the STAKWISE_TEST_DATA path the build defines.
const std::string kData = STAKWISE_TEST_DATA "/son/";

}  // namespace

// Each case puts one unit line before the same project and every length field is multiplied by its
// factor: with LNG MIL the layer of 10 reads 254 and the metal of 2 reads 50.8, while the RUF
// roughness values 0.5 and 0.25 stay as written. FT and lowercase mm are both read as micrometres.
TEST(SonLengthUnit, ScalesLayerAndMetalThicknessesButNotRoughness) {
  struct Case {
    const char* unitLine;
    double factor;
  };
  const Case cases[] = {
      {"LNG MIL", 25.4},   {"LNG UM", 1.0}, {"LNG MM", 1000.0}, {"LNG CM", 10000.0},
      {"LNG IN", 25400.0}, {"LNG M", 1e6},  {"LNG NM", 0.001},  {"LNG FT", 1.0},
      {"LNG mm", 1.0},  // the unit is compared case-sensitively
      {"", 1.0},        // no length unit: micrometres
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unitLine);
    Tstak stak;
    // BOX 0 is followed by one layer line, its count plus one, and the VOL type makes Wall a via,
    // so the stack holds one layer, two metals and one via.
    Import(stak, std::string(c.unitLine) +
                     "\nMET \"Cu\" 1 NOR 5.8e7 0 2\nMET \"R\" 1 RUF THK 5.8e7 2 0.5 0.25 0\n"
                     "MET \"Wall\" 1 VOL 5.8e7 3\nBOX 0 1 1 1 1 20 0\n10 4 1 0 0 0 0 \"D\"\n");
    ASSERT_EQ(stak.DielectricCount(), 1);
    ASSERT_EQ(stak.MetalCount(), 2);
    ASSERT_EQ(stak.ViaCount(), 1);
    EXPECT_DOUBLE_EQ(stak.GetDielectric(0)->thickness, 10 * c.factor);
    EXPECT_DOUBLE_EQ(stak.GetMetal(0)->thickness, 2 * c.factor);
    EXPECT_DOUBLE_EQ(stak.GetMetal(1)->thickness, 2 * c.factor);
    EXPECT_DOUBLE_EQ(stak.GetMetal(1)->topRough, 0.5);
    EXPECT_DOUBLE_EQ(stak.GetMetal(1)->botRough, 0.25);
    EXPECT_DOUBLE_EQ(stak.GetVia(0)->thickness, 3 * c.factor);
  }
}

// A unit changes only the lines after it: A, read before LNG MM, keeps 2, while B becomes 2 ×
// 1000.
TEST(SonLengthUnit, AppliesOnlyToTheLinesAfterIt) {
  Tstak stak;
  Import(stak, "MET \"A\" 1 NOR 1 0 2\nLNG MM\nMET \"B\" 1 NOR 1 0 2\n");
  EXPECT_DOUBLE_EQ(stak.GetMetal(0)->thickness, 2);
  EXPECT_DOUBLE_EQ(stak.GetMetal(1)->thickness, 2000);
}

// After DIEL come the thickness, scaled by the factor so 10 reads 20, then erel, mrel, tane, tanm
// and sigma, a field not checked here, and the quoted name; the values after A are not taken.
TEST(SonDielectric, BoxLayerLineFields) {
  auto d = interchange::CreateFromSONString<model::TDielectric>(
      "DIEL   10 9.8 1.5 0.0002 0.003 0.01 2 \"Alumina 99\" A 11 1 0 0 0", 2.0);
  EXPECT_DOUBLE_EQ(d->thickness, 20);
  EXPECT_DOUBLE_EQ(d->erel, 9.8);
  EXPECT_DOUBLE_EQ(d->mrel, 1.5);
  EXPECT_DOUBLE_EQ(d->tane, 0.0002);
  EXPECT_DOUBLE_EQ(d->tanm, 0.003);
  EXPECT_DOUBLE_EQ(d->sigma, 0.01);
  EXPECT_EQ(d->name, "Alumina 99");
  // A layer read from its line has no height and no metals yet; those come only from placing.
  EXPECT_EQ(d->slm_zpos, 0);
  EXPECT_TRUE(d->MetalsOnLevel.empty());
}

namespace {

// What a metal-type line sets; everything else keeps the value checked in the tests below.
struct Expected {
  // An empty type means the line was not read as that kind of entry.
  std::string type{};
  // Filled by position in this order, so {"Normal", 5.8e7, 0.5, 3} sets type, sigma, currentRatio
  // and thickness and leaves the rest 0.
  double sigma = 0, currentRatio = 0, thickness = 0, Rdc = 0, Rrf = 0, Xdc = 0, Ls = 0;
  // Vias read 2 for every line, TMM included; metals read 0 except with TMM, whose last field
  // gives the count.
  int numSheets = 0;
  std::string crossSection{};
  double topRough = 0, botRough = 0;
};

struct TypeCase {
  const char* values;  // what follows MET "name" 7
  // What the line gives read as a metal and read as a via; the two differ for TMM sheets, RUF, VOL
  // and ARR.
  Expected metal;
  Expected via;
};

// Lengths are read with the factor 2 so that scaled and unscaled values differ.
const TypeCase kTypeCases[] = {
    {"NOR 5.8e+007 0.5 1.5", {"Normal", 5.8e7, 0.5, 3}, {"Normal", 5.8e7, 0.5, 3, 0, 0, 0, 0, 2}},
    {"NOR INF 0 0", {"Normal", 1e20}, {"Normal", 1e20, 0, 0, 0, 0, 0, 0, 2}},
    {"TMM 4e7 0.1 2 4",
     {"ThickMetalModel", 4e7, 0.1, 4, 0, 0, 0, 0, 4},
     {"ThickMetalModel", 4e7, 0.1, 4, 0, 0, 0, 0, 2}},
    {"RESISTOR 50", {"Resistor", 0, 0, 0, 50}, {"Resistor", 0, 0, 0, 50, 0, 0, 0, 2}},
    // Our own export writes "RES": it must come back as a resistor.
    {"RES 50", {"Resistor", 0, 0, 0, 50}, {"Resistor", 0, 0, 0, 50, 0, 0, 0, 2}},
    {"NAT 0.01 0.02", {"Rdc/Rrf", 0, 0, 0, 0.01, 0.02}, {"Rdc/Rrf", 0, 0, 0, 0.01, 0.02, 0, 0, 2}},
    {"SUP 1 2 3 4", {"General", 0, 0, 0, 1, 2, 3, 4}, {"General", 0, 0, 0, 1, 2, 3, 4, 2}},
    {"RUF THK 5.8e7 1 0.5 0.25 0.3",
     {"RoughMetal", 5.8e7, 0.3, 2, 0, 0, 0, 0, 0, "THK", 0.5, 0.25},
     {"", 0, 0, 0, 0, 0, 0, 0, 2}},
    {"SEN 7", {"SenseMetal", 0, 0, 0, 0, 0, 7}, {"SenseMetal", 0, 0, 0, 0, 0, 7, 0, 2}},
    {"SFC 1 2 3", {"Surface", 0, 0, 0, 1, 2, 3}, {"Surface", 0, 0, 0, 1, 2, 3, 0, 2}},
    {"VOL 5e7 0.01", {""}, {"Normal", 5e7, 0, 0.02, 0, 0, 0, 0, 2}},
    {"ARR 5e7 45", {""}, {"Array", 5e7, 0, 0, 0, 0, 0, 0, 2}},
    {"FOO 1 2 3 4", {""}, {"", 0, 0, 0, 0, 0, 0, 0, 2}},
};

}  // namespace

// Each type line is read as a metal with son index 4 and factor 2; besides the type's values every
// metal gets the fixed defaults checked below, its colour from the field after the name, and no
// names or levels.
TEST(SonMetalTypeLine, ReadAsMetal) {
  for (const TypeCase& c : kTypeCases) {
    SCOPED_TRACE(c.values);
    auto m = interchange::CreateFromSONString<model::TMetal>(
        std::string("MET \"My metal\" 7 ") + c.values, 4, 2.0);
    const Expected& e = c.metal;
    EXPECT_EQ(m->SonMetalType, e.type);
    EXPECT_DOUBLE_EQ(m->sigma, e.sigma);
    EXPECT_DOUBLE_EQ(m->currentRatio, e.currentRatio);
    EXPECT_DOUBLE_EQ(m->thickness, e.thickness);
    EXPECT_DOUBLE_EQ(m->Rdc, e.Rdc);
    EXPECT_DOUBLE_EQ(m->Rrf, e.Rrf);
    EXPECT_DOUBLE_EQ(m->Xdc, e.Xdc);
    EXPECT_DOUBLE_EQ(m->Ls, e.Ls);
    EXPECT_EQ(m->numSheets, e.numSheets);
    EXPECT_EQ(m->crossSection, e.crossSection);
    EXPECT_DOUBLE_EQ(m->topRough, e.topRough);
    EXPECT_DOUBLE_EQ(m->botRough, e.botRough);
    EXPECT_EQ(m->MetalName, "My metal");
    EXPECT_EQ(m->color, 7);
    EXPECT_EQ(m->son_index, 4);
    EXPECT_EQ(m->growth, 0);
    EXPECT_EQ(m->filltype, "Default");
    EXPECT_EQ(m->useEdgeMesh, "EdgeMeshOn");
    EXPECT_EQ(std::vector<int>({m->xmin, m->xmax, m->ymin, m->ymax}),
              std::vector<int>({1, 100, 1, 100}));
    EXPECT_TRUE(m->LayerName.empty() && m->SonLevel.empty() && m->DXFLayer.empty() &&
                m->GDSLayer.empty());
  }
}

// The same lines read as vias: RUF and unknown types give an empty type with only defaults, VOL
// with a number gives a Normal via of that number times 2, and ARR gives an Array via.
TEST(SonMetalTypeLine, ReadAsVia) {
  for (const TypeCase& c : kTypeCases) {
    SCOPED_TRACE(c.values);
    auto v = interchange::CreateFromSONString<model::TVia>(
        std::string("MET \"My via\" 7 ") + c.values, 4, 2.0);
    const Expected& e = c.via;
    EXPECT_EQ(v->SonMetalType, e.type);
    EXPECT_DOUBLE_EQ(v->sigma, e.sigma);
    EXPECT_DOUBLE_EQ(v->currentRatio, e.currentRatio);
    EXPECT_DOUBLE_EQ(v->thickness, e.thickness);
    EXPECT_DOUBLE_EQ(v->Rdc, e.Rdc);
    EXPECT_DOUBLE_EQ(v->Rrf, e.Rrf);
    EXPECT_DOUBLE_EQ(v->Xdc, e.Xdc);
    EXPECT_DOUBLE_EQ(v->Ls, e.Ls);
    EXPECT_EQ(v->numSheets, e.numSheets);
    EXPECT_EQ(v->MetalName, "My via");
    EXPECT_EQ(v->color, 7);
    EXPECT_EQ(v->son_index, 4);
    EXPECT_EQ(v->pads, "PadsOff");
    EXPECT_EQ(v->filltype, "Default");
    EXPECT_TRUE(v->LayerName.empty() && v->SonLevel.empty() && v->SonToLevel.empty() &&
                v->DXFLayer.empty() && v->GDSLayer.empty());
  }
}

// After VOL and sigma, SOLID in either case makes a Volume via with voltype Solid and what follows
// is ignored; a number there is a thickness and gives a Normal via. ARR's second value is the fill
// factor.
TEST(SonMetalTypeLine, VolumeFormsAndArrayFillFactor) {
  struct Case {
    const char* line;
    const char* type;
    const char* voltype;
    double sigma, thickness, fillfactor;
  };
  const Case cases[] = {
      {"MET \"V\" 1 VOL 4e7 SOLID 0.025", "Volume", "Solid", 4e7, 0, 0},
      {"MET \"V\" 1 VOL 4e7 solid", "Volume", "Solid", 4e7, 0, 0},
      {"MET \"V\" 1 VOL 4e7 0.01", "Normal", "", 4e7, 0.01, 0},
      {"MET \"V\" 1 ARR 5e7 45", "Array", "", 5e7, 0, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto v = interchange::CreateFromSONString<model::TVia>(c.line, 0, 1.0);
    EXPECT_EQ(v->SonMetalType, c.type);
    EXPECT_EQ(v->voltype, c.voltype);
    EXPECT_DOUBLE_EQ(v->sigma, c.sigma);
    EXPECT_DOUBLE_EQ(v->thickness, c.thickness);
    EXPECT_DOUBLE_EQ(v->fillfactor, c.fillfactor);
  }
}

// A MET line becomes a via when its name contains via in any case, or its type is VOL, SFC or ARR
// written in capitals; every other line becomes a metal, RUF and lowercase vol included.
TEST(SonParseLine, NameOrTypeDecidesBetweenViaAndMetal) {
  struct Case {
    const char* line;
    bool via;
  };
  const Case cases[] = {
      {"MET \"Via1\" 1 NOR 5.8e7 0 1", true},
      {"MET \"myvIa\" 1 NOR 5.8e7 0 1", true},
      {"MET \"Cu\" 1 NOR 5.8e7 0 1", false},
      {"MET \"Wall\" 1 VOL 5.8e7 1", true},
      {"MET \"Sheet\" 1 SFC 1 2 3", true},
      {"MET \"Grid\" 1 ARR 5.8e7 50", true},
      {"MET \"Rough\" 1 RUF THK 1 1 0 0 0", false},
      {"MET \"Cu\" 1 vol 5.8e7 1", false},  // the type test is case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Tstak stak;
    interchange::SonImportState son;
    interchange::ParseSONString(stak, son, c.line);
    EXPECT_EQ(stak.ViaCount(), c.via ? 1 : 0);
    EXPECT_EQ(stak.MetalCount(), c.via ? 0 : 1);
  }
}

// Only MET lines take numbers from the shared counter, so A, Via and B get 0, 1 and 2 although Via
// becomes a via; TMET and BMET add nothing, DIEL adds a layer and blank lines are passed over.
TEST(SonParseLine, MetalsAndViasShareOneNumberingAndOtherKeywordsAddNothing) {
  Tstak stak;
  interchange::SonImportState son;
  for (const char* line : {"MET \"A\" 1 NOR 1 0 1", "TMET \"Free Space\" 0 FREESPACE 376 0 0 0",
                           "MET \"Via\" 1 NOR 1 0 1", "BMET \"Lossless\" 0 SUP 0 0 0 0",
                           "MET \"B\" 1 SUP 0 0 0 0", "DIEL 5 1 1 0 0 0 2 \"X\"", "", "   "}) {
    interchange::ParseSONString(stak, son, line);
  }
  ASSERT_EQ(stak.MetalCount(), 2);
  ASSERT_EQ(stak.ViaCount(), 1);
  EXPECT_EQ(stak.GetMetal(0)->son_index, 0);
  EXPECT_EQ(stak.GetVia(0)->son_index, 1);
  EXPECT_EQ(stak.GetMetal(1)->son_index, 2);
  EXPECT_EQ(stak.DielectricCount(), 1);
}

// The first level placed goes on the type's own metal; each further distinct level adds a copy
// named with a numeric suffix that keeps son index, colour and thickness but no layout layer.
// Levels 0, 1, 1, 0 thus give one copy, and type 5, which no metal has, adds none.
TEST(SonMapMetal, FirstLevelOnTheTypeThenOneCopyPerFurtherLevel) {
  Tstak stak;
  interchange::SonImportState son;
  interchange::ParseSONString(stak, son, "MET \"Cu\" 3 NOR 5.8e7 0 17");
  stak.GetMetal(0)->LayerName = "TOP";
  for (const char* level : {"0", "1", "1", "0"}) interchange::MapMetal(stak, 0, level);
  interchange::MapMetal(stak, 5, "2");  // no such type
  ASSERT_EQ(stak.MetalCount(), 2);
  EXPECT_EQ(stak.GetMetal(0)->SonLevel, "0");
  const model::TMetal& copy = *stak.GetMetal(1);
  EXPECT_EQ(copy.MetalName, "Cu_1");
  EXPECT_EQ(copy.SonLevel, "1");
  EXPECT_EQ(copy.son_index, 0);
  EXPECT_EQ(copy.color, 3);
  EXPECT_DOUBLE_EQ(copy.thickness, 17);
  EXPECT_EQ(copy.LayerName, "");  // a copy is not placed on a layout layer
}

// Type -1 is the lossless metal: with no metals nothing is added, otherwise one Normal metal named
// after the level is added, and mapping that level again adds nothing. The existing metal stays
// unplaced.
TEST(SonMapMetal, LosslessPolygonAddsAMetalOnlyWhenThereAreMetals) {
  Tstak empty;
  interchange::MapMetal(empty, -1, "2");
  EXPECT_EQ(empty.MetalCount(), 0);

  Tstak stak;
  interchange::SonImportState son;
  interchange::ParseSONString(stak, son, "MET \"Cu\" 1 NOR 5.8e7 0 17");
  interchange::MapMetal(stak, -1, "2");
  interchange::MapMetal(stak, -1, "2");
  ASSERT_EQ(stak.MetalCount(), 2);
  EXPECT_EQ(stak.GetMetal(1)->MetalName, "Lossless_2");
  EXPECT_EQ(stak.GetMetal(1)->SonLevel, "2");
  EXPECT_EQ(stak.GetMetal(1)->SonMetalType, "Normal");
  EXPECT_EQ(stak.GetMetal(0)->SonLevel, "");
}

// Calls run in order: the via type first gets levels 0 to 1, then a copy Via_1 gets 1 to GND and
// the repeat adds nothing; type -1 adds a lossless Volume via with sigma 1e20 and index -1; metal
// type 0 adds a via copied from Cu_1, the last metal of that type, named Cu_1_1 with thickness 17;
// type 7 adds nothing.
TEST(SonMapVia, ViaTypesLosslessAndPlanarTypes) {
  Tstak stak;
  interchange::SonImportState son;
  interchange::ParseSONString(stak, son, "MET \"Cu\" 1 NOR 5.8e7 0 17");     // 0
  interchange::ParseSONString(stak, son, "MET \"Via\" 2 VOL 4e7 SOLID 10");  // 1
  interchange::MapMetal(stak, 0, "0");
  interchange::MapMetal(stak, 0, "1");  // adds Cu_1, the last metal of type 0
  interchange::MapVia(stak, 1, "0", "1");
  interchange::MapVia(stak, 1, "1", "GND");
  interchange::MapVia(stak, 1, "1", "GND");  // already there
  interchange::MapVia(stak, -1, "2", "GND");
  interchange::MapVia(stak, 0, "1", "2");
  interchange::MapVia(stak, 7, "1", "2");  // neither via nor metal
  struct Want {
    const char* name;
    const char* from;
    const char* to;
    const char* type;
    double sigma;
    int index;
  };
  const Want want[] = {
      {"Via", "0", "1", "Volume", 4e7, 1},
      {"Via_1", "1", "GND", "Volume", 4e7, 1},
      {"Lossless_2", "2", "GND", "Volume", 1e20, -1},
      {"Cu_1_1", "1", "2", "Normal", 5.8e7, 0},
  };
  ASSERT_EQ(stak.ViaCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const model::TVia& v = *stak.GetVia(i);
    EXPECT_EQ(v.MetalName, want[i].name);
    EXPECT_EQ(v.SonLevel, want[i].from);
    EXPECT_EQ(v.SonToLevel, want[i].to);
    EXPECT_EQ(v.SonMetalType, want[i].type);
    EXPECT_DOUBLE_EQ(v.sigma, want[i].sigma);
    EXPECT_EQ(v.son_index, want[i].index);
  }
  EXPECT_DOUBLE_EQ(stak.GetVia(3)->thickness, 17);

  // Unlike MapMetal, the lossless via is added even to a stack with no metals.
  Tstak noMetals;
  interchange::MapVia(noMetals, -1, "0", "GND");
  ASSERT_EQ(noMetals.ViaCount(), 1);
  EXPECT_EQ(noMetals.GetVia(0)->MetalName, "Lossless_0");
}

// BOX 2 announces three layer lines, its count plus one; every line there except MET and LNG
// counts as one and is read by position, so NUM and END give thickness 0, LNG MM still scales the
// third to 3000, and the fourth lies beyond the count.
TEST(SonImport, BoxLinesAreDielectricsWhateverTheirKeywordExceptMetAndLng) {
  Tstak stak;
  Import(stak,
         "BOX 2 256 256 512 512 20 0\n"
         "NUM 1 1 0 0 0 0 \"First\"\n"
         "MET \"Cu\" 1 NOR 5.8e7 0 2\n"
         "LNG MM\n"
         "END 1 1 0 0 0 0 \"Second\"\n"
         "3 1 1 0 0 0 0 \"Third\"\n"
         "4 1 1 0 0 0 0 \"NotALayer\"\n");
  ASSERT_EQ(stak.DielectricCount(), 3);
  EXPECT_EQ(stak.GetDielectric(0)->name, "First");
  EXPECT_DOUBLE_EQ(stak.GetDielectric(0)->thickness, 0);  // "NUM" is no number
  EXPECT_EQ(stak.GetDielectric(1)->name, "Second");
  EXPECT_DOUBLE_EQ(stak.GetDielectric(2)->thickness, 3000);
  EXPECT_EQ(stak.MetalCount(), 1);
}

// After a NUM line the walk resumes one line past the polygon list, so that line is never
// examined; with NUM 0 or a negative count it is the line right after NUM. The metal kept is then
// the first MET line read, with son index 0.
TEST(SonImport, PolygonWalkResumesOneLineAfterTheList) {
  struct Case {
    const char* text;
    int metals;
  };
  const Case cases[] = {
      // "NUM 0" passes over the line that follows it.
      {"NUM 0\nMET \"A\" 1 NOR 1 0 1\nMET \"B\" 1 NOR 1 0 1\n", 1},
      // So does the list: the line after the last END is not examined.
      {"NUM 1\n0 5 -1 N\nEND\nMET \"A\" 1 NOR 1 0 1\nMET \"B\" 1 NOR 1 0 1\n", 1},
      {"NUM -3\nMET \"A\" 1 NOR 1 0 1\nMET \"B\" 1 NOR 1 0 1\n", 1},
      {"NUM 1\n0 5 -1 N\nEND\nEND GEO\nMET \"A\" 1 NOR 1 0 1\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Tstak stak;
    Import(stak, c.text);
    EXPECT_EQ(stak.MetalCount(), c.metals);
    if (c.metals > 0) {
      EXPECT_EQ(stak.GetMetal(c.metals - 1)->son_index, 0);
    }
  }
}

// The message is fixed text with a CR LF inside; the layer already in the stack stays first and
// the new one is appended, its name read without the trailing spaces and CR.
TEST(SonImport, LeavesTheMessageAndAppendsToTheModel) {
  Tstak stak;
  stak.DielectricList.push_back(model::TDielectric::CreateFromScratch());
  std::string message = Import(stak, "BOX 0 1 1 1 1 20 0\r\n5 2 1 0 0 0 0 \"X\"   \r\n");
  EXPECT_EQ(message,
            "Sonnet project was imported.\r\nPlease map metals and vias to the correct stackup "
            "position now and assign the layer names.");
  ASSERT_EQ(stak.DielectricCount(), 2);
  EXPECT_EQ(stak.GetDielectric(1)->name, "X");
}

// A quoted thickness names a VALVAR whose first definition anywhere in the file counts, its value
// taken in the project unit: 0.5 under LNG MM reads 500. Undefined names and expressions read 0,
// and a quoted number is taken as it stands.
TEST(SonImport, QuotedLayerThicknessTakesTheVariableValueInProjectUnits) {
  struct Case {
    const char* name;
    std::string text;
    double thickness;
  };
  const std::string box = "BOX 0 1 1 1 1 20 0\n";
  const Case cases[] = {
      {"defined after the box",
       "LNG MM\n" + box + "\"h\" 4 1 0 0 0 0 \"Sub\"\nVALVAR h LNG 0.5 \"x\"\n", 500},
      {"defined before the box", "VALVAR h LNG 0.5\n" + box + "  \"h\" 4 1 0 0 0 0 \"Sub\"\n", 0.5},
      {"first definition counts",
       box + "\"h\" 4 1 0 0 0 0 \"Sub\"\nVALVAR h LNG 7\nVALVAR h LNG 9\n", 7},
      {"undefined name", box + "\"h\" 4 1 0 0 0 0 \"Sub\"\nVALVAR g LNG 7\n", 0},
      {"expression", box + "\"h\" 4 1 0 0 0 0 \"Sub\"\nVALVAR h LNG g*2\n", 0},
      {"quoted number", box + "\"12.5\" 4 1 0 0 0 0 \"Sub\"\nVALVAR h LNG 7\n", 12.5},
      {"unclosed quote", box + "\"h\nVALVAR h LNG 3\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tstak stak;
    Import(stak, c.text);
    ASSERT_EQ(stak.DielectricCount(), 1);
    EXPECT_DOUBLE_EQ(stak.GetDielectric(0)->thickness, c.thickness);
    // The unclosed-quote line holds no other fields, so only its thickness is checked.
    if (std::string(c.name) != "unclosed quote") {
      EXPECT_EQ(stak.GetDielectric(0)->name, "Sub");
      EXPECT_DOUBLE_EQ(stak.GetDielectric(0)->erel, 4);
    }
  }
}

// Every error names test.son and a line: a bad count at its own line, a count the file cannot fill
// at the NUM line, a bad field at the record line holding it, and a record cut off at the line
// where it starts.
TEST(SonImport, MalformedCountsAndCutOffRecordsNameTheFileAndLine) {
  struct Case {
    const char* text;
    size_t line;
    const char* what;
  };
  const Case cases[] = {
      {"GEO\nBOX x 1 1 1 1 20 0\n", 2, "the layer count of the BOX line is not an integer: \"x\""},
      {"BOX\n", 1, "the layer count of the BOX line is not an integer: \"\""},
      {"BOX 1.5\n", 1, "not an integer"},
      {"NUM two\n", 1, "the polygon count of the NUM line is not an integer: \"two\""},
      {"NUM 2\n0 5 0 N\nEND\n", 1,
       "the NUM line announces 2 polygon records, but the file ends after 1"},
      {"NUM 1\n0 5 zz N\nEND\n", 2, "the metal type of the polygon is not an integer: \"zz\""},
      {"NUM 1\nVIA POLYGON\n0 5 x V\nTOLEVEL 1\nEND\n", 3, "the metal type of the via polygon"},
      {"NUM 1\nVIA POLYGON\n", 2, "cut off by the end of the file"},
      {"NUM 1\nVIA POLYGON\n0 5 0 V\n", 2, "cut off"},
      {"NUM 1\nMET POL\n", 2, "cut off"},
      {"NUM 2\n0 5 -1 N\nEND\n1 5 -1 N\n0 0\n1 1\n", 4, "cut off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Tstak stak;
    try {
      Import(stak, c.text);
      ADD_FAILURE() << "no error";
    } catch (const interchange::ImportError& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.fileName(), "test.son");
      const std::string what = e.what();
      // The message must begin with this prefix; rfind from position 0 finds it only there.
      EXPECT_EQ(
          what.rfind("Cannot read file \"test.son\", line " + std::to_string(c.line) + ": ", 0), 0u)
          << what;
      EXPECT_NE(what.find(c.what), std::string::npos) << what;
    }
  }
}

// Cu was placed on level 0 by the first record before the missing second record raised the error.
TEST(SonImport, WhatWasReadBeforeAnErrorStays) {
  Tstak stak;
  EXPECT_THROW(Import(stak, "MET \"Cu\" 1 NOR 1 0 1\nNUM 2\n0 5 0 N\nEND\n"),
               interchange::ImportError);
  ASSERT_EQ(stak.MetalCount(), 1);
  EXPECT_EQ(stak.GetMetal(0)->SonLevel, "0");
}

namespace {

struct LayerWant {
  const char* name;
  double thickness, erel;
};
// from and to are the levels read; a metal's to is left empty.
struct EntryWant {
  const char* name;
  const char* type;
  const char* from;
  const char* to;  // vias only
  double sigma, thickness;
};
// Expected contents of one fixture file, entries in list order.
struct FixtureCase {
  const char* file;
  std::vector<LayerWant> layers;
  std::vector<EntryWant> metals;
  std::vector<EntryWant> vias;
};

}  // namespace

// Thicknesses are expected in micrometres after the file's unit, so the mil project gives 254 for
// its laminate. Copies such as Copper_1 and Perfect_1 come from polygons on further levels, Grid
// stays without levels, and the project with no metal types gets one lossless via.
TEST(SonImport, ProjectsOfSeveralVersions) {
  const FixtureCase cases[] = {
      {"v12_mil_crlf.son",
       {{"Air", 2540, 1}, {"Laminate", 254, 3.48}, {"FR4", 508, 4.4}},
       {{"Copper", "Normal", "0", "", 5.8e7, 35.56},
        {"Thin film", "Resistor", "0", "", 0, 0},
        {"Copper_1", "Normal", "1", "", 5.8e7, 35.56}},
       {{"Via1", "Normal", "0", "1", 5.8e7, 17.78}}},
      {"v16_mm_variables.son",
       {{"Air", 1000, 1}, {"Sapphire", 100, 11.5}, {"Alumina", 254, 9.8}, {"Undefined", 0, 1}},
       {{"Gold", "General", "0", "", 0, 0},
        {"Perfect", "Normal", "1", "", 1e20, 0},
        {"Sheet", "Rdc/Rrf", "2", "", 0, 0},
        {"Thick Cu", "ThickMetalModel", "0", "", 5.8e7, 17}},
       {{"Hollow", "Normal", "0", "2", 5.8e7, 10},
        {"Plug", "Volume", "2", "GND", 4.1e7, 0},
        {"Grid", "Array", "", "", 5.8e7, 0},
        {"Perfect_1", "Normal", "1", "2", 1e20, 0}}},
      {"v18_no_metal_types.son",
       {{"Air", 650, 1}, {"Alumina", 127, 9.9}},
       {},
       {{"Lossless_0", "Volume", "0", "GND", 1e20, 10}}},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    Tstak stak;
    const std::string path = kData + c.file;
    interchange::ImportSon(stak, model::ReadTextFile(path).lines, path);
    ASSERT_EQ(stak.DielectricCount(), static_cast<int>(c.layers.size()));
    for (size_t i = 0; i < c.layers.size(); ++i) {
      const model::TDielectric& d = *stak.DielectricList[i];
      EXPECT_EQ(d.name, c.layers[i].name);
      // Near rather than exact, since unit factors can leave rounding in the last digits.
      EXPECT_NEAR(d.thickness, c.layers[i].thickness, 1e-9);
      EXPECT_DOUBLE_EQ(d.erel, c.layers[i].erel);
    }
    ASSERT_EQ(stak.MetalCount(), static_cast<int>(c.metals.size()));
    for (size_t i = 0; i < c.metals.size(); ++i) {
      const model::TMetal& m = *stak.MetalList[i];
      EXPECT_EQ(m.MetalName, c.metals[i].name);
      EXPECT_EQ(m.SonMetalType, c.metals[i].type);
      EXPECT_EQ(m.SonLevel, c.metals[i].from);
      EXPECT_DOUBLE_EQ(m.sigma, c.metals[i].sigma);
      EXPECT_NEAR(m.thickness, c.metals[i].thickness, 1e-9);
    }
    ASSERT_EQ(stak.ViaCount(), static_cast<int>(c.vias.size()));
    for (size_t i = 0; i < c.vias.size(); ++i) {
      const model::TVia& v = *stak.ViaList[i];
      EXPECT_EQ(v.MetalName, c.vias[i].name);
      EXPECT_EQ(v.SonMetalType, c.vias[i].type);
      EXPECT_EQ(v.SonLevel, c.vias[i].from);
      EXPECT_EQ(v.SonToLevel, c.vias[i].to);
      EXPECT_DOUBLE_EQ(v.sigma, c.vias[i].sigma);
      EXPECT_NEAR(v.thickness, c.vias[i].thickness, 1e-9);
    }
  }
}

// Values the table above leaves out: resistances, sheet count, volume form, fill factor and loss
// tangent of the version 16 fixture.
TEST(SonImport, ValuesOfTheVersion16Project) {
  Tstak stak;
  const std::string path = kData + "v16_mm_variables.son";
  interchange::ImportSon(stak, model::ReadTextFile(path).lines, path);
  ASSERT_EQ(stak.MetalCount(), 4);
  EXPECT_DOUBLE_EQ(stak.GetMetal(0)->Rdc, 0.003);
  EXPECT_DOUBLE_EQ(stak.GetMetal(2)->Rrf, 0.02);
  EXPECT_EQ(stak.GetMetal(3)->numSheets, 4);
  ASSERT_EQ(stak.ViaCount(), 4);
  EXPECT_EQ(stak.GetVia(1)->voltype, "Solid");
  EXPECT_DOUBLE_EQ(stak.GetVia(2)->fillfactor, 45);
  EXPECT_DOUBLE_EQ(stak.GetDielectric(1)->tane, 0.0001);
}

TEST(SonImport, CutOffFixtureFailsAtTheRecordThatEnds) {
  Tstak stak;
  const std::string path = kData + "polygons_cut_off.son";
  try {
    interchange::ImportSon(stak, model::ReadTextFile(path).lines, path);
    FAIL() << "no error";
  } catch (const interchange::ImportError& e) {
    EXPECT_EQ(e.line(), 17u);
  }
  // The cut-off record was placed before its end was missed.
  ASSERT_EQ(stak.MetalCount(), 2);
  EXPECT_EQ(stak.GetMetal(1)->MetalName, "Copper_1");
  EXPECT_EQ(stak.DielectricCount(), 1);
}

// Twenty thousand records put type 0 on levels 0, 1 and 2 in turn, giving Cu and the copies Cu_1
// and Cu_2; the 100000-byte layer name is kept whole.
TEST(SonImport, ManyPolygonsAndLongLines) {
  std::string text = "MET \"Cu\" 1 NOR 5.8e7 0 1\nBOX 0 1 1 1 1 20 0\n1 1 1 0 0 0 0 \"" +
                     std::string(100000, 'n') + "\"\nNUM 20000\n";
  for (int i = 0; i < 20000; ++i) {
    text += std::to_string(i % 3) + " 5 0 N 1 1 100 100 0 0 0 Y\n0 0\n1 0\n1 1\n0 0\nEND\n";
  }
  text += "END GEO\n";
  Tstak stak;
  Import(stak, text);
  ASSERT_EQ(stak.MetalCount(), 3);
  EXPECT_EQ(stak.GetMetal(2)->MetalName, "Cu_2");
  EXPECT_EQ(stak.GetDielectric(0)->name.size(), 100000u);
}

// The project text read in place, with any line ends, gives what its lines give: the same
// stack-up, or the same error at the same line.
TEST(SonImport, TextReadInPlaceMatchesItsLinesWithAnyLineEnds) {
  // One project mixing quoted levels, indented and padded END lines, ENDX, bridge and via records
  // and a skipped line, then several that fail at different lines.
  const std::string projects[] = {
      "LNG MM\nMET \"Cu\" 1 NOR 5.8e7 0 0.02\nMET \"Au\" 2 NOR 4e7 0 0.01\n"
      "BOX 2 1 1 1 1 20 0\n  \"h\" 1 1 0 0 0 0 \"Air\"\n0.1 4 1 0 0 0 0 \"Sub\"\n"
      "0.2 9 1 0 0 0 0 \"Base\"\nNUM 6\n"
      "0 5 0 N 1 1 100 100 0 0 0 Y\nTLAYNAM Top INH\n0 0\n1 0\n  END\n"
      "MET POL\n1 5 1 N 2 1 100 100 0 0 0 Y\n0 0\nENDX 1\n\"END\"\n\tEND\t\n"
      "BRI POLY\n1 5 1 B 3 1 1 100 100 0 0 0 Y\n0 0\nEND\n"
      "VIA POLYGON\n0 5 1 V 4 1 1 100 100 0 0 0 Y\nTOLEVEL 1 RING COVERS\n0 0\nEND\n"
      "VIA POLYGON\n\"0\" 5 0 V 5 1 1 100 100 0 0 0 Y\nTOLEVEL GND RING COVERS\nEND\n"
      "\"1\" 5 1 N 6 1 100 100 0 0 0 Y\nEND\nskipped\nMET \"Ag\" 3 NOR 6e7 0 0.01\n"
      "VALVAR h LNG 2 \"air\"\n",
      "NUM 2\n0 5 0 N\nEND\n",
      "NUM 1\n0 5 zz N\nEND\n",
      "NUM 1\nVIA POLYGON\n0 5 x V\nTOLEVEL 1\nEND\n",
      "NUM 1\nVIA POLYGON\n0 5 0 V\n",
      "NUM 2\n0 5 -1 N\nEND\n1 5 -1 N\n0 0\n1 1\n",
      "GEO\n\nBOX x 1 1 1 1 20 0\n",
  };
  // Reduces one import to a comparable string: the error text when ImportError is thrown,
  // otherwise the saved stack-up text.
  auto outcome = [](Tstak& stak, auto&& import) {
    try {
      import();
    } catch (const interchange::ImportError& e) {
      return std::string(e.what());
    }
    return model::BuildStakText(stak).Joined("\n");
  };
  for (const std::string& project : projects) {
    SCOPED_TRACE(project);
    Tstak expectedStak;
    const std::string expected = outcome(expectedStak, [&] { Import(expectedStak, project); });
    // Every newline of the project is rewritten as LF, CR LF or CR, and the text read in place
    // must match the split-line import.
    for (const char* eol : {"\n", "\r\n", "\r"}) {
      SCOPED_TRACE(eol[0] == '\r' ? (eol[1] ? "CR LF" : "CR") : "LF");
      std::string text;
      for (char c : project) c == '\n' ? text += eol : text += c;
      Tstak stak;
      EXPECT_EQ(
          outcome(stak, [&] { interchange::ImportSon(stak, std::string_view(text), "test.son"); }),
          expected);
    }
  }
}

// Each metal type and level pair reaches the model once, also past the import's table of
// level texts and metal types: the stack-up is the one that every polygon mapped in turn gives.
TEST(SonImport, ManyLevelsAndMetalTypesMapAsEveryPolygonWould) {
  // 1030 metal types, and 70 as the BOX count, so 71 layer lines L0 to L70.
  constexpr int kMetals = 1030;
  constexpr int kLevels = 70;
  std::string head;
  for (int m = 0; m < kMetals; ++m) {
    head += "MET \"M" + std::to_string(m) + "\" " + std::to_string(m + 1) + " NOR 5e7 0 1\n";
  }
  head += "BOX " + std::to_string(kLevels) + " 1 1 1 1 20 0\n";
  for (int l = 0; l <= kLevels; ++l) head += "1 1 1 0 0 0 0 \"L" + std::to_string(l) + "\"\n";
  // Pairs of (metal type, level): low and high types, on low and high levels, each twice, with
  // the level sometimes quoted.
  std::vector<std::pair<int, std::string>> polygons;
  for (int round = 0; round < 2; ++round) {
    // Types 0, 5 and 1023 and the two past it, each on levels 0, 3, … 69 and on the quoted level
    // 7: 24 levels plus 7 make 25 distinct levels per type.
    for (int m : {0, 5, 1023, 1024, 1029}) {
      for (int l = 0; l < kLevels; l += 3) polygons.emplace_back(m, std::to_string(l));
      polygons.emplace_back(m, "\"7\"");
    }
  }
  std::string text = head + "NUM " + std::to_string(polygons.size()) + "\n";
  for (const auto& [m, level] : polygons) {
    text += level + " 5 " + std::to_string(m) + " N 1 1 100 100 0 0 0 Y\n0 0\n1 1\nEND\n";
  }
  Tstak walked;
  Import(walked, text);

  Tstak expected;
  interchange::SonImportState son;
  // The expected stack-up is built line by line: MET lines as they are, layer lines given a DIEL
  // keyword, the BOX line skipped; then every polygon is mapped in file order with its level
  // unquoted by GetField.
  for (std::string_view line : Lines(head)) {
    if (line.rfind("MET", 0) == 0) {
      interchange::ParseSONString(expected, son, line);
    } else if (line.rfind("BOX", 0) != 0) {
      interchange::ParseSONString(expected, son, "DIEL " + std::string(line));
    }
  }
  for (const auto& [m, level] : polygons) {
    interchange::MapMetal(expected, m, model::GetField(1, level, true));
  }
  // As the reader ends: names cleaned, then the layer names made from them.
  model::CleanEntryNames(expected, nullptr);
  interchange::NameUnnamedPlacedEntries(expected);
  EXPECT_EQ(model::BuildStakText(walked).Joined("\n"), model::BuildStakText(expected).Joined("\n"));
  // Five types on 25 levels each: a copy for every level after the first.
  EXPECT_EQ(walked.MetalCount(), kMetals + 5 * 24);
}

TEST(SonImport, RecordHeadsReadTheirFieldsAsTheFieldReaderDoes) {
  // Levels quoted, empty, unclosed or glued to the next field, and metal types in every
  // spelling the integer reader takes, ending before, at and after a head's sixteenth byte:
  // each polygon is placed as its fields say.
  const std::string head =
      "MET \"A\" 1 NOR 5e7 0 1\nMET \"B\" 2 NOR 5e7 0 2\nMET \"C\" 3 NOR 5e7 0 3\n"
      "MET \"D\" 4 NOR 5e7 0 4\nMET \"VIA\" 5 VOL 5e7 SOLID\n";
  // Field 1 of a head is the level and field 3 the metal type; the last few heads end without N or
  // put the type at or past a head's sixteenth byte.
  const std::vector<std::string> planar = {
      "0 5 1 N",  "\"L 1\" 5 2 N",    "\"\" 5 1 N",         "\"L2\"x 2 N",      "\t 3\t5\t0 N",
      "4 5 -0 N", "5 5 007 N",        "6 5 +2 N",           "7 5 0x3 N",        "8 5 $2 N",
      "9 5 -1 N", "10 5 000000003 N", "11 5 0000000003 N",  "12 5 -00000001 N", "\"L3\"\"L4\" 1 N",
      "13 5 3",   "14 5 1\t",         "15 55555 0000001 N", "16 5 00000000003", "17\t5 2"};
  const std::vector<std::string> vias = {"0 5 4 V\nTOLEVEL 1 NOCOVERS",
                                         "\"a b\" 5 4 V\nTOLEVEL \"c d\" NOCOVERS",
                                         "2 5 -1 V\nTOLEVEL \"unclosed", "3 5 4 V\nTOLEVEL",
                                         "4 5 4 V\nTOLEVEL BLEND NOCOVERS\n1E3 ENDS"};
  // Each planar head appears twice, once alone and once after MET POL, and each via head once, so
  // NUM announces 2 × 20 + 5 records.
  std::string text = head + "NUM " + std::to_string(2 * planar.size() + vias.size()) + "\n";
  for (const std::string& line : planar) text += line + "\n0 0\nEND\n";
  for (const std::string& line : planar) text += "MET POL\n" + line + "\n0 0\nEND\n";
  for (const std::string& lines : vias) text += "VIA POLYGON\n" + lines + "\n0 0\nEND\n";
  Tstak walked;
  Import(walked, text);

  Tstak expected;
  interchange::SonImportState son;
  for (std::string_view line : Lines(head)) interchange::ParseSONString(expected, son, line);
  // Two rounds follow the planar heads appearing twice; the second maps the same pairs again, and
  // repeated levels add nothing.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& line : planar) {
      interchange::MapMetal(expected, model::StrToIntChecked(model::GetField(3, line, true)),
                            model::GetField(1, line, true));
    }
  }
  // A via's from level and type come from its first line, its to level from field 2 of the TOLEVEL
  // line, which may be missing or unclosed.
  for (const std::string& lines : vias) {
    const std::string from = lines.substr(0, lines.find('\n'));
    const std::string to = lines.substr(lines.find('\n') + 1);
    interchange::MapVia(expected, model::StrToIntChecked(model::GetField(3, from, true)),
                        model::GetField(1, from, true), model::GetField(2, to, true));
  }
  model::CleanEntryNames(expected, nullptr);
  interchange::NameUnnamedPlacedEntries(expected);
  EXPECT_EQ(model::BuildStakText(walked).Joined("\n"), model::BuildStakText(expected).Joined("\n"));
  EXPECT_GE(walked.MetalCount(), 15);
}

TEST(SonImport, MetalTypesTheIntegerReaderRefusesStopTheImport) {
  for (const char* type :
       {"-", "1a", "0x", "1234567890123", "2147483648", "-2147483649", "1.0", "--1", "\"1\""}) {
    SCOPED_TRACE(type);
    Tstak stak;
    try {
      Import(stak, std::string("NUM 1\n0 5 ") + type + " N\n0 0\nEND\n");
      ADD_FAILURE() << "no error";
    } catch (const interchange::ImportError& e) {
      EXPECT_EQ(e.line(), 2u);
      EXPECT_NE(std::string(e.what()).find(std::string("not an integer: \"") + type + "\""),
                std::string::npos)
          << e.what();
    }
  }
}

namespace {

// The stack-up and notes of a project read with a report; the same read without one must give
// the same stack-up.
struct NotedRead {
  // Stack-up text of the read with a report, the notes as formatted lines, and the source line of
  // every entry.
  std::string stackUp;
  std::vector<std::string> notes;
  model::SourceLines lines;
};

// Reads a fixture with and without a report; the two stack-ups must agree and the report must hold
// one source line per entry.
NotedRead ReadNoted(const std::string& path) {
  const TextLines lines = model::ReadTextFile(path).lines;
  Tstak stak, plain;
  model::LoadReport report;
  interchange::ImportSon(stak, lines, path, &report);
  interchange::ImportSon(plain, lines, path);
  EXPECT_EQ(test_support::StackUpText(stak), test_support::StackUpText(plain));
  EXPECT_EQ(report.lines.dielectrics.size(), stak.DielectricList.size());
  EXPECT_EQ(report.lines.metals.size(), stak.MetalList.size());
  EXPECT_EQ(report.lines.vias.size(), stak.ViaList.size());
  return {test_support::StackUpText(stak), test_support::NoteTexts(report), report.lines};
}

}  // namespace

// Each note reads line, severity and text; each notes fixture gives one note at the line
// concerned, v16 gives two and v12 none.
TEST(SonImportNotes, EachFixtureNotesWhatWasSkippedOrDefaultedAtItsLine) {
  struct Case {
    const char* file;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"notes/layer_not_a_number.son",
       {"13 warning: dielectric layer permittivity \"3,3\" is not a number, read as 0"}},
      {"notes/metal_value_missing.son", {"9 warning: MET thickness is missing, read as 0"}},
      {"notes/unknown_metal_type.son", {"9 warning: unknown metal type NRM, its values ignored"}},
      {"notes/rough_via.son", {"10 warning: metal type RUF cannot be a via, its values ignored"}},
      {"notes/unknown_length_unit.son",
       {"4 warning: unknown length unit FT, lengths read as micrometres"}},
      {"notes/no_length_unit.son",
       {"6 note: no length unit (LNG) before this line, lengths read as micrometres"}},
      {"notes/anisotropic_layer.son",
       {"13 warning: dielectric layer \"Laminate\" is anisotropic: the values after \"A\" are "
        "not taken"}},
      {"notes/undefined_variable.son",
       {"13 warning: dielectric layer thickness \"t_lam\" is not a number or a defined "
        "variable, read as 0"}},
      {"notes/surplus_box_layer.son",
       {"14 warning: box layer line beyond the 2 layers the BOX line announces, line ignored"}},
      {"notes/lossy_cover.son",
       {"8 note: bottom cover metal \"Brass plate\" (NOR) is not taken: a stack-up has no box "
        "covers"}},
      {"notes/polygon_undefined_type.son",
       {"15 warning: polygon on level 0 uses metal type 4, which no MET line defines; not "
        "placed"}},
      {"notes/polygon_uses_via_type.son",
       {"15 warning: polygon on level 0 uses metal type 1 (\"Via1\"), which was read as a via; "
        "not placed as a metal"}},
      {"notes/via_polygon_undefined_type.son",
       {"22 warning: via polygon from level 0 uses metal type 6, which no MET line defines; not "
        "placed"}},
      {"v18_no_metal_types.son",
       {"15 warning: polygon on level 0 uses the lossless metal, but no metal type was read "
        "before it; not placed"}},
      // Several notes, and a project with nothing to note.
      {"v16_mm_variables.son",
       {"29 warning: dielectric layer \"Sapphire\" is anisotropic: the values after \"A\" are "
        "not taken",
        "31 warning: dielectric layer thickness \"h_missing\" is not a number or a defined "
        "variable, read as 0"}},
      {"v12_mil_crlf.son", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The note on the layer names the import gives is the same for every project; it has a
    // test of its own.
    std::vector<std::string> notes = ReadNoted(kData + c.file).notes;
    std::erase_if(notes, [](const std::string& note) {
      return note.find("no layer names: each placed one is named") != std::string::npos;
    });
    EXPECT_EQ(notes, c.notes);
  }
}

// Line numbers counted in place match those of the text's lines with any line ends.
TEST(SonImportNotes, LinesAreTheSameReadInPlaceWithAnyLineEnds) {
  // Each fixture is joined with LF, CR LF and CR and read in place; notes and entry lines must
  // equal those of the split-line read.
  for (const char* file : {"notes/polygon_uses_via_type.son", "notes/surplus_box_layer.son",
                           "v16_mm_variables.son", "v12_mil_crlf.son"}) {
    SCOPED_TRACE(file);
    const NotedRead want = ReadNoted(kData + file);
    const TextLines lines = model::ReadTextFile(kData + file).lines;
    for (const char* eol : {"\n", "\r\n", "\r"}) {
      Tstak stak;
      model::LoadReport report;
      interchange::ImportSon(stak, std::string_view(lines.Joined(eol)), "test.son", &report);
      EXPECT_EQ(test_support::NoteTexts(report), want.notes);
      EXPECT_EQ(report.lines.dielectrics, want.lines.dielectrics);
      EXPECT_EQ(report.lines.metals, want.lines.metals);
      EXPECT_EQ(report.lines.vias, want.lines.vias);
    }
  }
}

// Entries come from their metal-type and layer lines; a copy that a polygon places, from the
// polygon's line.
TEST(SonImportNotes, EachEntryKeepsTheLineItCameFrom) {
  struct Case {
    const char* file;
    std::vector<int> dielectrics, metals, vias;
  };
  // Entries take the line of their MET or layer line, while a copy placed by a polygon, such as
  // Copper_1 at 41 or the via at 96, takes the polygon's line.
  const Case cases[] = {
      {"v12_mil_crlf.son", {30, 31, 32}, {26, 27, 41}, {28}},
      {"v16_mm_variables.son", {28, 29, 30, 31}, {20, 21, 22, 23}, {24, 25, 26, 96}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const NotedRead read = ReadNoted(kData + c.file);
    EXPECT_EQ(read.lines.dielectrics, c.dielectrics);
    EXPECT_EQ(read.lines.metals, c.metals);
    EXPECT_EQ(read.lines.vias, c.vias);
  }
}

TEST(SonImportNotes, AReportBesideAnErrorHoldsWhatWasReadBeforeIt) {
  Tstak stak;
  model::LoadReport report;
  EXPECT_THROW(interchange::ImportSon(stak, Lines("MET \"Cu\" 1 NOR 1 0\nNUM 2\n0 5 0 N\nEND\n"),
                                      "t.son", &report),
               interchange::ImportError);
  EXPECT_EQ(test_support::NoteTexts(report),
            std::vector<std::string>({"1 warning: MET thickness is missing, read as 0",
                                      "1 note: no length unit (LNG) before this line, lengths "
                                      "read as micrometres"}));
  EXPECT_EQ(report.lines.metals, std::vector<int>({1}));
}

// Each project is read from raw bytes; each placed metal must get a layer name free of blanks,
// tabs and quotes and each placed via must count as placed, so that saving and reading back keeps
// every level.
TEST(SonImport, PlacedEntriesGetLayerNamesSoASavedFileKeepsTheirLevels) {
  for (const char* name : {"v12_mil_crlf.son", "v16_mm_variables.son", "v18_no_metal_types.son"}) {
    SCOPED_TRACE(name);
    Tstak stak;
    model::LoadReport report;
    interchange::ImportSon(stak, model::ReadFileBytes(kData + name), kData + name, &report);
    std::vector<std::string> levels;
    for (const auto& m : stak.MetalList) {
      if (m->SonLevel.empty()) continue;
      EXPECT_FALSE(m->LayerName.empty()) << m->MetalName;
      EXPECT_EQ(m->LayerName.find_first_of(" \t\""), std::string::npos) << m->LayerName;
      levels.push_back(m->MetalName + "@" + m->SonLevel);
    }
    std::string names;
    for (const auto& m : stak.MetalList) {
      // Names are listed metals first, then vias, each in list order, as the note is expected to
      // list them.
      if (!m->SonLevel.empty()) names += (names.empty() ? "" : ", ") + m->LayerName;
    }
    for (const auto& v : stak.ViaList) {
      if (v->SonLevel.empty()) continue;
      EXPECT_TRUE(v->IsPlaced()) << v->MetalName;
      levels.push_back(v->MetalName + "@" + v->SonLevel + "-" + v->SonToLevel);
      names += (names.empty() ? "" : ", ") + v->LayerName;
    }
    // Saved and read again, every metal and via is where it was.
    Tstak back;
    model::ReadStakText(back, model::BuildStakText(stak));
    std::vector<std::string> backLevels;
    for (const auto& m : back.MetalList) {
      if (!m->SonLevel.empty()) backLevels.push_back(m->MetalName + "@" + m->SonLevel);
    }
    for (const auto& v : back.ViaList) {
      if (!v->SonLevel.empty()) {
        backLevels.push_back(v->MetalName + "@" + v->SonLevel + "-" + v->SonToLevel);
      }
    }
    EXPECT_EQ(backLevels, levels);
    // One note names them all.
    int notes = 0;
    for (const model::Finding& f : report.notes) {
      if (f.message.find("no layer names") == std::string::npos) continue;
      ++notes;
      EXPECT_EQ(f.message,
                "the project gives its metals and vias no layer names: each placed one is named "
                "after its material so that a saved file keeps its level (" +
                    names + ")");
      EXPECT_GT(f.line, 0);
    }
    // One note when anything was placed, none otherwise.
    EXPECT_EQ(notes, levels.empty() ? 0 : 1);
  }
}

// Four placed metals and one placed via get names made from their material, blanks and quotes
// becoming underscores and a repeat taking a number from _2 up, shared between metals and the via;
// the unplaced Spare gets none, and the count returned is the five named.
TEST(SonImport, DerivedLayerNamesAreCleanAndUnique) {
  Tstak stak;
  for (const char* metal : {"Thick Cu", "Thick Cu", "thick_cu", "Au \"soft\""}) {
    auto m = model::TMetal::CreateFromScratch();
    m->MetalName = metal;
    m->SonLevel = "0";
    stak.MetalList.push_back(std::move(m));
  }
  auto unplaced = model::TMetal::CreateFromScratch();
  unplaced->MetalName = "Spare";
  stak.MetalList.push_back(std::move(unplaced));
  auto via = model::TVia::CreateFromScratch();
  via->MetalName = "Thick Cu";
  via->SonLevel = "0";
  via->SonToLevel = "GND";
  stak.ViaList.push_back(std::move(via));
  EXPECT_EQ(interchange::NameUnnamedPlacedEntries(stak), 5);
  std::vector<std::string> names;
  for (const auto& m : stak.MetalList) names.push_back(m->LayerName);
  names.push_back(stak.ViaList[0]->LayerName);
  EXPECT_EQ(names, (std::vector<std::string>{"Thick_Cu", "Thick_Cu_2", "thick_cu_3", "Au__soft_",
                                             "", "Thick_Cu_4"}));
}

// The count adds the values on lines starting with NUM, whatever the line ends, so 2 + 3 gives 5;
// NUM later in a line is no count, and a file that cannot be read gives 0.
TEST(SonPolygons, CountIsTheSumOfTheNumLines) {
  EXPECT_EQ(interchange::SonPolygonCountOfFile(kData + "v16_mm_variables.son"), 8);
  EXPECT_EQ(interchange::SonPolygonCountOfFile(kData + "v12_mil_crlf.son"), 4);
  EXPECT_EQ(interchange::SonPolygonCount("GEO\r\nNUM 2\r\nEND GEO\r\nNUM 3\rX\n"), 5);
  EXPECT_EQ(interchange::SonPolygonCount("DIEL 1 \"NUM 4\"\n"), 0);
  EXPECT_EQ(interchange::SonPolygonCountOfFile(kData + "no such file.son"), 0);
}
