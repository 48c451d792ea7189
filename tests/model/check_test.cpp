// Load notes of the native reader, the checks of a stack-up and the comparison of two.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/stak_diff.h"
#include "model/stak_file.h"
#include "model/stak_read_notes.h"
#include "model/stak_tables.h"
#include "model/validate.h"

using namespace model;

namespace {

// Pairs a stack-up with the report its reader fills: the notes on what was skipped and the source
// line of each entry.
struct Loaded {
  Tstak stak;
  LoadReport report;
};

// Reads the text as lines into both the stack-up and the report, so findings can later be tied to
// line numbers.
void Load(Loaded& l, const std::string& text) {
  ReadStakText(l.stak, TextLines::FromText(text), l.report);
}

// Reads from a file with the same reader, so a file and a string are noted alike.
void LoadFile(Loaded& l, const std::string& path) {
  ReadStakText(l.stak, ReadTextFile(path).lines, l.report);
}

// "LINE: severity: message" for notes and findings alike.
std::vector<std::string> Lines(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& f : findings) {
    // Line numbers are one-based source lines. The entry label and its colon appear only when the
    // finding names an entry, so load notes print without one.
    out.push_back(std::to_string(f.line) + ": " + SeverityText(f.severity) + ": " +
                  (f.entryLabel.empty() ? "" : f.entryLabel + ": ") + f.message);
  }
  return out;
}

TEST(LoadNotes, NativeReaderNotesWhatItSkippedAndWhereEntriesCameFrom) {
  Loaded l;
  LoadFile(l, STAKWISE_TEST_DATA "/check/faulty.stak");
  // Reading itself is unchanged: the bad thickness is 0, the unknown line is dropped.
  ASSERT_EQ(l.stak.DielectricCount(), 4);
  // The unreadable thickness "abc" is stored as 0, which the validation test then reports as not
  // positive.
  EXPECT_EQ(l.stak.GetDielectric(1)->thickness, 0);
  EXPECT_EQ(l.stak.MetalCount(), 2);
  EXPECT_EQ(l.stak.ViaCount(), 1);
  EXPECT_EQ(
      Lines(l.report.notes),
      (std::vector<std::string>{"2: warning: DIEL thickness \"abc\" is not a number, read as 0",
                                "7: warning: unknown keyword FOO, line ignored",
                                "11: warning: mapping for layer M9 matches no entry"}));
  const SourceLines& where = l.report.lines;
  EXPECT_EQ(where.dielectrics, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(where.metals, (std::vector<int>{5, 6}));
  EXPECT_EQ(where.vias, (std::vector<int>{8}));
  EXPECT_EQ(where.LineOf({EntryRef::Kind::Metal, 0}, FindingField::GDSLayer), 9);
  EXPECT_EQ(where.LineOf({EntryRef::Kind::Metal, 1}, FindingField::DXFLayer), 6);
}

// Each missing trailing field gets its own note, so "DIEL 10 4" gives four notes. A comma decimal
// such as "2,5" is not read, and blank or whitespace-only lines give no notes.
TEST(LoadNotes, MissingFieldsAndUnreadableNumbersInEveryKindOfLine) {
  struct Case {
    std::string line;
    std::vector<std::string> notes;
  } cases[] = {
      {"DIEL 10 4",
       {"1: warning: DIEL permeability is missing, read as 0",
        "1: warning: DIEL dielectric loss tangent is missing, read as 0",
        "1: warning: DIEL magnetic loss tangent is missing, read as 0",
        "1: warning: DIEL conductivity is missing, read as 0"}},
      {"METAL M1 0 0 0 0 0 three \"Cu\" 0 \"Normal\" 5.8e7 1 0 2 \"Default\"",
       {"1: warning: METAL pattern \"three\" is not a number, read as 0"}},
      {"MATERIAL \"Cu\" 0 0 0 0 1 \"Normal\" INF 2,5 0 2",
       {"1: warning: MATERIAL thickness \"2,5\" is not a number, read as 0"}},
      {"VMATERIAL \"V\" 0 0 0 1 \"Volume\" INF 10 100 \"Solid\"", {}},
      {"VIA V 0 0 0 0 0 1 \"V\" TOP GND \"Normal\" 1e7 10 0 2 \"Default\"", {}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    // A fresh Loaded for each case keeps notes from earlier cases from piling up.
    Loaded l;
    Load(l, c.line);
    EXPECT_EQ(Lines(l.report.notes), c.notes) << c.line;
  }
}

TEST(Validate, FaultyFileGivesEachFindingWithItsLine) {
  Loaded l;
  LoadFile(l, STAKWISE_TEST_DATA "/check/faulty.stak");
  // The count joins load notes and checks: ValidateStak gives 3 errors and 2 warnings, and the 3
  // load notes add 3 warnings, making 5.
  EXPECT_EQ(FindingCountText(CheckStak(l.stak, l.report)), "3 errors, 5 warnings");
  std::vector<Finding> findings = ValidateStak(l.stak);
  // ValidateStak alone knows no lines, so AttachLines places each finding using the lines the
  // reader recorded.
  AttachLines(findings, l.report.lines);
  EXPECT_EQ(Lines(findings),
            (std::vector<std::string>{
                "2: error: dielectric 1 \"Laminate\": thickness 0 µm is not positive",
                "5: warning: metal \"Copper\" (TOP_CU): 35000 µm is implausible for a metal: "
                "entered in nm?",
                "5: warning: metal \"Copper\" (TOP_CU): thick metal of 35000 µm is thicker than "
                "the dielectric \"Air\" (500 µm) it grows into",
                "8: error: via \"Copper\" (V33): starts and ends on the same level (3 to 3)",
                "9: error: metal \"Copper\" (TOP_CU): GDSII mapping \"70000;0\" is not layer or "
                "layer;datatype in 0 to 65535"}));
}

TEST(Validate, EachRuleOnASmallStack) {
  // Three dielectrics, each ending in a newline, so a case's lines start on their own lines and an
  // added DIEL becomes dielectric 3.
  const std::string stack =
      "DIEL 100 1 1 0 0 0 \"Air\"\n"
      "DIEL 10 4 1 0.01 0 0 \"Ox\"\n"
      "DIEL 200 11.9 1 0 0 10 \"Si\"\n";
  struct Case {
    std::string lines;
    std::string finding;  // "" when the lines are fine
  } cases[] = {
      {"", ""},
      {"DIEL 5 0.5 1 0 0 0 \"X\"", "error: dielectric 3 \"X\": permittivity 0.5 is below 1"},
      {"DIEL 5 2 0.9 0 0 0 \"X\"", "error: dielectric 3 \"X\": permeability 0.9 is below 1"},
      {"DIEL 5 2 1 -0.1 0 0 \"X\"",
       "error: dielectric 3 \"X\": dielectric loss tangent -0.1 is outside 0 to 1"},
      {"DIEL 5 2 1 0 1 0 \"X\"",
       "error: dielectric 3 \"X\": magnetic loss tangent 1 is outside 0 to 1"},
      {"DIEL 5 2 1 0 0 -3 \"X\"", "error: dielectric 3 \"X\": conductivity -3 S/m is negative"},
      {"DIEL 250000 2 1 0 0 0 \"X\"",
       "warning: dielectric 3 \"X\": thickness 250000 µm is implausible: entered in nm?"},
      {"DIEL 0.0002 2 1 0 0 0 \"X\"",
       "warning: dielectric 3 \"X\": thickness 0.0002 µm is implausible: entered in m?"},
      {"METAL M 0 0 0 0 0 1 \"Cu\" 7 \"Normal\" 5.8e7 1 0 2 \"Default\"",
       "error: metal \"Cu\" (M): level \"7\" does not exist"},
      {"METAL M 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" 5.8e7 1 0 2 \"Default\"", ""},
      {"METAL M 0 0 0 0 0 1 \"Cu\" GND \"ThickMetalModel\" 5.8e7 150 0 2 \"Default\"", ""},
      {"METAL M 0 0 0 0 0 1 \"Cu\" 2 \"ThickMetalModel\" 5.8e7 250 0 2 \"Default\"",
       "warning: metal \"Cu\" (M): thick metal of 250 µm is thicker than the dielectric \"Si\" "
       "(200 µm) it grows into"},
      {"METAL M 0 0 0 0 0 1 \"Cu\" 1 \"Normal\" 58 1 0 2 \"Default\"",
       "warning: metal \"Cu\" (M): conductivity 58 S/m is low for a metal: entered in MS/m?"},
      {"METAL M 0 0 0 0 0 1 \"NiCr\" 1 \"Resistor\" 500 1 0 2 \"Default\"", ""},
      // A resistor gives its sheet resistance by Rdc, or by conductivity and thickness.
      {"METAL M 0 25 0 0 0 1 \"NiCr\" 1 \"Resistor\" 0 0 0 2 \"Default\"", ""},
      {"METAL M 0 0 0 0 0 1 \"NiCr\" 1 \"Resistor\" 0 0 0 2 \"Default\"",
       "warning: metal \"NiCr\" (M): resistor without a sheet resistance: Rdc is 0 and no finite "
       "conductivity above 0 is given over a thickness, so it is written as a short"},
      {"METAL M 0 0 0 0 0 1 \"NiCr\" 1 \"Resistor\" INF 1 0 2 \"Default\"",
       "warning: metal \"NiCr\" (M): resistor without a sheet resistance: Rdc is 0 and no finite "
       "conductivity above 0 is given over a thickness, so it is written as a short"},
      {"METAL M 0 0 0 0 0 1 \"NiCr\" 1 \"Resistor\" 4e4 0 0 2 \"Default\"",
       "warning: metal \"NiCr\" (M): resistor without a sheet resistance: Rdc is 0 and no finite "
       "conductivity above 0 is given over a thickness, so it is written as a short"},
      {"METAL M 0 0 0 0 0 1 \"Cu\" 1 \"Normal\" 5.8e7 0.0000035 0 2 \"Default\"",
       "warning: metal \"Cu\" (M): 3.5E-6 µm is implausible for a metal: entered in m?"},
      {"VIA V 0 0 0 0 0 1 \"W\" 1 0 \"Normal\" 1e7 0 0 2 \"Default\"",
       "warning: via \"W\" (V): levels reversed: runs up from 1 to 0"},
      {"VIA V 0 0 0 0 0 1 \"W\" 2 GND \"Normal\" 1e7 0 0 2 \"Default\"",
       "error: via \"W\" (V): starts and ends on the same level (2 to GND)"},
      {"VIA V 0 0 0 0 0 1 \"W\" TOP GND \"Normal\" 1e7 0 0 2 \"Default\"", ""},
      {"VIA V 0 0 0 0 0 1 \"W\" 0 9 \"Normal\" 1e7 0 0 2 \"Default\"",
       "error: via \"W\" (V): end level \"9\" does not exist"},
      {"GDSLAYER M 1;0\nGDSLAYER M 2", ""},
      {"METAL M 0 0 0 0 0 1 \"A\" 0 \"Normal\" 5.8e7 1 0 2 \"Default\"\n"
       "METAL M 0 0 0 0 0 1 \"B\" 1 \"Normal\" 5.8e7 1 0 2 \"Default\"\n"
       "GDSLAYER M 1;0\nDXFLAYER M TOP",
       ""},
      {"METAL M 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" 5.8e7 1 0 2 \"Default\"\nGDSLAYER M 1;x",
       "error: metal \"Cu\" (M): GDSII mapping \"1;x\" is not layer or layer;datatype in 0 to "
       "65535"},
  };
  for (const Case& c : cases) {
    Loaded l;
    // Each case reads the base stack plus its own lines into a fresh Loaded and expects at most
    // one finding.
    Load(l, stack + c.lines);
    std::vector<std::string> got;
    for (const Finding& f : ValidateStak(l.stak)) {
      got.push_back(std::string(SeverityText(f.severity)) + ": " + f.entryLabel + ": " + f.message);
    }
    EXPECT_EQ(got,
              c.finding.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.finding})
        << c.lines;
  }
}

TEST(Validate, EntriesThatLoseTheirPlaceAndMappingsThatDisagree) {
  // Built in memory without a reader, so the findings come from ValidateStak with no load notes.
  Tstak stak;
  stak.DielectricList.push_back(TDielectric::CreateFromScratch());
  stak.DielectricList[0]->thickness = 10;
  auto metal = [&](const std::string& layer, const std::string& level, const std::string& gds) {
    auto m = TMetal::CreateFromScratch();
    m->SonMetalType = "Normal";
    m->thickness = 1;
    m->LayerName = layer;
    m->SonLevel = level;
    m->GDSLayer = gds;
    stak.MetalList.push_back(std::move(m));
  };
  // The first metal has a level but no layer name. The next two share layer M1 but map to GDS 5
  // and 6, which must be reported as a disagreement.
  metal("", "0", "");
  metal("M1", "0", "5");
  metal("M1", "GND", "6");
  auto via = TVia::CreateFromScratch();
  // A via with a start level and no end level.
  via->SonLevel = "TOP";
  via->LayerName = "V";
  stak.ViaList.push_back(std::move(via));
  std::vector<std::string> got;
  for (const Finding& f : ValidateStak(stak)) got.push_back(f.message);
  EXPECT_EQ(got, (std::vector<std::string>{
                     "lies on level 0 but has no layer name, so it is saved without its level",
                     "has a start level but no end level, so it is saved without its levels",
                     "GDSII mapping \"6\" differs from \"5\" of metal \"NewMetal\" (M1) on the "
                     "same layer M1"}));
}

TEST(Validate, ThickMetalOnTheGroundOfAnEmptyStack) {
  Loaded l;
  // Thickness 0 on a thick metal is the only finding, even with no dielectrics to grow into.
  Load(l, "METAL M 0 0 0 0 0 1 \"Cu\" GND \"ThickMetalModel\" 5.8e7 0 0 2 \"Default\"");
  std::vector<std::string> got;
  for (const Finding& f : ValidateStak(l.stak)) got.push_back(f.message);
  EXPECT_EQ(got, std::vector<std::string>{"thick metal with thickness 0"});
}

TEST(Validate, BundledExamplesAreClean) {
  // Both bundled examples must read without notes and validate without findings.
  for (const char* name : {"/rf_board_4layer.stak", "/ic_backend_6metal.stak"}) {
    Loaded l;
    LoadFile(l, std::string(STAKWISE_EXAMPLES) + name);
    EXPECT_EQ(Lines(l.report.notes), std::vector<std::string>{}) << name;
    EXPECT_EQ(Lines(ValidateStak(l.stak)), std::vector<std::string>{}) << name;
  }
}

TEST(Validate, GDSMappingForms) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"0", true},       {"65535", true}, {"65536", false}, {"8;0", true},
               {"8;65535", true}, {"8;", false},   {";0", false},    {"-1", false},
               {"8;0;1", false},  {" 8", false},   {"0x8", false},   {"", false}};
  for (const Case& c : cases) EXPECT_EQ(IsValidGDSMapping(c.text), c.valid) << c.text;
}

TEST(StakDiff, OneThicknessChangedByOnePercentIsTheOnlyDifference) {
  Loaded a, b;
  LoadFile(a, std::string(STAKWISE_EXAMPLES) + "/rf_board_4layer.stak");
  LoadFile(b, std::string(STAKWISE_EXAMPLES) + "/rf_board_4layer.stak");
  // Dielectric 2 is 710 µm, so 1 % more is 717.1 µm.
  b.stak.DielectricList[2]->thickness *= 1.01;
  CarriedFields native;
  // A relative tolerance of 1e-6 reports the 1 % change, 0.02 does not, and a stack compared with
  // itself is equal even at 0.
  StakDiff d = DiffStaks(a.stak, b.stak, native, native, 1e-6);
  EXPECT_EQ(d.differences,
            (std::vector<std::string>{"dielectric 2 \"FR4_core\": thickness 710 µm vs 717.1 µm"}));
  EXPECT_TRUE(d.notCompared.empty());
  EXPECT_TRUE(DiffStaks(a.stak, b.stak, native, native, 0.02).Equal());
  EXPECT_TRUE(DiffStaks(a.stak, a.stak, native, native, 0).Equal());
}

TEST(StakDiff, EntriesMatchedByLayerNameElseByNameAndMissingOnes) {
  Loaded a, b;
  // Metals are matched by layer name across the different order. MATERIAL lines have no layer name
  // and are matched by name, so Poly and Au show as present on one side only.
  Load(a,
       "DIEL 10 4 1 0 0 0 \"Ox\"\nDIEL 10 4 1 0 0 0 \"Ox\"\n"
       "METAL M1 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" 5.8e7 1 0 2 \"Default\"\n"
       "METAL M2 0 0 0 0 0 1 \"Cu\" 1 \"Normal\" 5.8e7 1 0 2 \"Default\"\n"
       "MATERIAL \"Poly\" 0 0 0 0 1 \"Resistor\" 1e3 0.2 0 2\n"
       "GDSLAYER M1 1\n");
  Load(b,
       "DIEL 10 4 1 0 0 0 \"Ox\"\nDIEL 10 4 1 0 0 0 \"Ox\"\n"
       "METAL M2 0 0 0 0 0 1 \"Cu\" 1 \"Normal\" 5.8e7 1 0 2 \"Default\"\n"
       "METAL M1 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" 3.5e7 1 0 2 \"Default\"\n"
       "MATERIAL \"Au\" 0 0 0 0 1 \"Normal\" 4e7 1 0 2\n"
       "GDSLAYER M1 1;0\n");
  CarriedFields native;
  StakDiff d = DiffStaks(a.stak, b.stak, native, native, 1e-6);
  EXPECT_EQ(d.differences, (std::vector<std::string>{
                               "metal \"Cu\" (M1): conductivity 58000000 S/m vs 35000000 S/m",
                               "metal \"Cu\" (M1): GDSII mapping \"1\" vs \"1;0\"",
                               "metal \"Poly\": only in A", "metal \"Au\": only in B"}));
}

// The bottom face has two spellings in files, its number and GND: one face, one name, so
// neither diff nor the tables tell them apart.
TEST(StakDiff, TheBottomFaceByNumberOrAsGndIsOneLevel) {
  Loaded a, b;
  // With two dielectrics, level 1 is the bottom face, the same level GND names.
  const std::string diels = "DIEL 10 1 1 0 0 0 \"Air\"\nDIEL 10 4 1 0 0 0 \"Ox\"\n";
  Load(a, diels + "METAL M1 0 0 0 0 0 1 \"Cu\" 1 \"Normal\" 5.8e7 1 0 2 \"Default\"\n" +
              "VIA V1 0 0 0 0 0 1 \"Cu\" 0 1 \"Volume\" 5.8e7 1 0 2 \"Default\" \"PadsOff\" 100 "
              "\"Solid\"\n");
  Load(b, diels + "METAL M1 0 0 0 0 0 1 \"Cu\" GND \"Normal\" 5.8e7 1 0 2 \"Default\"\n" +
              "VIA V1 0 0 0 0 0 1 \"Cu\" 0 GND \"Volume\" 5.8e7 1 0 2 \"Default\" \"PadsOff\" 100 "
              "\"Solid\"\n");
  // Reading keeps the spelling "1", so the two stacks differ only in text, and the diff must still
  // see no difference.
  ASSERT_EQ(a.stak.MetalList[0]->SonLevel, "1");
  CarriedFields native;
  EXPECT_EQ(DiffStaks(a.stak, b.stak, native, native, 0).differences, std::vector<std::string>{});
  // The tables are built after SetDependencies, and both spellings then appear as GND.
  for (Loaded* l : {&a, &b}) l->stak.SetDependencies();
  EXPECT_EQ(MetalTableText(a.stak).rows[1][3], "GND");
  EXPECT_EQ(ViaTableText(a.stak).rows[1][4], ViaTableText(b.stak).rows[1][4]);
  // Level "0" is a different level, so the diff now reports it, showing a's level by its name GND.
  b.stak.MetalList[0]->SonLevel = "0";
  EXPECT_EQ(DiffStaks(a.stak, b.stak, native, native, 0).differences,
            (std::vector<std::string>{"metal \"Cu\" (M1): level \"GND\" vs \"0\""}));
}

TEST(StakDiff, FieldsOneFormatCannotCarryAreNamedOnceAndNotCompared) {
  Loaded a, b;
  Load(a,
       "DIEL 10 4 1 0 0 0 \"Ox\"\n"
       "METAL M1 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" 5.8e7 1 0 2 \"Default\"\n"
       "MATERIAL \"Odd\" 0 0 0 0 1 \"General\" 1e3 0.2 0 2\n"
       "GDSLAYER M1 1\n");
  Load(b,
       "DIEL 10 4 1 0 0 0 \"Ox\"\n"
       "MATERIAL \"Cu\" 0 0 0 0 1 \"Normal\" 5.8e7 1 0 2\n");
  CarriedFields native, project;
  // This format carries no layer names, levels or mappings, and it carries only metals whose model
  // is not General.
  project.format = "project";
  project.layerNames = project.levels = project.gdsMappings = project.dxfMappings = false;
  project.carriesMetal = [](const TMetal& m) { return m.SonMetalType != "General"; };
  StakDiff d = DiffStaks(a.stak, b.stak, native, project, 1e-6);
  // b has none of a's layer names, mapping or General metal. It still equals a because those
  // fields go to notCompared instead of the differences.
  EXPECT_TRUE(d.Equal()) << d.differences.front();
  EXPECT_EQ(d.notCompared,
            (std::vector<std::string>{
                "layer names (not carried by project)", "levels (not carried by project)",
                "GDSII mappings (not carried by project)", "DXF mappings (not carried by project)",
                "metal \"Odd\" (a General model has no place in the other "
                "file)"}));
}

TEST(StakDiff, DifferentlyDividedDielectricsCompareWhereMetalsSit) {
  Loaded a, b;
  // Both stacks are 20 µm high with M1 10 µm above the bottom, so only the number of dielectrics
  // differs.
  Load(a,
       "DIEL 10 4 1 0 0 0 \"Ox\"\nDIEL 10 4 1 0 0 0 \"Ox\"\n"
       "METAL M1 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" 5.8e7 1 0 2 \"Default\"\n");
  Load(b,
       "DIEL 10 4 1 0 0 0 \"Ox\"\nDIEL 4 4 1 0 0 0 \"Ox\"\nDIEL 6 4 1 0 0 0 \"Ox\"\n"
       "METAL M1 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" 5.8e7 1 0 2 \"Default\"\n");
  CarriedFields native;
  EXPECT_EQ(DiffStaks(a.stak, b.stak, native, native, 1e-6).differences,
            (std::vector<std::string>{"stack-up: 2 dielectrics vs 3"}));
  // Changing the last dielectric from 6 to 7 µm makes the total 21 µm and puts M1 at z 4 + 7 = 11
  // µm, so the z of both M1 faces is reported.
  b.stak.DielectricList[2]->thickness = 7;
  EXPECT_EQ(DiffStaks(a.stak, b.stak, native, native, 1e-6).differences,
            (std::vector<std::string>{"stack-up: 2 dielectrics vs 3",
                                      "stack-up: total thickness 20 µm vs 21 µm",
                                      "metal \"Cu\" (M1): z bottom 10 µm vs 11 µm",
                                      "metal \"Cu\" (M1): z top 10 µm vs 11 µm"}));
}

}  // namespace
