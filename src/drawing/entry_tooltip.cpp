/*
 * Turns a hovered point of the cross-section into tooltip text. TooltipObjectAt picks the entry
 * from the scene's label areas, then from its hit list. EntryTooltip finds that entry's position
 * in its stack-up list by pointer and reads the z range at the same position of PhysicalZ, so the
 * two lists must run in parallel. Small formatters build one line per fact, joined by newlines,
 * with the z line last.
 */
#include "drawing/entry_tooltip.h"

#include <optional>
#include <vector>

#include "drawing/cross_section.h"
#include "drawing/preview_geometry.h"
#include "model/stak_tables.h"
#include "model/str_util.h"

namespace drawing {

namespace {

using model::FloatToGeneral;

// Position of the entry in its list, compared by address only (it may be gone).
template <typename T>
std::optional<size_t> IndexOf(const std::vector<std::unique_ptr<T>>& list, const T* entry) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == entry) return i;
  }
  // With no index found, EntryTooltip returns empty text.
  return std::nullopt;
}

std::string Micrometres(double value) {
  return FloatToGeneral(value) + " µm";
}

std::string ZLine(const std::optional<model::ZRange>& range) {
  // An unplaced entry has no range; a zero-height range prints one value, e.g. zmin = zmax = 3
  // gives "z = 3 µm".
  if (!range) return "z: not placed";
  if (range->zmin == range->zmax) return "z = " + Micrometres(range->zmin);
  // The unit follows only the upper bound: 1 to 2.5 gives "z = 1 … 2.5 µm".
  return "z = " + FloatToGeneral(range->zmin) + " … " + Micrometres(range->zmax);
}

std::string Conductivity(double sigma) {
  return "σ = " + model::ConductivityCellText(sigma) + " S/m";
}

// "M1 (copper)": the layer name with the material, or the material alone.
std::string Title(const std::string& kind, const std::string& layerName,
                  const std::string& material) {
  if (layerName.empty()) return kind + " " + material + " (no layer name)";
  return kind + " " + layerName + " (" + material + ")";
}

std::string DielectricText(const model::TDielectric& d, const model::ZRange& range) {
  std::string text = "Dielectric " + d.name + "\n";
  text += "εr = " + FloatToGeneral(d.erel) + ", tanδ = " + FloatToGeneral(d.tane) +
          ", σ = " + FloatToGeneral(d.sigma) + " S/m\n";
  text += "thickness = " + Micrometres(d.thickness) + "\n";
  return text + ZLine(range);
}

std::string MetalText(const model::TMetal& m, const std::optional<model::ZRange>& range,
                      int metalLoss) {
  std::string text = Title("Metal", m.LayerName, m.MetalName) + "\n";
  const std::string sigma = Conductivity(m.sigma);
  const std::string sheet = "Rs = " + model::SheetResistanceText(m);
  // Only kShowConductivity puts σ first; every other value leads with the sheet resistance.
  text += (metalLoss == kShowConductivity ? sigma + ", " + sheet : sheet + ", " + sigma) + "\n";
  text += "thickness = " + Micrometres(m.thickness) +
          (model::IsThickMetal(m) ? " (thick metal)" : " (drawn as a sheet)") + "\n";
  return text + ZLine(range);
}

std::string ViaText(const model::TVia& v, const std::optional<model::ZRange>& range) {
  std::string text = Title("Via", v.LayerName, v.MetalName) + "\n";
  text += Conductivity(v.sigma) + "\n";
  // An empty level name is shown as "-".
  text += "from " + (v.SonLevel.empty() ? std::string("-") : v.SonLevel) + " to " +
          (v.SonToLevel.empty() ? std::string("-") : v.SonToLevel);
  // The height is zmax - zmin, so it is added only when the via is placed.
  if (range) text += ", height = " + Micrometres(range->zmax - range->zmin);
  return text + "\n" + ZLine(range);
}

}  // namespace

std::string EntryTooltip(const model::Tstak& stak, const model::PhysicalZ& z,
                         const StakObject& entry, int metalLoss) {
  if (const auto* d = std::get_if<const model::TDielectric*>(&entry)) {
    const auto i = IndexOf(stak.DielectricList, *d);
    // The list position is also the index into z. The bound check stops a shorter z list from
    // being read past its end, and both misses fall through to empty text.
    if (i && *i < z.dielectrics.size()) return DielectricText(**d, z.dielectrics[*i]);
  } else if (const auto* m = std::get_if<const model::TMetal*>(&entry)) {
    const auto i = IndexOf(stak.MetalList, *m);
    if (i && *i < z.metals.size()) return MetalText(**m, z.metals[*i], metalLoss);
  } else if (const auto* v = std::get_if<const model::TVia*>(&entry)) {
    const auto i = IndexOf(stak.ViaList, *v);
    if (i && *i < z.vias.size()) return ViaText(**v, z.vias[*i]);
  }
  return {};
}

StakObject TooltipObjectAt(const Scene& scene, int x, int y) {
  const StakObject label = ObjectAt(scene.labelAreas, x, y);
  if (!IsNone(label)) return label;
  return ObjectAt(scene.aDrawingList, x, y);
}

}  // namespace drawing
