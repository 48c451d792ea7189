/*
 * Gives each dielectric, metal and via of a stack-up a z range from the layer thicknesses, and
 * writes such a range as text. ComputePhysicalZ first fills levelZ by stacking dielectrics from
 * the bottom, then places metals and vias by looking up their level names through LevelZ.
 */
#include "model/physical_z.h"

#include <algorithm>

namespace model {

std::optional<double> PhysicalZ::LevelZ(int level) const {
  // Level -1 is TOP, so valid numbers run from -1 to levelZ.size() - 2. Any other number gives no
  // z.
  if (level < -1 || static_cast<size_t>(level + 1) >= levelZ.size()) return std::nullopt;
  return levelZ[static_cast<size_t>(level + 1)];
}

bool IsThickMetal(const TMetal& metal) {
  return metal.SonMetalType == "ThickMetalModel";
}

PhysicalZ ComputePhysicalZ(const Tstak& stak) {
  PhysicalZ z;
  const size_t n = stak.DielectricList.size();
  z.dielectrics.resize(n);
  z.levelZ.assign(n + 2, 0.0);
  // Bottom up, so every face is the exact sum of the layers under it.
  double face = 0;
  // For example, thicknesses 100 (index 0) and 50 (index 1) make dielectric 1 span 0 to 50 and
  // dielectric 0 span 50 to 150, and levelZ becomes {150, 50, 0, 0}.
  for (size_t i = n; i-- > 0;) {
    z.dielectrics[i].zmin = face;
    face += stak.DielectricList[i]->thickness;
    z.dielectrics[i].zmax = face;
    z.levelZ[i] = face;  // level i-1 is the top face of dielectric i
  }

  z.metals.reserve(stak.MetalList.size());
  for (const auto& metal : stak.MetalList) {
    std::optional<ZRange> range;
    if (auto level = z.LevelZ(stak.LayerStringToNumber(metal->SonLevel))) {
      range = ZRange{*level, *level};
      if (IsThickMetal(*metal)) range->zmax = *level + metal->thickness;
    }
    z.metals.push_back(range);
  }
  z.vias.reserve(stak.ViaList.size());
  for (const auto& via : stak.ViaList) {
    std::optional<ZRange> range;
    auto from = z.LevelZ(stak.LayerStringToNumber(via->SonLevel));
    auto to = z.LevelZ(stak.LayerStringToNumber(via->SonToLevel));
    if (from && to) range = ZRange{std::min(*from, *to), std::max(*from, *to)};
    z.vias.push_back(range);
  }
  return z;
}

std::string ZRangeText(const std::optional<ZRange>& range) {
  if (!range) return {};
  if (range->zmin == range->zmax) return FloatToGeneral(range->zmin);
  return FloatToGeneral(range->zmin) + " .. " + FloatToGeneral(range->zmax);
}

}  // namespace model
