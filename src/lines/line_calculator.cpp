#include "lines/line_calculator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lines {

namespace {

constexpr double kC0 = 299792458.0;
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

ModeRun RunMode(const LineGeometry& g, Symmetry symmetry, double frequency, const Accuracy& a,
                bool refine) {
  ModeRun run;
  double d = a.density;
  FieldSolution coarsest = SolveField(g, symmetry, d / kLevelRatio, 0);
  FieldSolution coarse = SolveField(g, symmetry, d, 0);
  while (true) {
    FieldSolution fine = SolveField(g, symmetry, kLevelRatio * d, frequency);
    const ModeSolve m0 = FromField(coarsest, g.coupled);
    const ModeSolve m1 = FromField(coarse, g.coupled);
    const ModeSolve m2 = FromField(fine, g.coupled);
    run.value = Extrapolated(m1, m2);
    const double z = Impedance(run.value);
    // The distance of the two extrapolations, but never less than a quarter of the correction
    // the finer one made: coarse levels can agree by chance.
    run.relativeError =
        std::max(std::fabs(z - Impedance(Extrapolated(m0, m1))), std::fabs(z - Impedance(m2)) / 4) /
        z;
    run.density = d;
    run.unknowns = fine.unknowns;
    if (!refine || run.relativeError <= a.target || kLevelRatio * d > a.maxDensity) return run;
    d *= kLevelRatio;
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

}  // namespace

// The modes of a line from its field solves; the frequency figures come after.
static LineResult CalculateModes(const model::Tstak& stak, const LineRequest& request,
                                 Accuracy accuracy) {
  LineResult r;
  r.request = request;
  r.geometry = BuildLineGeometry(stak, request);
  const LineGeometry& g = r.geometry;
  const double f = request.frequency;
  if (!g.coupled) {
    const ModeRun run = RunMode(g, Symmetry::Even, f, accuracy, true);
    r.single = Figures(run, g, f);
    r.unknowns = run.unknowns;
    r.relativeError = r.single.relativeError;
    r.c = {{{r.single.capacitance, 0}, {0, 0}}};
    r.c0 = {{{r.single.vacuumCapacitance, 0}, {0, 0}}};
    r.l = {{{r.single.inductance, 0}, {0, 0}}};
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
  const ModeFigures& mode = result.coupled() ? result.odd : result.single;
  return SolveField(result.geometry, result.coupled() ? Symmetry::Odd : Symmetry::Even,
                    mode.meshDensity, 0);
}

SynthesisResult SynthesizeWidth(const model::Tstak& stak, LineRequest request, double target,
                                Accuracy accuracy) {
  if (!(target > 0) || !std::isfinite(target)) {
    throw LineError("the target impedance must be above 0, not " + model::FloatToGeneral(target));
  }
  // The geometry of a unit width gives the distances the width range is measured against.
  LineRequest probe = request;
  probe.width = request.width > 0 ? request.width : 1;
  const LineGeometry g = BuildLineGeometry(stak, probe);
  double reach = HUGE_VAL;
  if (g.below.present) reach = std::min(reach, g.traceZ0 - g.below.z);
  if (g.above.present) reach = std::min(reach, g.above.z - g.traceZ1);
  if (request.gap) reach = std::min(reach, *request.gap);
  if (!std::isfinite(reach)) reach = 1;
  const double wMin = reach / 100;
  const double wMax = reach * 30;

  const double startWidth = request.width;
  SynthesisResult out;
  // The mesh levels are settled once, at the start width (or the middle of the range), so that
  // every width of the search is measured alike and the result is the one the search found.
  Accuracy fixed = accuracy;
  {
    request.width = request.width > 0 ? request.width : std::sqrt(wMin * wMax);
    const LineGeometry geometry = BuildLineGeometry(stak, request);
    const Symmetry mode = geometry.coupled ? Symmetry::Odd : Symmetry::Even;
    fixed.density = RunMode(geometry, mode, 0, accuracy, true).density;
    fixed.maxDensity = fixed.density;
  }
  auto impedance = [&](double w) {
    request.width = w;
    const LineGeometry geometry = BuildLineGeometry(stak, request);
    ++out.evaluations;
    const Symmetry mode = geometry.coupled ? Symmetry::Odd : Symmetry::Even;
    const double z = Impedance(RunMode(geometry, mode, 0, fixed, false).value);
    return geometry.coupled ? 2 * z : z;
  };
  // Z falls as W grows: search log W against log Z, where the curve is nearly straight.
  auto miss = [&](double w) { return std::log(impedance(w) / target); };
  const double tolerance = std::log1p(0.0008);
  double a = std::log(wMin), b = std::log(wMax);
  double fa, fb;
  const double start = startWidth > 0 ? std::clamp(startWidth, wMin, wMax) : 0;
  if (start > 0) {
    // Bracket around the start, widening by factors of two.
    double lo = std::log(start), flo = miss(start);
    if (std::fabs(flo) <= tolerance) {
      a = b = lo;
      fa = fb = flo;
    } else {
      double step = std::log(2.0);
      double hi = lo + (flo > 0 ? step : -step);
      double fhi = miss(std::exp(hi));
      while (flo * fhi > 0 && hi > a && hi < b) {
        lo = hi;
        flo = fhi;
        step *= 2;
        hi = std::clamp(lo + (flo > 0 ? step : -step), a, b);
        fhi = miss(std::exp(hi));
      }
      if (flo * fhi > 0) {
        const double zEnd = target * std::exp(fhi);
        throw LineError("the target " + model::FloatToGeneral(target) +
                        " Ω cannot be reached between W = " + model::FloatToGeneral(wMin) +
                        " µm and W = " + model::FloatToGeneral(wMax) + " µm (" +
                        model::FloatToGeneral(zEnd) + " Ω at the end of the range)");
      }
      a = std::min(lo, hi);
      b = std::max(lo, hi);
      fa = a == lo ? flo : fhi;
      fb = a == lo ? fhi : flo;
    }
  } else {
    fa = miss(wMin);
    fb = miss(wMax);
    if (fa * fb > 0) {
      throw LineError("the target " + model::FloatToGeneral(target) +
                      " Ω cannot be reached between W = " + model::FloatToGeneral(wMin) + " µm (" +
                      model::FloatToGeneral(target * std::exp(fa)) +
                      " Ω) and W = " + model::FloatToGeneral(wMax) + " µm (" +
                      model::FloatToGeneral(target * std::exp(fb)) + " Ω)");
    }
  }
  // Regula falsi with the Illinois step keeps the bracket and converges superlinearly.
  double w = std::exp(a);
  if (a != b) {
    for (int iteration = 0; iteration < 60; ++iteration) {
      const double c = b - fb * (b - a) / (fb - fa);
      const double fc = miss(std::exp(c));
      w = std::exp(c);
      if (std::fabs(fc) <= tolerance || std::fabs(b - a) < 1e-9) break;
      if (fc * fb < 0) {
        a = b;
        fa = fb;
      } else {
        fa /= 2;
      }
      b = c;
      fb = fc;
    }
  }
  request.width = w;
  out.line = CalculateLine(stak, request, fixed);
  return out;
}

}  // namespace lines
