// The line calculator against an independent field solver: atlc (finite differences on a
// bitmap) on the same cross-sections, drawn here pixel by pixel from the geometry the
// calculator solves. atlc encloses its bitmap in ground: both sides get a lid (the stack's top
// face as the reference above) and side walls far enough out for the field to have died off.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "atlc_bitmap.h"
#include "line_stacks.h"
#include "lines/line_calculator.h"
#include "test_support.h"

using namespace line_tests;

namespace {

#ifdef STAKWISE_ATLC
using atlc_bitmap::Draw;

std::map<std::string, double> RunAtlc(const atlc_bitmap::Bitmap& b,
                                      const test_support::TempDir& dir) {
  auto figures = atlc_bitmap::RunAtlc(STAKWISE_ATLC, b, dir.file(""));
  EXPECT_TRUE(figures.count("VERSION")) << "atlc gave no report";
  return figures;
}

// A microstrip under a solder mask that covers the trace (two dielectrics and air), with a
// lid: the air band's top face is the reference above.
model::Tstak MaskedMicrostrip() {
  return StackOf({"DIEL 150 1 1 0 0 0 \"Air\"", "DIEL 50 3.5 1 0 0 0 \"Mask\"",
                  "DIEL 100 4.3 1 0 0 0 \"Core\"",
                  "METAL T 0 0 0 0 0 3 \"Cu\" 1 \"ThickMetalModel\" INF 35 0 2 \"Default\""});
}

// 1.25 µm pixels: the trace is 28 pixels thick, the gap 80 wide.
constexpr double kPixel = 1.25;
// The lid 300 µm above the plane: the field dies off sideways within about 100 µm.
constexpr double kSideWall = 450;
#endif

// One figure of ours beside atlc's name for it.
struct Figure {
  const char* atlc;
  double (*ours)(const lines::LineResult&);
};

struct AtlcCase {
  const char* name;
  std::optional<double> spacing;  // a pair when set
  std::vector<Figure> figures;
};

// A 180 µm trace under the mask, alone and as a pair 100 µm apart.
const AtlcCase kCases[] = {
    {"MicrostripUnderSolderMask",
     std::nullopt,
     {{"Zo", [](const lines::LineResult& r) { return r.single.z0; }},
      {"Er", [](const lines::LineResult& r) { return r.single.eeff; }}}},
    {"EdgeCoupledMicrostripPair",
     100,
     {{"Zodd", [](const lines::LineResult& r) { return r.odd.z0; }},
      {"Zeven", [](const lines::LineResult& r) { return r.even.z0; }},
      {"Zdiff", [](const lines::LineResult& r) { return r.zdiff; }},
      {"Er_odd", [](const lines::LineResult& r) { return r.odd.eeff; }},
      {"Er_even", [](const lines::LineResult& r) { return r.even.eeff; }}}},
};

// Test names and messages show the case by its name.
void PrintTo(const AtlcCase& c, std::ostream* os) {
  *os << c.name;
}

class AtlcComparison : public ::testing::TestWithParam<AtlcCase> {
 protected:
  void SetUp() override {
#if defined(STAKWISE_ATLC)
#elif defined(STAKWISE_CROSS_BUILD)
    GTEST_SKIP() << "atlc is a Linux program; this build cannot run it";
#else
    FAIL() << "atlc is not installed (scripts/install-deps.sh installs it)";
#endif
  }
};

TEST_P(AtlcComparison, AgreesWithinOnePercent) {
#ifdef STAKWISE_ATLC
  const AtlcCase& c = GetParam();
  const model::Tstak stak = MaskedMicrostrip();
  lines::LineRequest request;
  request.metal = "T";
  request.width = 180;
  request.spacing = c.spacing;
  request.above = lines::ParseReference(stak, "TOP");
  const lines::LineResult ours = lines::CalculateLine(stak, request);
  test_support::TempDir dir;
  auto atlc = RunAtlc(Draw(ours.geometry, kPixel, kSideWall), dir);
  for (const Figure& f : c.figures) {
    ASSERT_GT(atlc[f.atlc], 0) << f.atlc;
    EXPECT_NEAR(f.ours(ours) / atlc[f.atlc], 1, 0.01)
        << f.atlc << ": " << f.ours(ours) << " against " << atlc[f.atlc];
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(Lines, AtlcComparison, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stripline of 35 µm copper, solved with its thickness and as a sheet, against atlc taken to
// zero pixel size: 105 µm of εr 4.2 under the trace's level and 140 µm over it (the copper grows
// 35 µm up and sits in the middle), W 105 µm, planes of no thickness. Every size is a whole
// number of pixels at 8.75 µm and its halves, so the drawing is exact and only atlc's own
// discretisation is left, which the extrapolations in atlc_bitmap.h remove: from 4.375 and
// 2.1875 µm for the thick trace (error ∝ h^(4/3)), from 8.75, 4.375 and 2.1875 µm for the sheet
// (a strip one pixel thick). bench/line_atlc_bench.sh takes the same cross-sections one size
// finer: the extrapolations from these sizes are 0.03 % (thick) and 0.07 % (sheet) from those,
// which agree with ours within 0.01 %, while atlc's single runs at 1.09 µm are still 0.3 % off.
// Our estimate held at 0.05 %: the comparison holds to 0.15 %. The two lines differ by 29 %.
struct StriplineCase {
  const char* name;
  bool asSheet;
  std::vector<double> pixels;  // µm, coarse to fine
};

const StriplineCase kStriplines[] = {
    {"ThickCopper", false, {4.375, 2.1875}},
    {"Sheet", true, {8.75, 4.375, 2.1875}},
};

void PrintTo(const StriplineCase& c, std::ostream* os) {
  *os << c.name;
}

class AtlcStripline : public ::testing::TestWithParam<StriplineCase> {
 protected:
  void SetUp() override {
#if defined(STAKWISE_ATLC)
#elif defined(STAKWISE_CROSS_BUILD)
    GTEST_SKIP() << "atlc is a Linux program; this build cannot run it";
#else
    FAIL() << "atlc is not installed (scripts/install-deps.sh installs it)";
#endif
  }
};

TEST_P(AtlcStripline, AgreesWithAtlcAtZeroPixelSize) {
#ifdef STAKWISE_ATLC
  const StriplineCase& c = GetParam();
  const model::Tstak stak =
      StackOf({"DIEL 140 4.2 1 0 0 0 \"upper\"", "DIEL 105 4.2 1 0 0 0 \"lower\"",
               "METAL P_TOP 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" INF 0 0 2 \"Default\"",
               "METAL T 0 0 0 0 0 2 \"Cu\" 0 \"Normal\" INF 35 0 2 \"Default\"",
               "METAL P_BOT 0 0 0 0 0 3 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""});
  lines::LineRequest request;
  request.metal = "T";
  request.width = 105;
  request.asSheet = c.asSheet;
  const lines::LineResult ours = lines::CalculateLine(stak, request, {.target = 0.0005});
  ASSERT_EQ(ours.geometry.conductors.front().z1 - ours.geometry.conductors.front().z0,
            c.asSheet ? 0 : 35);
  test_support::TempDir dir;
  std::vector<double> z;
  for (double pixel : c.pixels) {
    // Walls 700 µm out: the field dies off as exp(-πx/245 µm) between the planes.
    z.push_back(atlc_bitmap::RunAtlc(STAKWISE_ATLC, Draw(ours.geometry, pixel, 700), dir.file(""),
                                     1e-5)["Zo"]);
    ASSERT_GT(z.back(), 0) << "atlc gave no Zo at " << pixel << " µm";
  }
  const double atlc = c.asSheet
                          ? atlc_bitmap::ExtrapolateSheet(c.pixels.data(), z.data())
                          : atlc_bitmap::ExtrapolateThick(c.pixels[0], z[0], c.pixels[1], z[1]);
  EXPECT_NEAR(ours.single.z0 / atlc, 1, 0.0015)
      << ours.single.z0 << " against atlc's " << atlc << " (finest pixels: " << z.back() << ")";
#endif
}

INSTANTIATE_TEST_SUITE_P(Lines, AtlcStripline, ::testing::ValuesIn(kStriplines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
