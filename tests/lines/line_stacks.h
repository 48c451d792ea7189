// Small stack-ups for the line calculator's tests, written as native lines.
#pragma once

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "model/stak.h"

namespace line_tests {

inline model::Tstak StackOf(const std::vector<std::string>& lines) {
  model::Tstak stak;
  for (const std::string& line : lines) stak.ParseStakString(line);
  stak.SetDependencies();
  return stak;
}

// A stack-up of the examples folder.
inline model::Tstak ExampleStack(const std::string& name) {
  model::Tstak stak;
  std::ifstream in(STAKWISE_EXAMPLES "/" + name, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    stak.ParseStakString(line);
  }
  stak.SetDependencies();
  return stak;
}

// The 4-layer board of the examples folder.
inline model::Tstak ExampleBoard() {
  return ExampleStack("rf_board_4layer.stak");
}

// A centred stripline: two layers of permittivity er, each b/2 thick, planes on both outer faces
// and a zero-thickness trace "T" between them.
inline model::Tstak Stripline(double b, double er) {
  const std::string half = std::to_string(b / 2);
  const std::string e = std::to_string(er);
  return StackOf({"DIEL " + half + " " + e + " 1 0 0 0 \"upper\"",
                  "DIEL " + half + " " + e + " 1 0 0 0 \"lower\"",
                  "METAL P_TOP 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" INF 0 0 2 \"Default\"",
                  "METAL T 0 0 0 0 0 2 \"Cu\" 0 \"Normal\" INF 0 0 2 \"Default\"",
                  "METAL P_BOT 0 0 0 0 0 3 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""});
}

// The complete elliptic integral of the first kind by the arithmetic-geometric mean.
inline double EllipticK(double k) {
  double a = 1, b = std::sqrt(1 - k * k);
  for (int i = 0; i < 60 && std::fabs(a - b) > 1e-15 * a; ++i) {
    const double next = (a + b) / 2;
    b = std::sqrt(a * b);
    a = next;
  }
  return std::numbers::pi / (2 * a);
}

inline constexpr double kEta0 = 376.730313668;

// The arithmetic-geometric mean of 1 and x.
inline double Agm(double x) {
  double a = 1, b = x;
  for (int i = 0; i < 80 && std::fabs(a - b) > 1e-15 * a; ++i) {
    const double next = (a + b) / 2;
    b = std::sqrt(a * b);
    a = next;
  }
  return a;
}

// Z of a centred zero-thickness stripline of W/b = 2x/π (modulus tanh x), without the
// cancellation of 1 - tanh² for wide strips: K(k')/K(k) = AGM(1, k')/AGM(1, k) with
// k' = 1/cosh x, and (π/2)/(x + ln 2) where cosh overflows.
inline double WideStriplineZ(double x, double er) {
  const double ratio = x > 30 ? (std::numbers::pi / 2) / (x + std::log(2.0))
                              : Agm(1 / std::cosh(x)) / Agm(std::tanh(x));
  return 376.730313668 / (4 * std::sqrt(er)) * ratio;
}

// Z of a zero-thickness stripline mode whose conformal map has modulus k.
inline double StriplineZ(double k, double er) {
  return kEta0 / (4 * std::sqrt(er)) * EllipticK(std::sqrt(1 - k * k)) / EllipticK(k);
}

}  // namespace line_tests
