/*
 * Builds the three field tables that the model walks to compare, write and read dielectrics,
 * metals and vias. Each table is a function-local static, built on its first call and returned by
 * reference, so the pointers StakFields holds stay valid. Each row ties a display name and a
 * member to its unit, its write kind, its compare rule and its field numbers on the placed and
 * unplaced native lines. Rows run in diff's order, not in column order.
 */
#include "model/entry_fields.h"

namespace model {

namespace {

// Field 0 on both lines: the value is compared and shown but written on no native entry line, as
// for SLM position and the mappings.
constexpr std::array<NativeColumn, 2> kNotNative{};

// On the placed line at `placed`, on the other at `unplaced` (0: not on it).
constexpr std::array<NativeColumn, 2> On(int placed, int unplaced = 0) {
  // Example: On(9, 2) puts a metal's name in field 9 of a METAL line and field 2 of a MATERIAL
  // line, while On(2) keeps the layer name off the unplaced line.
  return {NativeColumn{placed}, NativeColumn{unplaced}};
}

}  // namespace

const EntryFields<TDielectric>& DielectricFields() {
  using D = TDielectric;
  using K = FieldKind;
  using C = Compared;
  // The DIEL line's columns run from 2 to 8 with none repeated, as NativeLineFields requires:
  // thickness 2, permittivity 3, permeability 4, the loss tangents 5 and 6, conductivity 7, name
  // 8. No row has an unplaced column.
  static const EntryFields<D> fields{
      {"name", &D::name, "", K::Quoted, C::Never, On(8)},
      {"thickness", &D::thickness, "µm", K::Number, C::Always, On(2)},
      {"permittivity", &D::erel, "", K::Number, C::Always, On(3)},
      {"dielectric loss tangent", &D::tane, "", K::Number, C::Always, On(5)},
      // 1e20 is written as a number: a dielectric is never "INF"
      {"conductivity", &D::sigma, "S/m", K::Number, C::Always, On(7)},
      {"permeability", &D::mrel, "", K::Number, C::Always, On(4)},
      {"magnetic loss tangent", &D::tanm, "", K::Number, C::Never, On(6)},
      {"SLM position", &D::slm_zpos, "µm", K::Number, C::Never, kNotNative},
  };
  return fields;
}

const EntryFields<TMetal>& MetalFields() {
  using M = TMetal;
  using K = FieldKind;
  using C = Compared;
  // The METAL line fills fields 2 to 24 and the MATERIAL line fields 2 to 15, each without a gap;
  // layer name, growth, level, fill type and the xmin to edge mesh tail appear on the placed line
  // only.
  static const EntryFields<M> fields{
      {"name", &M::MetalName, "", K::Quoted, C::Never, On(9, 2)},
      {"thickness", &M::thickness, "µm", K::Number, C::EntryValues, On(13, 10)},
      {"conductivity", &M::sigma, "S/m", K::Conductivity, C::EntryValues, On(12, 9)},
      {"layer name", &M::LayerName, "", K::Bare, C::LayerName, On(2)},
      {"level", &M::SonLevel, "", K::Bare, C::Level, On(10)},
      {"GDSII mapping", &M::GDSLayer, "", K::Mapping, C::GdsMapping, kNotNative},
      {"DXF mapping", &M::DXFLayer, "", K::Mapping, C::DxfMapping, kNotNative},
      {"growth", &M::growth, "µm", K::Number, C::Never, On(3)},
      {"Rdc", &M::Rdc, "Ohm/sq", K::Number, C::Never, On(4, 3)},
      {"Rrf", &M::Rrf, "Ohm/sq", K::Number, C::Never, On(5, 4)},
      {"Xdc", &M::Xdc, "Ohm/sq", K::Number, C::Never, On(6, 5)},
      {"Ls", &M::Ls, "pH/sq", K::Number, C::Never, On(7, 6)},
      {"pattern", &M::color, "", K::Integer, C::Never, On(8, 7)},
      {"type", &M::SonMetalType, "", K::Quoted, C::Never, On(11, 8)},
      {"current ratio", &M::currentRatio, "", K::Number, C::Never, On(14, 11)},
      {"sheet count", &M::numSheets, "", K::Integer, C::Never, On(15, 12)},
      {"fill type", &M::filltype, "", K::Quoted, C::Never, On(16)},
      // the tail of the lines, written with a cross-section
      {"xmin", &M::xmin, "", K::Integer, C::Never, On(17)},
      {"xmax", &M::xmax, "", K::Integer, C::Never, On(18)},
      {"ymin", &M::ymin, "", K::Integer, C::Never, On(19)},
      {"ymax", &M::ymax, "", K::Integer, C::Never, On(20)},
      {"edge mesh", &M::useEdgeMesh, "", K::Quoted, C::Never, On(21)},
      {"cross-section", &M::crossSection, "", K::Quoted, C::Never, On(22, 13)},
      {"top roughness", &M::topRough, "µm", K::Number, C::Never, On(23, 14)},
      {"bottom roughness", &M::botRough, "µm", K::Number, C::Never, On(24, 15)},
      {"SLM position", &M::slm_zpos, "µm", K::Number, C::Never, kNotNative},
      {"Sonnet index", &M::son_index, "", K::Integer, C::Never, kNotNative},
  };
  return fields;
}

const EntryFields<TVia>& ViaFields() {
  using V = TVia;
  using K = FieldKind;
  using C = Compared;
  // The VIA line fills fields 2 to 20 and the VMATERIAL line fields 2 to 11. Ls, current ratio,
  // sheet count, fill type and pads appear on the placed line only, and on the unplaced line fill
  // factor is written as it is, without the "100" for zero. Unlike a metal's, a via's conductivity
  // is compared by the Always rule.
  static const EntryFields<V> fields{
      {"name", &V::MetalName, "", K::Quoted, C::Never, On(9, 2)},
      {"thickness", &V::thickness, "µm", K::Number, C::EntryValues, On(14, 9)},
      {"conductivity", &V::sigma, "S/m", K::Conductivity, C::Always, On(13, 8)},
      {"layer name", &V::LayerName, "", K::Bare, C::LayerName, On(2)},
      {"level", &V::SonLevel, "", K::Bare, C::Level, On(10)},
      {"GDSII mapping", &V::GDSLayer, "", K::Mapping, C::GdsMapping, kNotNative},
      {"DXF mapping", &V::DXFLayer, "", K::Mapping, C::DxfMapping, kNotNative},
      {"end level", &V::SonToLevel, "", K::Bare, C::Level, On(11)},
      {"growth", &V::growth, "µm", K::Number, C::Never, On(3)},
      {"Rdc", &V::Rdc, "Ohm/sq", K::Number, C::Never, On(4, 3)},
      {"Rrf", &V::Rrf, "Ohm/sq", K::Number, C::Never, On(5, 4)},
      {"Xdc", &V::Xdc, "Ohm/sq", K::Number, C::Never, On(6, 5)},
      {"Ls", &V::Ls, "pH/sq", K::Number, C::Never, On(7)},
      {"pattern", &V::color, "", K::Integer, C::Never, On(8, 6)},
      {"type", &V::SonMetalType, "", K::Quoted, C::Never, On(12, 7)},
      {"current ratio", &V::currentRatio, "", K::Number, C::Never, On(15)},
      {"sheet count", &V::numSheets, "", K::Integer, C::Never, On(16)},
      {"fill type", &V::filltype, "", K::Quoted, C::Never, On(17)},
      // the tail of a volume, surface or array via; the VIA line never leaves pads or fill empty
      {"pads", &V::pads, "", K::Quoted, C::Never, {NativeColumn{18, "PadsOff"}, NativeColumn{}}},
      {"fill factor",
       &V::fillfactor,
       "%",
       K::Number,
       C::Never,
       {NativeColumn{19, "100"}, NativeColumn{10}}},
      {"volume type", &V::voltype, "", K::Quoted, C::Never, On(20, 11)},
      {"SLM position", &V::slm_zpos, "µm", K::Number, C::Never, kNotNative},
      {"Sonnet index", &V::son_index, "", K::Integer, C::Never, kNotNative},
  };
  return fields;
}

}  // namespace model
