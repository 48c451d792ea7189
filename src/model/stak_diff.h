// Comparison of two stack-ups, read from any formats, value by value within a tolerance.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/entry_fields.h"
#include "model/stak.h"

namespace model {

// What a file format can carry; a value one side cannot carry is not a difference.
struct CarriedFields {
  std::string format = "native";  // named in the list of fields not compared
  bool layerNames = true;
  bool levels = true;
  bool gdsMappings = true;
  bool dxfMappings = true;
  // Whether the format carries this metal or via at all (a Sonnet project leaves some types out).
  std::function<bool(const TMetal&)> carriesMetal;
  std::function<bool(const TVia&)> carriesVia;
  // Whether it carries a metal's thickness and conductivity, a via's thickness.
  std::function<bool(const TMetal&)> carriesMetalValues;
  std::function<bool(const TVia&)> carriesViaThickness;
};

struct StakDiff {
  std::vector<std::string> differences;  // one line each, in model order
  std::vector<std::string> notCompared;  // fields left out because a side cannot carry them
  bool Equal() const { return differences.empty(); }
};

// Dielectrics are matched in order from the top, metals and vias by layer name, else by name.
// Numbers differ when |a - b| > tolerance * max(|a|, |b|).
// The fields compared, and how, are those of the descriptions.
StakDiff DiffStaks(const Tstak& a, const Tstak& b, const CarriedFields& carriedA,
                   const CarriedFields& carriedB, double tolerance, const StakFields& fields = {});

}  // namespace model
