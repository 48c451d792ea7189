// The line calculator against an independent field solver: atlc (finite differences on a
// bitmap) on the same cross-sections, drawn here pixel by pixel from the geometry the
// calculator solves. atlc encloses its bitmap in ground: both sides get a lid (the stack's top
// face as the reference above) and side walls far enough out for the field to have died off.
#include <gtest/gtest.h>

#include <map>
#include <string>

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

class AtlcComparison : public ::testing::Test {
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

TEST_F(AtlcComparison, MicrostripUnderSolderMask) {
#ifdef STAKWISE_ATLC
  const model::Tstak stak = MaskedMicrostrip();
  lines::LineRequest request;
  request.metal = "T";
  request.width = 180;
  request.above = lines::ParseReference(stak, "TOP");
  const lines::LineResult ours = lines::CalculateLine(stak, request);
  test_support::TempDir dir;
  auto atlc = RunAtlc(Draw(ours.geometry, kPixel, kSideWall), dir);
  ASSERT_GT(atlc["Zo"], 0);
  EXPECT_NEAR(ours.single.z0 / atlc["Zo"], 1, 0.01) << ours.single.z0 << " against " << atlc["Zo"];
  EXPECT_NEAR(ours.single.eeff / atlc["Er"], 1, 0.01)
      << ours.single.eeff << " against " << atlc["Er"];
#endif
}

TEST_F(AtlcComparison, EdgeCoupledMicrostripPair) {
#ifdef STAKWISE_ATLC
  const model::Tstak stak = MaskedMicrostrip();
  lines::LineRequest request;
  request.metal = "T";
  request.width = 180;
  request.spacing = 100;
  request.above = lines::ParseReference(stak, "TOP");
  const lines::LineResult ours = lines::CalculateLine(stak, request);
  test_support::TempDir dir;
  auto atlc = RunAtlc(Draw(ours.geometry, kPixel, kSideWall), dir);
  ASSERT_GT(atlc["Zodd"], 0);
  EXPECT_NEAR(ours.odd.z0 / atlc["Zodd"], 1, 0.01) << ours.odd.z0 << " against " << atlc["Zodd"];
  EXPECT_NEAR(ours.even.z0 / atlc["Zeven"], 1, 0.01)
      << ours.even.z0 << " against " << atlc["Zeven"];
  EXPECT_NEAR(ours.zdiff / atlc["Zdiff"], 1, 0.01);
  EXPECT_NEAR(ours.odd.eeff / atlc["Er_odd"], 1, 0.01);
  EXPECT_NEAR(ours.even.eeff / atlc["Er_even"], 1, 0.01);
#endif
}

}  // namespace
