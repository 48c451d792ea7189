// The line command: impedance and losses of a trace on a stack-up's metal, or the width for a
// target impedance, from the line calculator.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/stak.h"

namespace cli {

struct LineOptions {
  std::string metal;
  std::optional<double> width;  // µm; with a target, where the search starts
  std::optional<double> spacing;
  std::optional<double> gap;
  std::string above;  // empty: the default reference; "none" or a level
  std::string below;
  // Hz: one value, a comma list, or a sweep START:STOP:N (spaced by `sweep`, lin or log).
  std::string frequencies;
  std::string sweep = "lin";
  std::optional<double> target;               // Ω: Z0 of a single trace, Zdiff of a pair
  std::string format = "text";                // or json, csv
  std::optional<double> roughness;            // µm RMS, every face
  std::string roughnessModel = "hammerstad";  // or groiss
  std::optional<double> length;               // mm, for the Touchstone file
  std::string touchstone;                     // a .s2p (single trace) or .s4p (pair) to write
  double reference = 50;                      // Ω of every Touchstone port
  std::string touchstoneFormat = "ri";        // or ma
  bool asSheet = false;                       // every metal as a zero-thickness sheet
  std::optional<double> etchFactor;
  std::optional<double> topWidth;  // µm
  // A broadside pair: the second trace's metal, width and centre offset (µm).
  std::string metal2;
  std::optional<double> width2;
  double offset2 = 0;
};

// The whole text as a number, as strtod reads it in the C locale (a point before the decimals,
// "inf" and "nan" too), whatever locale the process runs in; false when it is none or out of
// the range of a double.
bool ReadNumber(std::string_view text, double& value);

// The frequencies of the --freq text, Hz; throws std::invalid_argument naming what is wrong.
// A single value may be 0 (no losses); the values of a list or a sweep are above 0.
std::vector<double> ParseFrequencies(const std::string& text, const std::string& sweep);

// What is wrong with the options before any file is read; empty when nothing is.
std::string LineUsageProblem(const LineOptions& options);

// Solves the line and prints the report. Throws lines::LineError when the stack-up cannot be
// solved for the request.
void RunLine(const model::Tstak& stak, const LineOptions& options, std::ostream& out);

}  // namespace cli
