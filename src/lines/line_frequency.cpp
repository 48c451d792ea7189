#include "lines/line_frequency.h"

#include <cmath>
#include <numbers>

#include "model/str_util.h"

namespace lines {

namespace {

constexpr double kC0 = 299792458.0;
constexpr double kEpsilon0 = 8.8541878128e-12;
constexpr double kMu0 = 1.25663706212e-6;
constexpr double kNeperToDecibel = 8.685889638065037;
// Below this σ/(ωε) a band's conduction current is a small loss on a quasi-TEM line.
constexpr double kLowLossLimit = 0.1;
// A sheet standing for a metal of thickness t loses what a trace of that thickness loses when its
// edges' A²/r is cut off at this fraction of t: found with this solver against traces solved
// with their thickness (t/h from 0.5 % to 2 %; it moves by under 10 %, the loss by under 1 %).
constexpr double kEdgeCutOff = 0.004;
// A band holding less of the field than this leaves the mode alone whatever it conducts.
constexpr double kNoticeableShare = 0.01;

bool Lossless(double sigma) {
  return !(sigma > 0) || model::ReachesInfLimit(sigma);
}

double Sum(const FaceFactors& f) {
  return f[0] + f[1] + f[2];
}

std::string Sig(double value) {
  const double magnitude = std::floor(std::log10(std::fabs(value)));
  const double scale = std::pow(10.0, 2 - magnitude);
  return model::FloatToGeneral(std::round(value * scale) / scale);
}

std::string FrequencyText(double f) {
  if (f >= 1e9) return Sig(f / 1e9) + " GHz";
  if (f >= 1e6) return Sig(f / 1e6) + " MHz";
  if (f >= 1e3) return Sig(f / 1e3) + " kHz";
  return Sig(f) + " Hz";
}

}  // namespace

double SkinDepth(double sigma, double frequency) {
  if (!(frequency > 0)) return HUGE_VAL;
  return 1 / std::sqrt(std::numbers::pi * frequency * kMu0 * sigma);
}

double HammerstadRoughness(double rms, double skinDepth) {
  if (!(rms > 0)) return 1;
  const double ratio = rms / skinDepth;
  return 1 + 2 / std::numbers::pi * std::atan(1.4 * ratio * ratio);
}

double GroissRoughness(double rms, double skinDepth) {
  if (!(rms > 0)) return 1;
  return 1 + std::exp(-std::pow(skinDepth / (2 * rms), 1.6));
}

double RoughnessFactor(RoughnessModel model, double rms, double skinDepth) {
  return model == RoughnessModel::Groiss ? GroissRoughness(rms, skinDepth)
                                         : HammerstadRoughness(rms, skinDepth);
}

const char* RoughnessModelName(RoughnessModel model) {
  return model == RoughnessModel::Groiss ? "groiss" : "hammerstad";
}

std::complex<double> InternalImpedanceRatio(double x) {
  const std::complex<double> u(x, x);
  // The series keeps the low end free of 0/0; e^(-2u) keeps the high end free of overflow.
  if (x < 1e-2) return 1.0 + u * u / 3.0 - u * u * u * u / 45.0;
  const std::complex<double> e = std::exp(-2.0 * u);
  return u * (1.0 + e) / (1.0 - e);
}

double EdgeCutOff(double thickness, double skinDepth) {
  return kEdgeCutOff * (thickness > 0 ? thickness : skinDepth * 1e6);
}

std::complex<double> ConductorImpedance(const std::vector<ConductorLoss>& conductors,
                                        RoughnessModel model, double frequency) {
  std::complex<double> z = 0;
  for (const ConductorLoss& c : conductors) {
    if (c.sheetResistance > 0 && std::isfinite(c.sheetResistance)) {
      // A resistive film: the trace's current crosses its width through the whole film; on a
      // plane the return current runs on the film's face toward the trace.
      z += c.trace ? c.dcResistance : c.sheetResistance * Sum(c.factors);
      continue;
    }
    if (Lossless(c.sigma)) continue;
    if (!(frequency > 0)) {
      if (c.trace) z += c.dcResistance;
      continue;
    }
    const double delta = SkinDepth(c.sigma, frequency);
    const double rs = 1 / (c.sigma * delta);
    double skin = 0;
    const double edge = std::log1p(c.edgeReach / EdgeCutOff(c.thickness, delta));
    for (int face = 0; face < 3; ++face) {
      skin += rs * RoughnessFactor(model, c.roughness[face] * 1e-6, delta) *
              (c.factors[face] + c.edgeFactors[face] * edge);
    }
    if (c.trace) {
      // The DC floor: the trace's skin loss over its DC resistance drives the slab's transition.
      z += c.dcResistance > 0 ? c.dcResistance * InternalImpedanceRatio(skin / c.dcResistance)
                              : std::complex<double>(skin, skin);
    } else if (c.thickness > 0) {
      // A plane or a coplanar ground carries its current on the face toward the trace: a slab
      // fed from one face, whose far face ends the current.
      const double x = c.thickness * 1e-6 / delta;
      z += skin * InternalImpedanceRatio(x) / x;
    } else {
      z += std::complex<double>(skin, skin);
    }
  }
  return z;
}

FrequencyPoint FrequencyFigures(const ModeLossInput& mode, const LineGeometry& g,
                                RoughnessModel model, double frequency) {
  FrequencyPoint p;
  p.frequency = frequency;
  const double omega = 2 * std::numbers::pi * frequency;
  const std::complex<double> zc = ConductorImpedance(mode.conductors, model, frequency);
  p.resistance = zc.real();
  p.internalInductance = omega > 0 ? zc.imag() / omega : 0;
  p.inductance = mode.externalInductance + p.internalInductance;
  p.capacitance = mode.capacitance;
  // G = ω·C'' from each band's share of the field: its loss tangent and its conductivity.
  for (size_t b = 0; b < g.bands.size() && b < mode.bandEnergyShare.size(); ++b) {
    const Band& band = g.bands[b];
    p.conductance += mode.bandEnergyShare[b] * mode.capacitance *
                     (omega * band.tane + band.sigma / (kEpsilon0 * band.erel));
  }
  const std::complex<double> series(p.resistance, omega * p.inductance);
  const std::complex<double> shunt(p.conductance, omega * p.capacitance);
  p.z0 = std::sqrt(series / shunt);
  p.gamma = std::sqrt(series * shunt);
  if (p.gamma.real() < 0) p.gamma = -p.gamma;
  p.eeff = omega > 0 ? std::pow(p.gamma.imag() * kC0 / omega, 2) : 0;
  const double z = std::sqrt(mode.externalInductance / mode.capacitance);
  p.conductorLoss = p.resistance / (2 * z) * kNeperToDecibel / 1000;
  p.dielectricLoss = p.conductance * z / 2 * kNeperToDecibel / 1000;
  p.totalLoss = p.gamma.real() * kNeperToDecibel / 1000;
  return p;
}

std::vector<std::string> LossyBandWarnings(const LineGeometry& g,
                                           const std::vector<double>& bandEnergyShare,
                                           double lowestFrequency) {
  std::vector<std::string> warnings;
  if (!(lowestFrequency > 0)) return warnings;
  for (size_t b = 0; b < g.bands.size() && b < bandEnergyShare.size(); ++b) {
    const Band& band = g.bands[b];
    if (!(band.sigma > 0) || bandEnergyShare[b] < kNoticeableShare) continue;
    const double ratio =
        band.sigma / (2 * std::numbers::pi * lowestFrequency * kEpsilon0 * band.erel);
    if (ratio <= kLowLossLimit) continue;
    const double limit =
        band.sigma / (2 * std::numbers::pi * kLowLossLimit * kEpsilon0 * band.erel);
    warnings.push_back("dielectric \"" + band.name + "\" (" + Sig(band.sigma) + " S/m) holds " +
                       Sig(100 * bandEnergyShare[b]) +
                       " % of the field and conducts: σ/(ωε) = " + Sig(ratio) + " at " +
                       FrequencyText(lowestFrequency) + ". Below about " + FrequencyText(limit) +
                       " the line is no low-loss quasi-TEM line (a slow-wave mode on a "
                       "conducting substrate); the figures there are not reliable.");
  }
  return warnings;
}

}  // namespace lines
