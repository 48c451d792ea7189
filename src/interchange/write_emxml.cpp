#include "interchange/write_emxml.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "interchange/format_registry.h"
#include "interchange/write_son.h"
#include "interchange/xml_document.h"
#include "model/pattern_swatches.h"
#include "model/physical_z.h"

namespace interchange {

namespace {

std::string Number(double value) {
  return model::FloatToGeneral(value);
}

std::string Attr(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + XmlEscape(value) + "\"";
}

std::string ColorText(int colorIndex) {
  const model::PatternSwatch& s = model::SwatchOf(colorIndex);
  return model::HexColorText(s.r, s.g, s.b);
}

// A dielectric's colour: its band's in the cross-section, so it stays the same run to run.
std::string DielectricColorText(double erel) {
  const std::array<int, 3> c = model::DielectricBandColor(erel);
  return model::HexColorText(c[0], c[1], c[2]);
}

// A GDSII layer number: the layer part of the mapping, a whole number from 0 to 65535.
bool GdsLayerNumber(const std::string& mapping, std::string& number) {
  number = GetMappingLayer(mapping);
  if (number.empty() || number.size() > 5) return false;
  for (char c : number) {
    if (c < '0' || c > '9') return false;
  }
  return std::stoi(number) <= 65535;
}

// Every material carries permittivity, loss tangent and conductivity, a metal's too (1 and 0
// where they mean nothing): one flow's reader converts all three on every material.
std::string MetalValues(std::string_view type, double sigma) {
  return Attr("Type", type) + Attr("Permittivity", "1") + Attr("DielectricLossTangent", "0") +
         Attr("Conductivity", Number(sigma));
}

// The conductivity of a metal's film: its own, or for a metal given by its Rdc the one that
// gives that Rdc over its thickness (0 without a thickness to carry it).
double FilmConductivity(const model::TMetal& m) {
  if (!(m.Rdc > 0)) return m.sigma;
  if (!(m.thickness > 0)) return 0;
  return std::min(1e6 / (m.Rdc * m.thickness), model::kInfiniteSigma);
}

// Names unique without letter case: a repeated one gets "_2", "_3", ...
class UniqueNames {
 public:
  std::string Take(const std::string& wanted) {
    std::string key = model::UpperStr(wanted);
    if (used_.insert(key).second) return wanted;
    // A repeated name remembers the suffix it reached, so many repeats cost no rescans.
    int& n = nextSuffix_[key];
    if (n < 2) n = 2;
    for (;;) {
      std::string name = wanted + "_" + std::to_string(n++);
      if (used_.insert(model::UpperStr(name)).second) return name;
    }
  }

 private:
  std::unordered_set<std::string> used_;
  std::unordered_map<std::string, int> nextSuffix_;
};

class MaterialTable {
 public:
  // The name of the material of this name and these values (the attributes after Name),
  // adding it when it is new. A colour is one per material: the first entry's.
  std::string Use(const std::string& wantedName, const std::string& values,
                  const std::string& color) {
    const auto [it, added] = shared_.try_emplace(wantedName + '\0' + values);
    if (added) it->second = Add(wantedName, values, color);
    return it->second;
  }
  // A material for one dielectric alone, named like it where the name is free.
  std::string Own(const std::string& wantedName, const std::string& values,
                  const std::string& color) {
    return Add(wantedName, values, color);
  }
  void AppendTo(model::TextLines& lines) const {
    for (const std::string& line : lines_) lines.append(line);
  }
  size_t Count() const { return lines_.size(); }
  size_t Bytes() const {
    size_t bytes = 0;
    for (const std::string& line : lines_) bytes += line.size() + 1;
    return bytes;
  }

 private:
  std::string Add(const std::string& wantedName, const std::string& values,
                  const std::string& color) {
    std::string name = names_.Take(wantedName.empty() ? "Material" : wantedName);
    lines_.push_back("    <Material" + Attr("Name", name) + values + Attr("Color", color) + "/>");
    return name;
  }

  std::vector<std::string> lines_;  // one <Material> element each, in the order of use
  std::unordered_map<std::string, std::string> shared_;  // wanted name and values to name
  UniqueNames names_;
};

}  // namespace

std::string WriteEmXml(const model::Tstak& stak, model::TextLines& lines,
                       const EmXmlOptions& options) {
  const model::PhysicalZ z = model::ComputePhysicalZ(stak);
  std::vector<std::string> leftOut, notCarried;

  // Which metals and vias are written, with their GDSII layer numbers; the faces they lie on.
  std::vector<std::string> metalGds(stak.MetalList.size()), viaGds(stak.ViaList.size());
  std::set<int> entryFaces;
  auto labelOf = [](const auto& entry) {
    return entry.LayerName.empty() ? entry.MetalName : entry.LayerName;
  };
  // A metal written as a conductor of its thickness; every other one is a sheet.
  auto writtenThick = [&](const model::TMetal& m) {
    return (model::IsThickMetal(m) || options.thickMetals) && m.thickness > 0;
  };
  for (size_t i = 0; i < stak.MetalList.size(); ++i) {
    const model::TMetal& m = *stak.MetalList[i];
    if (!z.metals[i]) {
      leftOut.push_back(labelOf(m) + " (not on a level)");
    } else if (!writtenThick(m) && !std::isfinite(model::SheetResistance(m))) {
      // Rs 0 would make it a perfect conductor.
      leftOut.push_back(labelOf(m) + " (a sheet that conducts nothing)");
    } else if (!GdsLayerNumber(m.GDSLayer, metalGds[i])) {
      leftOut.push_back(labelOf(m) + " (no GDSII layer number)");
      metalGds[i].clear();
    } else {
      entryFaces.insert(stak.LayerStringToNumber(m.SonLevel));
    }
  }
  for (size_t i = 0; i < stak.ViaList.size(); ++i) {
    const model::TVia& v = *stak.ViaList[i];
    if (!z.vias[i]) {
      leftOut.push_back(labelOf(v) + " (not between two levels)");
    } else if (z.vias[i]->zmax <= z.vias[i]->zmin) {
      leftOut.push_back(labelOf(v) + " (starts and ends on one level)");
    } else if (!GdsLayerNumber(v.GDSLayer, viaGds[i])) {
      leftOut.push_back(labelOf(v) + " (no GDSII layer number)");
      viaGds[i].clear();
    } else {
      entryFaces.insert(stak.LayerStringToNumber(v.SonLevel));
      entryFaces.insert(stak.LayerStringToNumber(v.SonToLevel));
    }
  }

  MaterialTable materials;
  UniqueNames dielectricNames;
  // Dielectrics, top first, merged where the reader splits them again.
  std::vector<std::string> dielectricLines;
  const size_t n = stak.DielectricList.size();
  for (size_t i = 0; i < n;) {
    const model::TDielectric& d = *stak.DielectricList[i];
    double thickness = d.thickness;
    size_t next = i + 1;
    for (; next < n; ++next) {
      const model::TDielectric& below = *stak.DielectricList[next];
      const bool same = below.name == d.name && below.erel == d.erel && below.tane == d.tane &&
                        below.sigma == d.sigma && below.mrel == d.mrel && below.tanm == d.tanm;
      // The face between next - 1 and next is level next - 1.
      if (!same || !entryFaces.count(static_cast<int>(next) - 1)) break;
      thickness += below.thickness;
    }
    if (d.mrel != 1 || d.tanm != 0) {
      notCarried.push_back("the permeability of dielectric " + d.name);
    }
    const std::string values = Attr("Type", d.sigma > 0 ? "Semiconductor" : "Dielectric") +
                               Attr("Permittivity", Number(d.erel)) +
                               Attr("DielectricLossTangent", Number(d.tane)) +
                               Attr("Conductivity", Number(d.sigma));
    // The flows group volumes by dielectric name and build a dielectric's box with its
    // material: each dielectric gets a name and a material of its own.
    const std::string name = dielectricNames.Take(d.name.empty() ? "Dielectric" : d.name);
    const std::string material = materials.Own(name, values, DielectricColorText(d.erel));
    dielectricLines.push_back("        <Dielectric" + Attr("Name", name) +
                              Attr("Material", material) + Attr("Thickness", Number(thickness)) +
                              "/>");
    i = next;
  }

  std::vector<std::string> layerLines;
  size_t volumes = 0;  // conductor and via layers
  for (size_t i = 0; i < stak.MetalList.size(); ++i) {
    if (metalGds[i].empty()) continue;
    const model::TMetal& m = *stak.MetalList[i];
    const std::string label = labelOf(m);
    if (GetMappingDatatype(m.GDSLayer) != "0") notCarried.push_back("the data type of " + label);
    const bool thick = writtenThick(m);
    if (!thick && m.SonMetalType != "Normal" && m.SonMetalType != "ThickMetalModel" &&
        m.SonMetalType != "Resistor") {
      notCarried.push_back("the metal model \"" + m.SonMetalType + "\" of " + label);
    }
    // The flows take a sheet only on a Resistor material and a conductor only on a Conductor
    // one. A sheet keeps its loss as its sheet resistance, and its film's conductivity stays
    // beside it, so a reader gets the film's thickness back.
    const std::string values = thick ? MetalValues("Conductor", FilmConductivity(m))
                                     : MetalValues("Resistor", FilmConductivity(m)) +
                                           Attr("Rs", Number(model::SheetResistance(m)));
    const std::string material = materials.Use(m.MetalName, values, ColorText(m.color));
    // A conductor grows up from where the metal lies, as a thick metal does.
    const model::ZRange range = *z.metals[i];
    if (thick) ++volumes;
    layerLines.push_back("      <Layer" + Attr("Name", label) +
                         Attr("Type", thick ? "conductor" : "sheet") +
                         Attr("Zmin", Number(range.zmin)) +
                         Attr("Zmax", Number(thick ? range.zmin + m.thickness : range.zmin)) +
                         Attr("Material", material) + Attr("Layer", metalGds[i]) + "/>");
  }
  for (size_t i = 0; i < stak.ViaList.size(); ++i) {
    if (viaGds[i].empty()) continue;
    const model::TVia& v = *stak.ViaList[i];
    const std::string label = labelOf(v);
    if (GetMappingDatatype(v.GDSLayer) != "0") notCarried.push_back("the data type of " + label);
    if (v.SonMetalType != "Volume") {
      notCarried.push_back("the via model \"" + v.SonMetalType + "\" of " + label);
    } else if (v.voltype == "Wall") {
      notCarried.push_back("the wall of the hollow via " + label);
    }
    const std::string material =
        materials.Use(v.MetalName, MetalValues("Conductor", v.sigma), ColorText(v.color));
    ++volumes;
    const model::ZRange range = *z.vias[i];
    layerLines.push_back("      <Layer" + Attr("Name", label) + Attr("Type", "via") +
                         Attr("Zmin", Number(range.zmin)) + Attr("Zmax", Number(range.zmax)) +
                         Attr("Material", material) + Attr("Layer", viaGds[i]) + "/>");
  }

  // The flows cannot use a file without a layer (one fails on the empty list): nothing is
  // written, and the user learns which entries want a GDSII layer number.
  if (layerLines.empty()) {
    std::string message =
        "No EM stack-up XML was written: the open flows need at least one metal or via layer "
        "with a GDSII layer number, and ";
    if (leftOut.empty()) {
      message += "the stack-up has no metal or via.";
    } else {
      message += "none has one:";
      for (size_t k = 0; k < leftOut.size(); ++k) message += (k ? ", " : " ") + leftOut[k];
    }
    throw ExportRefused(message);
  }

  lines.clear();
  size_t bytes = 1024 + materials.Bytes();
  for (const std::string& line : dielectricLines) bytes += line.size() + 1;
  for (const std::string& line : layerLines) bytes += line.size() + 1;
  lines.reserve(bytes, dielectricLines.size() + layerLines.size() + materials.Count() + 16);
  lines.append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>");
  lines.append("<Stackup schemaVersion=\"2.0\">");
  lines.append("  <Materials>");
  materials.AppendTo(lines);
  lines.append("  </Materials>");
  lines.append("  <ELayers LengthUnit=\"um\">");
  lines.append("    <Dielectrics>");
  for (const std::string& line : dielectricLines) lines.append(line);
  lines.append("    </Dielectrics>");
  lines.append("    <Layers>");
  lines.append("      <Substrate Offset=\"0\"/>");
  for (const std::string& line : layerLines) lines.append(line);
  lines.append("    </Layers>");
  lines.append("  </ELayers>");
  lines.append("</Stackup>");

  if (stak.ExistDXFMappings()) notCarried.push_back("the DXF layer names");
  std::string message;
  auto list = [&](const char* title, const std::vector<std::string>& items) {
    if (items.empty()) return;
    if (!message.empty()) message += "\r\n";
    message += title;
    for (size_t k = 0; k < items.size(); ++k) message += (k ? ", " : " ") + items[k];
  };
  list("Not written to the EM stack-up file:", leftOut);
  list("Not carried by the EM stack-up file:", notCarried);
  if (volumes == 0) {
    if (!message.empty()) message += "\r\n";
    message +=
        "Every layer written is a sheet: the open flow that meshes volumes takes sheets only "
        "beside a conductor or via, so it builds no conductor from this file. Converting with "
        "--thick-metals writes each metal with a thickness as a conductor of that thickness.";
  }
  return message;
}

}  // namespace interchange
