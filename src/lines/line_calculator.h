// Line figures from the field solution: impedance, effective permittivity, delay, L and C per
// length, even and odd modes of a pair, losses at a frequency, and the width for a target
// impedance.
#pragma once

#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <optional>

#include "lines/field_solver.h"
#include "lines/line_frequency.h"
#include "lines/line_geometry.h"

namespace lines {

// One quasi-TEM mode of the line (the only mode of a single trace).
struct ModeFigures {
  double z0 = 0;                 // Ω
  double eeff = 0;               // effective relative permittivity
  double delay = 0;              // ps/mm
  double inductance = 0;         // H/m, per trace
  double capacitance = 0;        // F/m, per trace
  double vacuumCapacitance = 0;  // F/m, per trace
  double dielectricLoss = 0;     // dB/mm at the request's frequency
  double conductorLoss = 0;      // dB/mm at the request's frequency
  double relativeError = 0;      // estimated relative error of z0
  double meshDensity = 0;        // of the finest mesh the figures came from (see Accuracy)
  // The conductors' loss factors and surfaces, and the bands' shares of the electric energy:
  // what the figures at any frequency come from.
  std::vector<ConductorLoss> conductors;
  std::vector<double> bandEnergyShare;
  std::vector<FrequencyPoint> sweep;  // at request.frequencies
};

struct LineResult {
  LineGeometry geometry;
  LineRequest request;
  ModeFigures single;  // a single trace
  ModeFigures even;    // a pair
  ModeFigures odd;
  double zdiff = 0;  // 2 Zodd
  double zcomm = 0;  // Zeven / 2
  // Maxwell capacitance matrices (F/m) and the inductance matrix (H/m) of a pair.
  std::array<std::array<double, 2>, 2> c{};
  std::array<std::array<double, 2>, 2> c0{};
  std::array<std::array<double, 2>, 2> l{};
  double relativeError = 0;  // the largest estimated relative error of the impedances
  int unknowns = 0;          // of the finer mesh, per solve
  // Where the figures are not to be trusted, in words (a conducting substrate, ...).
  std::vector<std::string> warnings;

  // A pair, on one level or broadside.
  bool coupled() const { return geometry.coupled || geometry.broadside; }
  // Z0 of a single trace, Zdiff of a pair.
  double Impedance() const { return coupled() ? zdiff : single.z0; }
};

// Mesh levels of a calculation. Each mode is solved on meshes of density d/√2, d and √2·d,
// starting at d = `density`; the figures are extrapolated from the two finer ones (the error
// falls with the square of the spacing), and their distance to the extrapolation from the two
// coarser ones is the error estimate. While the estimate is above `target`, the levels move
// one finer, up to d = `maxDensity`.
// Refinement also stops before a mesh would exceed kMaxGridNodes.
struct Accuracy {
  double density = 0.5;
  double target = 0.002;
  double maxDensity = 4;
  // Set to true from another thread to stop the calculation before its next field solve: it
  // then throws SolveCancelled.
  const std::atomic<bool>* cancel = nullptr;
};

// A calculation stopped through Accuracy::cancel; not a fault of the request.
class SolveCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "the line calculation was cancelled"; }
};

LineResult CalculateLine(const model::Tstak& stak, const LineRequest& request,
                         Accuracy accuracy = {});

// The figures of every mode at one frequency (Hz), from the result's one solve.
FrequencyPoint ModeAtFrequency(const LineResult& result, const ModeFigures& mode, double frequency);

// The field of a result's line on the finest mesh its figures came from, for pictures: a single
// trace at 1 V, a pair driven differentially (the odd mode: +1 V right of the centre line, -1 V
// left of it).
FieldSolution ResultField(const LineResult& result);

struct SynthesisResult {
  LineResult line;      // at the width found
  int evaluations = 0;  // solves of the search
};

// The width W (µm) whose Z0 (single trace) or Zdiff (pair, at the request's spacing) is `target`
// ohms within 0.1 %, by a bracketed search between a small and a large width; request.width, when
// above zero, is where the search starts. Throws LineError when the target lies outside what the
// widths of that range give, naming the range.
SynthesisResult SynthesizeWidth(const model::Tstak& stak, LineRequest request, double target,
                                Accuracy accuracy = {});

}  // namespace lines
