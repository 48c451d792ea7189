// The line command: impedance and losses of a trace on a stack-up's metal, or the width for a
// target impedance, from the line calculator.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "model/stak.h"

namespace cli {

struct LineOptions {
  std::string metal;
  std::optional<double> width;  // µm; with a target, where the search starts
  std::optional<double> spacing;
  std::optional<double> gap;
  std::string above;  // empty: the default reference; "none" or a level
  std::string below;
  double frequency = 0;          // Hz
  std::optional<double> target;  // Ω: Z0 of a single trace, Zdiff of a pair
  std::string format = "text";   // or json
  bool asSheet = false;          // every metal as a zero-thickness sheet
  std::optional<double> etchFactor;
  std::optional<double> topWidth;  // µm
  // A broadside pair: the second trace's metal, width and centre offset (µm).
  std::string metal2;
  std::optional<double> width2;
  double offset2 = 0;
};

// What is wrong with the options before any file is read; empty when nothing is.
std::string LineUsageProblem(const LineOptions& options);

// Solves the line and prints the report. Throws lines::LineError when the stack-up cannot be
// solved for the request.
void RunLine(const model::Tstak& stak, const LineOptions& options, std::ostream& out);

}  // namespace cli
