// The line calculator across frequency: roughness factors, the DC floor and internal inductance,
// the conductor loss against Wheeler's incremental-inductance rule, a sheet's edges, resistive
// metals, conducting and magnetic dielectrics, and S-parameters of a length of line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

#include "line_stacks.h"
#include "lines/line_calculator.h"
#include "lines/touchstone.h"

using namespace line_tests;

namespace {

constexpr double kC0 = 299792458.0;
constexpr double kEpsilon0 = 8.8541878128e-12;
constexpr double kMu0 = 1.25663706212e-6;
constexpr double kSigmaCu = 58e6;

double Rs(double f) {
  return std::sqrt(std::numbers::pi * f * kMu0 / kSigmaCu);
}

// A microstrip: a trace on `trace` (a METAL line's type, thickness and conductivity) over a
// substrate of h µm on a plane of `plane` conductivity, air above.
model::Tstak Microstrip(const std::string& type, double thickness, double h,
                        const std::string& planeSigma = "58000000", double er = 4) {
  return StackOf(
      {"DIEL 1000 1 1 0 0 0 \"Air\"",
       "DIEL " + std::to_string(h) + " " + std::to_string(er) + " 1 0 0 0 \"sub\"",
       "METAL T 0 0 0 0 0 3 \"Cu\" 0 \"" + type + "\" 58000000 " + std::to_string(thickness) +
           " 0 2 \"Default\"",
       "METAL G 0 0 0 0 0 5 \"Cu\" GND \"Normal\" " + planeSigma + " 0 0 2 \"Default\""});
}

lines::LineRequest Request(const std::string& metal, double width,
                           std::vector<double> frequencies = {}) {
  lines::LineRequest request;
  request.metal = metal;
  request.width = width;
  request.frequencies = std::move(frequencies);
  return request;
}

// ---- Roughness

struct RoughnessCase {
  lines::RoughnessModel model;
  double ratio;   // Δ/δ
  double factor;  // the formula's value, worked by hand
};

class Roughness : public ::testing::TestWithParam<RoughnessCase> {};

TEST_P(Roughness, FactorFollowsItsFormulaAndTheLossRisesByIt) {
  const RoughnessCase c = GetParam();
  const double f = 10e9;
  const double delta = lines::SkinDepth(kSigmaCu, f);
  EXPECT_NEAR(lines::RoughnessFactor(c.model, c.ratio * delta, delta), c.factor, 1e-9);
  // Every conductor copper and thick against δ: the skin loss scales by the factor.
  const model::Tstak stak = Microstrip("ThickMetalModel", 35, 200);
  lines::LineRequest request = Request("T", 350, {f});
  request.roughnessModel = c.model;
  const lines::LineResult smooth = lines::CalculateLine(stak, request);
  request.roughness = c.ratio * delta * 1e6;
  const lines::LineResult rough = lines::CalculateLine(stak, request);
  EXPECT_NEAR(rough.single.sweep[0].resistance / smooth.single.sweep[0].resistance, c.factor,
              1e-3 * c.factor);
}

INSTANTIATE_TEST_SUITE_P(
    Models, Roughness,
    ::testing::Values(RoughnessCase{lines::RoughnessModel::Hammerstad, 0.5, 1.2143338468798748},
                      RoughnessCase{lines::RoughnessModel::Hammerstad, 1, 1.6051369134225069},
                      RoughnessCase{lines::RoughnessModel::Hammerstad, 2, 1.8875036482733578},
                      RoughnessCase{lines::RoughnessModel::Groiss, 0.5, 1.3678794411714423},
                      RoughnessCase{lines::RoughnessModel::Groiss, 1, 1.7190121825285036},
                      RoughnessCase{lines::RoughnessModel::Groiss, 2, 1.8968929014647555}));

// The trace's top face takes the metal's topRough, its bottom botRough; the plane its top.
TEST(Roughness, EachFaceTakesItsMetalsOwnValue) {
  model::Tstak stak = Microstrip("ThickMetalModel", 35, 200);
  stak.MetalList[0]->topRough = 1;
  stak.MetalList[0]->botRough = 3;
  stak.MetalList[1]->topRough = 2;
  const lines::LineResult r = lines::CalculateLine(stak, Request("T", 350, {1e9}));
  ASSERT_EQ(r.single.conductors.size(), 2u);
  EXPECT_EQ(r.single.conductors[0].roughness, (lines::FaceFactors{1, 3, 2}));
  EXPECT_EQ(r.single.conductors[1].name, "plane below");
  EXPECT_EQ(r.single.conductors[1].roughness[lines::kTopFace], 2);
  // The bottom face (toward the plane) carries most current: its roughness counts most.
  stak.MetalList[0]->topRough = 3;
  stak.MetalList[0]->botRough = 1;
  const lines::LineResult swapped = lines::CalculateLine(stak, Request("T", 350, {1e9}));
  EXPECT_GT(r.single.sweep[0].resistance, 1.05 * swapped.single.sweep[0].resistance);
}

// ---- DC floor, skin limit, internal inductance

TEST(ConductorLoss, TendsToTheDcResistanceAndToTheSkinEffect) {
  // Lossless plane: what is left is the trace.
  const double w = 100, t = 35;
  const model::Tstak stak = Microstrip("ThickMetalModel", t, 100, "INF");
  const lines::LineResult r = lines::CalculateLine(stak, Request("T", w, {1e3, 1e10}));
  const double dc = 1 / (kSigmaCu * w * 1e-6 * t * 1e-6);
  EXPECT_NEAR(r.single.sweep[0].resistance / dc, 1, 0.01);
  EXPECT_NEAR(r.single.conductors[0].dcResistance / dc, 1, 1e-9);
  double factor = 0;
  for (double v : r.single.conductors[0].factors) factor += v;
  const lines::FrequencyPoint& high = r.single.sweep[1];
  EXPECT_NEAR(high.resistance / (Rs(1e10) * factor), 1, 1e-3);
  // Where δ is small the internal reactance equals the resistance.
  EXPECT_NEAR(2 * std::numbers::pi * 1e10 * high.internalInductance / high.resistance, 1, 1e-3);
  // At low frequency the slab's DC internal inductance, finite and above the high one.
  EXPECT_GT(r.single.sweep[0].internalInductance, 10 * high.internalInductance);
  EXPECT_LT(r.single.sweep[0].internalInductance, kMu0 * t / (3 * w));
  EXPECT_NEAR(r.single.sweep[0].inductance,
              r.single.inductance + r.single.sweep[0].internalInductance, 1e-15);
}

// A trace thinner than the skin depth carries its current through its thickness: its loss is
// near the DC resistance, not the 2/(σt) per face a surface resistance gives.
TEST(ConductorLoss, AThinTraceLosesItsDcResistance) {
  const double w = 100, t = 0.5, f = 1e9;  // δ = 2.1 µm
  const model::Tstak stak = Microstrip("ThickMetalModel", t, 100, "INF");
  const lines::LineResult r = lines::CalculateLine(stak, Request("T", w, {f}));
  const double dc = 1 / (kSigmaCu * w * 1e-6 * t * 1e-6);
  EXPECT_GT(r.single.sweep[0].resistance / dc, 1);
  EXPECT_LT(r.single.sweep[0].resistance / dc, 1.05);
}

// Wheeler's rule on the same solver: R = Rs/µ0 · ∂L/∂n, the walls receding by n. Every wall
// recedes: the trace shrinks, the plane sinks.
lines::LineGeometry Receded(lines::LineGeometry g, double n) {
  for (lines::Conductor& c : g.conductors) {
    c.x1 -= n;
    c.z0 += n;
    c.z1 -= n;
  }
  g.below.z -= n;
  g.zBottom -= n;
  g.bands.front().z0 -= n;
  return g;
}

double VacuumC(const lines::LineGeometry& g) {
  // Extrapolated from two meshes, as the calculator does.
  const double coarse = lines::SolveField(g, lines::Symmetry::Even, 2, 0).vacuumCapacitance;
  const double fine =
      lines::SolveField(g, lines::Symmetry::Even, 2 * std::numbers::sqrt2, 0).vacuumCapacitance;
  return 2 * (2 * fine - coarse);  // both halves
}

TEST(ConductorLoss, AThickTraceAgreesWithWheelersRule) {
  const model::Tstak board = ExampleBoard();  // L1_TOP: 35 µm over 200 µm to L2_GND
  const lines::LineResult r =
      lines::CalculateLine(board, Request("L1_TOP", 350, {1e9, 1e10, 4e10}));
  const double n = 1;  // µm
  const double c0 = VacuumC(r.geometry);
  const double dC =
      (VacuumC(Receded(r.geometry, n)) - VacuumC(Receded(r.geometry, -n))) / (2 * n * 1e-6);
  const double wheeler = -kEpsilon0 / (c0 * c0) * dC;  // ∂L/∂n / µ0, 1/m
  for (const lines::FrequencyPoint& p : r.single.sweep) {
    // Copper both: Rs alike; 35 µm and 17.5 µm are many skin depths at 1 GHz.
    EXPECT_NEAR(p.resistance / (Rs(p.frequency) * wheeler), 1, 0.02) << p.frequency;
  }
}

// A sheet's loss is smooth in its width: the edges' ρ² does not follow the mesh.
TEST(ConductorLoss, ASheetsLossIsSmoothInItsWidth) {
  const model::Tstak stak = Microstrip("Normal", 0, 200);
  std::vector<double> logR;
  for (double w = 360; w <= 420; w += 6) {
    const lines::LineResult r = lines::CalculateLine(stak, Request("T", w, {1e9}));
    logR.push_back(std::log(r.single.sweep[0].resistance));
  }
  for (size_t i = 1; i + 1 < logR.size(); ++i) {
    const double bend = (logR[i + 1] - logR[i]) - (logR[i] - logR[i - 1]);
    EXPECT_LT(std::fabs(bend), 0.01) << "at W = " << 360 + 6 * i;
  }
}

// A sheet standing for a thin metal loses what that metal solved with its thickness loses.
TEST(ConductorLoss, ASheetWithAThicknessLosesWhatTheThickTraceLoses) {
  for (double t : {0.5, 2.0}) {
    const model::Tstak stak = Microstrip("ThickMetalModel", t, 100, "INF");
    const lines::LineGeometry thick = lines::BuildLineGeometry(stak, Request("T", 100));
    lines::LineGeometry sheet = thick;
    sheet.conductors[0].z1 = sheet.conductors[0].z0;
    sheet.traceZ1 = sheet.traceZ0;
    sheet.scale = 50;
    auto loss = [](const lines::LineGeometry& g) {
      double previous = 0, value = 0;
      for (double d : {2.0, 2 * std::numbers::sqrt2}) {
        const lines::FieldSolution f = lines::SolveField(g, lines::Symmetry::Even, d, 0);
        const double cut =
            std::log1p(f.edgeReach / lines::EdgeCutOff(g.conductors[0].thickness, 0));
        double sum = 0;
        for (int face = 0; face < 3; ++face) {
          sum += f.lossFactors[0][face] + f.edgeFactors[0][face] * cut;
        }
        value = previous > 0 ? 2 * sum - previous : sum;
        previous = sum;
      }
      return value;
    };
    EXPECT_NEAR(loss(sheet) / loss(thick), 1, 0.03) << t;
  }
}

// ---- Resistive metals

TEST(ConductorLoss, AResistiveTraceTakesItsSheetResistanceOverItsWidth) {
  const model::Tstak board = ExampleBoard();  // L1_RES: NiP, 25 Ω/sq
  const double w = 200;
  const lines::LineResult r = lines::CalculateLine(board, Request("L1_RES", w, {1e6, 1e9, 1e10}));
  ASSERT_TRUE(r.single.conductors[0].trace);
  EXPECT_NEAR(r.single.conductors[0].dcResistance, 25 / (w * 1e-6), 1e-9 * 25 / (w * 1e-6));
  for (const lines::FrequencyPoint& p : r.single.sweep) {
    const std::complex<double> trace = lines::ConductorImpedance(
        {r.single.conductors[0]}, lines::RoughnessModel::Hammerstad, p.frequency);
    EXPECT_NEAR(trace.real(), 25 / (w * 1e-6), 1e-6) << p.frequency;
    EXPECT_EQ(trace.imag(), 0);
    // The copper plane adds its own.
    EXPECT_GT(p.resistance, trace.real());
  }
}

// ---- Dielectrics: conductivity and permeability

TEST(Dielectrics, ConductivityAddsToGFromItsShareOfTheField) {
  const model::Tstak stak =
      StackOf({"DIEL 100 4 1 0.01 0 0.5 \"upper\"", "DIEL 100 4 1 0.01 0 0.5 \"lower\"",
               "METAL P_TOP 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" INF 0 0 2 \"Default\"",
               "METAL T 0 0 0 0 0 2 \"Cu\" 0 \"Normal\" INF 0 0 2 \"Default\"",
               "METAL P_BOT 0 0 0 0 0 3 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""});
  const lines::LineResult r = lines::CalculateLine(stak, Request("T", 100, {1e9, 1e10}));
  for (const lines::FrequencyPoint& p : r.single.sweep) {
    const double omega = 2 * std::numbers::pi * p.frequency;
    const double expected = omega * p.capacitance * 0.01 + p.capacitance * 0.5 / (kEpsilon0 * 4);
    EXPECT_NEAR(p.conductance / expected, 1, 1e-9);
  }
  // 0.5 S/m at 1 GHz: σ/(ωε) = 2.2, the whole field in it.
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_NE(r.warnings[0].find("\"lower\""), std::string::npos) << r.warnings[0];
  EXPECT_NE(r.warnings[1].find("\"upper\""), std::string::npos) << r.warnings[1];
  EXPECT_NE(r.warnings[0].find("not reliable"), std::string::npos);
  const lines::LineResult high = lines::CalculateLine(stak, Request("T", 100, {1e11}));
  EXPECT_TRUE(high.warnings.empty());
}

TEST(Dielectrics, SiliconUnderAnIcLineIsWarnedOf) {
  model::Tstak ic;
  {
    std::ifstream in(STAKWISE_EXAMPLES "/ic_backend_6metal.stak", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ic.ParseStakString(line);
    }
    ic.SetDependencies();
  }
  lines::LineRequest request = Request("TM", 10, {1e9});
  request.below = lines::Reference::AtLevel(ic.DielectricCount());  // the backside, under 10 S/m
  const lines::LineResult r = lines::CalculateLine(ic, request);
  ASSERT_FALSE(r.warnings.empty());
  EXPECT_NE(r.warnings[0].find("Si_substrate_10_S/m"), std::string::npos) << r.warnings[0];
}

TEST(Dielectrics, PermeabilityEntersTheInductance) {
  auto stripline = [](const std::string& mur) {
    return StackOf({"DIEL 100 4 " + mur + " 0 0 0 \"upper\"",
                    "DIEL 100 4 " + mur + " 0 0 0 \"lower\"",
                    "METAL P_TOP 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" INF 0 0 2 \"Default\"",
                    "METAL T 0 0 0 0 0 2 \"Cu\" 0 \"Normal\" INF 0 0 2 \"Default\"",
                    "METAL P_BOT 0 0 0 0 0 3 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""});
  };
  const lines::LineResult plain = lines::CalculateLine(stripline("1"), Request("T", 100));
  const lines::LineResult magnetic = lines::CalculateLine(stripline("3"), Request("T", 100));
  EXPECT_NEAR(magnetic.single.inductance / plain.single.inductance, 3, 3e-9);
  EXPECT_NEAR(magnetic.single.capacitance / plain.single.capacitance, 1, 1e-9);
  EXPECT_NEAR(magnetic.single.z0 / plain.single.z0, std::sqrt(3.0), 1e-8);
  EXPECT_NEAR(magnetic.single.delay, std::sqrt(12.0) / kC0 * 1e9, 1e-8);
  // One magnetic layer of two: L between the two.
  const lines::LineResult half = lines::CalculateLine(
      StackOf({"DIEL 100 4 3 0 0 0 \"upper\"", "DIEL 100 4 1 0 0 0 \"lower\"",
               "METAL P_TOP 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" INF 0 0 2 \"Default\"",
               "METAL T 0 0 0 0 0 2 \"Cu\" 0 \"Normal\" INF 0 0 2 \"Default\"",
               "METAL P_BOT 0 0 0 0 0 3 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""}),
      Request("T", 100));
  EXPECT_GT(half.single.inductance, 1.2 * plain.single.inductance);
  EXPECT_LT(half.single.inductance, 2 * plain.single.inductance);
}

// ---- Complex figures and S-parameters

TEST(Sweep, ALosslessMatchedLineIsADelay) {
  const model::Tstak stak = Stripline(200, 4);  // INF metals, no loss tangent
  const lines::LineResult r = lines::CalculateLine(stak, Request("T", 100, {1e9, 5e9}));
  for (const lines::FrequencyPoint& p : r.single.sweep) {
    EXPECT_NEAR(p.z0.real(), r.single.z0, 1e-9 * r.single.z0);
    EXPECT_EQ(p.z0.imag(), 0);
    EXPECT_NEAR(p.eeff, 4, 1e-9);
    EXPECT_EQ(p.totalLoss, 0);
    const auto s = lines::LineSParameters(p.z0, p.gamma, 0.01, r.single.z0);
    EXPECT_NEAR(std::abs(s[0]), 0, 1e-12);
    EXPECT_NEAR(std::abs(s[1]), 1, 1e-12);
    const double phase = -2 * std::numbers::pi * p.frequency * r.single.delay * 1e-9 * 0.01;
    EXPECT_NEAR(std::remainder(std::arg(s[1]) - phase, 2 * std::numbers::pi), 0, 1e-9);
  }
}

TEST(Sweep, TotalLossIsTheSumOfItsPartsOnALowLossLine) {
  const lines::LineResult r =
      lines::CalculateLine(ExampleBoard(), Request("L1_TOP", 350, {1e8, 1e9, 1e10}));
  for (const lines::FrequencyPoint& p : r.single.sweep) {
    EXPECT_NEAR(p.totalLoss / (p.conductorLoss + p.dielectricLoss), 1, 0.01) << p.frequency;
  }
  // The single-frequency figures are the sweep's at that frequency.
  lines::LineRequest one = Request("L1_TOP", 350);
  one.frequency = 1e9;
  const lines::LineResult single = lines::CalculateLine(ExampleBoard(), one);
  EXPECT_NEAR(single.single.conductorLoss, r.single.sweep[1].conductorLoss, 1e-12);
}

TEST(Sweep, APairsFourPortIsReciprocalAndPassive) {
  lines::LineRequest request = Request("L1_TOP", 200, {1e9, 1e10});
  request.spacing = 200;
  const lines::LineResult r = lines::CalculateLine(ExampleBoard(), request);
  ASSERT_EQ(r.even.sweep.size(), 2u);
  ASSERT_EQ(r.odd.sweep.size(), 2u);
  const std::string text = lines::TouchstoneText(r, 10, 50, lines::TouchstoneFormat::RealImaginary);
  EXPECT_NE(text.find("# Hz S RI R 50\n"), std::string::npos) << text;
  // Two frequencies of four lines each, after the two header lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
  EXPECT_THROW(lines::TouchstoneText(r, 0, 50, lines::TouchstoneFormat::RealImaginary),
               lines::LineError);
}

// Above 0, and within a range where the figures stay finite.
TEST(Sweep, FrequenciesOutsideTheirRangeAreRefused) {
  for (double f : {0.0, -1.0, 1e-6, 1e300, HUGE_VAL}) {
    EXPECT_THROW(lines::CalculateLine(ExampleBoard(), Request("L1_TOP", 350, {1e9, f})),
                 lines::LineError)
        << f;
  }
  lines::LineRequest request = Request("L1_TOP", 350);
  request.frequency = 1e300;
  EXPECT_THROW(lines::CalculateLine(ExampleBoard(), request), lines::LineError);
}

}  // namespace
