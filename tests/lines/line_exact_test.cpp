// The line calculator against exact solutions: conformal maps of zero-thickness striplines, the
// wide parallel-plate limit, and the losses of a line in one dielectric.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "line_stacks.h"
#include "lines/line_calculator.h"

using namespace line_tests;

namespace {

constexpr double kC0 = 299792458.0;
constexpr double kMu0 = 1.25663706212e-6;

struct StriplineCase {
  double b;
  double er;
  double width;
};

class CentredStripline : public ::testing::TestWithParam<StriplineCase> {};

TEST_P(CentredStripline, MatchesTheConformalMap) {
  const StriplineCase c = GetParam();
  const model::Tstak stak = Stripline(c.b, c.er);
  lines::LineRequest request;
  request.metal = "T";
  request.width = c.width;
  const lines::LineResult r = lines::CalculateLine(stak, request);
  const double exact = StriplineZ(std::tanh(std::numbers::pi * c.width / (2 * c.b)), c.er);
  EXPECT_NEAR(r.single.z0 / exact, 1, 0.005) << r.single.z0 << " against " << exact;
  // One dielectric: the effective permittivity is the dielectric's, whatever the mesh.
  EXPECT_NEAR(r.single.eeff, c.er, 1e-9 * c.er);
  EXPECT_NEAR(r.single.delay, std::sqrt(c.er) / kC0 * 1e9, 1e-9);
  EXPECT_NEAR(r.single.inductance * r.single.capacitance, c.er / (kC0 * kC0), 1e-9 / (kC0 * kC0));
  EXPECT_GT(r.relativeError, 0);
  EXPECT_LT(r.relativeError, 0.005);
  EXPECT_EQ(r.geometry.above.levelName, "TOP");
  EXPECT_EQ(r.geometry.below.levelName, "GND");
}

INSTANTIATE_TEST_SUITE_P(Widths, CentredStripline,
                         ::testing::Values(StriplineCase{200, 4, 20}, StriplineCase{200, 4, 150},
                                           StriplineCase{200, 1, 400}, StriplineCase{500, 10.2, 60},
                                           StriplineCase{100, 2.2, 1000}));

struct CoupledCase {
  double b;
  double width;
  double spacing;
};

class EdgeCoupledStripline : public ::testing::TestWithParam<CoupledCase> {};

TEST_P(EdgeCoupledStripline, MatchesTheEvenAndOddModeMaps) {
  const CoupledCase c = GetParam();
  const double er = 3.5;
  const model::Tstak stak = Stripline(c.b, er);
  lines::LineRequest request;
  request.metal = "T";
  request.width = c.width;
  request.spacing = c.spacing;
  const lines::LineResult r = lines::CalculateLine(stak, request);
  const double a = std::tanh(std::numbers::pi * c.width / (2 * c.b));
  const double s = std::tanh(std::numbers::pi * (c.width + c.spacing) / (2 * c.b));
  const double even = StriplineZ(a * s, er);
  const double odd = StriplineZ(a / s, er);
  ASSERT_TRUE(r.coupled());
  EXPECT_NEAR(r.even.z0 / even, 1, 0.005) << r.even.z0 << " against " << even;
  EXPECT_NEAR(r.odd.z0 / odd, 1, 0.005) << r.odd.z0 << " against " << odd;
  EXPECT_DOUBLE_EQ(r.zdiff, 2 * r.odd.z0);
  EXPECT_DOUBLE_EQ(r.zcomm, r.even.z0 / 2);
  EXPECT_DOUBLE_EQ(r.Impedance(), r.zdiff);
  // Maxwell matrices: positive self terms, negative mutual ones, symmetric.
  EXPECT_GT(r.c[0][0], 0);
  EXPECT_LT(r.c[0][1], 0);
  EXPECT_EQ(r.c[0][1], r.c[1][0]);
  EXPECT_GT(r.l[0][1], 0);
  // In one dielectric, L·C = εr/c0² as matrices.
  const double lc = r.l[0][0] * r.c[0][0] + r.l[0][1] * r.c[1][0];
  const double lcMutual = r.l[0][0] * r.c[0][1] + r.l[0][1] * r.c[1][1];
  EXPECT_NEAR(lc * kC0 * kC0, er, 1e-6);
  EXPECT_NEAR(lcMutual * kC0 * kC0, 0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Spacings, EdgeCoupledStripline,
                         ::testing::Values(CoupledCase{200, 100, 30}, CoupledCase{200, 100, 200},
                                           CoupledCase{400, 60, 60}));

// A strip much wider than the plate spacing is a parallel-plate line with one fringe per edge:
// Z → η0·b / (4·√εr·(W + 2·b·ln2/π)).
TEST(WideParallelPlate, ApproachesThePlateLimit) {
  const double b = 100, er = 4.5, width = 3000;
  const model::Tstak stak = Stripline(b, er);
  lines::LineRequest request;
  request.metal = "T";
  request.width = width;
  const lines::LineResult r = lines::CalculateLine(stak, request);
  const double plate =
      kEta0 * b / (4 * std::sqrt(er) * (width + 2 * b * std::log(2.0) / std::numbers::pi));
  EXPECT_NEAR(r.single.z0 / plate, 1, 0.005) << r.single.z0 << " against " << plate;
  const double bare = kEta0 * b / (4 * std::sqrt(er) * width);
  EXPECT_LT(r.single.z0, bare);
}

// In one dielectric every bit of the electric energy is in it: the dielectric loss is
// π·f·√εr·tanδ / c0, and a conductivity adds σ/(ω·ε0·εr) to tanδ. Between wide plates the
// conductor loss is that of two parallel-plate lines: Rs / (η·h) with h = b/2 and η = η0/√εr.
TEST(WideParallelPlate, LossesOfOneDielectric) {
  const double b = 200, er = 4, tand = 0.02, sigma = 1e-4, f = 5e9, width = 4000;
  model::Tstak stak =
      StackOf({"DIEL 100 4 1 0.02 0 0.0001 \"upper\"", "DIEL 100 4 1 0.02 0 0.0001 \"lower\"",
               "METAL P_TOP 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" 58000000 35 0 2 \"Default\"",
               "METAL T 0 0 0 0 0 2 \"Cu\" 0 \"Normal\" 58000000 35 0 2 \"Default\"",
               "METAL P_BOT 0 0 0 0 0 3 \"Cu\" GND \"Normal\" 58000000 35 0 2 \"Default\""});
  lines::LineRequest request;
  request.metal = "T";
  request.width = width;
  request.frequency = f;
  request.asSheet = true;  // the plate formulas are for sheets
  const lines::LineResult r = lines::CalculateLine(stak, request);
  const double omega = 2 * std::numbers::pi * f;
  const double tanEff = tand + sigma / (omega * 8.8541878128e-12 * er);
  const double dielectric = std::numbers::pi * f * std::sqrt(er) * tanEff / kC0;  // Np/m
  EXPECT_NEAR(r.single.dielectricLoss / (dielectric * 8.685889638 / 1000), 1, 1e-6);

  const double rs = std::sqrt(std::numbers::pi * f * kMu0 / 58e6);
  const double conductor = rs / (kEta0 / std::sqrt(er) * (b / 2) * 1e-6);
  // The strip's edges carry a little more; the plates' fringe share a little less.
  EXPECT_NEAR(r.single.conductorLoss / (conductor * 8.685889638 / 1000), 1, 0.05);
  // Twice the frequency: the dielectric's tanδ part doubles, the skin loss grows by √2.
  request.frequency = 2 * f;
  const lines::LineResult r2 = lines::CalculateLine(stak, request);
  EXPECT_NEAR(r2.single.conductorLoss / r.single.conductorLoss, std::sqrt(2.0), 0.02);
  request.frequency = 0;
  EXPECT_EQ(lines::CalculateLine(stak, request).single.conductorLoss, 0);
}

TEST(SurfaceResistance, SkinDepthWithAThinMetalTendingToItsSheetResistance) {
  const double sigma = 58e6;
  const double f = 1e9;
  const double rs = std::sqrt(std::numbers::pi * f * kMu0 / sigma);
  EXPECT_NEAR(lines::SurfaceResistance(sigma, 1000, f) / rs, 1, 1e-9);
  // 0.1 µm, far below the skin depth: each face carries half the sheet at 1/(σ·t/2).
  EXPECT_NEAR(lines::SurfaceResistance(sigma, 0.1, 1e3) / (2 / (sigma * 0.1e-6)), 1, 1e-3);
  EXPECT_EQ(lines::SurfaceResistance(model::kInfiniteSigma, 35, f), 0);
  EXPECT_EQ(lines::SurfaceResistance(sigma, 35, 0), 0);
}

}  // namespace

// A trace on a resistive metal loses by its sheet resistance (the model's one rule), the same
// whether an Rdc or a thin film gives it, and not by the skin effect: frequency leaves it alone.
TEST(WideParallelPlate, AResistiveTraceLosesByItsSheetResistance) {
  auto lossOf = [](const std::string& trace, double frequency) {
    const model::Tstak stak =
        StackOf({"DIEL 100 4 1 0 0 0 \"upper\"", "DIEL 100 4 1 0 0 0 \"lower\"",
                 "METAL P_TOP 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" INF 35 0 2 \"Default\"", trace,
                 "METAL P_BOT 0 0 0 0 0 3 \"Cu\" GND \"Normal\" INF 35 0 2 \"Default\""});
    lines::LineRequest request;
    request.metal = "T";
    request.width = 4000;
    request.frequency = frequency;
    request.asSheet = true;
    return lines::CalculateLine(stak, request).single.conductorLoss;
  };
  const std::string byRdc = "METAL T 0 10 0 0 0 2 \"NiCr\" 0 \"Resistor\" 0 0 0 2 \"Default\"";
  const std::string byFilm =
      "METAL T 0 0 0 0 0 2 \"NiCr\" 0 \"Resistor\" 100000 1 0 2 \"Default\"";  // 10 Ohm/sq
  const double rdc = lossOf(byRdc, 1e9);
  ASSERT_GT(rdc, 0);
  EXPECT_NEAR(lossOf(byFilm, 1e9) / rdc, 1, 1e-9);
  EXPECT_NEAR(lossOf(byRdc, 4e9) / rdc, 1, 1e-9);
  // Lossless plates: the strip's R = Rs / W over 2 Z0, with Z0 that of two plate lines of b/2.
  const double w = 4000e-6, b = 200e-6;
  const double z0 = kEta0 / std::sqrt(4.0) * b / (4 * w);
  EXPECT_NEAR(rdc / (10 / w / (2 * z0) * 8.685889638 / 1000), 1, 0.05);
}
