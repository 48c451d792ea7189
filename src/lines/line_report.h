// A line calculation as text for people (the command line, the editor's copy) and as JSON for
// scripts.
#pragma once

#include <optional>
#include <string>

#include "lines/line_calculator.h"

namespace lines {

// What a synthesis adds to the report: the target and the solves the search took.
struct SynthesisNote {
  double target = 0;
  int evaluations = 0;
};

// `value` rounded to `digits` significant digits, the same on every platform: the power of ten
// is built exactly, and a large value is divided by it rather than multiplied by its inverse.
double RoundToSignificant(double value, int digits);

// The line that says what the figures leave out.
extern const char* const kNotModelled;

// A short table: the line and its references, each figure with its unit, the error estimate,
// and what is not modelled. Lines end in "\n".
std::string LineReportText(const LineResult& result,
                           const std::optional<SynthesisNote>& synthesis = std::nullopt);

// One JSON object with the same content, numbers in SI units or µm as their keys say.
std::string LineReportJson(const LineResult& result,
                           const std::optional<SynthesisNote>& synthesis = std::nullopt);

// The figures of every frequency of the request as CSV: a header line, then one line per mode
// and frequency (mode "single", or "even" and "odd" for a pair), numbers in SI units.
std::string LineSweepCsv(const LineResult& result);

}  // namespace lines
