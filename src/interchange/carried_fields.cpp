#include "interchange/carried_fields.h"

#include <set>
#include <string>

namespace interchange {

namespace {

// The metal and via models a version 13 project has a line for.
bool SonWritesMetal(const model::TMetal& m) {
  static const std::set<std::string> types = {"Normal",  "ThickMetalModel", "Resistor",
                                              "Rdc/Rrf", "SenseMetal",      "RoughMetal"};
  if (!types.count(m.SonMetalType)) return false;
  return m.SonMetalType != "RoughMetal" ||
         (!m.crossSection.empty() && m.crossSection.find_first_of(" \t") == std::string::npos);
}

bool SonWritesVia(const model::TVia& v) {
  static const std::set<std::string> types = {"Normal", "ThickMetalModel", "Volume", "Array"};
  return types.count(v.SonMetalType) > 0;
}

}  // namespace

model::CarriedFields CarriedFieldsOf(std::string_view formatId) {
  model::CarriedFields c;
  if (formatId == "son") {
    c.format = "Sonnet project";
    c.layerNames = c.levels = c.gdsMappings = c.dxfMappings = false;
    c.carriesMetal = SonWritesMetal;
    c.carriesVia = SonWritesVia;
    // Thickness and conductivity are values of the loss models only.
    c.carriesMetalValues = [](const model::TMetal& m) {
      return m.SonMetalType == "Normal" || m.SonMetalType == "ThickMetalModel" ||
             m.SonMetalType == "RoughMetal";
    };
    // A solid volume or an array has no wall thickness in the project.
    c.carriesViaThickness = [](const model::TVia& v) {
      return !(v.SonMetalType == "Array" || (v.SonMetalType == "Volume" && v.voltype == "Solid"));
    };
  } else if (formatId == "slm") {
    c.format = "substrate file";
    c.gdsMappings = c.dxfMappings = false;
  } else if (formatId == "kicad") {
    c.format = "KiCad board";
    c.gdsMappings = false;
  } else if (formatId == "xml") {
    c.format = "EM stack-up XML";
    c.dxfMappings = false;
  }
  return c;
}

}  // namespace interchange
