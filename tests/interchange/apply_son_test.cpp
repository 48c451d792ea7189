/*
 * Tests ApplyToSonProject, which takes a stack-up and the bytes of a project file and returns
 * rewritten text with a report of changes, kept items and notes. The helpers read text into a
 * fresh stack-up with ImportSon, copy one through a snapshot, export one with WriteSon, split text
 * into lines that keep their ends, and compare doubles with a relative tolerance. Most tests read
 * or build a stack-up, change some values and apply it. They then check the exact lines and report
 * wording, and read the output back to compare it with the stack-up that was applied. Level
 * mismatches throw ApplyError; projects the reader cannot walk throw model::FileError, sometimes
 * as an ImportError.
 */
#include "interchange/apply_son.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "interchange/import_error.h"
#include "interchange/import_son.h"
#include "interchange/write_son.h"
#include "model/stak.h"
#include "model/stak_snapshot.h"
#include "model/text_file.h"
#include "test_support.h"

using interchange::ApplyError;
using interchange::ApplyOutcome;
using interchange::ApplyToSonProject;
using model::Tstak;

namespace {

// Ends in a slash so Fixture can append a bare file name.
const std::string kApplyData = STAKWISE_TEST_DATA "/son/apply/";

std::string Fixture(const std::string& name) {
  // Raw bytes, so the fixture's line ends and encoding reach ApplyToSonProject untouched.
  return test_support::ReadBytes(kApplyData + name);
}

Tstak Read(std::string_view utf8) {
  Tstak stak;
  // Each call fills a new, empty stack-up, so nothing carries over between reads.
  interchange::ImportSon(stak, utf8, "read.son");
  return stak;
}

Tstak Copy(const Tstak& stak) {
  Tstak copy;
  // The lists hold unique_ptr elements, so the copy is made by taking a snapshot and restoring it
  // into an empty stack-up.
  model::RestoreSnapshot(copy, model::TakeSnapshot(stak));
  return copy;
}

// Each line with its line end.
std::vector<std::string> LinesWithEnds(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    // A lone CR, a lone LF and a CR LF pair each end a line; the pair counts as two bytes. For
    // "a\r\nb\n" this gives "a\r\n" and "b\n". A last line without an end is kept as it is, and
    // empty text gives no lines.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (end < text.size()) end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    lines.emplace_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

std::vector<std::string> Changes(const ApplyOutcome& outcome) {
  std::vector<std::string> out;
  // The strings have the form "what: before -> after", which is the form every expected change
  // list in the tests uses.
  for (const auto& c : outcome.report.changes)
    out.push_back(c.what + ": " + c.before + " -> " + c.after);
  return out;
}

bool Mentions(const std::vector<std::string>& list, std::string_view part) {
  for (const std::string& item : list) {
    // Plain substring match, so a test can check part of a report sentence.
    if (item.find(part) != std::string::npos) return true;
  }
  return false;
}

// Where the polygons put each metal and via: name, level, to-level.
std::set<std::tuple<std::string, std::string, std::string>> Places(const Tstak& stak) {
  std::set<std::tuple<std::string, std::string, std::string>> places;
  // Metals have no to-level, so an empty third element is used. Because this is a set, comparing
  // two results ignores order and repeated entries.
  for (const auto& m : stak.MetalList) places.emplace(m->MetalName, m->SonLevel, "");
  for (const auto& v : stak.ViaList) places.emplace(v->MetalName, v->SonLevel, v->SonToLevel);
  return places;
}

model::TMetal& MetalNamed(Tstak& stak, const std::string& name) {
  for (auto& m : stak.MetalList) {
    if (m->MetalName == name) return *m;
  }
  // Throws rather than returning a dummy, so a missing name fails ASSERT_NO_THROW or aborts the
  // test.
  throw std::runtime_error("no metal " + name);
}

const model::TMetal& MetalIn(const Tstak& stak, const std::string& name) {
  // Reuses the search over the list and hands the match back as const.
  return MetalNamed(const_cast<Tstak&>(stak), name);
}

bool Near(double a, double b) {
  // Exact equality is tried first so that 0 against 0 and two equal infinities pass; inf minus inf
  // is NaN, which would fail the tolerance test. Otherwise the gap may be up to 1e-12 of the
  // larger magnitude, so 0.508 against 0.5080000000000001 passes.
  return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// The values a project carries, read back, against the stack-up applied.
void ExpectSameValues(const Tstak& got, const Tstak& want) {
  // The counts are asserted first so the indexed loops cannot run past the shorter list.
  ASSERT_EQ(got.DielectricCount(), want.DielectricCount());
  for (int k = 0; k < got.DielectricCount(); ++k) {
    const model::TDielectric &g = *got.GetDielectric(k), &w = *want.GetDielectric(k);
    EXPECT_EQ(g.name, w.name);
    // The six numeric dielectric fields are checked in turn, and each failure message names the
    // layer and both values.
    for (auto [a, b] : {std::pair{g.thickness, w.thickness},
                        {g.erel, w.erel},
                        {g.mrel, w.mrel},
                        {g.tane, w.tane},
                        {g.tanm, w.tanm},
                        {g.sigma, w.sigma}}) {
      EXPECT_TRUE(Near(a, b)) << g.name << ": " << a << " against " << b;
    }
  }
  ASSERT_EQ(got.MetalCount(), want.MetalCount());
  for (int k = 0; k < got.MetalCount(); ++k) {
    const model::TMetal &g = *got.GetMetal(k), &w = *want.GetMetal(k);
    EXPECT_EQ(g.MetalName, w.MetalName);
    EXPECT_EQ(g.SonMetalType, w.SonMetalType);
    EXPECT_EQ(g.SonLevel, w.SonLevel);
    EXPECT_EQ(g.numSheets, w.numSheets);
    // The three checks are combined, so a failure names the metal but not which field differs.
    EXPECT_TRUE(Near(g.sigma, w.sigma) && Near(g.thickness, w.thickness) &&
                Near(g.currentRatio, w.currentRatio))
        << g.MetalName;
  }
  ASSERT_EQ(got.ViaCount(), want.ViaCount());
  for (int k = 0; k < got.ViaCount(); ++k) {
    const model::TVia &g = *got.GetVia(k), &w = *want.GetVia(k);
    EXPECT_EQ(g.MetalName, w.MetalName);
    EXPECT_EQ(g.SonMetalType, w.SonMetalType);
    // Level and to-level are compared together as one tuple.
    EXPECT_EQ(std::tie(g.SonLevel, g.SonToLevel), std::tie(w.SonLevel, w.SonToLevel));
    EXPECT_TRUE(Near(g.sigma, w.sigma) && Near(g.thickness, w.thickness)) << g.MetalName;
  }
}

std::unique_ptr<model::TDielectric> Layer(double t, double erel, const char* name) {
  // Only thickness, permittivity and name are set; every other field keeps what CreateFromScratch
  // gives it.
  auto d = model::TDielectric::CreateFromScratch();
  d->thickness = t;
  d->erel = erel;
  d->name = name;
  return d;
}

std::unique_ptr<model::TMetal> Metal(const char* name, const char* type, double sigma, double t) {
  auto m = model::TMetal::CreateFromScratch();
  m->MetalName = name;
  m->SonMetalType = type;
  m->sigma = sigma;
  m->thickness = t;
  return m;
}

std::unique_ptr<model::TVia> Via(const char* name, const char* type, const char* voltype) {
  auto v = model::TVia::CreateFromScratch();
  v->MetalName = name;
  v->SonMetalType = type;
  v->voltype = voltype;
  // Every via gets the same conductivity, thickness and fill factor, which the expected "ARR
  // 41000000 40" line relies on.
  v->sigma = 4.1e7;
  v->thickness = 12.5;
  v->fillfactor = 40;
  return v;
}

// A stack-up with every kind of metal and via the exporter writes.
Tstak EveryKind() {
  // Three layers make two levels. The metals cover Normal, ThickMetalModel, Resistor, Rdc/Rrf,
  // SenseMetal and RoughMetal, plus a Normal metal at 1e20, which the report shows as INF. The
  // vias cover Volume with and without a Solid volume type, Normal and Array. The third layer has
  // an empty name.
  Tstak stak;
  stak.DielectricList.push_back(Layer(1000, 1, "Air"));
  auto core = Layer(254.5, 3.48, "Core layer");
  core->tane = 0.0037;
  core->mrel = 1.01;
  core->tanm = 0.001;
  core->sigma = 1e-4;
  stak.DielectricList.push_back(std::move(core));
  stak.DielectricList.push_back(Layer(101.6, 4.4, ""));
  auto top = Metal("Top", "Normal", 5.8e7, 35);
  top->currentRatio = 0.5;
  top->color = 3;
  stak.MetalList.push_back(std::move(top));
  stak.MetalList.push_back(Metal("Thick one", "ThickMetalModel", 4.1e7, 17.5));
  auto resistor = Metal("Film", "Resistor", 0, 0);
  resistor->Rdc = 50;
  stak.MetalList.push_back(std::move(resistor));
  auto nat = Metal("Nat", "Rdc/Rrf", 0, 0);
  nat->Rdc = 0.02;
  nat->Rrf = 0.001;
  stak.MetalList.push_back(std::move(nat));
  auto sense = Metal("Sense", "SenseMetal", 0, 0);
  sense->Xdc = 2;
  stak.MetalList.push_back(std::move(sense));
  auto rough = Metal("Rough", "RoughMetal", 5.8e7, 18);
  rough->crossSection = "THK";
  rough->topRough = 1.2;
  rough->botRough = 0.6;
  stak.MetalList.push_back(std::move(rough));
  stak.MetalList.push_back(Metal("Perfect", "Normal", 1e20, 0));
  stak.ViaList.push_back(Via("Plug", "Volume", "Solid"));
  stak.ViaList.push_back(Via("Hollow via", "Volume", ""));
  stak.ViaList.push_back(Via("Wall", "Normal", ""));
  stak.ViaList.push_back(Via("Grid", "Array", ""));
  return stak;
}

std::string Exported(const Tstak& stak, int version, std::string_view eol) {
  model::TextLines lines;
  // The same stack-up can be exported with either line end, because the lines are joined only at
  // the end.
  interchange::WriteSon(stak, lines, version);
  return lines.Joined(eol);
}

}  // namespace

// ---- Identity ----

TEST(SonApply, ExportedProjectTakesItsOwnStackUpUnchanged) {
  // Exporting a stack-up and then applying that same stack-up must return the exported bytes
  // exactly, with nothing changed or kept. This holds for both versions and both line ends.
  Tstak single;
  single.DielectricList.push_back(Layer(635, 9.8, "Alumina"));
  const Tstak every = EveryKind();
  struct Case {
    const char* what;
    const Tstak* stak;
    int version;
    std::string_view eol;
  };
  const Case cases[] = {
      {"every kind, 13, CR LF", &every, 13, "\r\n"}, {"every kind, 13, LF", &every, 13, "\n"},
      {"every kind, 12, CR LF", &every, 12, "\r\n"}, {"one layer, 13", &single, 13, "\r\n"},
      {"one layer, 12, LF", &single, 12, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = Exported(*c.stak, c.version, c.eol);
    const ApplyOutcome outcome = ApplyToSonProject(*c.stak, text, "own.son");
    EXPECT_EQ(outcome.text, text);
    EXPECT_EQ(Changes(outcome), std::vector<std::string>{});
    EXPECT_EQ(outcome.report.kept, std::vector<std::string>{});
  }
}

TEST(SonApply, ProjectTakesTheStackUpItWasReadAsUnchanged) {
  // Each fixture, read into a stack-up and applied back, must give its own bytes with no change
  // reported.
  for (const char* name : {"coupled_mm.son", "two_levels_crlf.son"}) {
    SCOPED_TRACE(name);
    const std::string text = Fixture(name);
    const ApplyOutcome outcome = ApplyToSonProject(Read(text), text, name);
    EXPECT_EQ(outcome.text, text);
    EXPECT_TRUE(outcome.report.changes.empty());
  }
}

// A field of more digits than the exporter writes, or in another unit, reads into the
// stack-up and comes back as the same value: it stays as it is.
TEST(SonApply, FieldsOfManyDigitsStayAsTheyAre) {
  // "58000000.000000001" and "4.4000000000000001" parse to the same doubles as the stack-up holds,
  // INF and "+3" read back as equal values, and the lengths are in mils. None of these fields may
  // be rewritten.
  const std::string text =
      "LNG MIL\nMET \"Cu\" 1 NOR 58000000.000000001 0.5 0.12345678901234567\n"
      "MET \"Thick\" 2 TMM INF 0 1.1 +3\nBOX 0 1 1 1 1 20 0\n"
      "  2.7182818284590452 4.4000000000000001 1 0 0 0 0 \"D\"\n";
  const ApplyOutcome outcome = ApplyToSonProject(Read(text), text, "digits.son");
  EXPECT_EQ(outcome.text, text);
  EXPECT_EQ(Changes(outcome), std::vector<std::string>{});
}

// A line of fewer fields than the reader takes gets the ones a changed value needs; one the
// reader would read as 0 anyway is not added at the end.
TEST(SonApply, ShortLinesGetOnlyTheFieldsTheyNeed) {
  // The metal line stops after its conductivity and the layer line after its permittivity.
  const std::string text = "LNG UM\nMET \"Cu\" 1 NOR 58000000\nBOX 0 1 1 1 1 20 0\n  10 4\n";
  struct Case {
    const char* what;
    std::function<void(Tstak&)> change;
    std::vector<std::string> lines;  // the metal and the layer line
  };
  // Changing a later field writes the missing fields before it as 0, the value the reader gave
  // them. For example, a loss tangent of 0.01 turns "10 4" into "10 4 0 0.01". Fields after the
  // changed one are not appended.
  const std::vector<Case> cases = {
      {"nothing", [](Tstak&) {}, {"MET \"Cu\" 1 NOR 58000000", "  10 4"}},
      {"loss tangent",
       [](Tstak& s) { s.GetDielectric(0)->tane = 0.01; },
       {"MET \"Cu\" 1 NOR 58000000", "  10 4 0 0.01"}},
      {"name",
       [](Tstak& s) { s.GetDielectric(0)->name = "Film"; },
       {"MET \"Cu\" 1 NOR 58000000", "  10 4 0 0 0 0 2 Film"}},
      {"metal thickness",
       [](Tstak& s) { s.GetMetal(0)->thickness = 35; },
       {"MET \"Cu\" 1 NOR 58000000 0 35", "  10 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tstak stak = Read(text);
    c.change(stak);
    const ApplyOutcome outcome = ApplyToSonProject(stak, text, "short.son");
    const std::vector<std::string> lines = LinesWithEnds(outcome.text);
    // The line count stays at four; index 1 is the metal line and index 3 the layer line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], c.lines[0] + "\n");
    EXPECT_EQ(lines[3], c.lines[1] + "\n");
    const Tstak back = Read(outcome.text);
    // Whatever fields were added, the output must read back to the values of the changed stack-up.
    ExpectSameValues(back, stak);
  }
}

// The exporter writes 2 for every thick metal; the stack-up's own count is applied.
TEST(SonApply, SheetCountIsTheStackUpsWhereTheExporterWritesTwo) {
  Tstak stak = EveryKind();
  // The exporter writes 2 sheets, so applying the stack-up's own 4 is the single reported change.
  MetalNamed(stak, "Thick one").numSheets = 4;
  const std::string text = Exported(stak, 13, "\n");
  const ApplyOutcome outcome = ApplyToSonProject(stak, text, "own.son");
  EXPECT_EQ(Changes(outcome),
            std::vector<std::string>{"Metal type \"Thick one\" sheet count: 2 -> 4"});
  EXPECT_EQ(MetalIn(Read(outcome.text), "Thick one").numSheets, 4);
}

// ---- Changed values ----

TEST(SonApply, ChangedValuesAreReportedAndReadBack) {
  const std::string text = Fixture("coupled_mm.son");
  const Tstak project = Read(text);
  struct Case {
    const char* what;
    std::function<void(Tstak&)> change;
    std::vector<std::string> changes;
  };
  // The report numbers dielectrics from 1, shows the layer name in parentheses, and gives
  // thickness in the project's unit. For example, 0.508 mm times 1.1 gives 0.5588 mm, conductivity
  // is shown in S/m, and 1e20 is shown as INF.
  const std::vector<Case> cases = {
      {"thicker core",
       [](Tstak& s) { s.GetDielectric(2)->thickness *= 1.1; },
       {"Dielectric 3 (Core) thickness: 0.508 mm -> 0.5588 mm"}},
      {"permittivity and loss tangent",
       [](Tstak& s) {
         s.GetDielectric(1)->erel = 3.45;
         s.GetDielectric(1)->tane = 0.0035;
       },
       {"Dielectric 2 (Bond ply) permittivity: 3.3 -> 3.45",
        "Dielectric 2 (Bond ply) dielectric loss tangent: 0.002 -> 0.0035"}},
      {"permeability, magnetic loss, conductivity",
       [](Tstak& s) {
         s.GetDielectric(0)->mrel = 1.5;
         s.GetDielectric(0)->tanm = 0.01;
         s.GetDielectric(0)->sigma = 0.25;
       },
       {"Dielectric 1 (Air) permeability: 1 -> 1.5",
        "Dielectric 1 (Air) magnetic loss tangent: 0 -> 0.01",
        "Dielectric 1 (Air) conductivity: 0 S/m -> 0.25 S/m"}},
      {"metal conductivity and thickness",
       [](Tstak& s) {
         MetalNamed(s, "Copper").sigma = 4.1e7;
         MetalNamed(s, "Thick").thickness = 12;
       },
       {"Metal type \"Copper\" conductivity: 58000000 S/m -> 41000000 S/m",
        "Metal type \"Thick\" thickness: 0.01 mm -> 0.012 mm"}},
      {"via conductivity",
       [](Tstak& s) { s.GetVia(0)->sigma = 1e20; },
       {"Via type \"Via fill\" conductivity: 58000000 S/m -> INF S/m"}},
      {"layer name",
       [](Tstak& s) { s.GetDielectric(2)->name = "Rogers core"; },
       {"Dielectric 3 (Core) name: Core -> Rogers core"}},
  };
  // Each case starts from a fresh copy of the project's own stack-up, so exactly one case's edits
  // are applied at a time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tstak changed = Copy(project);
    c.change(changed);
    const ApplyOutcome outcome = ApplyToSonProject(changed, text, "coupled_mm.son");
    EXPECT_EQ(Changes(outcome), c.changes);
    const Tstak back = Read(outcome.text);
    ExpectSameValues(back, changed);
    // Values change but the polygons must still put the same types on the same levels.
    EXPECT_EQ(Places(back), Places(project));
    // Polygon records are untouched, so the count stays 5.
    EXPECT_EQ(interchange::SonPolygonCount(outcome.text), 5);
  }
}

// Only the metal-type and box layer lines change; each keeps its blanks and quotes.
TEST(SonApply, EveryOtherLineStaysByteForByte) {
  const std::string text = Fixture("coupled_mm.son");
  Tstak changed = Read(text);
  // Every dielectric, metal and the via get a new value, so each stack-up line must differ from
  // the original.
  for (auto& d : changed.DielectricList) {
    d->thickness *= 1.1;
    d->erel += 0.5;
    d->tane += 0.001;
  }
  for (auto& m : changed.MetalList) {
    m->sigma = 3e7;
    m->thickness *= 2;
  }
  changed.GetVia(0)->sigma = 3e7;
  const ApplyOutcome outcome = ApplyToSonProject(changed, text, "coupled_mm.son");
  const std::vector<std::string> before = LinesWithEnds(text), after = LinesWithEnds(outcome.text);
  ASSERT_EQ(after.size(), before.size());
  // Zero-based indices into the fixture: four metal-type lines, then three box layer lines. The
  // line between them is not in the set, so it must stay byte for byte.
  const std::set<size_t> stakLines = {27, 28, 29, 30, 32, 33, 34};  // MET and box layer lines
  for (size_t k = 0; k < before.size(); ++k) {
    if (stakLines.count(k)) {
      EXPECT_NE(after[k], before[k]) << "line " << k + 1;
    } else {
      EXPECT_EQ(after[k], before[k]) << "line " << k + 1;
    }
  }
  // Copper's 0.035 mm doubled gives 0.07, and the trailing blank of the original line is kept.
  EXPECT_EQ(after[27], "MET \"Copper\" 1 NOR 30000000 0.5 0.07 \n");
  EXPECT_EQ(after[28], "MET \"Thick\" 2 TMM 30000000 0 0.02 3\n");
  EXPECT_EQ(after[30], "MET \"Via fill\" 4 VOL 30000000 SOLID 0\n");
  // Bond ply worked through: 0.1 mm times 1.1 gives 0.11, 3.3 plus 0.5 gives 3.8, and 0.002 plus
  // 0.001 gives 0.003. The quoted name is kept.
  EXPECT_EQ(after[33], "      0.11 3.8 1 0.003 0 0 0 \"Bond ply\"\n");
}

// ---- Levels ----

TEST(SonApply, ProjectWithOtherLevelsIsRefused) {
  const std::string text = Fixture("coupled_mm.son");
  Tstak fewer = Read(text);
  // Two layers leave one level, while the project's three box layers make two. The apply must
  // throw, and the message must name the given path and both counts.
  fewer.RemoveDielectric(1);
  try {
    ApplyToSonProject(fewer, text, "boards/coupled_mm.son");
    FAIL() << "applied";
  } catch (const ApplyError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("boards/coupled_mm.son"), std::string::npos) << message;
    EXPECT_NE(message.find("the stack-up has 1 level (2 dielectric layers), the project 2 levels "
                           "(3 box layers)"),
              std::string::npos)
        << message;
  }
}

// Five layers make four stack-up levels (0 to 3), one more than the three box layers of the
// fixture need.
Tstak FiveLayers() {
  Tstak stak;
  const double thick[] = {1000, 25, 127, 203, 35};
  const double erel[] = {1, 3.2, 3.0, 3.66, 3.9};
  const char* names[] = {"Air", "Mask", "Prepreg", "Core", "Bottom mask"};
  for (int k = 0; k < 5; ++k) stak.DielectricList.push_back(Layer(thick[k], erel[k], names[k]));
  return stak;
}

TEST(SonApply, LevelMapAppliesConsecutiveStackUpLevels) {
  const std::string text = Fixture("coupled_mm.son");
  struct Case {
    std::vector<std::pair<int, int>> map;
    int first;  // stack-up layer of the box's first layer
  };
  // Each pair maps a stack-up level to a project level, and the box's layers then follow
  // consecutively. For example, {2,1} puts project level 0 at stack-up level 1, so box layers 0 to
  // 2 take stack-up layers 1 to 3. {2,0} gives layers 2 to 4.
  const Case cases[] = {{{{1, 0}}, 1}, {{{2, 1}}, 1}, {{{1, 0}, {2, 1}}, 1}, {{{2, 0}}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    const Tstak stak = FiveLayers();
    const ApplyOutcome outcome = ApplyToSonProject(stak, text, "coupled_mm.son", c.map);
    const Tstak back = Read(outcome.text);
    ASSERT_EQ(back.DielectricCount(), 3);
    for (int j = 0; j < 3; ++j) {
      EXPECT_DOUBLE_EQ(back.GetDielectric(j)->thickness,
                       stak.GetDielectric(c.first + j)->thickness);
      EXPECT_DOUBLE_EQ(back.GetDielectric(j)->erel, stak.GetDielectric(c.first + j)->erel);
      EXPECT_EQ(back.GetDielectric(j)->name, stak.GetDielectric(c.first + j)->name);
    }
    // Stack-up layers outside the box are reported in the notes as not applied.
    EXPECT_TRUE(Mentions(outcome.report.notes, "are not applied")) << outcome.report.notes.size();
  }
}

TEST(SonApply, LevelMapThatDoesNotFitIsRefused) {
  const std::string text = Fixture("coupled_mm.son");
  struct Case {
    std::vector<std::pair<int, int>> map;
    const char* says;
  };
  // The project's levels 0 and 1 need two consecutive stack-up levels. {3,0} would need level 4,
  // but the stack-up has only levels 0 to 3. Each message must also state the stack-up's level
  // count and the file name.
  const Case cases[] = {
      {{{1, 0}, {3, 1}}, "must be consecutive stack-up levels"},
      {{{3, 0}}, "would be stack-up levels 3 to 4"},
      {{{4, 0}}, "there is no stack-up level 4"},
      {{{-1, 0}}, "there is no stack-up level -1"},
      {{{1, 2}}, "there is no project level 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    try {
      ApplyToSonProject(FiveLayers(), text, "coupled_mm.son", c.map);
      ADD_FAILURE() << "applied";
    } catch (const ApplyError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
      EXPECT_NE(message.find("the stack-up has 4 levels"), std::string::npos) << message;
      EXPECT_NE(message.find("coupled_mm.son"), std::string::npos) << message;
    }
  }
}

// ---- Metal types ----

TEST(SonApply, TypeTheStackUpLacksIsKeptAndReported) {
  const std::string text = Fixture("coupled_mm.son");
  Tstak stak = Read(text);
  auto& list = stak.MetalList;
  // With Gold removed from the stack-up, its metal-type line must stay as it was and be reported
  // as kept, while Copper's change is still applied.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const auto& m) { return m->MetalName == "Gold"; }),
             list.end());
  MetalNamed(stak, "Copper").sigma = 4e7;
  const ApplyOutcome outcome = ApplyToSonProject(stak, text, "coupled_mm.son");
  EXPECT_NE(outcome.text.find("MET \"Gold\" 3 NOR 41000000 0 0.002 \n"), std::string::npos);
  EXPECT_EQ(outcome.report.kept,
            std::vector<std::string>{"Metal type \"Gold\" (NOR): the stack-up has no metal or "
                                     "via of that name, kept as it was"});
  EXPECT_EQ(
      Changes(outcome),
      std::vector<std::string>{"Metal type \"Copper\" conductivity: 58000000 S/m -> 40000000 S/m"});
}

// New types go after the last one: every index the polygons use stays.
TEST(SonApply, NewMetalsAndViasAreAddedAfterTheLastType) {
  // The fixture has types at indices 0 to 3. New ones take 4 and 5, so every index a polygon
  // already uses keeps its meaning.
  const std::string text = Fixture("coupled_mm.son");
  const Tstak project = Read(text);
  Tstak stak = Copy(project);
  auto silver = Metal("Silver", "Normal", 6.1e7, 20);
  silver->SonLevel = "0";
  stak.MetalList.push_back(std::move(silver));
  stak.ViaList.push_back(Via("Grid", "Array", ""));
  const ApplyOutcome outcome = ApplyToSonProject(stak, text, "coupled_mm.son");
  const std::vector<std::string> lines = LinesWithEnds(outcome.text);
  ASSERT_EQ(lines.size(), LinesWithEnds(text).size() + 2);
  EXPECT_EQ(lines[30], "MET \"Via fill\" 4 VOL 58000000 SOLID 0\n");
  EXPECT_EQ(lines[31], "MET \"Silver\" 1 NOR 61000000 0 0.02\n");
  EXPECT_EQ(lines[32], "MET \"Grid\" 1 ARR 41000000 40\n");
  EXPECT_EQ(Changes(outcome), (std::vector<std::string>{
                                  "Metal type \"Silver\" (index 4) added:  -> NOR 61000000 0 0.02",
                                  "Metal type \"Grid\" (index 5) added:  -> ARR 41000000 40"}));
  const Tstak back = Read(outcome.text);
  EXPECT_EQ(back.MetalCount(), project.MetalCount() + 1);
  EXPECT_EQ(back.ViaCount(), project.ViaCount() + 1);
  // The polygons still put the same types on the same levels.
  auto placed = Places(back);
  // No polygon uses the new types, so they read back with no level and are removed before the
  // comparison.
  placed.erase({"Silver", "", ""});
  placed.erase({"Grid", "", ""});
  EXPECT_EQ(placed, Places(project));
}

TEST(SonApply, MetalsOutsideTheBoxAreNotAdded) {
  const std::string text = Fixture("coupled_mm.son");
  Tstak stak = FiveLayers();
  auto inside = Metal("Inner", "Normal", 5.8e7, 17);
  inside->SonLevel = "2";
  auto outside = Metal("Bottom", "Normal", 5.8e7, 17);
  outside->SonLevel = "3";
  stak.MetalList.push_back(std::move(inside));
  stak.MetalList.push_back(std::move(outside));
  // Mapping stack-up level 1 to project level 0 makes the box cover stack-up levels 1 and 2. Level
  // 2 is inside and is added; level 3 is outside and is only noted.
  const ApplyOutcome outcome = ApplyToSonProject(stak, text, "coupled_mm.son", {{1, 0}});
  EXPECT_NE(outcome.text.find("MET \"Inner\""), std::string::npos);
  EXPECT_EQ(outcome.text.find("MET \"Bottom\""), std::string::npos);
  EXPECT_TRUE(Mentions(outcome.report.notes, "Bottom (on a stack-up level outside"));
}

TEST(SonApply, ChangedTypeTakesTheExportersLine) {
  const std::string text = Fixture("coupled_mm.son");
  Tstak stak = Read(text);
  // A new type rewrites the whole line in the exporter's form, here with TMM and a sheet count of
  // 3. The report shows the whole line before and after, and the trailing blank stays.
  model::TMetal& copper = MetalNamed(stak, "Copper");
  copper.SonMetalType = "ThickMetalModel";
  copper.numSheets = 3;
  const ApplyOutcome outcome = ApplyToSonProject(stak, text, "coupled_mm.son");
  EXPECT_NE(outcome.text.find("\nMET \"Copper\" 1 TMM 58000000 0.5 0.035 3 \n"), std::string::npos);
  EXPECT_EQ(Changes(outcome),
            std::vector<std::string>{
                "Metal type \"Copper\": NOR 58000000 0.5 0.035 -> TMM 58000000 0.5 0.035 3"});
  EXPECT_EQ(MetalIn(Read(outcome.text), "Copper").SonMetalType, "ThickMetalModel");
}

TEST(SonApply, TypeWithoutALineIsKept) {
  const std::string text = Fixture("coupled_mm.son");
  Tstak stak = Read(text);
  // The exporter writes no line for a General type, so the project line and the text stay as they
  // are and the type is reported as kept.
  MetalNamed(stak, "Gold").SonMetalType = "General";
  const ApplyOutcome outcome = ApplyToSonProject(stak, text, "coupled_mm.son");
  EXPECT_EQ(outcome.text, text);
  EXPECT_TRUE(Mentions(outcome.report.kept, "Metal type \"Gold\" (NOR): kept as it was"));
}

// The reader names a type's copy on a further level "<type>_<level>": its values are the
// type's, so it is checked, not added.
TEST(SonApply, CopiesOfATypeOnFurtherLevelsAreCheckedNotAdded) {
  // The fixture puts the type Line on level 1 as well, so the reader makes the copy Line_1 and the
  // via Line_1_1 from it.
  const std::string text = Fixture("two_levels_crlf.son");
  const Tstak project = Read(text);
  ASSERT_NO_THROW(MetalIn(project, "Line_1"));
  {
    Tstak both = Copy(project);
    // All three carry the same new value, so only Line's own line changes and no copy is reported.
    MetalNamed(both, "Line").sigma = 3e7;
    MetalNamed(both, "Line_1").sigma = 3e7;
    both.GetVia(0)->sigma = 3e7;  // Line_1_1, the via the reader makes from Line_1
    const ApplyOutcome outcome = ApplyToSonProject(both, text, "two_levels_crlf.son");
    EXPECT_EQ(
        Changes(outcome),
        std::vector<std::string>{"Metal type \"Line\" conductivity: 41000000 S/m -> 30000000 S/m"});
    EXPECT_FALSE(Mentions(outcome.report.kept, "Line"));
  }
  {
    Tstak via = Copy(project);
    ASSERT_EQ(via.GetVia(0)->MetalName, "Line_1_1");
    // A value changed only on a copy cannot be written, because the project line belongs to Line.
    // The text stays and the report explains this.
    via.GetVia(0)->thickness = 7;
    const ApplyOutcome outcome = ApplyToSonProject(via, text, "two_levels_crlf.son");
    EXPECT_EQ(outcome.text, text);
    EXPECT_TRUE(Mentions(outcome.report.kept,
                         "Stack-up via Line_1_1: the project's polygons on "
                         "level 1 use Metal type \"Line\""));
  }
  {
    Tstak one = Copy(project);
    MetalNamed(one, "Line_1").thickness = 5;
    const ApplyOutcome outcome = ApplyToSonProject(one, text, "two_levels_crlf.son");
    EXPECT_EQ(outcome.text, text);
    EXPECT_TRUE(Mentions(outcome.report.kept,
                         "Stack-up metal Line_1: the project's polygons on level 1 use Metal "
                         "type \"Line\", which takes the values of Line"));
  }
  {
    Tstak lossy = Copy(project);
    MetalNamed(lossy, "Lossless_0").sigma = 1e6;
    const ApplyOutcome outcome = ApplyToSonProject(lossy, text, "two_levels_crlf.son");
    EXPECT_EQ(outcome.text, text);
    EXPECT_TRUE(Mentions(outcome.report.kept, "Lossless_0"));
  }
}

// ---- Box layers ----

TEST(SonApply, ThicknessGivenByAVariableIsKept) {
  const std::string text = Fixture("two_levels_crlf.son");
  Tstak stak = Read(text);
  // The thickness comes from the variable h_air, so the stack-up's 900 um is not written. The
  // permittivity change on the same line is still applied.
  stak.GetDielectric(0)->thickness = 900;
  stak.GetDielectric(0)->erel = 1.1;
  const ApplyOutcome outcome = ApplyToSonProject(stak, text, "two_levels_crlf.son");
  EXPECT_NE(outcome.text.find("\r\n      \"h_air\" 1.1 1 0 0 0 0 \"Air\"\r\n"), std::string::npos);
  EXPECT_EQ(Changes(outcome),
            std::vector<std::string>{"Dielectric 1 (Air) permittivity: 1 -> 1.1"});
  EXPECT_TRUE(Mentions(outcome.report.kept,
                       "Dielectric 1 (Air) thickness: the variable h_air (800 um) is kept; the "
                       "stack-up gives 900 um"));
}

TEST(SonApply, AnisotropicValuesAreKept) {
  const std::string text = Fixture("two_levels_crlf.son");
  Tstak stak = Read(text);
  // Only the isotropic permittivity changes; the part from "A" onward is kept as it was and
  // reported.
  stak.GetDielectric(2)->erel = 9.3;
  const ApplyOutcome outcome = ApplyToSonProject(stak, text, "two_levels_crlf.son");
  EXPECT_NE(
      outcome.text.find("\r\n      100 9.3 1 0.0001 0 0 0 \"Sapphire\" A 11.6 1 0.0001 0 0\r\n"),
      std::string::npos);
  EXPECT_TRUE(Mentions(outcome.report.kept, "Dielectric 3 (Sapphire): its anisotropic values"));
}

// A box whose layer lines run into the next block: the reader takes those lines as layers, the
// apply leaves any that does not start with a thickness alone.
TEST(SonApply, LayerLineWithoutAThicknessIsKept) {
  const std::string text =
      "LNG UM\nBOX 2 1 1 1 1 20 0\n  10 1 1 0 0 0 0 Air\n  5 4 1 0 0 0 0 Core\nNUM 1\n"
      "0 5 -1 N 1 1\nEND\nEND GEO\n";
  Tstak stak = Read(text);
  ASSERT_EQ(stak.DielectricCount(), 3);
  // Adding 1 to every thickness turns Core 5 into 6. The "NUM 1" line has no thickness to replace,
  // so it stays and is reported as kept.
  for (auto& d : stak.DielectricList) d->thickness += 1;
  const ApplyOutcome outcome = ApplyToSonProject(stak, text, "run-on.son");
  EXPECT_NE(outcome.text.find("\n  6 4 1 0 0 0 0 Core\nNUM 1\n"), std::string::npos);
  EXPECT_TRUE(
      Mentions(outcome.report.kept,
               "Dielectric 3 (): its line does not start with a thickness, kept as it was"));
}

// ---- Bytes ----

TEST(SonApply, CrLfFileKeepsItsLineEnds) {
  const std::string text = Fixture("two_levels_crlf.son");
  Tstak stak = Read(text);
  stak.GetDielectric(1)->thickness = 2.5;
  MetalNamed(stak, "Line").thickness = 4;
  stak.MetalList.push_back(Metal("Added", "Normal", 5.8e7, 1));
  const ApplyOutcome outcome = ApplyToSonProject(stak, text, "two_levels_crlf.son");
  const std::vector<std::string> before = LinesWithEnds(text), after = LinesWithEnds(outcome.text);
  // One added metal type gives one extra line.
  ASSERT_EQ(after.size(), before.size() + 1);
  // Every line, including the added one, must end in exactly one CR LF and hold no other CR or LF.
  for (const std::string& line : after) {
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << line;
    EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 2) << line;
  }
  EXPECT_EQ(after[11], "MET \"Line\" 1 NOR 41000000 0 4\r\n");
  // The new type follows the last one, which pushes the layer line down to index 15.
  EXPECT_EQ(after[12], "MET \"Added\" 1 NOR 58000000 0 1\r\n");
  EXPECT_EQ(after[15], "      2.5 4 1 0 0 0 0 \"Film\"\r\n");
}

// Without a byte-order mark the file is Windows-1252, as the reader takes it.
TEST(SonApply, NamesKeepTheFilesCodePage) {
  const std::string text =
      "LNG UM\nMET \"Cu \xB5\" 1 NOR 58000000 0 2\nBOX 0 1 1 1 1 20 0\n  10 4 1 0 0 0 0 \"Old\"\n";
  // The reader gets the decoded text, so byte B5 becomes C2 B5 in the name, as the assertion
  // checks; the apply still gets the raw bytes.
  Tstak stak = Read(model::DecodeWindows1252(text));
  ASSERT_EQ(stak.GetMetal(0)->MetalName, "Cu \xC2\xB5");
  stak.GetMetal(0)->sigma = 4e7;
  struct Case {
    const char* name;
    const char* line;
    bool kept;
  };
  // A name the code page can hold is written in it, so C3 A4 becomes byte E4. A name it cannot
  // hold leaves the old name in place and is reported.
  const Case cases[] = {
      {"K\xC3\xA4rn", "  10 4 1 0 0 0 0 \"K\xE4rn\"\n", false},
      {"\xCE\xB5 layer", "  10 4 1 0 0 0 0 \"Old\"\n", true},  // no epsilon in the code page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stak.GetDielectric(0)->name = c.name;
    const ApplyOutcome outcome = ApplyToSonProject(stak, text, "cp.son");
    // The metal line keeps its single code-page byte while its conductivity changes.
    EXPECT_NE(outcome.text.find("MET \"Cu \xB5\" 1 NOR 40000000 0 2\n"), std::string::npos);
    EXPECT_NE(outcome.text.find(c.line), std::string::npos) << outcome.text;
    EXPECT_EQ(Mentions(outcome.report.kept, "code page"), c.kept);
  }
}

// The reader names a copy after the level as the polygon spells it ("00") and decodes it (8-bit
// bytes), and cleans the level it keeps (a quote or blank becomes "_"); a via's copy may be
// named after a copy.
TEST(SonApply, CopiesOnLevelsTheReaderDecodesOrCleansAreKnown) {
  // The polygons spell level 0 as "00", use a raw 8-bit byte, and quote a level holding a blank.
  // The vias' to-levels include forms the reader must handle.
  const std::string text =
      "LNG UM\nMET \"Cu\" 1 NOR 58000000 0 2\nBOX 1 1 1 1 1 20 0\n  10 1 1 0 0 0 0 Air\n"
      "  5 4 1 0 0 0 0 Core\nNUM 7\n0 5 0 N 1 1\nEND\n\xB5 5 0 N 2 1\nEND\nVIA POLYGON\n"
      "0 5 -1 V 3 1\nTOLEVEL G\xCEND RING COVERS\nEND\nVIA POLYGON\n\"up 1\" 5 -1 V 4 1\n"
      "TOLEVEL 0\"\nEND\n00 5 0 N 5 1\nEND\nVIA POLYGON\n0 5 0 V 6 1\nTOLEVEL 1\nEND\n"
      "VIA POLYGON\n1 5 0 V 7 1\nTOLEVEL GND\nEND\nEND GEO\n";
  // As elsewhere, the decoded text is read, but the apply gets the raw bytes, and it must
  // recognise every copy so that nothing changes.
  const Tstak project = Read(model::DecodeWindows1252(text));
  ASSERT_NO_THROW(MetalIn(project, "Cu_\xC2\xB5"));
  ASSERT_NO_THROW(MetalIn(project, "Cu_00"));
  ASSERT_EQ(project.ViaCount(), 4);
  // Vias on the planar type: the first named after its last metal, the next after the first.
  EXPECT_EQ(project.GetVia(2)->MetalName, "Cu_00_0");
  EXPECT_EQ(project.GetVia(3)->MetalName, "Cu_00_0_1");
  ASSERT_EQ(project.GetVia(1)->SonLevel, "_up_1_");
  const ApplyOutcome outcome = ApplyToSonProject(project, text, "levels.son");
  EXPECT_EQ(outcome.text, text);
  EXPECT_EQ(Changes(outcome), std::vector<std::string>{});
}

TEST(SonApply, ByteOrderMarkedFilesStayInTheirEncoding) {
  const std::string utf8 = Fixture("two_levels_crlf.son");
  Tstak stak = Read(utf8);
  stak.GetDielectric(1)->name = "\xCE\xB5 film";  // no epsilon in Windows-1252
  // Without a byte-order mark, the epsilon cannot be written in the code page, so the text is
  // unchanged and the name is reported as kept.
  const ApplyOutcome plain = ApplyToSonProject(stak, utf8, "plain.son");
  EXPECT_EQ(plain.text, utf8);
  EXPECT_TRUE(Mentions(plain.report.kept, "code page"));
  std::string expected = utf8;
  expected.replace(expected.find("\"Film\""), 6, "\"\xCE\xB5 film\"");
  for (auto encoding :
       {model::TextEncoding::Utf8Bom, model::TextEncoding::Utf16LE, model::TextEncoding::Utf16BE}) {
    SCOPED_TRACE(model::EncodingName(encoding));
    model::TextEncoding used = encoding;
    // The encoding actually used is written into used; the expected bytes are then encoded the
    // same way so that the two results compare like with like.
    const std::string file = model::EncodeText(utf8, encoding, used);
    const std::string result = ApplyToSonProject(stak, file, "marked.son").text;
    EXPECT_EQ(result, model::EncodeText(expected, encoding, used));
    // Applying the unchanged stack-up must return the marked file's bytes exactly.
    EXPECT_EQ(ApplyToSonProject(Read(utf8), file, "marked.son").text, file);
  }
}

// ---- Projects the reader cannot walk ----

TEST(SonApply, ProjectWithoutItsBoxIsRefused) {
  Tstak stak;
  stak.DielectricList.push_back(Layer(10, 4, "Only"));
  struct Case {
    const char* text;
    const char* says;
    bool import;
  };
  // The flag separates errors the reader raises (ImportError) from the apply's own checks. For
  // example, BOX 1 announces two layers but only one line follows.
  const Case cases[] = {
      {"LNG UM\nMET \"Cu\" 1 NOR 5.8e7 0 2\nNUM 0\n", "no BOX line", false},
      {"BOX 1 1 1 1 1 20 0\n10 4 1 0 0 0 0 \"A\"\n", "the file ends before the 2 box layers",
       false},
      {"BOX 0 1 1 1 1 20 0\n10 4 1 0 0 0 0 \"A\"\nBOX 0 1 1 1 1 20 0\n1 1 1 0 0 0 0 \"B\"\n",
       "more than one BOX line (line 3)", false},
      {"BOX x 1 1 1 1 20 0\n", "line 1: the layer count of the BOX line is not an integer", true},
      {"BOX 0 1 1 1 1 20 0\n10 4 1 0 0 0 0 \"A\"\nNUM 2\n0 5 0 N 1 1\n0 0\nEND\n",
       "announces 2 polygon records, but the file ends after 1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    try {
      ApplyToSonProject(stak, c.text, "broken.son");
      ADD_FAILURE() << "applied";
    } catch (const model::FileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_EQ(dynamic_cast<const interchange::ImportError*>(&e) != nullptr, c.import);
    }
  }
}

// A version 12 project writes vias as planar types; a name finds its type across kinds.
TEST(SonApply, OldProjectViaFoundAcrossKinds) {
  // The version 12 fixture must come back unchanged.
  const std::string text = test_support::ReadBytes(STAKWISE_TEST_DATA "/son/v12_mil_crlf.son");
  Tstak stak = Read(text);
  EXPECT_EQ(ApplyToSonProject(stak, text, "v12.son").text, text);
  Tstak exported = EveryKind();
  const std::string own = Exported(exported, 12, "\r\n");
  // A via whose name does not say so reads back as a metal of the same name.
  const Tstak back = Read(own);
  ASSERT_NO_THROW(MetalIn(back, "Plug"));
  exported.GetVia(0)->sigma = 2e7;
  // The change on the stack-up's via is still found on the "Metal type" line named Plug and
  // reported there.
  const ApplyOutcome outcome = ApplyToSonProject(exported, own, "v12.son");
  EXPECT_EQ(
      Changes(outcome),
      std::vector<std::string>{"Metal type \"Plug\" conductivity: 41000000 S/m -> 20000000 S/m"});
}
