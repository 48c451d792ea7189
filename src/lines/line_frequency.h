// A solved line across frequency: conductor resistance with roughness and a DC floor, internal
// inductance, the conductance of lossy dielectrics, and the complex line figures. Frequency
// enters analytically; the field is solved once.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "lines/field_solver.h"
#include "lines/line_geometry.h"

namespace lines {

// Skin depth (m) of a conductor of `sigma` S/m at `frequency` Hz; infinite at 0 Hz.
double SkinDepth(double sigma, double frequency);

// The Hammerstad–Jensen roughness factor 1 + (2/π)·atan(1.4·(Δ/δ)²) and the Groiss factor
// 1 + exp(−(δ/(2Δ))^1.6), Δ the RMS roughness and δ the skin depth in one unit. 1 for a
// smooth face.
double HammerstadRoughness(double rms, double skinDepth);
double GroissRoughness(double rms, double skinDepth);
double RoughnessFactor(RoughnessModel model, double rms, double skinDepth);
const char* RoughnessModelName(RoughnessModel model);  // "hammerstad" or "groiss"

// The internal impedance of a conductor over its DC resistance, from x, its skin-effect
// resistance over its DC resistance: u·coth(u) with u = (1+j)·x. That is exact for a slab
// carrying the current on one face (x = t/δ) and on both faces alike (x = t/(2δ)); it tends to
// 1 + j·(2/3)·x² at low frequency (the DC resistance and the slab's DC internal inductance) and
// to (1+j)·x where the skin depth is small.
std::complex<double> InternalImpedanceRatio(double x);

// One conductor of a mode's loss table, as the frequency model needs it.
struct ConductorLoss {
  std::string name;         // for the report: "trace", "grounds", "plane below", "plane above"
  bool trace = false;       // the trace carries the mode's current as a whole: it has a DC floor
  FaceFactors factors{};    // ∮ρ² dl / Q² per trace of the mode, 1/m
  FaceFactors roughness{};  // RMS µm per face kind
  double sigma = 0;         // S/m; model::kInfSpellingLimit and above: lossless
  double thickness = 0;     // µm
  // Ω/sq of a resistive metal (model::SheetResistance), whose loss is this, flat in frequency.
  double sheetResistance = 0;
  double dcResistance = 0;  // Ω/m of the trace: its sheet resistance over its width; 0: none
  // A sheet's edges (see FieldSolution::edgeFactors): A²/Q² per face and the fit's reach, µm.
  FaceFactors edgeFactors{};
  double edgeReach = 0;
};

// The distance (µm) from a sheet's edge below which its edge current stops crowding: a fraction
// of the metal's thickness, or of the skin depth for a metal of no thickness.
double EdgeCutOff(double thickness, double skinDepth);

// The series impedance per metre (R + jωL_int) the conductors add at a frequency.
std::complex<double> ConductorImpedance(const std::vector<ConductorLoss>& conductors,
                                        RoughnessModel model, double frequency);

// The figures of one mode at one frequency, per metre of line (per trace of a pair).
struct FrequencyPoint {
  double frequency = 0;           // Hz
  double resistance = 0;          // R, Ω/m
  double inductance = 0;          // L, H/m: external plus internal
  double internalInductance = 0;  // H/m
  double conductance = 0;         // G, S/m
  double capacitance = 0;         // C, F/m
  std::complex<double> z0;        // Ω
  std::complex<double> gamma;     // propagation constant, 1/m
  double eeff = 0;                // (β·c0/ω)²
  // dB/mm: the conductors' and the dielectrics' shares by the low-loss rule (R/2Z and G·Z/2
  // with Z the lossless impedance), and the total from the full propagation constant.
  double conductorLoss = 0;
  double dielectricLoss = 0;
  double totalLoss = 0;
};

// What a mode gives the frequency model: its capacitances, external inductance, the dielectric
// bands' shares of its electric energy and its conductors.
struct ModeLossInput {
  double capacitance = 0;         // F/m
  double externalInductance = 0;  // H/m
  std::vector<double> bandEnergyShare;
  std::vector<ConductorLoss> conductors;
};

FrequencyPoint FrequencyFigures(const ModeLossInput& mode, const LineGeometry& g,
                                RoughnessModel model, double frequency);

// Where the quasi-TEM low-loss picture fails: a band whose conductivity current passes a tenth
// of its displacement current (σ/(ωε0εr) > 0.1) at the lowest frequency while holding at least
// 1 % of the field's energy (the slow-wave region of a line on doped silicon). One text per band.
std::vector<std::string> LossyBandWarnings(const LineGeometry& g,
                                           const std::vector<double>& bandEnergyShare,
                                           double lowestFrequency);

}  // namespace lines
