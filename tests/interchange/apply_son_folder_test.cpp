// Applying changed stack-ups to a folder of projects from elsewhere, by hand:
//   STAKWISE_SON_APPLY_DIR=/path/to/projects build/tests/interchange_tests
//     --gtest_filter='SonApplyFolder.*'
// (scripts/son_apply_check.sh does this). Without the variable the test is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "interchange/apply_son.h"
#include "interchange/import_error.h"
#include "interchange/import_son.h"
#include "model/stak.h"
#include "model/stak_snapshot.h"
#include "model/text_file.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

using model::Tstak;

// A project's text as the reader takes it (Windows-1252 unless it has a mark).
Tstak Read(const std::string& bytes, const std::string& name) {
  // DecodeText picks the encoding, reports it through encoding, and ImportSon then fills the
  // stack-up from the decoded text.
  model::TextEncoding encoding;
  Tstak stak;
  interchange::ImportSon(stak, model::DecodeText(bytes, encoding), name);
  return stak;
}

bool Near(double a, double b) {
  // Differences are relative to the larger magnitude: 2.0 against 2.0 + 1e-12 passes, since 1e-12
  // <= 2e-12. The exact comparison comes first so that equal infinities, whose difference is NaN,
  // also pass.
  return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// Metal and via names with their levels: where the polygons put each type.
std::set<std::tuple<std::string, std::string, std::string>> Places(const Tstak& stak) {
  // Entries without a level are left out, and metals get an empty third field. Because it is a
  // set, duplicates collapse, so comparisons see which places occur but not how many times.
  std::set<std::tuple<std::string, std::string, std::string>> places;
  for (const auto& m : stak.MetalList) {
    if (!m->SonLevel.empty()) places.emplace(m->MetalName, m->SonLevel, "");
  }
  for (const auto& v : stak.ViaList) {
    if (!v->SonLevel.empty()) places.emplace(v->MetalName, v->SonLevel, v->SonToLevel);
  }
  return places;
}

// 10 % thicker dielectrics, another permittivity, another conductivity for every metal and
// via that has one, 20 % thicker metals and vias.
void Change(Tstak& stak) {
  for (auto& d : stak.DielectricList) {
    d->thickness *= 1.1;
    d->erel += 0.25;
  }
  for (auto& m : stak.MetalList) {
    // Only conductivities strictly between 0 and 1e19 change; zero and the largest values stay as
    // they were.
    if (m->sigma > 0 && m->sigma < 1e19) m->sigma *= 0.7;
    m->thickness *= 1.2;
  }
  for (auto& v : stak.ViaList) {
    if (v->sigma > 0 && v->sigma < 1e19) v->sigma *= 0.7;
    v->thickness *= 1.2;
  }
}

}  // namespace

TEST(SonApplyFolder, ChangedStackUpsReadBackWithTheirPolygons) {
  const char* dir = std::getenv("STAKWISE_SON_APPLY_DIR");
  if (!dir) GTEST_SKIP() << "set STAKWISE_SON_APPLY_DIR to a folder of projects";
  std::vector<fs::path> files;
  // Only .son files directly in the folder are taken, not subfolders; sorting keeps the order of
  // results and output the same from run to run.
  for (const auto& item : fs::directory_iterator(dir)) {
    if (item.path().extension() == ".son") files.push_back(item.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no .son files in " << dir;
  for (const fs::path& path : files) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const std::string bytes = test_support::ReadBytes(path.string());
    const Tstak original = Read(bytes, name);

    // The project's own stack-up changes nothing.
    const interchange::ApplyOutcome same = interchange::ApplyToSonProject(original, bytes, name);
    // Applying the project's own stack-up must give the input back byte for byte, with no reported
    // changes.
    EXPECT_EQ(same.text, bytes);
    EXPECT_TRUE(same.report.changes.empty());

    Tstak changed;
    // changed starts as a copy of original made through a snapshot and then gets every value
    // altered, so the two can be compared field by field.
    model::RestoreSnapshot(changed, model::TakeSnapshot(original));
    Change(changed);
    const interchange::ApplyOutcome applied = interchange::ApplyToSonProject(changed, bytes, name);
    const Tstak back = Read(applied.text, name);

    // The counts must match before layers are paired by index.
    ASSERT_EQ(back.DielectricCount(), changed.DielectricCount());
    size_t keptLayers = 0;
    for (int k = 0; k < back.DielectricCount(); ++k) {
      const auto& want = *changed.GetDielectric(k);
      const auto& got = *back.GetDielectric(k);
      EXPECT_TRUE(Near(got.erel, want.erel)) << "layer " << k;
      // A thickness given by a variable stays; the report says so.
      if (!Near(got.thickness, want.thickness)) {
        ++keptLayers;
        EXPECT_TRUE(Near(got.thickness, original.GetDielectric(k)->thickness)) << "layer " << k;
      }
    }
    size_t keptReported = 0;
    for (const std::string& kept : applied.report.kept) {
      keptReported += kept.find("variable") != std::string::npos;
    }
    // Every kept layer must have exactly one report line mentioning a variable, and no other kept
    // line may mention one.
    EXPECT_EQ(keptLayers, keptReported);
    // Every metal and via comes back with the stack-up's values.
    ASSERT_EQ(back.MetalCount(), changed.MetalCount());
    ASSERT_EQ(back.ViaCount(), changed.ViaCount());
    // One the report names as not applied (the lossless metal takes no values) reads back as
    // it was.
    std::set<std::string> notApplied;
    for (const std::string& kept : applied.report.kept) {
      for (const char* head : {"Stack-up metal ", "Stack-up via "}) {
        if (kept.rfind(head, 0) == 0) {
          const size_t from = std::string_view(head).size();
          // The name runs from the end of the head to the first ':'. For example, "Stack-up metal
          // M1: ..." gives "M1"; without a ':' the rest of the line is taken.
          notApplied.insert(kept.substr(from, kept.find(':') - from));
        }
      }
    }
    for (int k = 0; k < back.MetalCount(); ++k) {
      const auto& got = *back.GetMetal(k);
      // Metals are paired by index, so the read-back order must match the stack-up's; the name
      // check below catches a reordering.
      const auto& want =
          notApplied.count(got.MetalName) ? *original.GetMetal(k) : *changed.GetMetal(k);
      EXPECT_EQ(got.MetalName, want.MetalName);
      EXPECT_TRUE(Near(got.sigma, want.sigma)) << got.MetalName;
      EXPECT_TRUE(Near(got.thickness, want.thickness)) << got.MetalName;
    }
    for (int k = 0; k < back.ViaCount(); ++k) {
      const auto& got = *back.GetVia(k);
      const auto& want = notApplied.count(got.MetalName) ? *original.GetVia(k) : *changed.GetVia(k);
      EXPECT_EQ(got.MetalName, want.MetalName);
      EXPECT_TRUE(Near(got.sigma, want.sigma)) << got.MetalName;
      EXPECT_TRUE(Near(got.thickness, want.thickness)) << got.MetalName;
    }
    // Polygon count and the set of places must survive the change, so applying values never moves
    // or drops geometry.
    EXPECT_EQ(interchange::SonPolygonCount(applied.text), interchange::SonPolygonCount(bytes));
    EXPECT_EQ(Places(back), Places(original));

    std::cout << name << ": " << interchange::SonPolygonCount(bytes) << " polygons, "
              << original.DielectricCount() << " layers, " << original.MetalCount() << " metals, "
              << original.ViaCount() << " vias; " << applied.report.changes.size() << " changes, "
              << applied.report.kept.size() << " kept, " << applied.report.notes.size()
              << " notes; unchanged stack-up: " << (same.text == bytes ? "same bytes" : "DIFFERENT")
              << "\n";
    // With STAKWISE_SON_APPLY_OUT set, each changed project is written there under its own file
    // name, and the individual changes are printed.
    if (std::getenv("STAKWISE_SON_APPLY_OUT")) {
      test_support::WriteBytes(std::string(std::getenv("STAKWISE_SON_APPLY_OUT")) + "/" + name,
                               applied.text);
      for (const auto& c : applied.report.changes) {
        std::cout << "  change: " << c.what << ": " << c.before << " -> " << c.after << "\n";
      }
    }
    // Kept items and notes are printed for every project, whether or not the output folder is set.
    for (const std::string& kept : applied.report.kept) std::cout << "  kept: " << kept << "\n";
    for (const std::string& note : applied.report.notes) std::cout << "  note: " << note << "\n";
  }
}
