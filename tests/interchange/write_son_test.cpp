/*
 * Checks the Sonnet project writer and its helpers. Each expected file is rebuilt from a fixed
 * skeleton whose header depends on the version, with the geometry lines inserted before NUM 0.
 * Tests cover one MET line per metal or via type, resistor ohms, dielectric name quoting read back
 * through ImportSon, and notes naming what was left out or not carried. They also cover the BOX
 * line from the cell settings, a full round trip in versions 12 and 13, the GDSII layer;datatype
 * split, the .lay and .lyr mapping files, and extension replacement.
 */
#include "interchange/write_son.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interchange/format_registry.h"
#include "interchange/import_son.h"
#include "model/stak.h"
#include "model/text_file.h"

using model::TextLines;
using model::Tstak;

namespace {

std::vector<std::string> AsVector(const TextLines& lines) {
  std::vector<std::string> out;
  for (std::string_view line : lines) out.emplace_back(line);
  return out;
}

// The skeleton from HEADER through GEO, the same for both versions. With the two header lines,
// TMET and BMET, geometry starts at index kFixedLines.size() + 4.
const std::vector<std::string> kFixedLines = {
    "HEADER",       "END HEADER", "DIM",         "FREQ GHZ",   "IND NH",  "LNG UM",
    "ANG DEG",      "CON /OH",    "CAP PF",      "RES OH",     "END DIM", "FREQ",
    "END FREQ",     "CONTROL",    "STD",         "OPTIONS -d", "SPEED 0", "CACHE_ABS 1",
    "TARG_ABS 300", "Q_ACC Y",    "END CONTROL", "GEO"};

// Version 12 gets the FTYP 4 and VER 12.52 header, and any other version gets the version 13 one.
// The geometry goes between BMET and NUM 0.
std::vector<std::string> Project(int version, std::vector<std::string> geometry) {
  std::vector<std::string> lines;
  if (version == 12) {
    lines = {"FTYP SONPROJ 4 ! Sonnet Project File", "VER 12.52"};
  } else {
    lines = {"FTYP SONPROJ 10 ! Sonnet Project File", "VER 13.52"};
  }
  lines.insert(lines.end(), kFixedLines.begin(), kFixedLines.end());
  lines.push_back("TMET \"Free Space\" 0 FREESPACE 376.7303136 0 0 0");
  lines.push_back("BMET \"Lossless\" 0 SUP 0 0 0 0");
  lines.insert(lines.end(), geometry.begin(), geometry.end());
  lines.push_back("NUM 0");
  lines.push_back("END GEO");
  return lines;
}

std::unique_ptr<model::TDielectric> Layer(double t, double erel, const char* name) {
  auto d = model::TDielectric::CreateFromScratch();
  d->thickness = t;
  d->erel = erel;
  d->name = name;
  return d;
}

}  // namespace

TEST(WriteSon, WholeProjectInBothVersions) {
  Tstak stak;
  stak.DielectricList.push_back(Layer(1000, 1, "Air"));
  auto top = Layer(35.5, 4.4, "Top layer");
  top->tane = 0.02;
  top->tanm = 0.001;
  top->sigma = 0.5;
  top->mrel = 1.2;
  stak.DielectricList.push_back(std::move(top));
  auto metal = model::TMetal::CreateFromScratch();
  metal->MetalName = "Top layer";
  metal->color = 3;
  metal->SonMetalType = "Normal";
  metal->sigma = 5.8e7;
  metal->currentRatio = 0.5;
  metal->thickness = 17.5;
  stak.MetalList.push_back(std::move(metal));
  auto via = model::TVia::CreateFromScratch();
  via->MetalName = "Via 1";
  via->color = 2;
  stak.ViaList.push_back(std::move(via));

  // The BOX count is one less than the dielectric count. Each dielectric line holds thickness,
  // erel, mrel, tane, tanm and sigma, then a 2, then the name, which is quoted when it holds a
  // blank.
  const std::vector<std::string> dielectrics = {"BOX 1 256 256 512 512 20 0",
                                                "1000 1 1 0 0 0 2 Air",
                                                "35.5 4.4 1.2 0.02 0.001 0.5 2 \"Top layer\""};
  struct Case {
    int version;
    const char* viaLine;
  };
  for (const Case& c :
       {Case{13, "MET \"Via 1\" 2 VOL INF SOLID 10"}, Case{12, "MET \"Via 1\" 2 NOR INF 0 10"}}) {
    SCOPED_TRACE(c.version);
    TextLines lines;
    // The result must equal the skeleton exactly, so WriteSon replaces whatever the lines held
    // before.
    lines.append("old text");
    interchange::WriteSon(stak, lines, c.version);
    // MET lines for metals come first, then vias, then BOX and the dielectrics.
    std::vector<std::string> geometry = {"MET \"Top layer\" 3 NOR 58000000 0.5 17.5", c.viaLine};
    geometry.insert(geometry.end(), dielectrics.begin(), dielectrics.end());
    EXPECT_EQ(AsVector(lines), Project(c.version, geometry));
  }
}

TEST(WriteSon, EmptyModel) {
  TextLines lines;
  interchange::WriteSon(Tstak(), lines, 13);
  EXPECT_EQ(AsVector(lines), Project(13, {"BOX -1 256 256 512 512 20 0"}));
}

namespace {

// The metal-type line written for one entry, or "" when none is written.
std::string OnlyMetLine(const Tstak& stak, int version) {
  TextLines lines;
  interchange::WriteSon(stak, lines, version);
  std::string found;
  for (std::string_view line : lines) {
    if (line.substr(0, 4) == "MET ") found = std::string(line);
  }
  return found;
}

}  // namespace

TEST(WriteSon, MetalLinesByType) {
  struct Case {
    const char* type;
    double sigma;
    const char* v13;
    const char* v12;
  };
  // Sigma of 1e20 is written as INF, while 1e19 and 1.5e-7 use exponent form. RES, NAT and SEN
  // write Rdc, Rdc with Rrf, and Xdc. RoughMetal is written only in version 13, and the last three
  // types are never written.
  const Case cases[] = {
      {"Normal", 5.8e7, "MET \"M\" 4 NOR 58000000 0.25 17.5", "MET \"M\" 4 NOR 58000000 0.25 17.5"},
      {"Normal", 1e20, "MET \"M\" 4 NOR INF 0.25 17.5", "MET \"M\" 4 NOR INF 0.25 17.5"},
      {"Normal", 1e19, "MET \"M\" 4 NOR 1E19 0.25 17.5", "MET \"M\" 4 NOR 1E19 0.25 17.5"},
      {"Normal", 1.5e-7, "MET \"M\" 4 NOR 1.5E-7 0.25 17.5", "MET \"M\" 4 NOR 1.5E-7 0.25 17.5"},
      {"ThickMetalModel", 5.8e7, "MET \"M\" 4 TMM 58000000 0.25 17.5 2",
       "MET \"M\" 4 TMM 58000000 0.25 17.5 2"},
      {"Resistor", 5.8e7, "MET \"M\" 4 RES 50", "MET \"M\" 4 RES 50"},
      {"Rdc/Rrf", 5.8e7, "MET \"M\" 4 NAT 50 0.02", "MET \"M\" 4 NAT 50 0.02"},
      {"SenseMetal", 5.8e7, "MET \"M\" 4 SEN 7", "MET \"M\" 4 SEN 7"},
      {"RoughMetal", 5.8e7, "MET \"M\" 4 RUF THK 58000000 17.5 0.1 0.2 0.25", ""},
      {"General", 5.8e7, "", ""},
      {"Surface", 5.8e7, "", ""},
      {"ThickMetalModelUp", 5.8e7, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.sigma));
    Tstak stak;
    auto m = model::TMetal::CreateFromScratch();
    m->MetalName = "M";
    m->color = 4;
    m->SonMetalType = c.type;
    m->sigma = c.sigma;
    m->currentRatio = 0.25;
    m->thickness = 17.5;
    m->numSheets = 5;
    m->Rdc = 50;
    m->Rrf = 0.02;
    m->Xdc = 7;
    m->crossSection = "THK";
    m->topRough = 0.1;
    m->botRough = 0.2;
    stak.MetalList.push_back(std::move(m));
    EXPECT_EQ(OnlyMetLine(stak, 13), c.v13);
    EXPECT_EQ(OnlyMetLine(stak, 12), c.v12);
  }
}

// A resistor's ohms are its sheet resistance by the model's one rule: Rdc when set, else the
// film's 1 / (sigma t); one that conducts nothing is left out and named, never written as a short.
TEST(WriteSon, ResistorsKeepTheirOhms) {
  struct Case {
    const char* type;
    double rdc, sigma, thickness;
    const char* line;
  };
  // With Rdc 0, the ohms are 1 / (sigma t) with t taken as micrometres. For example, 1 / (4e4 ×
  // 1e-6) = 25, and 1 / (2e5 × 2e-6) = 2.5. A set Rdc is used as it is, even with sigma and
  // thickness 0.
  const Case cases[] = {
      {"Resistor", 0, 4e4, 1, "MET \"M\" 4 RES 25"},  // the example's NiP film
      {"Resistor", 0.02, 0, 0, "MET \"M\" 4 RES 0.02"},
      {"Resistor", 7.5, 4e4, 1, "MET \"M\" 4 RES 7.5"},
      {"Rdc/Rrf", 0, 2e5, 2, "MET \"M\" 4 NAT 2.5 0.1"},
      {"Rdc/Rrf", 0.02, 0, 0, "MET \"M\" 4 NAT 0.02 0.1"},
      {"Resistor", 0, 1e20, 1, "MET \"M\" 4 RES 0"},  // lossless film
      {"Resistor", 0, 0, 1, ""},                      // conducts nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.line);
    Tstak stak;
    auto m = model::TMetal::CreateFromScratch();
    m->MetalName = "M";
    m->color = 4;
    m->SonMetalType = c.type;
    m->Rdc = c.rdc;
    m->Rrf = 0.1;
    m->sigma = c.sigma;
    m->thickness = c.thickness;
    stak.MetalList.push_back(std::move(m));
    EXPECT_EQ(OnlyMetLine(stak, 13), c.line);
    TextLines lines;
    const std::string note = interchange::WriteSon(stak, lines, 13);
    // The note is empty exactly when a MET line was written.
    EXPECT_EQ(note.empty(), *c.line != 0) << note;
    if (!*c.line) {
      // The note names the metal and its type, and says it has no finite sheet resistance.
      EXPECT_NE(note.find("M (" + std::string(c.type) + " without a finite sheet resistance)"),
                std::string::npos)
          << note;
    }
  }
}

TEST(WriteSon, TheExampleResistorIsWrittenWithItsOhms) {
  Tstak stak;
  interchange::ReadResult read;
  // Loads an example stack file from the examples directory that the build supplies.
  interchange::LoadStackupFile(STAKWISE_EXAMPLES "/rf_board_4layer.stak", stak, read, false);
  TextLines lines;
  interchange::WriteSon(stak, lines, 13);
  const std::vector<std::string> written = AsVector(lines);
  EXPECT_NE(std::find(written.begin(), written.end(), "MET \"NiP_25ohm\" 12 RES 25"),
            written.end());
}

TEST(WriteSon, ViaLinesByType) {
  struct Case {
    const char* type;
    const char* voltype;
    const char* v13;
  };
  // Only a Volume via with voltype Solid gets SOLID. A Wall volume, Normal and ThickMetalModel all
  // give the plain VOL line. Array writes fillfactor, 35, in place of thickness.
  const Case cases[] = {
      {"Normal", "", "MET \"V\" 4 VOL 40000000 12"},
      {"ThickMetalModel", "Solid", "MET \"V\" 4 VOL 40000000 12"},
      {"Volume", "Solid", "MET \"V\" 4 VOL 40000000 SOLID 12"},
      {"Volume", "Wall", "MET \"V\" 4 VOL 40000000 12"},
      {"Array", "Solid", "MET \"V\" 4 ARR 40000000 35"},
      {"Resistor", "", ""},
      {"Rdc/Rrf", "", ""},
      {"General", "", ""},
      {"SenseMetal", "", ""},
      {"Surface", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.voltype);
    Tstak stak;
    auto v = model::TVia::CreateFromScratch();
    v->MetalName = "V";
    v->color = 4;
    v->SonMetalType = c.type;
    v->voltype = c.voltype;
    v->sigma = 4e7;
    v->currentRatio = 0.5;
    v->thickness = 12;
    v->fillfactor = 35;
    stak.ViaList.push_back(std::move(v));
    EXPECT_EQ(OnlyMetLine(stak, 13), c.v13);
    // Version 12 has no volume vias: every via is a planar metal there.
    EXPECT_EQ(OnlyMetLine(stak, 12), "MET \"V\" 4 NOR 40000000 0.5 12");
  }
}

TEST(WriteSon, DielectricNamesWithBlanksAreQuotedAndReadBack) {
  struct Case {
    const char* name;
    const char* written;
    const char* readBack;
  };
  const Case cases[] = {
      {"Rogers RO4003C", "\"Rogers RO4003C\"", "Rogers RO4003C"},
      // A tab is a control character: the reader gives it as "_".
      {"Top\tlayer", "\"Top\tlayer\"", "Top_layer"},
      {"FR4", "FR4", "FR4"},
      {"Alumina_99", "Alumina_99", "Alumina_99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tstak stak;
    stak.DielectricList.push_back(Layer(500, 1, "Air"));
    stak.DielectricList.push_back(Layer(203, 3.55, c.name));
    TextLines lines;
    interchange::WriteSon(stak, lines, 13);
    // With no metals, index size + 4 is BOX, size + 5 is Air, and size + 6 is the named layer.
    EXPECT_EQ(lines[kFixedLines.size() + 6], std::string("203 3.55 1 0 0 0 2 ") + c.written);
    Tstak back;
    interchange::ImportSon(back, lines, "back.son");
    ASSERT_EQ(back.DielectricCount(), 2);
    EXPECT_EQ(back.DielectricList[1]->name, c.readBack);
  }
}

TEST(WriteSon, LeftOutEntriesAreNamedAndNoLineIsShifted) {
  struct Case {
    const char* type;
    const char* crossSection;
    int version;
    const char* metLine;  // "" when the metal is left out
    const char* note;
  };
  const Case cases[] = {
      {"RoughMetal", "THK", 13, "MET \"R\" 1 RUF THK 58000000 5 0 0 0", ""},
      {"RoughMetal", "", 13, "", "R (RoughMetal without cross-section)"},
      {"RoughMetal", "T K", 13, "", "R (RoughMetal, cross-section \"T K\" is not one word)"},
      {"RoughMetal", "THK", 12, "", "R (RoughMetal)"},
      {"General", "", 13, "", "R (General)"},
      {"Normal", "", 13, "MET \"R\" 1 NOR 58000000 0 5", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " \"" + c.crossSection + "\" " + std::to_string(c.version));
    Tstak stak;
    auto m = model::TMetal::CreateFromScratch();
    m->MetalName = "R";
    m->SonMetalType = c.type;
    m->crossSection = c.crossSection;
    m->sigma = 5.8e7;
    m->thickness = 5;
    m->currentRatio = 0;
    stak.MetalList.push_back(std::move(m));
    auto via = model::TVia::CreateFromScratch();
    via->MetalName = "V";
    via->SonMetalType = "Surface";
    // Version 12 writes every via as planar metal, so a Volume via is not left out there, while a
    // Surface via in version 13 is.
    if (c.version == 12) via->SonMetalType = "Volume";
    stak.ViaList.push_back(std::move(via));
    TextLines lines;
    const std::string note = interchange::WriteSon(stak, lines, c.version);
    std::string metLine;
    for (std::string_view line : lines) {
      if (line.substr(0, 7) == "MET \"R\"") metLine = std::string(line);
    }
    EXPECT_EQ(metLine, c.metLine);
    // The expected note is the version's prefix followed by comma-separated "name (reason)" items,
    // or empty when nothing was left out.
    const std::string start(c.version == 12 ? interchange::kSon12LeftOutNote
                                            : interchange::kSon13LeftOutNote);
    std::string expected = c.note;
    // In version 13 the Surface via always adds V (Surface) after any metal item.
    if (c.version != 12) expected += std::string(expected.empty() ? "" : ", ") + "V (Surface)";
    EXPECT_EQ(note, expected.empty() ? "" : start + expected);
  }
}

TEST(WriteSon, TheExportNamesWhatTheProjectDoesNotCarry) {
  Tstak stak;
  stak.ParseStakString("DIEL 10 4 1 0 0 0 \"d\"");
  stak.ParseStakString("DIEL 10 4 1 0 0 0 \"e\"");
  stak.ParseStakString("MATERIAL \"Cu\" 0 0 0 0 1 \"Normal\" 58000000 5 0 2");
  // With no layer name, level or layer mapping set, nothing is reported.
  EXPECT_EQ(interchange::SonNotCarried(stak), "");
  stak.MetalList[0]->LayerName = "TOP";
  EXPECT_EQ(interchange::SonNotCarried(stak), "Not carried by the Sonnet project: the layer names");
  stak.MetalList[0]->SonLevel = "0";
  stak.MetalList[0]->GDSLayer = "1";
  stak.MetalList[0]->DXFLayer = "TOP COPPER";
  // Each field set on any metal adds its phrase, in this fixed order.
  EXPECT_EQ(interchange::SonNotCarried(stak),
            "Not carried by the Sonnet project: the layer names, the levels of metals and vias, "
            "the GDSII layer numbers, the DXF layer names");
  // Through the export, after what it left out.
  interchange::WriteOptions options;
  options.sonVersion = 13;
  interchange::WriteResult result;
  interchange::BuildOutput(interchange::FormatById("son"), stak, options, result);
  // BuildOutput reports the same text through the son format entry.
  EXPECT_EQ(result.message, interchange::SonNotCarried(stak));
}

TEST(WriteSon, BoxLineFromTheCellSettings) {
  struct Case {
    interchange::SonCellSettings cells;
    int dielectrics;
    const char* line;
  };
  // The cell settings are the x and y cell sizes and counts. The box sides are size × count, and
  // the next two numbers are 2 × count. For example, 0.5 × 100 = 50, 1 × 256 = 256, then 200 and
  // 512. An entry that is not a plain number, such as text, empty, INF or a comma decimal, gives
  // the default figures.
  const Case cases[] = {
      {{}, 3, "BOX 2 256 256 512 512 20 0"},
      {{"0.5", "1", "100", "256"}, 3, "BOX 2 50 256 200 512 20 0"},
      {{"2.5", "1e3", "64", "0.5"}, 1, "BOX 0 160 500 128 1 20 0"},
      {{"abc", "1", "256", "256"}, 2, "BOX 1 256 256 512 512 20 0"},
      {{"1", "1", "", "256"}, 2, "BOX 1 256 256 512 512 20 0"},
      {{"INF", "1", "256", "256"}, 2, "BOX 1 256 256 512 512 20 0"},
      {{"1,5", "1", "256", "256"}, 2, "BOX 1 256 256 512 512 20 0"},
      {{}, 0, "BOX -1 256 256 512 512 20 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Tstak stak;
    for (int i = 0; i < c.dielectrics; ++i) stak.DielectricList.push_back(Layer(1, 1, "d"));
    TextLines lines;
    interchange::WriteSon(stak, lines, 13, c.cells);
    // With no metals, the BOX line is at size + 4.
    EXPECT_EQ(lines[kFixedLines.size() + 4], c.line);
  }
}

TEST(WriteSon, ProjectReadsBackInBothVersions) {
  Tstak stak;
  auto layer = Layer(127.25, 9.8, "Alumina_99");
  layer->mrel = 1.1;
  layer->tane = 0.0002;
  layer->tanm = 0.003;
  layer->sigma = 1e-5;
  stak.DielectricList.push_back(Layer(500, 1, "Air"));
  stak.DielectricList.push_back(std::move(layer));
  struct MetalCase {
    const char* type;
    bool inVersion12;
  };
  // inVersion12 marks the types written in version 12. RoughMetal is left out there, so the
  // read-back metals are the written ones in order.
  const MetalCase metalTypes[] = {{"Normal", true},     {"ThickMetalModel", true},
                                  {"Resistor", true},   {"Rdc/Rrf", true},
                                  {"SenseMetal", true}, {"RoughMetal", false}};
  int color = 1;
  for (const MetalCase& c : metalTypes) {
    auto m = model::TMetal::CreateFromScratch();
    m->MetalName = std::string("M_") + std::to_string(color);
    m->color = color++;
    m->SonMetalType = c.type;
    // Normal uses 1e20, which is written as INF, so the round trip also checks that INF reads back
    // as 1e20.
    m->sigma = m->SonMetalType == "Normal" ? 1e20 : 4.1e7;
    m->currentRatio = 0.125;
    m->thickness = 2.75;
    m->numSheets = 2;
    if (m->SonMetalType == "Resistor" || m->SonMetalType == "Rdc/Rrf") m->Rdc = 25;
    if (m->SonMetalType == "Rdc/Rrf") m->Rrf = 0.5;
    if (m->SonMetalType == "SenseMetal") m->Xdc = 3;
    if (m->SonMetalType == "RoughMetal") {
      m->crossSection = "THK";
      m->topRough = 0.4;
      m->botRough = 0.3;
    }
    // Types whose MET line carries no sigma, current ratio or thickness get zeros for them, so the
    // read-back zeros compare equal.
    if (m->SonMetalType != "Normal" && m->SonMetalType != "ThickMetalModel" &&
        m->SonMetalType != "RoughMetal") {
      m->sigma = 0;
      m->currentRatio = 0;
      m->thickness = 0;
    }
    stak.MetalList.push_back(std::move(m));
  }
  struct ViaCase {
    const char* type;
    const char* voltype;
    const char* readType13;  // the type it comes back with from version 13
  };
  const ViaCase viaTypes[] = {{"Normal", "", "Normal"},
                              {"Volume", "Solid", "Volume"},
                              {"Volume", "Wall", "Normal"},
                              {"Array", "", "Array"}};
  for (const ViaCase& c : viaTypes) {
    auto v = model::TVia::CreateFromScratch();
    v->MetalName = std::string("Via_") + std::to_string(color);
    v->color = color++;
    v->SonMetalType = c.type;
    v->voltype = c.voltype;
    v->sigma = 3.5e7;
    v->thickness = 15;
    v->fillfactor = 60;
    stak.ViaList.push_back(std::move(v));
  }

  for (int version : {13, 12}) {
    SCOPED_TRACE(version);
    TextLines lines;
    interchange::WriteSon(stak, lines, version);
    Tstak back;
    // The lines are rejoined and split again, so the reader sees the text as a file would hold it.
    interchange::ImportSon(back, TextLines::FromText(lines.Joined()), "x.son");

    ASSERT_EQ(back.DielectricCount(), 2);
    for (int i = 0; i < 2; ++i) {
      const model::TDielectric& a = *stak.GetDielectric(i);
      const model::TDielectric& b = *back.GetDielectric(i);
      EXPECT_EQ(b.name, a.name);
      EXPECT_DOUBLE_EQ(b.thickness, a.thickness);
      EXPECT_DOUBLE_EQ(b.erel, a.erel);
      EXPECT_DOUBLE_EQ(b.mrel, a.mrel);
      EXPECT_DOUBLE_EQ(b.tane, a.tane);
      EXPECT_DOUBLE_EQ(b.tanm, a.tanm);
      EXPECT_DOUBLE_EQ(b.sigma, a.sigma);
    }

    std::vector<const model::TMetal*> written;
    for (size_t i = 0; i < std::size(metalTypes); ++i) {
      if (version > 12 || metalTypes[i].inVersion12) written.push_back(stak.MetalList[i].get());
    }
    ASSERT_EQ(back.MetalCount(), static_cast<int>(written.size()));
    for (size_t i = 0; i < written.size(); ++i) {
      const model::TMetal& a = *written[i];
      const model::TMetal& b = *back.MetalList[i];
      SCOPED_TRACE(a.SonMetalType);
      EXPECT_EQ(b.MetalName, a.MetalName);
      EXPECT_EQ(b.color, a.color);
      EXPECT_EQ(b.SonMetalType, a.SonMetalType);
      EXPECT_DOUBLE_EQ(b.sigma, a.sigma);
      EXPECT_DOUBLE_EQ(b.currentRatio, a.currentRatio);
      EXPECT_DOUBLE_EQ(b.thickness, a.thickness);
      EXPECT_DOUBLE_EQ(b.Rdc, a.Rdc);
      EXPECT_DOUBLE_EQ(b.Rrf, a.Rrf);
      EXPECT_DOUBLE_EQ(b.Xdc, a.Xdc);
      EXPECT_EQ(b.crossSection, a.crossSection);
      EXPECT_DOUBLE_EQ(b.topRough, a.topRough);
      EXPECT_DOUBLE_EQ(b.botRough, a.botRough);
    }

    ASSERT_EQ(back.ViaCount(), static_cast<int>(std::size(viaTypes)));
    for (size_t i = 0; i < std::size(viaTypes); ++i) {
      const model::TVia& a = *stak.ViaList[i];
      const model::TVia& b = *back.ViaList[i];
      SCOPED_TRACE(a.MetalName);
      EXPECT_EQ(b.MetalName, a.MetalName);
      EXPECT_EQ(b.color, a.color);
      EXPECT_DOUBLE_EQ(b.sigma, a.sigma);
      // In version 12 every via reads back as Normal with its thickness.
      if (version == 12) {
        EXPECT_EQ(b.SonMetalType, "Normal");
        EXPECT_DOUBLE_EQ(b.thickness, a.thickness);
        continue;
      }
      // A Wall volume via reads back as Normal. A Solid volume keeps Solid, and an Array keeps its
      // fill factor.
      EXPECT_EQ(b.SonMetalType, viaTypes[i].readType13);
      if (b.SonMetalType == "Normal") {
        EXPECT_DOUBLE_EQ(b.thickness, a.thickness);
      } else if (b.SonMetalType == "Volume") {
        EXPECT_EQ(b.voltype, "Solid");
      } else {
        EXPECT_DOUBLE_EQ(b.fillfactor, a.fillfactor);
      }
    }
  }
}

TEST(LayerMapping, SplitOfAGdsiiLayerText) {
  struct Case {
    const char* mapping;
    const char* layer;
    const char* datatype;
  };
  // The layer is the text before the first ';' and the datatype is the rest. With no ';' the
  // datatype is "0", and a long datatype is cut to its first 10 characters.
  const Case cases[] = {
      {"17;5", "17", "5"},
      {"17", "17", "0"},
      {"17;", "17", ""},
      {"", "", ""},
      {";3", "", "3"},
      {"a;b;c", "a", "b;c"},
      {"1;12345678901234", "1", "1234567890"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mapping);
    EXPECT_EQ(interchange::GetMappingLayer(c.mapping), c.layer);
    EXPECT_EQ(interchange::GetMappingDatatype(c.mapping), c.datatype);
  }
}

TEST(LayerMapping, LinesOfBothFiles) {
  Tstak stak;
  auto metal = [&](const char* name, const char* level, const char* gds, const char* dxf) {
    auto m = model::TMetal::CreateFromScratch();
    m->MetalName = name;
    m->SonLevel = level;
    m->GDSLayer = gds;
    m->DXFLayer = dxf;
    stak.MetalList.push_back(std::move(m));
  };
  auto via = [&](const char* name, const char* from, const char* to, const char* gds,
                 const char* dxf) {
    auto v = model::TVia::CreateFromScratch();
    v->MetalName = name;
    v->SonLevel = from;
    v->SonToLevel = to;
    v->GDSLayer = gds;
    v->DXFLayer = dxf;
    stak.ViaList.push_back(std::move(v));
  };
  // The via is added before the metals but is written after them in the .lay file.
  via("NewVia", "0", "1", "30", "");
  metal("NewMetal", "0", "17;0", "Metal");
  metal("DxfOnly", "1", "", "Top Copper");
  metal("NoType", "2", "17;", "A;B");
  metal("Unplaced", "", "3", "");
  metal("Plain", "GND", "", "");

  TextLines lay, lyr;
  lay.append("old");
  lyr.append("old");
  interchange::WriteLay(stak, lay);
  interchange::WriteLyr(stak, lyr);
  // Only entries with a GDSII layer appear, as layer, datatype, level, quoted name and "on" level.
  // A datatype left empty after ';' leaves an empty field.
  EXPECT_EQ(AsVector(lay), (std::vector<std::string>{
                               "Not_defined metal_boundary 17 0 0 \"NewMetal\" on 0",
                               "Not_defined metal_boundary 17  2 \"NoType\" on 2",
                               "Not_defined metal_boundary 3 0  \"Unplaced\" on ",
                               "Not_defined via 30 0 0 \"NewVia\" on 1",
                           }));
  // Only metals with a DXF layer appear in the .lyr file, so NewVia, Unplaced and Plain have no
  // line.
  EXPECT_EQ(AsVector(lyr), (std::vector<std::string>{
                               "Not_defined metal_boundary \"Metal\" 0 \"NewMetal\" on 0",
                               "Not_defined metal_boundary \"Top Copper\" 1 \"DxfOnly\" on 1",
                               "Not_defined metal_boundary \"A;B\" 2 \"NoType\" on 2",
                           }));

  Tstak oneVia;
  oneVia.ViaList.push_back(model::TVia::CreateFromScratch());
  oneVia.ViaList.back()->GDSLayer = "30;2";
  oneVia.ViaList.back()->SonLevel = "TOP";
  oneVia.ViaList.back()->SonToLevel = "GND";
  interchange::WriteLay(oneVia, lay);
  // A second write replaces the earlier lines. A via made from scratch is named NewVia, and its
  // lines use SonLevel and SonToLevel.
  EXPECT_EQ(AsVector(lay), std::vector<std::string>{"Not_defined via 30 2 TOP \"NewVia\" on GND"});
}

TEST(ExportName, ExtensionIsReplacedOrAppended) {
  struct Case {
    const char* name;
    const char* extension;
    const char* result;
  };
  // Only a dot in the last path component starts an extension, and a trailing dot is replaced too.
  const Case cases[] = {
      {"C:\\work\\a.stak", ".son", "C:\\work\\a.son"},
      {"C:\\doc\\stack.stak", ".html", "C:\\doc\\stack.html"},
      {"a", ".son", "a.son"},
      {"a.b.stak", ".lay", "a.b.lay"},
      {"C:\\dir.d\\file", ".lyr", "C:\\dir.d\\file.lyr"},
      {"/home/u/x.y/z", ".son", "/home/u/x.y/z.son"},
      {"/home/u/z.", ".son", "/home/u/z.son"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(interchange::ReplaceExtension(c.name, c.extension), c.result) << c.name;
  }
}
