// The 2D cross-section a line calculation solves: the stack-up's dielectric bands around a trace
// on one metal's level, the trace (or a pair), optional coplanar grounds and the reference
// planes. Lengths are micrometres, z as model::ComputePhysicalZ gives it.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/stak.h"

namespace lines {

// A request the stack-up cannot answer: the message names what is wrong.
class LineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A reference plane choice for one side of the trace.
struct Reference {
  enum class Kind { Default, None, Level };
  Kind kind = Kind::Default;
  int level = 0;  // a level number as Tstak::LayerStringToNumber gives it, for Kind::Level

  static Reference Default() { return {}; }
  static Reference None() { return {Kind::None, 0}; }
  static Reference AtLevel(int level) { return {Kind::Level, level}; }
};

// "none", or a level as the model names levels ("TOP", "0", "1", ..., "GND"); throws LineError
// for a text that names no level of the stack-up.
Reference ParseReference(const model::Tstak& stak, const std::string& text);

// The factor a rough surface multiplies the skin-effect loss by.
enum class RoughnessModel { Hammerstad, Groiss };

// The second trace of a broadside pair: on another level, its centre `offset` µm to the right
// of the first trace's centre.
struct SecondTrace {
  std::string metal;
  double width = 0;
  double offset = 0;
};

struct LineRequest {
  std::string metal;              // the trace's metal, by name
  double width = 0;               // W
  std::optional<double> spacing;  // S, edge to edge: a coupled pair when set
  std::optional<double> gap;      // G: coplanar grounds on both sides when set
  Reference above;
  Reference below;
  double frequency = 0;  // Hz; losses are computed when positive
  // Frequencies of a sweep (Hz, above 0): the figures of each, from the one field solve.
  std::vector<double> frequencies;
  // RMS roughness (µm) of every conductor face; unset: each metal's topRough and botRough.
  std::optional<double> roughness;
  RoughnessModel roughnessModel = RoughnessModel::Hammerstad;
  // Every metal as a zero-thickness sheet on its level (the trace and the planes); otherwise a
  // metal of thickness t fills the band from its level up to t above it.
  bool asSheet = false;
  // The etch profile of the trace (of each trace of a pair): a trapezoid whose face on the level
  // is W wide and whose top is narrower. At most one of the two is set; neither: a rectangle.
  // The etch factor F = t / ((W - Wtop) / 2), t the metal's thickness.
  std::optional<double> etchFactor;
  std::optional<double> topWidth;  // Wtop, µm
  // A broadside pair: the second trace, solved with the first on the whole cross-section.
  std::optional<SecondTrace> second;
};

// One dielectric band of the solved region, bottom up.
struct Band {
  double z0 = 0;
  double z1 = 0;
  double erel = 1;
  double tane = 0;
  double sigma = 0;
  std::string name;
  double mur = 1;  // relative permeability
};

// A conductor of the half cross-section x >= 0 (the line is symmetric about x = 0).
struct Conductor {
  enum class Role { Trace, Ground };
  Role role = Role::Trace;
  double x0 = 0;
  double x1 = 0;
  double z0 = 0;
  double z1 = 0;         // z1 == z0: a sheet
  double sigma = 0;      // S/m; model::kInfSpellingLimit and above: lossless
  double thickness = 0;  // physical thickness for the skin-depth correction
  // Ω/sq of a resistive metal (see model::IsResistiveMetal), whose loss is this rather than
  // the skin effect; 0 for any other metal.
  double sheetResistance = 0;
  // An etched trace's top face spans [x0 + topInsetLeft, x1 - topInsetRight] at z1; its sides
  // run straight from the bottom corners to the top ones.
  double topInsetLeft = 0;
  double topInsetRight = 0;
  int trace = 0;  // of a broadside pair: 0 the first trace, 1 the second
};

// A reference plane as a boundary of the solved region.
struct Plane {
  bool present = false;
  int level = 0;
  std::string levelName;  // as the model names it
  std::string metal;      // the metal it is taken from; empty for the bare bottom face
  double z = 0;           // the face of the region it bounds
  double sigma = 0;
  double thickness = 0;
};

struct LineGeometry {
  std::vector<Band> bands;  // bottom up, covering [zBottom, zTop] without gaps
  std::vector<Conductor> conductors;
  Plane below;  // bounds the region at zBottom when present
  Plane above;  // bounds the region at zTop when present
  double zBottom = 0;
  double zTop = 0;
  double xMax = 0;  // the side wall of the half cross-section
  bool coupled = false;
  std::string traceLevelName;
  std::string metal;
  double traceZ0 = 0;
  double traceZ1 = 0;
  double scale = 0;  // the smallest feature that sets the finest cells
  bool addedAirAbove = false;
  bool addedAirBelow = false;
  bool asSheet = false;       // solved as sheets on request (see LineRequest::asSheet)
  double metalThickness = 0;  // the trace metal's thickness in the stack-up, µm
  // The trace's top width: the width for a rectangle or a sheet, less for an etched trace.
  double topWidth = 0;
  bool etched = false;
  // A bound on the relative error of the impedance that the side walls and open faces of the
  // truncated domain leave.
  double truncationError = 0;
  // A broadside pair: both traces on the whole cross-section, from x = 0 (a far side wall) to
  // xMax; the first trace's centre at xCentre. `coupled` stays false.
  bool broadside = false;
  double xCentre = 0;
  std::string metal2;
  std::string trace2LevelName;
  double trace2Z0 = 0;
  double trace2Z1 = 0;
};

// The cross-section for a request; throws LineError naming what is wrong (an unknown metal, a
// width or spacing not above zero, a reference on the trace's level or on the wrong side, a level
// the stack-up does not have, a permittivity below 1, ...).
LineGeometry BuildLineGeometry(const model::Tstak& stak, const LineRequest& request);

}  // namespace lines
