/*
 * Maps a colour index to a fixed ink and fill pattern, decides pixel by pixel where each pattern
 * carries ink, finds the index whose ink is nearest a colour, and derives a band colour from a
 * permittivity. SwatchOf and NearestColorIndex read the same table. PatternInk is plain arithmetic
 * on coordinates, so a swatch can be drawn at any size by asking it once per pixel.
 */
#include "model/pattern_swatches.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace model {

namespace {

using K = FillPattern;
// Entry i is what SwatchOf(i) returns. Inks and patterns recur across entries, so different
// indexes can look alike.
constexpr std::array<PatternSwatch, 56> kSwatches = {{
    {176, 48, 96, K::FallingDiagonals},
    {50, 205, 50, K::RisingDiagonals},
    {165, 42, 42, K::DiagonalLattice},
    {218, 112, 214, K::FineStipple},
    {255, 0, 0, K::DenseStipple},
    {160, 82, 45, K::DenseStipple},
    {178, 34, 34, K::SparseDots},
    {34, 139, 34, K::SparseDots},
    {250, 128, 114, K::FineCrossHatch},
    {135, 206, 235, K::FineDotGrid},
    {50, 205, 50, K::SparseDotGrid},
    {0, 0, 128, K::Checkerboard},
    {255, 0, 255, K::DotStipple},
    {255, 255, 0, K::DenseDots},
    {0, 0, 128, K::SmallOpenSquares},
    {176, 48, 96, K::ZigzagRows},
    {165, 42, 42, K::SmallCrosses},
    {218, 112, 214, K::SmallArrowMarks},
    {255, 0, 0, K::DottedDiagonals},
    {218, 165, 32, K::ChevronRows},
    {107, 142, 35, K::SmallCircles},
    {160, 32, 240, K::SmallDiamonds},
    {0, 0, 128, K::VerticalLines},
    {135, 206, 235, K::HorizontalLines},
    {50, 205, 50, K::SquareGrid},
    {0, 0, 128, K::DoubleGrid},
    {160, 32, 240, K::ThickRisingDiagonals},
    {0, 0, 128, K::ThickFallingDiagonals},
    {0, 0, 128, K::HorizontalDashes},
    {176, 48, 96, K::VerticalDashes},
    {0, 0, 128, K::FallingDiagonals},
    {255, 165, 0, K::RisingDiagonals},
    {0, 0, 128, K::DiagonalLattice},
    {255, 165, 0, K::SparseDots},
    {70, 130, 180, K::SparseDots},
    {165, 42, 42, K::DenseCrossHatch},
    {0, 0, 128, K::SparseDotGrid},
    {107, 142, 35, K::Checkerboard},
    {0, 0, 128, K::StaggeredDots},
    {50, 205, 50, K::DenseStipple},
    {34, 139, 34, K::SmallOpenSquares},
    {0, 0, 128, K::ZigzagRows},
    {210, 105, 30, K::FineDotGrid},
    {34, 139, 34, K::SmallCrosses},
    {218, 165, 32, K::SmallArrowMarks},
    {70, 130, 180, K::ChevronRows},
    {255, 165, 0, K::SmallCircles},
    {160, 82, 45, K::SmallDiamonds},
    {255, 127, 80, K::VerticalLines},
    {210, 105, 30, K::HorizontalLines},
    {139, 69, 0, K::SquareGrid},
    {255, 20, 147, K::ThickRisingDiagonals},
    {50, 205, 50, K::ThickFallingDiagonals},
    {176, 48, 96, K::HorizontalDashes},
    {50, 205, 50, K::VerticalDashes},
    {176, 48, 96, K::FallingDiagonals},
}};

// Keeps the remainder in 0 to n-1 even for a negative a, as x - y often is. For example, Mod(-3,
// 8) is 5, where -3 % 8 is -3.
int Mod(int a, int n) {
  return ((a % n) + n) % n;
}

}  // namespace

const PatternSwatch& SwatchOf(int colorIndex) {
  // Clamps rather than wraps, so -4 gives entry 0 and 99 gives entry 55.
  return kSwatches[static_cast<size_t>(std::clamp(colorIndex, 0, kSwatchCount - 1))];
}

bool PatternInk(FillPattern kind, int x, int y) {
  const int x8 = x % 8;
  const int y8 = y % 8;
  switch (kind) {
    case K::FallingDiagonals:
      return Mod(x - y, 8) == 0;
    case K::RisingDiagonals:
      return Mod(x + y, 8) == 7;
    case K::DiagonalLattice:
      return Mod(x - y, 8) == 0 || Mod(x + y, 8) == 7;
    case K::FineStipple:
      return Mod(x + 2 * y, 4) == 0;
    case K::DenseStipple:
      return (x + y) % 2 == 0;
    case K::SparseDots:
      return x8 >= 3 && x8 < 5 && y8 >= 3 && y8 < 5;
    case K::FineCrossHatch:
      return Mod(x - y, 4) == 0 || Mod(x + y, 4) == 3;
    case K::FineDotGrid:
      return x % 2 == 0 && y % 2 == 0;
    case K::SparseDotGrid:
      return x % 4 == 1 && y % 4 == 1;
    case K::Checkerboard:
      return (x / 4 + y / 4) % 2 == 0;
    case K::DotStipple:
      return (x % 4 == 0 && y % 4 == 0) || (x % 4 == 2 && y % 4 == 2);
    case K::DenseDots:
      return x % 4 >= 1 && x % 4 < 3 && y % 4 >= 1 && y % 4 < 3;
    case K::SmallOpenSquares:
      return (x8 >= 2 && x8 <= 6 && (y8 == 2 || y8 == 6)) ||
             (y8 >= 2 && y8 <= 6 && (x8 == 2 || x8 == 6));
    case K::ZigzagRows:
      // Draws a V across the tile: y8 is 1 at x8 = 4, rising to 5 at x8 = 0 and to 4 at x8 = 7.
      return y8 == 1 + std::abs(x8 - 4);
    case K::SmallCrosses:
      return (x8 == 4 && std::abs(y8 - 4) <= 2) || (y8 == 4 && std::abs(x8 - 4) <= 2);
    case K::SmallArrowMarks:
      return (x8 == 4 && y8 >= 2 && y8 <= 7) ||
             (std::abs(x8 - 4) <= 2 && y8 == 2 + std::abs(x8 - 4));
    case K::DottedDiagonals:
      return Mod(x + y, 6) == 5 && x % 2 == 0;
    case K::ChevronRows:
      return x8 >= 1 && y8 == 5 - std::abs(x8 - 4);
    case K::SmallCircles: {
      // Doubled offsets from the tile centre (4.5, 4.5) keep the ring test in integers. For
      // example, x8 = 3 and y8 = 6 give dx = -3, dy = 3, r2 = 18, which is inked.
      const int dx = 2 * x8 - 9;
      const int dy = 2 * y8 - 9;
      const int r2 = dx * dx + dy * dy;
      return r2 >= 10 && r2 <= 26;
    }
    case K::SmallDiamonds:
      return std::abs(x8 - 4) + std::abs(y8 - 4) == 2;
    case K::VerticalLines:
      return x % 4 == 1;
    case K::HorizontalLines:
      return y % 4 == 1;
    case K::SquareGrid:
      return x % 6 == 2 || y % 6 == 2;
    case K::DoubleGrid:
      return x8 == 1 || x8 == 3 || y8 == 1 || y8 == 3;
    case K::ThickRisingDiagonals:
      return Mod(x + y, 8) < 3;
    case K::ThickFallingDiagonals:
      return Mod(x - y, 8) < 3;
    case K::HorizontalDashes:
      // Draws dashes five pixels on and three off on every fourth row, shifted by 4 on alternate
      // rows. For example, row y = 5 has y / 4 = 1, so its dash covers x = 4 to 8.
      return y % 4 == 1 && Mod(x + (y / 4) % 2 * 4, 8) < 5;
    case K::VerticalDashes:
      return x % 4 == 1 && Mod(y + (x / 4) % 2 * 4, 8) < 5;
    case K::DenseCrossHatch:
      return x % 3 == 1 || y % 3 == 1;
    case K::StaggeredDots:
      return (x8 < 2 && y8 < 2) || (Mod(x8 - 4, 8) < 2 && Mod(y8 - 4, 8) < 2);
  }
  return false;
}

int NearestColorIndex(int r, int g, int b) {
  int best = 0;
  long bestDistance = -1;
  // The loop stops before the last entry, so results run 0 to 54. The strict < in the comparison
  // keeps the lowest of equal distances.
  for (int i = 0; i < kSwatchCount - 1; ++i) {
    const PatternSwatch& s = kSwatches[static_cast<size_t>(i)];
    const long distance = static_cast<long>(s.r - r) * (s.r - r) +
                          static_cast<long>(s.g - g) * (s.g - g) +
                          static_cast<long>(s.b - b) * (s.b - b);
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

std::array<int, 3> DielectricBandColor(double e) {
  // e = 0 would divide by zero; its limit from above saturates green and blue.
  const double inverse = e != 0 ? 1 / e : HUGE_VAL;
  // For e = 1: r = 250, g = 255 + 20 + 10 = 285, clamped to 255, and b = 15 + 100 + 250 = 365,
  // clamped to 255.
  double r = 250 - 30 * (e - 1);
  double g = 255 - 20 * (e - 1) + 20 * inverse + 10 * e;
  const double b = 15 * e + 100 + 250 * inverse;
  // Red rises and green falls faster only inside this band. For example, e = 4 adds 10 to red and
  // takes 20 from green.
  if (3.8 < e && e < 4.5) {
    r += 50 * (e - 3.8);
    g -= 100 * (e - 3.8);
  }
  auto channel = [](double c) {
    if (!(c >= 0)) return 0;  // NaN too
    if (c > 255) return 255;
    // Halves go to the even neighbour.
    const double rounded =
        std::fabs(c - std::trunc(c)) == 0.5 ? 2 * std::round(c / 2) : std::round(c);
    return static_cast<int>(rounded);
  };
  return {channel(r), channel(g), channel(b)};
}

}  // namespace model
