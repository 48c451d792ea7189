#include "lines/line_geometry.h"

#include <algorithm>
#include <cmath>

#include "model/physical_z.h"

namespace lines {

namespace {

using model::Tstak;

// Faces closer than this (µm) are one face: sums of layer thicknesses round.
constexpr double kSameZ = 1e-9;
// How far open sides reach, in the larger of the trace's half extent and its distance to the
// nearest plane: the field of a line over a plane falls off like a dipole's, so the energy left
// outside is of the order of the inverse square of this factor (measured: 0.05 % at 40). The
// graded mesh makes the far cells large, so a long reach costs a few lines only.
constexpr double kOpenReach = 160;
// Between two planes the field dies off exponentially sideways: a few plate spacings suffice.
constexpr double kShieldedReach = 6;

std::string Number(double value) {
  return model::FloatToGeneral(value);
}

std::string LevelName(const Tstak& stak, int level) {
  const int n = stak.DielectricCount();
  return stak.LayerNumberToString(level >= n ? n - 1 : level);
}

// The level a metal lies on, checked against the stack-up.
int MetalLevel(const Tstak& stak, const model::TMetal& metal) {
  const int level = stak.LayerStringToNumber(metal.SonLevel);
  if (metal.SonLevel.empty() || level == -2) {
    throw LineError("metal \"" + metal.MetalName + "\" lies on no level");
  }
  return level;
}

void CheckLevelExists(const Tstak& stak, int level, const std::string& what) {
  const int n = stak.DielectricCount();
  if (level < -1 || level > n) {
    throw LineError(what + " " + std::to_string(level) + " has no dielectric: the stack-up has " +
                    std::to_string(n) + " dielectrics, levels TOP, 0 .. " + std::to_string(n - 2) +
                    " and GND");
  }
}

// How far a metal reaches up from its level: its thickness, whatever its model type says of how
// another tool meshes it; nothing when the whole cross-section is asked for as sheets.
double MetalGrowth(const model::TMetal& metal, bool asSheet) {
  return !asSheet && metal.thickness > 0 ? metal.thickness : 0;
}

// The metal that makes the face at z a plane: a conductor before a resistive film, the thickest
// there (it reaches highest), the first of the list among equals; none when no metal lies on it.
const model::TMetal* MetalAtZ(const Tstak& stak, const model::PhysicalZ& pz, double z) {
  const model::TMetal* best = nullptr;
  for (const auto& metal : stak.MetalList) {
    const int level = stak.LayerStringToNumber(metal->SonLevel);
    if (metal->SonLevel.empty() || level == -2) continue;
    auto lz = pz.LevelZ(level);
    if (!lz || std::fabs(*lz - z) >= kSameZ) continue;
    const bool resistive = model::IsResistiveMetal(*metal);
    if (!best || (model::IsResistiveMetal(*best) && !resistive) ||
        (resistive == model::IsResistiveMetal(*best) && metal->thickness > best->thickness)) {
      best = metal.get();
    }
  }
  return best;
}

Plane PlaneAt(const Tstak& stak, const model::PhysicalZ& pz, int level, bool below, bool asSheet) {
  Plane plane;
  plane.present = true;
  plane.level = level;
  plane.levelName = LevelName(stak, level);
  const double z = *pz.LevelZ(level);
  plane.z = z;
  plane.sigma = model::kInfiniteSigma;
  if (const model::TMetal* metal = MetalAtZ(stak, pz, z)) {
    plane.metal = metal->LayerName.empty() ? metal->MetalName : metal->LayerName;
    plane.sigma = metal->sigma;
    plane.thickness = metal->thickness;
    // A thick metal grows up from its level: a plane below the trace reaches up by its thickness.
    if (below) plane.z = z + MetalGrowth(*metal, asSheet);
  }
  return plane;
}

std::string Shown(const model::TMetal& metal) {
  return "\"" + (metal.LayerName.empty() ? metal.MetalName : metal.LayerName) + "\"";
}

// The trace a plane is chosen for.
struct TraceAt {
  const model::TMetal* metal = nullptr;
  int level = 0;
  double z0 = 0;
  double z1 = 0;
};

// The level of the nearest face holding a metal other than a resistive film on one side of the
// trace. Copper that meets
// the trace (a plane grown up into it, a face the thick trace reaches, a metal on the trace's
// own face across a dielectric of no thickness) is refused, naming both: solving around it
// would give a line that cannot be built, or a domain of no height.
std::optional<int> NearestMetalLevel(const Tstak& stak, const model::PhysicalZ& pz,
                                     const TraceAt& trace, bool above, bool asSheet) {
  std::optional<int> best;
  double bestZ = 0;
  const model::TMetal* bestMetal = nullptr;
  const std::string traceName =
      "the trace " + Shown(*trace.metal) + " on level " + LevelName(stak, trace.level);
  for (const auto& metal : stak.MetalList) {
    const int level = stak.LayerStringToNumber(metal->SonLevel);
    if (metal->SonLevel.empty() || level == -2 || level == trace.level) continue;
    // A resistive film (a resistor layer, a silicide) carries no return current: no reference.
    if (model::IsResistiveMetal(*metal)) continue;
    auto z = pz.LevelZ(level);
    if (!z) continue;
    if (std::fabs(*z - trace.z0) < kSameZ) {
      throw LineError("the metal " + Shown(*metal) + " on level " + LevelName(stak, level) +
                      " lies on the face of " + traceName +
                      ": the dielectrics between the two levels are 0 µm thick");
    }
    const bool onSide = above ? *z > trace.z0 : *z < trace.z0;
    if (!onSide) continue;
    if (!best || (above ? *z < bestZ : *z > bestZ)) {
      best = level;
      bestZ = *z;
      bestMetal = metal.get();
    }
  }
  if (!best) return best;
  if (above && bestZ <= trace.z1 + kSameZ) {
    throw LineError(traceName + " (" + Number(trace.z1 - trace.z0) +
                    " µm thick) reaches the metal " + Shown(*bestMetal) + " on level " +
                    LevelName(stak, *best) + ", " + Number(bestZ - trace.z0) +
                    " µm above the trace's level: overlapping copper");
  }
  if (!above) {
    // Every metal on that face, the thickest decides.
    for (const auto& metal : stak.MetalList) {
      const int level = stak.LayerStringToNumber(metal->SonLevel);
      if (metal->SonLevel.empty() || level == -2) continue;
      auto z = pz.LevelZ(level);
      if (!z || std::fabs(*z - bestZ) >= kSameZ) continue;
      const double reach = *z + MetalGrowth(*metal, asSheet);
      if (reach >= trace.z0 - kSameZ) {
        throw LineError("the metal " + Shown(*metal) + " on level " + LevelName(stak, level) +
                        " (" + Number(metal->thickness) + " µm thick) grows into " + traceName +
                        ", " + Number(trace.z0 - *z) +
                        " µm above it: overlapping copper; thin the metal or thicken the "
                        "dielectric between them");
      }
    }
  }
  return best;
}

Plane ChoosePlane(const Tstak& stak, const model::PhysicalZ& pz, const Reference& ref,
                  const TraceAt& trace, bool below, bool asSheet) {
  const double traceZ0 = trace.z0;
  const double traceZ1 = trace.z1;
  if (ref.kind == Reference::Kind::None) return {};
  if (ref.kind == Reference::Kind::Default) {
    if (auto level = NearestMetalLevel(stak, pz, trace, !below, asSheet)) {
      return PlaneAt(stak, pz, *level, below, asSheet);
    }
    // Nothing below holds a metal: the bottom face is the ground, unless the trace lies on it.
    if (below && traceZ0 > kSameZ) return PlaneAt(stak, pz, stak.DielectricCount(), true, asSheet);
    return {};
  }
  CheckLevelExists(stak, ref.level, std::string("reference level"));
  const std::string name = "reference level " + LevelName(stak, ref.level);
  const double z = *pz.LevelZ(ref.level);
  if (std::fabs(z - traceZ0) < kSameZ) {
    throw LineError(ref.level == trace.level
                        ? name + " is the trace's own level"
                        : name +
                              " lies on the trace's face: the dielectrics between it and the "
                              "trace's level " +
                              LevelName(stak, trace.level) + " are 0 µm thick");
  }
  Plane plane = PlaneAt(stak, pz, ref.level, below, asSheet);
  if (below) {
    if (z > traceZ0) throw LineError(name + " is not below the trace");
    if (plane.z >= traceZ0 - kSameZ) {
      throw LineError("the metal \"" + plane.metal + "\" on " + name + " grows into the trace " +
                      Shown(*trace.metal) + ": overlapping copper");
    }
  } else {
    if (z < traceZ0) throw LineError(name + " is not above the trace");
    if (z <= traceZ1 + kSameZ) {
      throw LineError("the trace " + Shown(*trace.metal) + " (" + Number(traceZ1 - traceZ0) +
                      " µm thick) reaches " + name +
                      (plane.metal.empty() ? std::string() : " (\"" + plane.metal + "\")"));
    }
  }
  return plane;
}

void CheckDielectrics(const Tstak& stak) {
  if (stak.DielectricList.empty()) throw LineError("the stack-up has no dielectric");
  for (size_t i = 0; i < stak.DielectricList.size(); ++i) {
    const model::TDielectric& d = *stak.DielectricList[i];
    const std::string name = "dielectric " + std::to_string(i + 1) + " \"" + d.name + "\"";
    if (!std::isfinite(d.thickness) || d.thickness < 0) {
      throw LineError(name + " has thickness " + Number(d.thickness) + ": not a layer");
    }
    if (!std::isfinite(d.erel) || d.erel < 1) {
      throw LineError(name + " has permittivity " + Number(d.erel) + ", below 1");
    }
    if (!std::isfinite(d.tane) || d.tane < 0) {
      throw LineError(name + " has loss tangent " + Number(d.tane) + ", below 0");
    }
    if (!std::isfinite(d.sigma) || d.sigma < 0) {
      throw LineError(name + " has conductivity " + Number(d.sigma) + ", below 0");
    }
    if (!std::isfinite(d.mrel) || d.mrel <= 0) {
      throw LineError(name + " has permeability " + Number(d.mrel) + ": it must be above 0");
    }
  }
}

// A metal by its layout layer name (as the metal table's first column shows it), else by its
// material name when that names one metal only.
const model::TMetal* FindMetal(const Tstak& stak, const std::string& name) {
  for (const auto& m : stak.MetalList) {
    if (m->LayerName == name) return m.get();
  }
  std::vector<const model::TMetal*> found;
  std::string layers;
  for (const auto& m : stak.MetalList) {
    if (m->MetalName != name) continue;
    found.push_back(m.get());
    layers += (layers.empty() ? "" : ", ") + m->LayerName;
  }
  if (found.size() > 1) {
    throw LineError("metal \"" + name + "\" is on several layers (" + layers + "): name the layer");
  }
  if (found.empty()) throw LineError("no metal named \"" + name + "\"");
  return found.front();
}

// The largest cross-section solved, µm, and the largest ratio of two of its sizes.
constexpr double kMaxDomain = 1e6;
constexpr double kMaxSizeRatio = 1e5;

void CheckSize(const char* what, double value) {
  if (value > kMaxDomain) {
    throw LineError(std::string("the ") + what + " " + Number(value) +
                    " µm is beyond 1 m: not a cross-section the calculator solves");
  }
}

void CheckLength(const char* what, double value) {
  if (!std::isfinite(value) || value <= 0) {
    throw LineError(std::string("the ") + what + " must be above 0, not " + Number(value));
  }
}

// Fills the bands of the region between g.zBottom and g.zTop.
void AddBands(const Tstak& stak, const model::PhysicalZ& pz, LineGeometry& g) {
  const double stackTop = pz.levelZ.front();
  if (g.zBottom < 0) {
    g.bands.push_back({g.zBottom, 0, 1, 0, 0, "air below the stack-up"});
    g.addedAirBelow = true;
  }
  for (size_t i = stak.DielectricList.size(); i-- > 0;) {
    const model::TDielectric& d = *stak.DielectricList[i];
    const double z0 = std::max(pz.dielectrics[i].zmin, g.zBottom);
    const double z1 = std::min(pz.dielectrics[i].zmax, g.zTop);
    if (z1 - z0 > kSameZ) g.bands.push_back({z0, z1, d.erel, d.tane, d.sigma, d.name, d.mrel});
  }
  if (g.zTop > stackTop) {
    g.bands.push_back({stackTop, g.zTop, 1, 0, 0, "air above the stack-up"});
    g.addedAirAbove = true;
  }
}

Conductor TraceConductor(const model::TMetal& metal, double x0, double x1, double z0, double z1,
                         double inset, int index) {
  Conductor c;
  c.role = Conductor::Role::Trace;
  c.x0 = x0;
  c.x1 = x1;
  c.z0 = z0;
  c.z1 = z1;
  c.sigma = metal.sigma;
  c.thickness = metal.thickness;
  c.topInsetLeft = c.topInsetRight = inset;
  c.trace = index;
  if (model::IsResistiveMetal(metal)) c.sheetResistance = model::SheetResistance(metal);
  return c;
}

// A pair on two levels: the planes are the first below the lower trace and the first above the
// upper one, and the whole cross-section is solved (no symmetry line).
LineGeometry BuildBroadside(const Tstak& stak, const model::PhysicalZ& pz,
                            const LineRequest& request, const TraceAt& first, LineGeometry g) {
  const SecondTrace& second = *request.second;
  if (request.spacing || request.gap) {
    throw LineError("a broadside pair takes neither a spacing nor coplanar grounds");
  }
  if (request.topWidth) {
    throw LineError("a broadside pair takes an etch factor, not a top width");
  }
  CheckLength("second trace's width", second.width);
  CheckSize("second trace's width", second.width);
  if (!std::isfinite(second.offset) || std::fabs(second.offset) > kMaxDomain) {
    throw LineError("the second trace's offset must be a number within 1 m, not " +
                    Number(second.offset));
  }
  const model::TMetal* metal2 = FindMetal(stak, second.metal);
  const int level2 = MetalLevel(stak, *metal2);
  CheckLevelExists(stak, level2, "level");
  CheckSize("metal thickness", metal2->thickness);
  const double z2 = *pz.LevelZ(level2);
  const TraceAt other{metal2, level2, z2, z2 + MetalGrowth(*metal2, request.asSheet)};
  if (std::fabs(z2 - first.z0) < kSameZ) {
    throw LineError("the second trace " + Shown(*metal2) + " lies on the first trace's face: a " +
                    "pair on one level takes a spacing");
  }
  const TraceAt& lower = z2 < first.z0 ? other : first;
  const TraceAt& upper = z2 < first.z0 ? first : other;
  if (lower.z1 >= upper.z0 - kSameZ) {
    throw LineError("the trace " + Shown(*lower.metal) + " (" + Number(lower.z1 - lower.z0) +
                    " µm thick) reaches the trace " + Shown(*upper.metal) + " above it");
  }
  g.broadside = true;
  g.metal2 = metal2->LayerName.empty() ? metal2->MetalName : metal2->LayerName;
  g.trace2LevelName = LevelName(stak, level2);
  g.trace2Z0 = other.z0;
  g.trace2Z1 = other.z1;
  g.below = ChoosePlane(stak, pz, request.below, lower, true, request.asSheet);
  g.above = ChoosePlane(stak, pz, request.above, upper, false, request.asSheet);
  if (!g.below.present && !g.above.present) {
    throw LineError("the pair has no reference: no plane above or below");
  }
  auto insetOf = [&](const TraceAt& t, double width) {
    if (!request.etchFactor) return 0.0;
    const double inset = (t.z1 - t.z0) / *request.etchFactor;
    if (inset * 2 >= width) {
      throw LineError("the etch factor " + Number(*request.etchFactor) +
                      " leaves no top face on the trace " + Shown(*t.metal));
    }
    return inset;
  };
  const double inset1 = insetOf(first, request.width);
  const double inset2 = insetOf(other, second.width);
  g.etched = inset1 > 0 || inset2 > 0;
  g.topWidth = request.width - 2 * inset1;

  const double left = std::min(-request.width / 2, second.offset - second.width / 2);
  const double right = std::max(request.width / 2, second.offset + second.width / 2);
  const double half = (right - left) / 2;
  if (!(2 * half <= kMaxDomain)) {
    throw LineError("the pair is " + Number(2 * half / 1e6) +
                    " m across: a cross-section beyond 1 m is not solved");
  }
  double nearest = upper.z0 - lower.z1;
  if (g.below.present) nearest = std::min(nearest, lower.z0 - g.below.z);
  if (g.above.present) nearest = std::min(nearest, g.above.z - upper.z1);
  for (double w : {request.width, second.width}) {
    if (w > kMaxSizeRatio * nearest || w * kMaxSizeRatio < nearest) {
      throw LineError("the width " + Number(w) +
                      " µm is more than 100000 times larger or smaller than the nearest height (" +
                      Number(nearest) + " µm): not a cross-section the calculator solves");
    }
  }
  double scale = std::min({nearest, request.width / 2, second.width / 2});
  for (const TraceAt* t : {&first, &other}) {
    if (t->z1 > t->z0) scale = std::min(scale, t->z1 - t->z0);
  }
  if (g.etched) scale = std::min(scale, std::min(g.topWidth, second.width - 2 * inset2) / 2);
  g.scale = scale;

  const bool open = !g.below.present || !g.above.present;
  const double farScale = std::max(half, nearest);
  const double reach = open ? kOpenReach * farScale : kShieldedReach * (g.above.z - g.below.z);
  g.xMax = 2 * (half + reach);
  const double shift = half + reach - (left + right) / 2;  // x of the first trace's centre
  g.xCentre = shift;
  g.zBottom = g.below.present ? g.below.z : std::min(0.0, lower.z0 - reach);
  g.zTop = g.above.present ? g.above.z : std::max(pz.levelZ.front(), upper.z1 + reach);
  g.truncationError = open ? 1 / (kOpenReach * kOpenReach) : 0;
  AddBands(stak, pz, g);
  g.conductors.push_back(TraceConductor(*first.metal, shift - request.width / 2,
                                        shift + request.width / 2, first.z0, first.z1, inset1, 0));
  g.conductors.push_back(TraceConductor(*metal2, shift + second.offset - second.width / 2,
                                        shift + second.offset + second.width / 2, other.z0,
                                        other.z1, inset2, 1));
  return g;
}

}  // namespace

Reference ParseReference(const Tstak& stak, const std::string& text) {
  if (text == "none" || text == "NONE") return Reference::None();
  const std::string upper = model::UpperStr(text);
  const int level = stak.LayerStringToNumber(upper == "TOP" || upper == "GND" ? upper : text);
  if (level == -2) {
    throw LineError("\"" + text + "\" is no level: levels are TOP, 0, 1, ..., GND or none");
  }
  CheckLevelExists(stak, level, "level");
  return Reference::AtLevel(level);
}

LineGeometry BuildLineGeometry(const Tstak& stak, const LineRequest& request) {
  CheckDielectrics(stak);
  const model::TMetal* metal = FindMetal(stak, request.metal);
  const int level = MetalLevel(stak, *metal);
  CheckLevelExists(stak, level, "level");
  CheckLength("width", request.width);
  if (request.spacing) CheckLength("spacing", *request.spacing);
  if (request.gap) CheckLength("gap", *request.gap);
  if (request.frequency < 0 || !std::isfinite(request.frequency)) {
    throw LineError("the frequency must be 0 or above, not " + Number(request.frequency));
  }
  if (!std::isfinite(metal->thickness) || metal->thickness < 0) {
    throw LineError("metal \"" + metal->MetalName + "\" has thickness " + Number(metal->thickness));
  }

  CheckSize("width", request.width);
  if (request.spacing) CheckSize("spacing", *request.spacing);
  if (request.gap) CheckSize("gap", *request.gap);
  CheckSize("metal thickness", metal->thickness);
  double stackHeight = 0;
  for (const auto& d : stak.DielectricList) stackHeight += d->thickness;
  if (!(stackHeight <= kMaxDomain)) {
    throw LineError("the stack-up is " + Number(stackHeight / 1e6) +
                    " m high: a cross-section beyond 1 m is not solved");
  }

  const model::PhysicalZ pz = model::ComputePhysicalZ(stak);
  LineGeometry g;
  g.metal = metal->LayerName.empty() ? metal->MetalName : metal->LayerName;
  g.traceLevelName = LevelName(stak, level);
  g.coupled = request.spacing.has_value();
  g.traceZ0 = *pz.LevelZ(level);
  g.asSheet = request.asSheet;
  g.metalThickness = metal->thickness;
  g.traceZ1 = g.traceZ0 + MetalGrowth(*metal, request.asSheet);
  const TraceAt at{metal, level, g.traceZ0, g.traceZ1};
  if (request.second) return BuildBroadside(stak, pz, request, at, std::move(g));
  g.below = ChoosePlane(stak, pz, request.below, at, true, request.asSheet);
  g.above = ChoosePlane(stak, pz, request.above, at, false, request.asSheet);
  if (!g.below.present && !g.above.present && !request.gap) {
    throw LineError("the trace has no reference: no plane above or below and no coplanar ground");
  }

  // The etch profile: how much narrower the top face is on each side.
  double inset = 0;
  if (request.etchFactor && request.topWidth) {
    throw LineError("give the etch factor or the top width, not both");
  }
  if (request.etchFactor) {
    const double f = *request.etchFactor;
    if (!std::isfinite(f) || f <= 0) {
      throw LineError("the etch factor must be a number above 0, not " + Number(f));
    }
    inset = (g.traceZ1 - g.traceZ0) / f;
  } else if (request.topWidth) {
    const double top = *request.topWidth;
    if (!std::isfinite(top) || top <= 0 || top > request.width) {
      throw LineError("the top width must be above 0 and at most the width " +
                      Number(request.width) + " µm, not " + Number(top));
    }
    if (g.traceZ1 > g.traceZ0) inset = (request.width - top) / 2;
  }
  if (request.etchFactor && inset * 2 >= request.width) {
    throw LineError("the etch factor " + Number(*request.etchFactor) + " leaves no top face on a " +
                    Number(request.width) + " µm wide, " + Number(g.traceZ1 - g.traceZ0) +
                    " µm thick trace: it narrows each side by " + Number(inset) + " µm");
  }
  g.etched = inset > 0;
  g.topWidth = request.width - 2 * inset;

  const double x0 = g.coupled ? *request.spacing / 2 : 0;
  const double xOuter = x0 + (g.coupled ? request.width : request.width / 2);
  const double xGround = request.gap ? xOuter + *request.gap : xOuter;
  double nearest = HUGE_VAL;
  if (g.below.present) nearest = std::min(nearest, g.traceZ0 - g.below.z);
  if (g.above.present) nearest = std::min(nearest, g.above.z - g.traceZ1);
  if (request.gap) nearest = std::min(nearest, *request.gap);
  // Sizes far apart in scale give a mesh no ceiling can hold and figures no one can check.
  if (std::isfinite(nearest)) {
    const std::string against =
        std::string(g.below.present || g.above.present ? "the height to the nearest reference"
                                                       : "the gap") +
        " (" + Number(nearest) + " µm)";
    auto checkRatio = [&](const char* what, double value) {
      if (value > kMaxSizeRatio * nearest || value * kMaxSizeRatio < nearest) {
        throw LineError(std::string("the ") + what + " " + Number(value) +
                        " µm is more than 100000 times " +
                        (value > nearest ? "larger" : "smaller") + " than " + against +
                        ": not a cross-section the calculator solves");
      }
    };
    checkRatio("width", request.width);
    if (request.spacing) checkRatio("spacing", *request.spacing);
    if (request.gap) checkRatio("gap", *request.gap);
  }
  double scale = std::min(nearest, xOuter - x0);
  if (g.coupled) scale = std::min(scale, x0);
  if (g.traceZ1 > g.traceZ0) scale = std::min(scale, g.traceZ1 - g.traceZ0);
  if (g.etched) scale = std::min(scale, g.coupled ? g.topWidth : g.topWidth / 2);
  g.scale = scale;

  const double stackTop = pz.levelZ.front();
  const bool open = !g.below.present || !g.above.present;
  const double farScale = std::max(xGround, std::isfinite(nearest) ? nearest : xGround);
  const double reach =
      open ? kOpenReach * farScale : kShieldedReach * (g.above.z - g.below.z) + (xGround - xOuter);
  g.xMax = xGround + reach;
  g.zBottom = g.below.present ? g.below.z : std::min(0.0, g.traceZ0 - reach);
  g.zTop = g.above.present ? g.above.z : std::max(stackTop, g.traceZ1 + reach);

  if (!(2 * xGround <= kMaxDomain)) {
    throw LineError("the line is " + Number(2 * xGround / 1e6) +
                    " m across: a cross-section beyond 1 m is not solved");
  }
  // The energy an open side leaves outside the domain, relative: a dipole's tail.
  g.truncationError = open ? 1 / (kOpenReach * kOpenReach) : 0;
  AddBands(stak, pz, g);

  Conductor trace;
  trace.role = Conductor::Role::Trace;
  trace.x0 = x0;
  trace.x1 = xOuter;
  trace.z0 = g.traceZ0;
  trace.z1 = g.traceZ1;
  trace.sigma = metal->sigma;
  trace.thickness = metal->thickness;
  trace.topInsetLeft = g.coupled ? inset : 0;  // a single trace's left side is the symmetry line
  trace.topInsetRight = inset;
  if (model::IsResistiveMetal(*metal)) trace.sheetResistance = model::SheetResistance(*metal);
  g.conductors.push_back(trace);
  if (request.gap) {
    Conductor ground = trace;
    ground.role = Conductor::Role::Ground;
    ground.x0 = xGround;
    ground.x1 = g.xMax;
    ground.topInsetLeft = ground.topInsetRight = 0;
    g.conductors.push_back(ground);
  }
  return g;
}

}  // namespace lines
