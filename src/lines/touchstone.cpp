/*
 * Writes the S-parameters of a uniform length of line as Touchstone text. LineSParameters turns a
 * mode's impedance and propagation constant into S11 and S21 through the line's chain matrix.
 * TouchstoneText checks the length and reference, writes a comment line and the option line, then
 * one data block per frequency of the sweep. For a pair, the even and odd mode results are
 * combined into a symmetric 4-port matrix.
 */
#include "lines/touchstone.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

namespace lines {

namespace {

// As printf's %.10g in the C locale, in every locale.
std::string Number(double value) {
  // std::to_chars ignores the locale, so the decimal separator is always a point whatever the
  // global locale is.
  char text[32];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 10).ptr;
  return std::string(text, end);
}

std::string Pair(std::complex<double> s, TouchstoneFormat format) {
  if (format == TouchstoneFormat::MagnitudeAngle) {
    // The angle is converted from radians to degrees.
    return Number(std::abs(s)) + " " + Number(std::arg(s) * 180 / std::numbers::pi);
  }
  return Number(s.real()) + " " + Number(s.imag());
}

}  // namespace

std::array<std::complex<double>, 2> LineSParameters(std::complex<double> z0,
                                                    std::complex<double> gamma, double length,
                                                    double reference) {
  // The chain matrix of the line, turned into S against the reference at both ports.
  const std::complex<double> a = std::cosh(gamma * length);
  const std::complex<double> b = z0 * std::sinh(gamma * length);
  const std::complex<double> c = std::sinh(gamma * length) / z0;
  // For a symmetric line A equals D, so those terms cancel in S11, and AD − BC = 1 gives S21 =
  // 2/Δ. Example: with z0 equal to the reference, b/R equals c·R, so S11 = 0.
  const std::complex<double> delta = 2.0 * a + b / reference + c * reference;
  return {(b / reference - c * reference) / delta, 2.0 / delta};
}

std::string TouchstoneText(const LineResult& r, double lengthMm, double reference,
                           TouchstoneFormat format) {
  // The negated comparison also rejects NaN, which fails every comparison.
  if (!(lengthMm > 0) || !std::isfinite(lengthMm)) {
    throw LineError("the line's length must be above 0 mm, not " + Number(lengthMm));
  }
  if (!(reference > 0) || !std::isfinite(reference)) {
    throw LineError("the reference impedance must be above 0 Ω, not " + Number(reference));
  }
  // For a pair, the even sweep sets the number of frequencies, and the odd sweep is read at the
  // same index.
  const ModeFigures& first = r.coupled() ? r.even : r.single;
  if (first.sweep.empty()) throw LineError("S-parameters need at least one frequency");
  // Converted to metres, the length unit LineSParameters takes.
  const double length = lengthMm * 1e-3;
  std::ostringstream out;
  out << "! S-parameters of " << Number(lengthMm) << " mm of " << r.geometry.metal
      << ", W = " << Number(r.request.width) << " um";
  if (r.request.spacing) out << ", S = " << Number(*r.request.spacing) << " um";
  out << (r.coupled() ? ": a pair; ports 1, 2 near ends of traces 1, 2; 3, 4 their far ends\n"
                      : ": port 1 near end, port 2 far end\n");
  out << "# Hz S " << (format == TouchstoneFormat::MagnitudeAngle ? "MA" : "RI") << " R "
      << Number(reference) << '\n';
  for (size_t i = 0; i < first.sweep.size(); ++i) {
    const double f = first.sweep[i].frequency;
    if (!r.coupled()) {
      const FrequencyPoint& p = r.single.sweep[i];
      const auto s = LineSParameters(p.z0, p.gamma, length, reference);
      // A 2-port's line is S11 S21 S12 S22.
      out << Number(f) << ' ' << Pair(s[0], format) << ' ' << Pair(s[1], format) << ' '
          << Pair(s[1], format) << ' ' << Pair(s[0], format) << '\n';
      continue;
    }
    const FrequencyPoint& e = r.even.sweep[i];
    const FrequencyPoint& o = r.odd.sweep[i];
    const auto se = LineSParameters(e.z0, e.gamma, length, reference);
    const auto so = LineSParameters(o.z0, o.gamma, length, reference);
    // The symmetric pair: single-ended S from the even and odd modes.
    const std::complex<double> reflect = (se[0] + so[0]) / 2.0, near = (se[0] - so[0]) / 2.0;
    const std::complex<double> through = (se[1] + so[1]) / 2.0, far = (se[1] - so[1]) / 2.0;
    // Ports 1 and 2 are the near ends and 3 and 4 the far ends, with port 3 on trace 1. So S13 is
    // the through path and S14 the far-end coupling, and the matrix is symmetric.
    const std::complex<double> s[4][4] = {{reflect, near, through, far},
                                          {near, reflect, far, through},
                                          {through, far, reflect, near},
                                          {far, through, near, reflect}};
    for (int row = 0; row < 4; ++row) {
      // Each matrix row is one text line; the frequency stands only on the first, and later lines
      // start with a space instead.
      out << (row == 0 ? Number(f) : std::string(" "));
      for (int col = 0; col < 4; ++col) out << ' ' << Pair(s[row][col], format);
      out << '\n';
    }
  }
  return out.str();
}

}  // namespace lines
