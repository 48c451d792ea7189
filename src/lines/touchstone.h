// The S-parameters of a length of line over a frequency sweep, as a Touchstone 1.0 file.
#pragma once

#include <array>
#include <complex>
#include <string>

#include "lines/line_calculator.h"

namespace lines {

enum class TouchstoneFormat { RealImaginary, MagnitudeAngle };

// S of `length` metres of a uniform line of impedance z0 and propagation constant gamma, both
// ports referred to `reference` ohms: {S11, S21} (the line is symmetric and reciprocal).
std::array<std::complex<double>, 2> LineSParameters(std::complex<double> z0,
                                                    std::complex<double> gamma, double length,
                                                    double reference);

// The file for `lengthMm` millimetres of the result's line at every frequency of its sweep,
// every port referred to `reference` ohms, frequencies in Hz. A single trace is a 2-port; a
// pair a 4-port with ports 1 and 2 at the near ends of its traces and 3 and 4 at their far
// ends (port 3 is trace 1's). Throws LineError without a sweep or for a length or reference
// not above 0.
std::string TouchstoneText(const LineResult& result, double lengthMm, double reference,
                           TouchstoneFormat format);

}  // namespace lines
