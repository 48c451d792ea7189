/*
 * Checks the EM stack-up XML reader and writer, on fixtures read through the "xml" format entry
 * and on small texts built by File and imported as "test.xml". The import tests cover dielectrics
 * split at metal bottoms and via ends, and air bands added around copper outside the dielectrics.
 * They also cover entries left out and named with their lines, and faults thrown as ImportError
 * with file and line while the stack-up stays unchanged. The round-trip tests write with
 * WriteEmXml, import the text again and compare entries, values and level z. The write tests check
 * refused entries and their reasons, how a sheet keeps its resistance, and the thickMetals option.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "interchange/format_registry.h"
#include "interchange/import_emxml.h"
#include "interchange/import_error.h"
#include "interchange/write_emxml.h"
#include "interchange/xml_document.h"
#include "model/pattern_swatches.h"
#include "model/physical_z.h"
#include "model/stak_file.h"
#include "model/stak_snapshot.h"
#include "test_support.h"

using model::Tstak;

namespace {

// Ends with a slash, so fixture names are appended as they are.
const std::string kData = STAKWISE_TEST_DATA "/emxml/";

// Every text is imported under the name "test.xml", which the messages and ImportError file names
// checked below carry.
std::string Import(Tstak& stak, const std::string& text, model::LoadReport* report = nullptr) {
  return interchange::ImportEmXml(stak, text, "test.xml", report);
}

// Reads a fixture through the "xml" entry of the format registry and hands back the reader's
// message when asked. No SetDependencies is called.
Tstak ReadFixture(const std::string& name, std::string* message = nullptr) {
  Tstak stak;
  interchange::ReadResult result;
  interchange::FormatById("xml").read(kData + name, stak, result, false);
  if (message) *message = result.message;
  return stak;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A minimal file around the given materials, dielectrics and layers.
std::string File(const std::string& materials, const std::string& dielectrics,
                 const std::string& layers, const std::string& extra = "") {
  return "<Stackup schemaVersion=\"2.0\">\n<Materials>\n" + materials +
         "</Materials>\n<ELayers LengthUnit=\"um\">\n<Dielectrics>\n" + dielectrics +
         "</Dielectrics>\n<Layers>\n" + layers + "</Layers>\n</ELayers>\n" + extra + "</Stackup>\n";
}

// Two materials and one oxide 10 µm thick in the file's um unit, shared by the cases below.
const std::string kMaterials =
    "<Material Name=\"Ox\" Type=\"Dielectric\" Permittivity=\"4\"/>\n"
    "<Material Name=\"Cu\" Type=\"Conductor\" Conductivity=\"5.8e7\"/>\n";
const std::string kOxide = "<Dielectric Name=\"Ox\" Material=\"Ox\" Thickness=\"10\"/>\n";

}  // namespace

TEST(EmXmlImport, IcBackEndSplitsTheOxideAtEveryMetalBottomAndViaEnd) {
  std::string message;
  const Tstak stak = ReadFixture("ic_backend.xml", &message);
  EXPECT_EQ(message, "");
  // From the bulk's top at z 200, the oxide is cut at 200.25 (Res), 201 (Con's top), 201.5,
  // 202.25, 202.75 and 203.5, and the rest runs to 206. That gives pieces of 0.25, 0.75, 0.5,
  // 0.75, 0.5, 0.75 and 2.5 µm, 6 µm in all, listed top down below.
  struct Diel {
    const char* name;
    double thickness, erel, tane, sigma;
  } dielectrics[] = {
      {"Vacuum", 50, 1, 0, 0},      {"Nitride", 0.5, 7.5, 0, 0},  {"Oxide", 2.5, 4, 0.001, 0},
      {"Oxide", 0.75, 4, 0.001, 0}, {"Oxide", 0.5, 4, 0.001, 0},  {"Oxide", 0.75, 4, 0.001, 0},
      {"Oxide", 0.5, 4, 0.001, 0},  {"Oxide", 0.75, 4, 0.001, 0}, {"Oxide", 0.25, 4, 0.001, 0},
      {"Bulk", 200, 11.9, 0, 5},
  };
  // The list runs from the top dielectric down to the bulk.
  ASSERT_EQ(stak.DielectricCount(), static_cast<int>(std::size(dielectrics)));
  for (size_t i = 0; i < std::size(dielectrics); ++i) {
    SCOPED_TRACE(i);
    const model::TDielectric& d = *stak.DielectricList[i];
    EXPECT_EQ(d.name, dielectrics[i].name);
    EXPECT_DOUBLE_EQ(d.thickness, dielectrics[i].thickness);
    EXPECT_DOUBLE_EQ(d.erel, dielectrics[i].erel);
    EXPECT_DOUBLE_EQ(d.tane, dielectrics[i].tane);
    EXPECT_DOUBLE_EQ(d.sigma, dielectrics[i].sigma);
  }

  // Every metal on its own level, at the z of the file (Zmin + Offset).
  struct Metal {
    const char* layer;
    const char* material;
    const char* level;
    const char* type;
    double thickness, sigma, rdc, zmin, zmax;
    const char* gds;
    int r, g, b;
  } metals[] = {
      {"Res", "PolyRes", "7", "Resistor", 0, 0, 12.5, 200.25, 200.25, "5;0", -1, 0, 0},
      {"Met1", "Alu", "6", "ThickMetalModel", 0.5, 3.5e7, 0, 201, 201.5, "8;0", 255, 0, 0},
      {"Met2", "Alu", "4", "ThickMetalModel", 0.5, 3.5e7, 0, 202.25, 202.75, "10;0", 255, 0, 0},
      {"TopMet", "ThickAlu", "2", "ThickMetalModel", 2, 3.8e7, 0, 203.5, 205.5, "30;0", 135, 206,
       235},
  };
  const model::PhysicalZ z = model::ComputePhysicalZ(stak);
  ASSERT_EQ(stak.MetalCount(), 4);
  for (size_t i = 0; i < std::size(metals); ++i) {
    SCOPED_TRACE(metals[i].layer);
    const model::TMetal& m = *stak.MetalList[i];
    EXPECT_EQ(m.LayerName, metals[i].layer);
    EXPECT_EQ(m.MetalName, metals[i].material);
    EXPECT_EQ(m.SonLevel, metals[i].level);
    EXPECT_EQ(m.SonMetalType, metals[i].type);
    EXPECT_DOUBLE_EQ(m.thickness, metals[i].thickness);
    EXPECT_DOUBLE_EQ(m.sigma, metals[i].sigma);
    EXPECT_DOUBLE_EQ(m.Rdc, metals[i].rdc);
    EXPECT_EQ(m.GDSLayer, metals[i].gds);
    ASSERT_TRUE(z.metals[i]);
    EXPECT_NEAR(z.metals[i]->zmin, metals[i].zmin, 1e-9);
    EXPECT_NEAR(z.metals[i]->zmax, metals[i].zmax, 1e-9);
    // A red value of -1, the resistor's, skips the colour check. Otherwise the swatch of the
    // metal's color must match the file's colour.
    if (metals[i].r >= 0) {
      const model::PatternSwatch& ink = model::SwatchOf(m.color);
      EXPECT_EQ(ink.r, metals[i].r);
      EXPECT_EQ(ink.g, metals[i].g);
      EXPECT_EQ(ink.b, metals[i].b);
    }
  }
  // Each via spans the oxide between the two faces it joins: Con runs from Res at 200.25 up to
  // Met1's bottom at 201.
  struct Via {
    const char* layer;
    const char* from;
    const char* to;
    double zmin, zmax;
  } vias[] = {{"Con", "6", "7", 200.25, 201},
              {"Via1", "4", "5", 201.5, 202.25},
              {"Via2", "2", "3", 202.75, 203.5}};
  ASSERT_EQ(stak.ViaCount(), 3);
  for (size_t i = 0; i < std::size(vias); ++i) {
    SCOPED_TRACE(vias[i].layer);
    const model::TVia& v = *stak.ViaList[i];
    EXPECT_EQ(v.LayerName, vias[i].layer);
    // All three vias share one material, read as Volume vias with its conductivity.
    EXPECT_EQ(v.MetalName, "Tungsten");
    EXPECT_EQ(v.SonLevel, vias[i].from);
    EXPECT_EQ(v.SonToLevel, vias[i].to);
    EXPECT_EQ(v.SonMetalType, "Volume");
    EXPECT_DOUBLE_EQ(v.sigma, 1.8e7);
    EXPECT_NEAR(z.vias[i]->zmin, vias[i].zmin, 1e-9);
    EXPECT_NEAR(z.vias[i]->zmax, vias[i].zmax, 1e-9);
  }
}

// Copper above and below the laminate keeps its z on air bands of the thickness needed.
TEST(EmXmlImport, BoardCopperOutsideTheLaminateLiesOnAirBands) {
  std::string message;
  const Tstak stak = ReadFixture("board_two_layer.xml", &message);
  ASSERT_EQ(stak.DielectricCount(), 3);
  // An 800 µm laminate with a 35 µm air band added above it (Air) and one below it (Air_2).
  const struct {
    const char* name;
    double thickness, erel, tane;
  } dielectrics[] = {{"Air", 35, 1, 0}, {"Laminate", 800, 3.5, 0.002}, {"Air_2", 35, 1, 0}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stak.DielectricList[i]->name, dielectrics[i].name);
    EXPECT_DOUBLE_EQ(stak.DielectricList[i]->thickness, dielectrics[i].thickness);
    EXPECT_DOUBLE_EQ(stak.DielectricList[i]->erel, dielectrics[i].erel);
    EXPECT_DOUBLE_EQ(stak.DielectricList[i]->tane, dielectrics[i].tane);
  }
  // Every metal and via where the file puts it, measured from the new bottom (35 µm lower).
  const model::PhysicalZ z = model::ComputePhysicalZ(stak);
  ASSERT_EQ(stak.MetalCount(), 2);
  EXPECT_EQ(stak.MetalList[0]->LayerName, "BottomCu");
  EXPECT_EQ(stak.MetalList[0]->SonLevel, "GND");
  EXPECT_EQ(stak.MetalList[1]->LayerName, "TopCu");
  EXPECT_EQ(stak.MetalList[1]->SonLevel, "0");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(stak.MetalList[i]->SonMetalType, "ThickMetalModel");
    EXPECT_DOUBLE_EQ(stak.MetalList[i]->thickness, 35);
  }
  // z now starts at the bottom band, 35 µm below the file's zero, so subtracting 35 gives the
  // file's own z: -35 for BottomCu and 800, the laminate's top, for TopCu.
  EXPECT_NEAR(z.metals[0]->zmin - 35, -35, 1e-9);
  EXPECT_NEAR(z.metals[1]->zmin - 35, 800, 1e-9);
  ASSERT_EQ(stak.ViaCount(), 1);
  EXPECT_EQ(stak.ViaList[0]->SonLevel, "0");
  EXPECT_EQ(stak.ViaList[0]->SonToLevel, "1");
  // The notes name each added band and the left-out Mill brick by their lines in the fixture.
  EXPECT_TRUE(Contains(message, kData + "board_two_layer.xml: read with notes:")) << message;
  EXPECT_TRUE(Contains(message,
                       "line 14: layer BottomCu lies below the dielectrics (z -35 to 0 µm): an "
                       "air band \"Air_2\" of 35 µm is added below them"))
      << message;
  EXPECT_TRUE(Contains(message,
                       "line 15: layer TopCu lies above the dielectrics (z 800 to 835 µm): an air "
                       "band \"Air\" of 35 µm is added above them"))
      << message;
  EXPECT_TRUE(Contains(message, "line 17: layer Mill: a dielectric brick")) << message;

  // Written and read again, the same stack-up: no band is added the second time.
  model::TextLines lines;
  interchange::WriteEmXml(stak, lines);
  Tstak back;
  EXPECT_EQ(Import(back, lines.Joined("\n")), "");
  // TakeSnapshot and SameStoredFields compare every stored field of the two stack-ups at once.
  EXPECT_TRUE(model::SameStoredFields(model::TakeSnapshot(back), model::TakeSnapshot(stak)));
}

// A conductor layer of a dielectric material is a capacitor's insulator, not a metal; a
// material repeated word for word is read once, with a note.
TEST(EmXmlImport, DielectricFilmsAreLeftOutAndRepeatedMaterialsReadOnce) {
  std::string message;
  model::LoadReport report;
  Tstak stak;
  const std::string path = kData + "ic_mim_repeated.xml";
  interchange::ReadResult result;
  // Read through the registry, so the message is prefixed with the path.
  interchange::FormatById("xml").read(path, stak, result, false);
  message = result.message;
  ASSERT_EQ(stak.MetalCount(), 1);
  EXPECT_EQ(stak.MetalList[0]->LayerName, "Metal1");
  ASSERT_EQ(stak.ViaCount(), 1);
  EXPECT_EQ(stak.ViaList[0]->LayerName, "CAP");
  // The message has two parts joined by "\r\n", each opened by the path. The first holds the
  // counts read and the left-out entries with their lines, the second the notes.
  EXPECT_EQ(message,
            path +
                ": read: 5 dielectrics, 1 metal and 1 via. Left out, as a stack-up cannot hold "
                "them:\r\n"
                "line 21: layer CAP_DK: a dielectric brick (material CapFilm is a dielectric), "
                "not a metal\r\n" +
                path +
                ": read with notes:\r\n"
                "line 11: material Glass is defined twice with equal values (lines 8 and "
                "11); read once");
  // The note goes to the check's notes with its line, as a note.
  bool noted = false;
  for (const model::Finding& f : result.report.notes) {
    if (f.line == 11) noted = f.severity == model::Severity::Note;
  }
  EXPECT_TRUE(noted);
  // Nothing of the film's permittivity reaches a metal.
  for (const auto& d : stak.DielectricList) EXPECT_NE(d->erel, 16.5);
}

TEST(EmXmlImport, LaterSchemaPartsAreNamedInOneMessageAndTheRestLoads) {
  const std::string text =
      File(kMaterials, kOxide,
           "<Layer Name=\"M1\" Type=\"conductor\" Zmin=\"2\" Zmax=\"3\" Material=\"Cu\" "
           "Layer=\"1\"/>\n"
           "<Layer Name=\"M2\" Type=\"conductor\" Zmin=\"0\" Zmax=\"1\" Material=\"Cu\" "
           "Layer=\"2\" Reference=\"M1\" ReferenceEdge=\"Top\"/>\n"
           "<Layer Name=\"Top\" Type=\"sheet\" Zmin=\"10\" Zmax=\"10\" Material=\"Cu\" "
           "Layer=\"3\"/>\n",
           "<Variables><Variable Name=\"w\" Value=\"2\"/><Variable Name=\"h\" Value=\"=w*2\"/>"
           "</Variables>\n<DerivedLayers><DerivedLayer Name=\"Both\" Layer=\"9\" "
           "Operation=\"AND\"/></DerivedLayers>\n<Tables/>\n");
  Tstak stak;
  model::LoadReport report;
  const std::string message = Import(stak, text, &report);
  EXPECT_EQ(stak.MetalCount(), 1);
  EXPECT_EQ(stak.MetalList[0]->LayerName, "M1");
  // M1 at z 2 to 3 cuts the 10 µm oxide into 2 and 8, hence "2 dielectrics" though the file holds
  // one. The five left-out items are M2 with its Reference, the Top sheet on the oxide's top face,
  // and the three schema 3.x elements after </ELayers>.
  EXPECT_EQ(message,
            "test.xml: read: 2 dielectrics, 1 metal and no vias. Left out, as a stack-up cannot "
            "hold them:\r\n"
            "line 12: layer M2: positioned relative to M1 (schema 3.x)\r\n"
            "line 13: layer Top: on the top face, with no dielectric above it (z 10 to 10 µm)\r\n"
            "line 16: the variables (schema 3.x): w, h\r\n"
            "line 17: the derived layers (schema 3.x): Both\r\n"
            "line 18: the element <Tables>");
  EXPECT_EQ(report.notes.size(), 5u);
  ASSERT_EQ(report.lines.metals.size(), 1u);
  EXPECT_EQ(report.lines.metals[0], 11);
}

TEST(EmXmlImport, FaultsNameTheFileTheLineAndWhatWasNotUnderstood) {
  const std::string conductor =
      "<Layer Name=\"M1\" Type=\"conductor\" Zmin=\"2\" Zmax=\"3\" Material=\"Cu\" Layer=\"1\"/>\n";
  // Each case must throw ImportError carrying test.xml and the line of the fault, following File's
  // layout: 8 for the dielectric, 11 for the layer, 5 for an added material. The lowercase cu
  // clashes with Cu, so material names are matched regardless of case.
  struct Case {
    std::string text;
    int line;
    std::string inMessage;
  } cases[] = {
      {"not xml at all", 1, "not readable as XML"},
      {"<Stackup>\n<Materials>\n</Stackup>", 3, "not readable as XML: </Stackup> closes"},
      {"<Technology/>", 1, "the root element is <Technology>, not <Stackup>"},
      {"<Stackup/>", 1, "<Stackup> has no <ELayers>"},
      {File(kMaterials, "<Dielectric Name=\"Ox\" Material=\"Ox\"/>\n", ""), 8,
       "<Dielectric Name=\"Ox\"> has no attribute Thickness"},
      {File(kMaterials, "<Dielectric Name=\"Ox\" Material=\"Ox\" Thickness=\"ten\"/>\n", ""), 8,
       "<Dielectric Name=\"Ox\"> Thickness=\"ten\" is not a number"},
      {File(kMaterials, "<Dielectric Name=\"Ox\" Material=\"Glass\" Thickness=\"1\"/>\n", ""), 8,
       "material Glass is not defined"},
      {File(kMaterials, "<Dielectric Name=\"Ox\" Material=\"Ox\" Thickness=\"=h\"/>\n", ""), 8,
       "is an expression of schema 3.x variables"},
      {File(kMaterials,
            "<Dielectric Name=\"Ox\" Material=\"Ox\" Thickness=\"1\" Reference=\"Si\"/>\n", ""),
       8, "relative to another dielectric"},
      {File(
           kMaterials, kOxide,
           "<Layer Name=\"W\" Type=\"wire\" Zmin=\"2\" Zmax=\"3\" Material=\"Cu\" Layer=\"1\"/>\n"),
       11, "unknown layer type \"wire\""},
      {File(kMaterials, kOxide,
            "<Layer Name=\"M1\" Type=\"conductor\" Zmin=\"2\" Material=\"Cu\" Layer=\"1\"/>\n"),
       11, "has no attribute Zmax"},
      {File(kMaterials, kOxide,
            "<Layer Name=\"M1\" Type=\"conductor\" Zmin=\"2\" Zmax=\"3\" Material=\"Cu\" "
            "Layer=\"1.5\"/>\n"),
       11, "Layer=\"1.5\" is not a GDSII layer number"},
      {File(kMaterials, kOxide,
            "<Layer Name=\"M1\" Type=\"conductor\" Zmin=\"3\" Zmax=\"2\" Material=\"Cu\" "
            "Layer=\"1\"/>\n"),
       11, "Zmax below Zmin"},
      // "INF" reads as a number; a layer that far away would need an air band no file holds.
      {File(kMaterials, kOxide,
            "<Layer Name=\"M1\" Type=\"conductor\" Zmin=\"2\" Zmax=\"INF\" Material=\"Cu\" "
            "Layer=\"1\"/>\n"),
       11, "<Layer Name=\"M1\"> lies out of range"},
      {File(kMaterials, kOxide,
            "<Layer Name=\"M1\" Type=\"conductor\" Zmin=\"-2e9\" Zmax=\"3\" Material=\"Cu\" "
            "Layer=\"1\"/>\n"),
       11, "<Layer Name=\"M1\"> lies out of range"},
      {File(kMaterials + "<Material Name=\"cu\" Type=\"Conductor\"/>\n", kOxide, conductor), 5,
       "material cu is defined twice, with different values (lines 4 and 5)"},
      {File(kMaterials + "<Material Name=\"Ox\" Type=\"Dielectric\" Permittivity=\"4\" "
                         "Color=\"ffffff\"/>\n",
            kOxide, conductor),
       5, "material Ox is defined twice, with different values (lines 3 and 5)"},
      {File("<Material Name=\"Ox\" Permittivity=\"4\"/>\n", kOxide, conductor), 3,
       "<Material Name=\"Ox\"> has no attribute Type"},
      {File(kMaterials + "<Material Name=\"X\" Type=\"Conductor\" Color=\"red\"/>\n", kOxide,
            conductor),
       5, "Color=\"red\" is not a colour RRGGBB"},
      {"<Stackup><ELayers LengthUnit=\"furlong\"/></Stackup>", 1, "LengthUnit=\"furlong\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Tstak stak;
    // Starting from one dielectric makes any change by a failed import visible in the count below.
    stak.DielectricList.push_back(model::TDielectric::CreateFromScratch());
    try {
      Import(stak, c.text);
      ADD_FAILURE() << "no error";
    } catch (const interchange::ImportError& e) {
      EXPECT_EQ(e.fileName(), "test.xml");
      EXPECT_EQ(e.line(), static_cast<size_t>(c.line)) << e.what();
      EXPECT_TRUE(Contains(e.what(), "test.xml")) << e.what();
      EXPECT_TRUE(Contains(e.what(), c.inMessage)) << e.what();
    }
    EXPECT_EQ(stak.DielectricCount(), 1);  // left as it was
  }
}

namespace {

// A stack-up with every kind of entry the file carries exactly.
Tstak RoundTripStack() {
  // Read from .stak text. The tests index the metals in the order TOP, MID, RES, BOT and the vias
  // as V1, VT, each with a GDSII number of data type 0. Two adjacent Oxide bands and a dielectric
  // name holding "&" are among what the file must carry exactly.
  Tstak stak;
  model::ReadStakText(
      stak,
      model::TextLines::FromText(
          "DIEL 500 1 1 0 0 0 \"Air\"\n"
          "DIEL 1.5 4.2 1 0.002 0 0 \"Oxide\"\n"
          "DIEL 2.5 4.2 1 0.002 0 0 \"Oxide\"\n"
          "DIEL 3 4.2 1 0.002 0 0 \"Oxide\"\n"
          "DIEL 250 11.9 1 0 0 8 \"Silicon & co\"\n"
          "METAL TOP 0 0 0 0 0 3 \"Cu\" 0 \"ThickMetalModel\" 58000000 1.25 0 2 \"Default\"\n"
          "METAL MID 0 0 0 0 0 3 \"Cu\" 1 \"Normal\" 58000000 0.7 0 2 \"Default\"\n"
          "METAL RES 0 12.5 0 0 0 9 \"TaN\" 2 \"Resistor\" 0 0 0 2 \"Default\"\n"
          "METAL BOT 0 0 0 0 0 5 \"Gold\" GND \"ThickMetalModel\" INF 2 0 2 \"Default\"\n"
          "VIA V1 0 0 0 0 0 20 \"W\" 0 2 \"Volume\" 18000000 10 0 2 \"Default\" \"PadsOff\" 100 "
          "\"Solid\" \n"
          "VIA VT 0 0 0 0 0 21 \"Cu\" TOP GND \"Volume\" 58000000 10 0 2 \"Default\" \"PadsOff\" "
          "100 \"Solid\" \n"
          "GDSLAYER TOP 7;0\nGDSLAYER MID 6;0\nGDSLAYER RES 5;0\nGDSLAYER BOT 4;0\n"
          "GDSLAYER V1 20;0\nGDSLAYER VT 21;0\n"));
  return stak;
}

}  // namespace

TEST(EmXmlRoundTrip, WrittenAndReadBackGivesTheSameEntriesValuesAndZ) {
  Tstak original = RoundTripStack();
  model::TextLines lines;
  // Both messages must be empty: nothing is left out on writing and nothing noted on reading.
  EXPECT_EQ(interchange::WriteEmXml(original, lines), "");
  Tstak back;
  EXPECT_EQ(Import(back, lines.Joined("\n")), "");

  ASSERT_EQ(back.DielectricCount(), original.DielectricCount());
  for (int i = 0; i < original.DielectricCount(); ++i) {
    SCOPED_TRACE(i);
    const model::TDielectric& a = *original.DielectricList[static_cast<size_t>(i)];
    const model::TDielectric& b = *back.DielectricList[static_cast<size_t>(i)];
    EXPECT_EQ(b.name, a.name);
    EXPECT_DOUBLE_EQ(b.thickness, a.thickness);
    EXPECT_DOUBLE_EQ(b.erel, a.erel);
    EXPECT_DOUBLE_EQ(b.tane, a.tane);
    EXPECT_DOUBLE_EQ(b.sigma, a.sigma);
  }
  ASSERT_EQ(back.MetalCount(), original.MetalCount());
  for (int i = 0; i < original.MetalCount(); ++i) {
    const model::TMetal& a = *original.MetalList[static_cast<size_t>(i)];
    const model::TMetal& b = *back.MetalList[static_cast<size_t>(i)];
    SCOPED_TRACE(a.LayerName);
    EXPECT_EQ(b.LayerName, a.LayerName);
    EXPECT_EQ(b.SonLevel, a.SonLevel);
    EXPECT_EQ(b.SonMetalType, a.SonMetalType);
    EXPECT_EQ(b.GDSLayer, a.GDSLayer);
    EXPECT_EQ(b.color, a.color);
    EXPECT_NEAR(b.thickness, a.thickness, 1e-12);
    EXPECT_DOUBLE_EQ(b.Rdc, a.Rdc);
    // A Resistor sheet is carried by its ohms, so its conductivity need not come back.
    if (a.SonMetalType != "Resistor") {
      EXPECT_DOUBLE_EQ(b.sigma, a.sigma);
    }
  }
  // The thick copper and the copper sheet are two materials of the file.
  EXPECT_EQ(back.MetalList[0]->MetalName, "Cu");
  EXPECT_EQ(back.MetalList[1]->MetalName, "Cu_2");
  ASSERT_EQ(back.ViaCount(), original.ViaCount());
  for (int i = 0; i < original.ViaCount(); ++i) {
    const model::TVia& a = *original.ViaList[static_cast<size_t>(i)];
    const model::TVia& b = *back.ViaList[static_cast<size_t>(i)];
    SCOPED_TRACE(a.LayerName);
    EXPECT_EQ(b.MetalName, a.MetalName);
    EXPECT_EQ(b.SonLevel, a.SonLevel);
    EXPECT_EQ(b.SonToLevel, a.SonToLevel);
    EXPECT_DOUBLE_EQ(b.sigma, a.sigma);
    EXPECT_EQ(b.GDSLayer, a.GDSLayer);
  }
  const model::PhysicalZ za = model::ComputePhysicalZ(original);
  const model::PhysicalZ zb = model::ComputePhysicalZ(back);
  // The level z must match exactly, not within a tolerance.
  EXPECT_EQ(zb.levelZ, za.levelZ);
}

TEST(EmXmlRoundTrip, TheReadersSplitsAreWrittenAsOneDielectricAgain) {
  const Tstak stak = ReadFixture("ic_backend.xml");
  model::TextLines lines;
  interchange::WriteEmXml(stak, lines);
  const interchange::XmlElement root = interchange::ParseXml(lines.Joined("\n"));
  std::vector<std::string> written;
  // root.children[1].children[0] is the <Dielectrics> of <ELayers>, as the writer puts <Materials>
  // first. The seven oxide pieces, 6 µm in all, come out as one.
  for (const auto& e : root.children[1].children[0].children) {
    written.push_back(*e.Attribute("Name") + " " + *e.Attribute("Thickness"));
  }
  EXPECT_EQ(written, (std::vector<std::string>{"Vacuum 50", "Nitride 0.5", "Oxide 6", "Bulk 200"}));
  // Two layers of one material with no entry between them stay two.
  Tstak plain;
  for (double t : {1.0, 2.0}) {
    auto d = model::TDielectric::CreateFromScratch();
    d->thickness = t;
    plain.DielectricList.push_back(std::move(d));
  }
  auto ground = model::TMetal::CreateFromScratch();
  ground->LayerName = "GND";
  ground->SonLevel = "GND";
  // The ground metal gets a GDSII number so the writer does not refuse the stack-up.
  ground->GDSLayer = "1";
  plain.MetalList.push_back(std::move(ground));
  interchange::WriteEmXml(plain, lines);
  Tstak back;
  Import(back, lines.Joined("\n"));
  EXPECT_EQ(back.DielectricCount(), 2);
}

TEST(EmXmlWrite, EntriesTheFileCannotTakeAreLeftOutAndNamed) {
  Tstak stak = RoundTripStack();
  stak.MetalList[1]->GDSLayer.clear();  // MID: no GDSII layer
  stak.MetalList[2]->GDSLayer = "M5";   // RES: not a number
  stak.MetalList[3]->SonLevel.clear();  // BOT: not placed
  stak.ViaList[0]->SonToLevel = "0";    // V1: from 0 to 0
  stak.ViaList[1]->GDSLayer = "21;3";   // VT: data type not carried
  stak.DielectricList[0]->mrel = 2;
  stak.MetalList[0]->DXFLayer = "TOPCU";
  model::TextLines lines;
  const std::string message = interchange::WriteEmXml(stak, lines);
  // Left-out entries and values not carried come as two lines joined by "\r\n", the entries in
  // stack-up order with their reasons.
  EXPECT_EQ(message,
            "Not written to the EM stack-up file: MID (no GDSII layer number), RES (no GDSII "
            "layer number), BOT (not on a level), V1 (starts and ends on one level)\r\n"
            "Not carried by the EM stack-up file: the permeability of dielectric Air, the data "
            "type of VT, the DXF layer names");
  const interchange::XmlElement root = interchange::ParseXml(lines.Joined("\n"));
  // These are the children of <Layers>: a first entry with Offset 0, then TOP and VT only. VT's
  // "21;3" is written as Layer 21.
  const auto& layers = root.children[1].children[1].children;
  ASSERT_EQ(layers.size(), 3u);  // Substrate, TOP, VT
  EXPECT_EQ(*layers[0].Attribute("Offset"), "0");
  EXPECT_EQ(*layers[1].Attribute("Name"), "TOP");
  EXPECT_EQ(*layers[2].Attribute("Layer"), "21");
  // The dielectric name with "&" comes back.
  Tstak back;
  Import(back, lines.Joined("\n"));
  EXPECT_EQ(back.DielectricList.back()->name, "Silicon & co");
}

namespace {

// The materials of a written file by name.
std::map<std::string, interchange::XmlElement> WrittenMaterials(const model::TextLines& lines) {
  // root.children[0] is the <Materials> element, and a repeated name keeps the last one.
  std::map<std::string, interchange::XmlElement> out;
  const interchange::XmlElement root = interchange::ParseXml(lines.Joined("\n"));
  for (const auto& m : root.children[0].children) out[*m.Attribute("Name")] = m;
  return out;
}

// A missing attribute reads as "(none)", which keeps it apart from an empty value in the checks
// and the failure output.
std::string AttrOf(const interchange::XmlElement& e, const char* name) {
  const std::string* value = e.Attribute(name);
  return value ? *value : "(none)";
}

}  // namespace

// A sheet keeps its ohms as Rs by the model's one rule, with a conductivity beside it that gives
// them back; every material carries permittivity, loss tangent and conductivity.
TEST(EmXmlWrite, SheetsKeepTheirOhmsAndEveryMaterialHasEveryValue) {
  // The expected values agree with Rs = 1 / (conductivity × thickness in metres): 4e4 S/m over 1
  // µm gives 25, and 5.8e7 over 0.5 µm gives 1/29. Where Rdc is set it wins, and the conductivity
  // is derived from it, so 10 over 2 µm gives 50000. With no thickness the conductivity is 0, and
  // at 1e20 the Rs prints as 0.
  struct Case {
    const char* type;
    double rdc, sigma, thickness;
    const char* rs;
    const char* conductivity;
  } cases[] = {
      {"Rdc/Rrf", 0.02, 0, 0, "0.02", "0"},     // a Sonnet project's metal
      {"Resistor", 0, 4e4, 1, "25", "40000"},   // a film
      {"Resistor", 12.5, 0, 0, "12.5", "0"},    // Rdc alone
      {"Resistor", 10, 4e4, 2, "10", "50000"},  // Rdc over a film of 2 µm
      {"Normal", 0, 5.8e7, 0.5, "0.0344827586206897", "58000000"},
      {"Normal", 0, 1e20, 0.5, "0", "1E20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.rs);
    Tstak stak;
    // Two dielectrics, named D10 and D5 after their thickness.
    for (double t : {10.0, 5.0}) {
      auto d = model::TDielectric::CreateFromScratch();
      d->name = "D" + std::to_string(static_cast<int>(t));
      d->thickness = t;
      stak.DielectricList.push_back(std::move(d));
    }
    auto m = model::TMetal::CreateFromScratch();
    m->MetalName = "Film";
    m->LayerName = "F";
    m->SonLevel = "0";
    m->GDSLayer = "3";
    m->SonMetalType = c.type;
    m->Rdc = c.rdc;
    m->sigma = c.sigma;
    m->thickness = c.thickness;
    stak.MetalList.push_back(std::move(m));
    model::TextLines lines;
    interchange::WriteEmXml(stak, lines);
    const auto materials = WrittenMaterials(lines);
    ASSERT_TRUE(materials.count("Film"));
    const interchange::XmlElement& film = materials.at("Film");
    // Whatever the model type, the film is written as a Resistor material.
    EXPECT_EQ(AttrOf(film, "Type"), "Resistor");
    EXPECT_EQ(AttrOf(film, "Rs"), c.rs);
    EXPECT_EQ(AttrOf(film, "Conductivity"), c.conductivity);
    // Every material written, including those of the dielectrics, must carry all four values.
    for (const auto& [name, material] : materials) {
      SCOPED_TRACE(name);
      for (const char* attribute :
           {"Permittivity", "DielectricLossTangent", "Conductivity", "Color"}) {
        EXPECT_NE(material.Attribute(attribute), nullptr) << attribute;
      }
    }
    // Read back, the sheet has the same ohms.
    Tstak back;
    Import(back, lines.Joined("\n"));
    ASSERT_EQ(back.MetalCount(), 1);
    // The sheet resistance must come back within a relative 1e-12.
    EXPECT_NEAR(model::SheetResistance(*back.MetalList[0]),
                model::SheetResistance(*stak.MetalList[0]),
                1e-12 * model::SheetResistance(*stak.MetalList[0]));
  }
}

// A sheet of no conductance is no perfect conductor (Rs 0): it is left out and named.
TEST(EmXmlWrite, ASheetThatConductsNothingIsLeftOut) {
  // Only MID's conductivity changes from the round-trip stack, so MID is the only entry left out.
  Tstak stak = RoundTripStack();
  stak.MetalList[1]->sigma = 0;  // MID, a sheet of 0.7 µm
  model::TextLines lines;
  const std::string message = interchange::WriteEmXml(stak, lines);
  EXPECT_EQ(message, "Not written to the EM stack-up file: MID (a sheet that conducts nothing)");
  EXPECT_EQ(lines.Joined("\n").find("Name=\"MID\""), std::string::npos);
}

TEST(EmXmlWrite, SheetsOnlyAreNamedAndThickMetalsMakesConductors) {
  Tstak stak = RoundTripStack();
  stak.ViaList.clear();
  // With the vias gone and every metal Normal, the writer has only sheets to write, and its
  // message points at --thick-metals.
  for (auto& m : stak.MetalList) m->SonMetalType = "Normal";
  stak.MetalList[2]->thickness = 0;  // RES: an Rdc sheet without thickness
  model::TextLines lines;
  const std::string sheetsOnly = interchange::WriteEmXml(stak, lines);
  EXPECT_TRUE(Contains(sheetsOnly, "Every layer written is a sheet")) << sheetsOnly;
  EXPECT_TRUE(Contains(sheetsOnly, "--thick-metals")) << sheetsOnly;

  // With thickMetals set, a metal with thickness becomes a conductor from its zmin to zmin plus
  // its thickness. RES, of thickness 0, stays a sheet, and the message is empty.
  EXPECT_EQ(interchange::WriteEmXml(stak, lines, {.thickMetals = true}), "");
  const interchange::XmlElement root = interchange::ParseXml(lines.Joined("\n"));
  const model::PhysicalZ z = model::ComputePhysicalZ(stak);
  std::map<std::string, const interchange::XmlElement*> layers;
  for (const auto& e : root.children[1].children[1].children) {
    if (e.name == "Layer") layers[*e.Attribute("Name")] = &e;
  }
  // Four <Layer> elements, one per metal, keyed by name. Other children of <Layers> are skipped.
  ASSERT_EQ(layers.size(), 4u);
  for (size_t i = 0; i < stak.MetalList.size(); ++i) {
    const model::TMetal& m = *stak.MetalList[i];
    SCOPED_TRACE(m.LayerName);
    const interchange::XmlElement& layer = *layers.at(m.LayerName);
    const bool thick = m.thickness > 0;
    EXPECT_EQ(AttrOf(layer, "Type"), thick ? "conductor" : "sheet");
    // Both faces are printed by FloatToGeneral, so the strings must equal the model's own
    // formatting of the computed z.
    EXPECT_EQ(AttrOf(layer, "Zmin"), model::FloatToGeneral(z.metals[i]->zmin));
    EXPECT_EQ(AttrOf(layer, "Zmax"), model::FloatToGeneral(z.metals[i]->zmin + m.thickness));
  }
  // Read back, each conductor is a thick metal of the same thickness on the same level.
  Tstak back;
  Import(back, lines.Joined("\n"));
  ASSERT_EQ(back.MetalCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.MetalList[i]->SonLevel, stak.MetalList[i]->SonLevel);
    EXPECT_NEAR(back.MetalList[i]->thickness, stak.MetalList[i]->thickness, 1e-12);
  }
}
