#include "lines/line_calculator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "lines/line_report.h"

namespace lines {

namespace {

constexpr double kC0 = 299792458.0;
// Two traces of a broadside pair whose self capacitances differ less than this, relative, are a
// symmetric pair with even and odd modes.
constexpr double kSymmetricPair = 0.002;
// How close a synthesis must come to its target, relative.
constexpr double kSynthesisTolerance = 0.001;

// A computed figure in a message: four significant digits, as the reports give them.
std::string Figure(double value) {
  return model::FloatToGeneral(RoundToSignificant(value, 4));
}
// Mesh densities of successive levels: spacings shrink by this factor.
constexpr double kLevelRatio = std::numbers::sqrt2;

// Per-trace capacitances of one mode from a half-region solution: a single trace is cut in
// two by the symmetry line, one trace of a pair lies wholly in the half.
struct ModeSolve {
  double c = 0;
  double c0 = 0;
  double resistance = 0;  // Ω/m per trace
  std::vector<double> shares;
  std::vector<FaceFactors> lossFactors;  // per trace
  double cmu = 0;                        // of the 1/µr problem: L = 1/(c0²·cmu)
  std::vector<FaceFactors> edgeFactors;  // per trace
  double edgeReach = 0;
};

ModeSolve FromField(const FieldSolution& f, bool coupled) {
  const double factor = coupled ? 1 : 2;
  ModeSolve m{f.capacitance * factor,
              f.vacuumCapacitance * factor,
              f.surfaceResistance / factor,
              f.bandEnergyShare,
              f.lossFactors,
              f.magneticCapacitance * factor,
              f.edgeFactors,
              f.edgeReach};
  for (auto* table : {&m.lossFactors, &m.edgeFactors}) {
    for (FaceFactors& faces : *table) {
      for (double& v : faces) v /= factor;
    }
  }
  return m;
}

ModeFigures Figures(const ModeSolve& m, const LineGeometry& g, double /*frequency*/) {
  ModeFigures out;
  out.capacitance = m.c;
  out.vacuumCapacitance = m.c0;
  out.inductance = 1 / (kC0 * kC0 * m.cmu);
  out.z0 = std::sqrt(out.inductance / m.c);
  out.eeff = m.c / m.c0;
  out.delay = std::sqrt(out.inductance * m.c) * 1e9;
  out.bandEnergyShare = m.shares;
  // The loss table: the conductors of the geometry, then the planes below and above.
  for (size_t k = 0; k < m.lossFactors.size(); ++k) {
    ConductorLoss c;
    c.factors = m.lossFactors[k];
    if (k < m.edgeFactors.size()) c.edgeFactors = m.edgeFactors[k];
    c.edgeReach = m.edgeReach;
    if (k < g.conductors.size()) {
      const Conductor& conductor = g.conductors[k];
      c.trace = conductor.role == Conductor::Role::Trace;
      c.name = c.trace ? "trace" : "coplanar grounds";
      c.sigma = conductor.sigma;
      c.thickness = conductor.thickness;
      c.sheetResistance = conductor.sheetResistance;
      if (c.trace) {
        // Per trace: a single trace's conductor is its right half.
        const double width = (conductor.x1 - conductor.x0) * (g.coupled ? 1 : 2);
        double sheet = conductor.sheetResistance;
        if (!(sheet > 0) && conductor.thickness > 0 && !model::ReachesInfLimit(conductor.sigma) &&
            conductor.sigma > 0) {
          sheet = 1e6 / (conductor.sigma * conductor.thickness);
        }
        c.dcResistance = sheet > 0 && std::isfinite(sheet) ? sheet / (width * 1e-6) : 0;
      }
    } else {
      const Plane& plane = k == g.conductors.size() ? g.below : g.above;
      if (!plane.present) continue;
      c.name = k == g.conductors.size() ? "plane below" : "plane above";
      c.sigma = plane.sigma;
      c.thickness = plane.thickness;
    }
    out.conductors.push_back(c);
  }
  return out;
}

ModeSolve Extrapolated(const ModeSolve& coarse, const ModeSolve& fine) {
  ModeSolve m = fine;
  m.c = fine.c + (fine.c - coarse.c) / (kLevelRatio * kLevelRatio - 1);
  m.c0 = fine.c0 + (fine.c0 - coarse.c0) / (kLevelRatio * kLevelRatio - 1);
  m.cmu = fine.cmu + (fine.cmu - coarse.cmu) / (kLevelRatio * kLevelRatio - 1);
  // The surface charge's ρ² converges with the edge cells, which halve from level to level.
  for (auto table : {&ModeSolve::lossFactors, &ModeSolve::edgeFactors}) {
    const auto& f = fine.*table;
    const auto& c = coarse.*table;
    if (f.size() != c.size()) continue;
    for (size_t k = 0; k < f.size(); ++k) {
      for (size_t face = 0; face < f[k].size(); ++face) {
        (m.*table)[k][face] = std::max(0.0, 2 * f[k][face] - c[k][face]);
      }
    }
  }
  return m;
}

double Impedance(const ModeSolve& m) {
  return 1 / (kC0 * std::sqrt(m.c * m.cmu));
}

// A mode on three mesh levels d/√2, d and √2·d: the figures are extrapolated from the two finer
// ones, and their distance to the extrapolation from the two coarser ones is the error
// estimate. While that is above the target, every level moves one finer; the losses come from
// the finest mesh.
struct ModeRun {
  ModeSolve value;
  double relativeError = 0;
  double density = 0;  // d
  int unknowns = 0;    // of the finest mesh
};

void CheckCancel(const Accuracy& a) {
  if (a.cancel && a.cancel->load(std::memory_order_relaxed)) throw SolveCancelled();
}

FieldSolution Solve(const LineGeometry& g, Symmetry symmetry, double density, double frequency,
                    const Accuracy& a, std::array<double, 2> drive) {
  CheckCancel(a);
  return SolveField(g, symmetry, density, frequency, drive);
}

// How far a sequence of level-to-level changes may stray from halving and still count as
// converging like the square of the spacing.
constexpr double kHalvingLow = 0.35;
constexpr double kHalvingHigh = 0.65;

ModeRun RunMode(const LineGeometry& g, Symmetry symmetry, double frequency, const Accuracy& a,
                bool refine, std::array<double, 2> drive = {1, 1}) {
  ModeRun run;
  // A single trace is cut in two by the symmetry line; anything else lies wholly in the region.
  const bool whole = g.coupled || g.broadside;
  double d = a.density;
  const size_t needed = NodeCount(MakeGrid(g, kLevelRatio * d));
  if (needed > kMaxGridNodes) {
    throw LineError("the cross-section needs " + std::to_string(needed) +
                    " mesh nodes at the coarsest accuracy, above the ceiling of " +
                    std::to_string(kMaxGridNodes) + ": its sizes are too far apart");
  }
  if (!refine) {
    // The value alone, as a search measures it: two levels, no estimate.
    const FieldSolution coarse = Solve(g, symmetry, d, 0, a, drive);
    const FieldSolution fine = Solve(g, symmetry, kLevelRatio * d, frequency, a, drive);
    run.value = Extrapolated(FromField(coarse, whole), FromField(fine, whole));
    run.density = d;
    run.unknowns = fine.unknowns;
    return run;
  }
  // Four levels: the coarsest only tells whether the changes between levels halve as they
  // should; while they do not (a mesh still too coarse for its corners), the whole last change
  // is counted as error.
  FieldSolution lowest = Solve(g, symmetry, d / 2, 0, a, drive);
  FieldSolution coarsest = Solve(g, symmetry, d / kLevelRatio, 0, a, drive);
  FieldSolution coarse = Solve(g, symmetry, d, 0, a, drive);
  while (true) {
    FieldSolution fine = Solve(g, symmetry, kLevelRatio * d, frequency, a, drive);
    const ModeSolve mL = FromField(lowest, whole);
    const ModeSolve m0 = FromField(coarsest, whole);
    const ModeSolve m1 = FromField(coarse, whole);
    const ModeSolve m2 = FromField(fine, whole);
    run.value = Extrapolated(m1, m2);
    const double z = Impedance(run.value);
    const double e0 = Impedance(m0) - Impedance(mL);
    const double e1 = Impedance(m1) - Impedance(m0);
    const double e2 = Impedance(m2) - Impedance(m1);
    auto halving = [](double before, double after) {
      const double q = after / before;
      return before != 0 && q >= kHalvingLow && q <= kHalvingHigh;
    };
    const bool asymptotic = halving(e0, e1) && halving(e1, e2);
    // The distance of the two extrapolations, but never less than half the last change (the
    // whole of it before the changes halve): coarse levels can agree by chance, and the first
    // levels of a sloped or thick trace can seem to halve before they do. The truncated domain
    // adds its bound.
    run.relativeError = std::max(std::fabs(z - Impedance(Extrapolated(m0, m1))),
                                 std::fabs(e2) / (asymptotic ? 2 : 1)) /
                            z +
                        g.truncationError;
    run.density = d;
    run.unknowns = fine.unknowns;
    if (!refine || run.relativeError <= a.target || kLevelRatio * d > a.maxDensity) return run;
    if (NodeCount(MakeGrid(g, 2 * d)) > kMaxGridNodes) return run;
    d *= kLevelRatio;
    lowest = std::move(coarsest);
    coarsest = std::move(coarse);
    coarse = std::move(fine);
  }
}

ModeFigures Figures(const ModeRun& run, const LineGeometry& g, double frequency) {
  ModeFigures figures = Figures(run.value, g, frequency);
  figures.relativeError = run.relativeError;
  figures.meshDensity = kLevelRatio * run.density;
  return figures;
}

// A figure that is not a finite number is never handed on as a result.
void CheckFinite(const LineResult& r) {
  std::vector<const ModeFigures*> modes;
  if (r.coupled()) {
    modes = {&r.even, &r.odd};
  } else {
    modes = {&r.single};
  }
  for (const ModeFigures* m : modes) {
    for (double v : {m->z0, m->eeff, m->delay, m->inductance, m->capacitance, m->dielectricLoss,
                     m->conductorLoss, m->relativeError}) {
      if (!std::isfinite(v)) {
        throw LineError("the field solve gave no finite figures for this cross-section");
      }
    }
  }
}

// A pair on two levels from three drives of the whole cross-section: the first trace alone,
// both alike and both opposed. The opposed and alike drives give the odd and even modes of a
// symmetric pair directly (no difference of nearly equal numbers); with the first alone they
// give the Maxwell matrices of any pair.
void CalculateBroadside(const LineGeometry& g, double f, const Accuracy& accuracy, LineResult& r) {
  const ModeRun plus = RunMode(g, Symmetry::Even, f, accuracy, true, {1, 1});
  const ModeRun minus = RunMode(g, Symmetry::Even, f, accuracy, true, {1, -1});
  const ModeRun one = RunMode(g, Symmetry::Even, 0, accuracy, true, {1, 0});
  r.unknowns = std::max({plus.unknowns, minus.unknowns, one.unknowns});
  auto matrix = [](double c11, double alike, double opposed) {
    const double c12 = (alike - opposed) / 4;
    const double c22 = (alike + opposed) / 2 - c11;
    return std::array<std::array<double, 2>, 2>{{{c11, c12}, {c12, c22}}};
  };
  r.c = matrix(one.value.c, plus.value.c, minus.value.c);
  r.c0 = matrix(one.value.c0, plus.value.c0, minus.value.c0);
  // L = (c0² Cµ)⁻¹, Cµ the capacitances of the 1/µr problem (C0 without magnetic bands).
  const auto cmu = matrix(one.value.cmu, plus.value.cmu, minus.value.cmu);
  const double det = cmu[0][0] * cmu[1][1] - cmu[0][1] * cmu[1][0];
  const double k = 1 / (kC0 * kC0 * det);
  r.l = {{{cmu[1][1] * k, -cmu[0][1] * k}, {-cmu[1][0] * k, cmu[0][0] * k}}};
  const bool symmetric = std::fabs(r.c[0][0] - r.c[1][1]) <= kSymmetricPair * r.c[0][0] &&
                         std::fabs(r.c0[0][0] - r.c0[1][1]) <= kSymmetricPair * r.c0[0][0];
  r.relativeError = std::max(plus.relativeError, minus.relativeError);
  if (!symmetric) {
    r.relativeError = std::max(r.relativeError, one.relativeError);
    // No modes, but the opposed drive's mesh is where ResultField draws the pair's field.
    r.odd.meshDensity = kLevelRatio * minus.density;
    return;
  }
  // Per trace: half of each drive's figures.
  auto perTrace = [&](ModeRun run) {
    run.value.c /= 2;
    run.value.c0 /= 2;
    run.value.cmu /= 2;
    run.value.resistance *= 2;
    return Figures(run, g, f);
  };
  r.even = perTrace(plus);
  r.odd = perTrace(minus);
  r.zdiff = 2 * r.odd.z0;
  r.zcomm = r.even.z0 / 2;
}

}  // namespace

// The modes of a line from its field solves; the frequency figures come after.
static LineResult CalculateModes(const model::Tstak& stak, const LineRequest& request,
                                 Accuracy accuracy) {
  LineResult r;
  r.request = request;
  r.geometry = BuildLineGeometry(stak, request);
  const LineGeometry& g = r.geometry;
  const double f = request.frequency;
  if (g.broadside) {
    CalculateBroadside(g, f, accuracy, r);
    CheckFinite(r);
    return r;
  }
  if (!g.coupled) {
    const ModeRun run = RunMode(g, Symmetry::Even, f, accuracy, true);
    r.single = Figures(run, g, f);
    r.unknowns = run.unknowns;
    r.relativeError = r.single.relativeError;
    r.c = {{{r.single.capacitance, 0}, {0, 0}}};
    r.c0 = {{{r.single.vacuumCapacitance, 0}, {0, 0}}};
    r.l = {{{r.single.inductance, 0}, {0, 0}}};
    CheckFinite(r);
    return r;
  }
  const ModeRun even = RunMode(g, Symmetry::Even, f, accuracy, true);
  const ModeRun odd = RunMode(g, Symmetry::Odd, f, accuracy, true);
  r.even = Figures(even, g, f);
  r.odd = Figures(odd, g, f);
  r.unknowns = std::max(even.unknowns, odd.unknowns);
  r.zdiff = 2 * r.odd.z0;
  r.zcomm = r.even.z0 / 2;
  r.relativeError = std::max(r.even.relativeError, r.odd.relativeError);
  auto matrix = [](double ce, double co) {
    const double self = (ce + co) / 2;
    const double mutual = (ce - co) / 2;
    return std::array<std::array<double, 2>, 2>{{{self, mutual}, {mutual, self}}};
  };
  r.c = matrix(r.even.capacitance, r.odd.capacitance);
  r.c0 = matrix(r.even.vacuumCapacitance, r.odd.vacuumCapacitance);
  // L = (c0² C0)⁻¹; the even and odd modes diagonalise the symmetric pair.
  r.l = matrix(r.even.inductance, r.odd.inductance);
  CheckFinite(r);
  return r;
}

namespace {

constexpr double kLowestFrequency = 1e-3;
constexpr double kHighestFrequency = 1e15;

// A metal of the stack-up by the name the geometry gives it: its layer name, else its own.
const model::TMetal* MetalNamed(const model::Tstak& stak, const std::string& name) {
  for (const auto& m : stak.MetalList) {
    if (m->LayerName == name) return m.get();
  }
  for (const auto& m : stak.MetalList) {
    if (m->MetalName == name) return m.get();
  }
  return nullptr;
}

// Each conductor's roughness per face kind: a trace's (and its coplanar grounds') top face
// takes the metal's topRough, its bottom face botRough, its sides the mean of the two; a plane
// the value of its face toward the trace. The request's roughness overrides them all.
void SetSurfaces(const model::Tstak& stak, const LineRequest& request, const LineGeometry& g,
                 ModeFigures& mode) {
  for (ConductorLoss& c : mode.conductors) {
    const bool below = c.name == "plane below";
    const bool above = c.name == "plane above";
    const model::TMetal* metal = MetalNamed(stak, below   ? g.below.metal
                                                  : above ? g.above.metal
                                                          : g.metal);
    if (request.roughness) {
      c.roughness = {*request.roughness, *request.roughness, *request.roughness};
    } else if (metal && (below || above)) {
      const double face = below ? metal->topRough : metal->botRough;
      c.roughness = {face, face, face};
    } else if (metal) {
      c.roughness = {metal->topRough, metal->botRough, (metal->topRough + metal->botRough) / 2};
    }
    for (double& r : c.roughness) r = std::isfinite(r) && r > 0 ? r : 0;
    if ((below || above) && metal && model::IsResistiveMetal(*metal)) {
      c.sheetResistance = model::SheetResistance(*metal);
    }
  }
}

ModeLossInput LossInput(const ModeFigures& mode) {
  return {mode.capacitance, mode.inductance, mode.bandEnergyShare, mode.conductors};
}

void AddFrequencyFigures(const model::Tstak& stak, LineResult& r) {
  const LineRequest& request = r.request;
  for (double f : request.frequencies) {
    if (!(f > 0) || !std::isfinite(f)) {
      throw LineError("a frequency of a sweep must be above 0 Hz, not " + model::FloatToGeneral(f));
    }
  }
  // Beyond these the figures overflow long before they mean anything for a quasi-TEM line.
  std::vector<double> all = request.frequencies;
  if (request.frequency > 0) all.push_back(request.frequency);
  for (double f : all) {
    if (f < kLowestFrequency || f > kHighestFrequency) {
      throw LineError("the frequency " + model::FloatToGeneral(f) + " Hz lies outside " +
                      model::FloatToGeneral(kLowestFrequency) + " Hz to " +
                      model::FloatToGeneral(kHighestFrequency) + " Hz");
    }
  }
  // An unsymmetric pair on two levels has matrices but no even and odd modes to give losses to.
  if (r.geometry.broadside && !(r.even.z0 > 0) && !all.empty()) {
    throw LineError(
        "losses and sweeps of a pair on two levels are given for a symmetric pair only (equal "
        "traces, equally far from their planes); this pair has its C and L matrices alone");
  }
  double lowest = request.frequency;
  for (double f : request.frequencies) lowest = lowest > 0 ? std::min(lowest, f) : f;
  std::vector<ModeFigures*> modes;
  if (r.coupled()) {
    modes = {&r.even, &r.odd};
  } else {
    modes = {&r.single};
  }
  for (ModeFigures* mode : modes) {
    SetSurfaces(stak, request, r.geometry, *mode);
    const ModeLossInput input = LossInput(*mode);
    if (request.frequency > 0) {
      const FrequencyPoint p =
          FrequencyFigures(input, r.geometry, request.roughnessModel, request.frequency);
      mode->conductorLoss = p.conductorLoss;
      mode->dielectricLoss = p.dielectricLoss;
    }
    mode->sweep.clear();
    for (double f : request.frequencies) {
      mode->sweep.push_back(FrequencyFigures(input, r.geometry, request.roughnessModel, f));
    }
  }
  const ModeFigures& field = r.coupled() ? r.even : r.single;
  r.warnings = LossyBandWarnings(r.geometry, field.bandEnergyShare, lowest);
}

}  // namespace

LineResult CalculateLine(const model::Tstak& stak, const LineRequest& request, Accuracy accuracy) {
  LineResult r = CalculateModes(stak, request, accuracy);
  AddFrequencyFigures(stak, r);
  return r;
}

FrequencyPoint ModeAtFrequency(const LineResult& result, const ModeFigures& mode,
                               double frequency) {
  return FrequencyFigures(LossInput(mode), result.geometry, result.request.roughnessModel,
                          frequency);
}

FieldSolution ResultField(const LineResult& result) {
  if (result.geometry.broadside) {
    // The opposed drive, on the mesh its figures came from.
    return SolveField(result.geometry, Symmetry::Even, result.odd.meshDensity, 0, {1, -1});
  }
  const ModeFigures& mode = result.coupled() ? result.odd : result.single;
  return SolveField(result.geometry, result.coupled() ? Symmetry::Odd : Symmetry::Even,
                    mode.meshDensity, 0);
}

SynthesisResult SynthesizeWidth(const model::Tstak& stak, LineRequest request, double target,
                                Accuracy accuracy) {
  if (!(target > 0) || !std::isfinite(target)) {
    throw LineError("the target impedance must be above 0, not " + model::FloatToGeneral(target));
  }
  if (request.second) throw LineError("a width synthesis takes a trace or a pair on one level");
  if (request.topWidth) {
    throw LineError(
        "a width synthesis keeps the etch factor as the width changes: give the "
        "etch factor, not the top width");
  }
  // A rectangle of unit width gives the distances the width range is measured against.
  LineRequest probe = request;
  probe.width = request.width > 0 ? request.width : 1;
  probe.etchFactor.reset();
  const LineGeometry g = BuildLineGeometry(stak, probe);
  double reach = HUGE_VAL;
  if (g.below.present) reach = std::min(reach, g.traceZ0 - g.below.z);
  if (g.above.present) reach = std::min(reach, g.above.z - g.traceZ1);
  if (request.gap) reach = std::min(reach, *request.gap);
  if (!std::isfinite(reach)) reach = 1;
  double wMin = reach / 100;
  const double wMax = reach * 30;
  // An etched trace needs a top face.
  if (request.etchFactor) {
    wMin = std::max(wMin, 2.2 * (g.traceZ1 - g.traceZ0) / *request.etchFactor);
  }
  if (!(wMin < wMax)) {
    throw LineError("no width up to " + Figure(wMax) + " µm leaves a top face at the etch factor " +
                    model::FloatToGeneral(*request.etchFactor));
  }
  const std::string range = " between W = " + Figure(wMin) + " µm and W = " + Figure(wMax) + " µm";

  SynthesisResult out;
  auto settle = [&](double w) {
    request.width = w;
    const LineGeometry geometry = BuildLineGeometry(stak, request);
    const Symmetry mode = geometry.coupled ? Symmetry::Odd : Symmetry::Even;
    Accuracy fixed = accuracy;
    fixed.density = RunMode(geometry, mode, 0, accuracy, true).density;
    fixed.maxDensity = fixed.density;
    return fixed;
  };
  Accuracy fixed;
  auto impedance = [&](double w) {
    CheckCancel(accuracy);
    request.width = w;
    const LineGeometry geometry = BuildLineGeometry(stak, request);
    ++out.evaluations;
    const Symmetry mode = geometry.coupled ? Symmetry::Odd : Symmetry::Even;
    const double z = Impedance(RunMode(geometry, mode, 0, fixed, false).value);
    return geometry.coupled ? 2 * z : z;
  };
  // Z falls as W grows: search log W against log Z, where the curve is nearly straight. The
  // search runs to a tight bracket, so that where it starts does not move the width found.
  auto miss = [&](double w) { return std::log(impedance(w) / target); };
  const double tolerance = 1e-7;
  const double lowest = std::log(wMin), highest = std::log(wMax);
  auto search = [&](double start, double firstStep) {
    // Bracket around the start, widening by factors of two.
    double lo = std::log(start), flo = miss(start);
    if (flo == 0) return start;
    double step = firstStep;
    double hi = std::clamp(lo + (flo > 0 ? step : -step), lowest, highest);
    double fhi = miss(std::exp(hi));
    while (flo * fhi > 0 && hi > lowest && hi < highest) {
      lo = hi;
      flo = fhi;
      step *= 2;
      hi = std::clamp(lo + (flo > 0 ? step : -step), lowest, highest);
      fhi = miss(std::exp(hi));
    }
    if (flo * fhi > 0) {
      throw LineError("the target " + model::FloatToGeneral(target) + " Ω cannot be reached" +
                      range + " (" + Figure(target * std::exp(fhi)) +
                      " Ω at the end of the range)");
    }
    double a = std::min(lo, hi), b = std::max(lo, hi);
    double fa = a == lo ? flo : fhi, fb = a == lo ? fhi : flo;
    // Regula falsi with the Illinois step keeps the bracket and converges superlinearly.
    double best = std::fabs(fa) < std::fabs(fb) ? a : b;
    double bestMiss = std::min(std::fabs(fa), std::fabs(fb));
    for (int iteration = 0; iteration < 60 && bestMiss > tolerance && b - a > 1e-10; ++iteration) {
      const double c = b - fb * (b - a) / (fb - fa);
      const double fc = miss(std::exp(c));
      if (std::fabs(fc) < bestMiss) {
        best = c;
        bestMiss = std::fabs(fc);
      }
      if (fc * fb < 0) {
        a = b;
        fa = fb;
      } else {
        fa /= 2;
      }
      b = c;
      fb = fc;
      if (a > b) {
        std::swap(a, b);
        std::swap(fa, fb);
      }
    }
    return std::exp(best);
  };
  // A first search on the coarsest levels, then one from its width on the levels settled there;
  // every width of a search is measured alike, so the result is the one the search found,
  // whatever width it started from.
  const double middle = std::sqrt(wMin * wMax);
  fixed = accuracy;
  fixed.maxDensity = fixed.density;
  const double startWidth = request.width > 0 ? std::clamp(request.width, wMin, wMax) : middle;
  double w = search(startWidth, std::log(2.0));
  const Accuracy atFirst = settle(w);
  if (atFirst.density != fixed.density) {
    fixed = atFirst;
    w = search(w, std::log(1.01));
  }
  request.width = w;
  out.line = CalculateLine(stak, request, fixed);
  // The levels settled at the first width can fall short of the target at the width found:
  // one level finer, and search again from there.
  for (int round = 0; round < 3 && out.line.relativeError > accuracy.target &&
                      kLevelRatio * fixed.density <= accuracy.maxDensity;
       ++round) {
    fixed.density *= kLevelRatio;
    fixed.maxDensity = fixed.density;
    w = search(w, std::log(1.01));
    request.width = w;
    out.line = CalculateLine(stak, request, fixed);
  }
  const double missed = out.line.Impedance() / target - 1;
  if (!(std::fabs(missed) <= kSynthesisTolerance)) {
    throw LineError("the width search did not reach " + model::FloatToGeneral(target) +
                    " Ω within 0.1 %: its best, W = " + Figure(w) + " µm, gives " +
                    Figure(out.line.Impedance()) + " Ω");
  }
  return out;
}

}  // namespace lines
