// The line calculator against exact solutions: conformal maps of zero-thickness striplines, the
// wide parallel-plate limit, and the losses of a line in one dielectric.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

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

namespace {

// One exact case: a request on a stack-up and the impedances it must give.
struct ExactCase {
  std::string name;
  model::Tstak stak;
  lines::LineRequest request;
  std::vector<double> exact;  // Z0; a pair: Zeven, Zodd
};

// The zero-thickness cases with conformal maps, from W/b = 0.01 to 1e4: centred striplines,
// edge-coupled striplines, and coplanar waveguides on a substrate a hundred times their width
// (open above and below), Z0 = 30π/√εeff · K(k')/K(k), k = W/(W + 2G), εeff = (εr + 1)/2.
std::vector<ExactCase> ExactCases() {
  std::vector<ExactCase> cases;
  const double b = 20;
  for (double ratio : {0.01, 0.03, 0.1, 0.3, 1.0, 3.0, 10.0, 100.0, 1000.0, 1e4}) {
    ExactCase c;
    c.name = "stripline W/b=" + model::FloatToGeneral(ratio);
    c.stak = Stripline(b, 2.2);
    c.request.metal = "T";
    c.request.width = ratio * b;
    c.exact = {WideStriplineZ(std::numbers::pi * ratio / 2, 2.2)};
    cases.push_back(std::move(c));
  }
  for (double ratio : {0.1, 1.0, 10.0}) {
    for (double gap : {0.1, 1.0}) {
      ExactCase c;
      c.name = "coupled W/b=" + model::FloatToGeneral(ratio) + " S/b=" + model::FloatToGeneral(gap);
      c.stak = Stripline(b, 3.5);
      c.request.metal = "T";
      c.request.width = ratio * b;
      c.request.spacing = gap * b;
      const double a = std::tanh(std::numbers::pi * ratio / 2);
      const double s = std::tanh(std::numbers::pi * (ratio + gap) / 2);
      c.exact = {StriplineZ(a * s, 3.5), StriplineZ(a / s, 3.5)};
      cases.push_back(std::move(c));
    }
  }
  for (double w : {10.0, 100.0}) {
    for (double g : {5.0, 50.0}) {
      const double er = 9.8;
      const double h = 100 * (w + 2 * g);
      ExactCase c;
      c.name = "coplanar W=" + model::FloatToGeneral(w) + " G=" + model::FloatToGeneral(g);
      c.stak = StackOf({"DIEL 1000 1 1 0 0 0 \"Air\"",
                        "DIEL " + model::FloatToGeneral(h) + " 9.8 1 0 0 0 \"Substrate\"",
                        "METAL T 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 0 0 2 \"Default\""});
      c.request.metal = "T";
      c.request.width = w;
      c.request.gap = g;
      c.request.above = lines::Reference::None();
      c.request.below = lines::Reference::None();
      const double k = w / (w + 2 * g);
      const double eeff = (er + 1) / 2;
      c.exact = {30 * std::numbers::pi / std::sqrt(eeff) * EllipticK(std::sqrt(1 - k * k)) /
                 EllipticK(k)};
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

// The reported error bounds the true one on at least 95 % of the exact cases, and no case is
// off by more than twice its reported error.
TEST(ReportedError, BoundsTheTrueErrorOfTheExactCases) {
  int checks = 0, bounded = 0;
  for (const ExactCase& c : ExactCases()) {
    const lines::LineResult r = lines::CalculateLine(c.stak, c.request);
    std::vector<std::pair<double, double>> figures;  // value, its error
    if (r.coupled()) {
      figures = {{r.even.z0, r.even.relativeError}, {r.odd.z0, r.odd.relativeError}};
    } else {
      figures = {{r.single.z0, r.single.relativeError}};
    }
    for (size_t i = 0; i < figures.size(); ++i) {
      const double off = std::fabs(figures[i].first / c.exact[i] - 1);
      ++checks;
      if (off <= figures[i].second) ++bounded;
      EXPECT_LE(off, 2 * figures[i].second)
          << c.name << " mode " << i << ": " << figures[i].first << " against " << c.exact[i];
      EXPECT_LE(figures[i].second, 0.0025) << c.name;
    }
  }
  EXPECT_GE(bounded, 0.95 * checks) << bounded << " of " << checks << " bounded";
}

}  // namespace

namespace {

constexpr double kLightSpeed = 299792458.0;

// The geometry with its open sides reaching `factor` times as far.
lines::LineGeometry Stretched(lines::LineGeometry g, double factor) {
  const double wall = g.xMax;
  g.xMax *= factor;
  for (lines::Conductor& c : g.conductors) {
    if (c.x1 >= wall) c.x1 = g.xMax;
  }
  if (!g.above.present) {
    g.zTop += (g.zTop - g.traceZ1) * (factor - 1);
    g.bands.back().z1 = g.zTop;
  }
  if (!g.below.present) {
    g.zBottom -= (g.traceZ0 - g.zBottom) * (factor - 1);
    g.bands.front().z0 = g.zBottom;
  }
  return g;
}

// Z0 of a single trace from two fine meshes, extrapolated.
double FineImpedance(const lines::LineGeometry& g, double density) {
  auto z = [&](double d) {
    const lines::FieldSolution f = lines::SolveField(g, lines::Symmetry::Even, d, 0);
    return 1 / (kLightSpeed * 2 * std::sqrt(f.capacitance * f.vacuumCapacitance));
  };
  const double coarse = z(density), fine = z(density * std::numbers::sqrt2);
  return fine + (fine - coarse);
}

struct HonestCase {
  const char* name;
  std::optional<double> etchFactor;
  std::optional<double> spacing;
};

class EtchedStripline : public ::testing::TestWithParam<HonestCase> {};

// An etched trace's sides are followed by the mesh, its figure lies between the rectangles of
// its bottom and its top width, and its reported error bounds its distance to a very fine solve.
TEST_P(EtchedStripline, ReportsAnHonestError) {
  const HonestCase& c = GetParam();
  const model::Tstak stak =
      StackOf({"DIEL 100 4 1 0 0 0 \"upper\"", "DIEL 100 4 1 0 0 0 \"lower\"",
               "METAL P_TOP 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" INF 0 0 2 \"Default\"",
               "METAL T 0 0 0 0 0 2 \"Cu\" 0 \"Normal\" INF 35 0 2 \"Default\"",
               "METAL P_BOT 0 0 0 0 0 3 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""});
  lines::LineRequest request;
  request.metal = "T";
  request.width = 100;
  request.spacing = c.spacing;
  request.etchFactor = c.etchFactor;
  const lines::LineResult r = lines::CalculateLine(stak, request);
  const lines::LineResult fine =
      lines::CalculateLine(stak, request, {.target = 5e-5, .maxDensity = 4});
  EXPECT_LE(std::fabs(r.Impedance() / fine.Impedance() - 1), r.relativeError)
      << r.Impedance() << " against " << fine.Impedance() << " (" << fine.relativeError << ")";
  EXPECT_TRUE(r.geometry.etched);
  EXPECT_NEAR(r.geometry.topWidth, 100 - 2 * 35 / *c.etchFactor, 1e-9);
  lines::LineRequest rectangle = request;
  rectangle.etchFactor.reset();
  const double bottom = lines::CalculateLine(stak, rectangle).Impedance();
  rectangle.width = r.geometry.topWidth;
  if (c.spacing) rectangle.spacing = *c.spacing + 100 - r.geometry.topWidth;
  const double top = lines::CalculateLine(stak, rectangle).Impedance();
  EXPECT_GT(r.Impedance(), bottom * 1.005);
  EXPECT_LT(r.Impedance(), top / 1.005);
}

INSTANTIATE_TEST_SUITE_P(Profiles, EtchedStripline,
                         ::testing::Values(HonestCase{"Steep", 0.8, std::nullopt},
                                           HonestCase{"Shallow", 2.0, std::nullopt},
                                           HonestCase{"PairSteep", 0.8, 50.0},
                                           HonestCase{"PairShallow", 2.0, 50.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Open thick and embedded lines: the reported error covers the domain's truncation as well,
// against fine meshes of a domain reaching four times as far.
TEST(ReportedError, CoversTheTruncatedDomainOfOpenLines) {
  const model::Tstak board = ExampleBoard();
  const model::Tstak embedded =
      StackOf({"DIEL 500 1 1 0 0 0 \"Air\"", "DIEL 60 3.8 1 0 0 0 \"Cover\"",
               "DIEL 100 4.2 1 0 0 0 \"Core\"",
               "METAL T 0 0 0 0 0 1 \"Cu\" 1 \"Normal\" INF 35 0 2 \"Default\"",
               "METAL P 0 0 0 0 0 2 \"Cu\" GND \"Normal\" INF 17.5 0 2 \"Default\""});
  struct Case {
    const model::Tstak* stak;
    const char* metal;
    double width;
  };
  for (const Case& c : {Case{&board, "L1_TOP", 350}, Case{&embedded, "T", 180}}) {
    lines::LineRequest request;
    request.metal = c.metal;
    request.width = c.width;
    const lines::LineResult r = lines::CalculateLine(*c.stak, request);
    const double reference = FineImpedance(Stretched(r.geometry, 4), 2.5);
    EXPECT_LE(std::fabs(r.single.z0 / reference - 1), r.relativeError)
        << c.metal << ": " << r.single.z0 << " against " << reference;
  }
}

}  // namespace

namespace {

struct BroadsideCase {
  double k;       // the modulus of Cohn's map
  double sOverB;  // the traces' separation over the plate spacing
};

class BroadsideStripline : public ::testing::TestWithParam<BroadsideCase> {};

// Two zero-thickness strips of width w ≥ s, s apart, centred between planes b apart (Cohn):
// √εr·Zodd = (η0·π/4) / ((b/s)·artanh k), √εr·Zeven = (η0/2)·K(k')/K(k), with
// w/b = (1/π)·[ln((1 + R)/(1 − R)) − (s/b)·ln((1 + R/k)/(1 − R/k))],
// R = √((k·b/s − 1)/(b/(k·s) − 1)).
// The map treats a strip's two edges apart, so it holds for strips wider than about 1.4 s: the
// odd mode agrees for narrower ones too, the even mode reads 0.3 % lower at w = s and 1 % lower at
// w = 0.65 s than the solver, whose even mode tends to twice the centred strip's Z0 as s → 0.
TEST_P(BroadsideStripline, MatchesCohnsMap) {
  const BroadsideCase c = GetParam();
  const double b = 200, s = c.sOverB * b, er = 4;
  const double ratio = 1 / c.sOverB;
  const double rr = std::sqrt((c.k * ratio - 1) / (ratio / c.k - 1));
  const double width =
      b / std::numbers::pi *
      (std::log((1 + rr) / (1 - rr)) - c.sOverB * std::log((1 + rr / c.k) / (1 - rr / c.k)));
  const double even =
      kEta0 / 2 / std::sqrt(er) * EllipticK(std::sqrt(1 - c.k * c.k)) / EllipticK(c.k);
  const double odd = kEta0 * std::numbers::pi / 4 / std::sqrt(er) / (ratio * std::atanh(c.k));
  const std::string outer = model::FloatToGeneral((b - s) / 2);
  const model::Tstak stak =
      StackOf({"DIEL " + outer + " 4 1 0 0 0 \"upper\"",
               "DIEL " + model::FloatToGeneral(s) + " 4 1 0 0 0 \"between\"",
               "DIEL " + outer + " 4 1 0 0 0 \"lower\"",
               "METAL P_TOP 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" INF 0 0 2 \"Default\"",
               "METAL T1 0 0 0 0 0 2 \"Cu\" 0 \"Normal\" INF 0 0 2 \"Default\"",
               "METAL T2 0 0 0 0 0 3 \"Cu\" 1 \"Normal\" INF 0 0 2 \"Default\"",
               "METAL P_BOT 0 0 0 0 0 4 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""});
  lines::LineRequest request;
  request.metal = "T1";
  request.width = width;
  request.second = lines::SecondTrace{"T2", width, 0};
  const lines::LineResult r = lines::CalculateLine(stak, request);
  ASSERT_TRUE(r.coupled());
  EXPECT_TRUE(r.geometry.broadside);
  EXPECT_EQ(r.geometry.below.levelName, "GND");
  EXPECT_EQ(r.geometry.above.levelName, "TOP");
  ASSERT_GE(width, s);
  EXPECT_LE(std::fabs(r.even.z0 / even - 1), std::max(r.even.relativeError, 0.0005))
      << r.even.z0 << " against " << even << " (W = " << width << ")";
  EXPECT_LE(std::fabs(r.odd.z0 / odd - 1), std::max(r.odd.relativeError, 0.0005))
      << r.odd.z0 << " against " << odd << " (W = " << width << ")";
  EXPECT_DOUBLE_EQ(r.zdiff, 2 * r.odd.z0);
  EXPECT_DOUBLE_EQ(r.zcomm, r.even.z0 / 2);
  // Maxwell matrices of a symmetric pair; in one dielectric L·C = εr/c0².
  EXPECT_NEAR(r.c[0][0] / r.c[1][1], 1, 0.002);
  EXPECT_LT(r.c[0][1], 0);
  EXPECT_GT(r.l[0][1], 0);
  const double lc = r.l[0][0] * r.c[0][0] + r.l[0][1] * r.c[1][0];
  EXPECT_NEAR(lc * kC0 * kC0, er, 0.01);
  // The picture's field: the pair driven oppositely on the whole cross-section.
  const lines::FieldSolution field = lines::ResultField(r);
  EXPECT_EQ(field.potential.size(), field.grid.x.size() * field.grid.z.size());
  EXPECT_LT(*std::min_element(field.potential.begin(), field.potential.end()), -0.999);
}

INSTANTIATE_TEST_SUITE_P(Cohn, BroadsideStripline,
                         ::testing::Values(BroadsideCase{0.8, 0.2}, BroadsideCase{0.9, 0.2},
                                           BroadsideCase{0.95, 0.3}, BroadsideCase{0.995, 0.5},
                                           BroadsideCase{0.9, 0.1}, BroadsideCase{0.99, 0.1},
                                           // narrow: w/b 0.29 and 0.22, w/s 1.4 and 2.2
                                           BroadsideCase{0.7, 0.2}, BroadsideCase{0.5, 0.1}));

}  // namespace
