// Physical heights of a stack-up in micrometres: the bottom face of the last dielectric is at
// z = 0 and "TOP" at the total thickness. Used by tooltips, `show --z` and the z-based exports.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/stak.h"

namespace model {

struct ZRange {
  double zmin = 0;
  double zmax = 0;
};

struct PhysicalZ {
  // levelZ[k + 1] is the z of level k: levelZ[0] is "TOP" (-1), levelZ[N] and levelZ[N + 1]
  // both the bottom face (decimal N-1 and "GND").
  std::vector<double> levelZ;
  std::vector<ZRange> dielectrics;            // by DielectricList index
  std::vector<std::optional<ZRange>> metals;  // by MetalList index; empty when not on a level
  std::vector<std::optional<ZRange>> vias;    // by ViaList index; empty unless both levels exist

  // z of a level number as LayerStringToNumber gives it; empty for a level that does not exist.
  std::optional<double> LevelZ(int level) const;
};

// A metal "grows" up from its level only as a thick metal model; every other metal is a sheet.
bool IsThickMetal(const TMetal& metal);

PhysicalZ ComputePhysicalZ(const Tstak& stak);

// "520 .. 620" in general number text, one number for a sheet (zmin = zmax), and empty text
// for an entry on no level.
std::string ZRangeText(const std::optional<ZRange>& range);

}  // namespace model
