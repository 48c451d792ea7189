// The fill patterns behind a metal's or via's colour index: each index is one ink colour drawn
// in one pattern on white. The dialogs show them, the layer exports take their colours.
#pragma once

#include <array>

namespace model {

enum class FillPattern {
  FallingDiagonals,
  RisingDiagonals,
  DiagonalLattice,
  FineStipple,
  DenseStipple,
  SparseDots,
  FineCrossHatch,
  FineDotGrid,
  SparseDotGrid,
  Checkerboard,
  DotStipple,
  DenseDots,
  SmallOpenSquares,
  ZigzagRows,
  SmallCrosses,
  SmallArrowMarks,
  DottedDiagonals,
  ChevronRows,
  SmallCircles,
  SmallDiamonds,
  VerticalLines,
  HorizontalLines,
  SquareGrid,
  DoubleGrid,
  ThickRisingDiagonals,
  ThickFallingDiagonals,
  HorizontalDashes,
  VerticalDashes,
  DenseCrossHatch,
  StaggeredDots,
};

struct PatternSwatch {
  int r, g, b;  // the ink
  FillPattern kind;
};

// Indexes 0 to 55; 55 repeats 0. A colour index outside that range is taken as the nearest end.
const PatternSwatch& SwatchOf(int colorIndex);
inline constexpr int kSwatchCount = 56;
// New entries take their patterns in turn from the first 54, and the dialogs' pattern buttons
// show a colour index modulo the same count.
inline constexpr int kPatternCycle = 54;

// Whether pixel (x, y) of a pattern, counted from its top-left corner, carries ink. Every
// pattern repeats within 24 pixels.
bool PatternInk(FillPattern kind, int x, int y);

// The colour index (0 to 54) whose ink is nearest to the colour; the lowest of equals.
int NearestColorIndex(int r, int g, int b);

// The fill of a dielectric band with relative permittivity e, as red, green and blue: the
// cross-section draws it, and files that want a colour for every dielectric take it.
std::array<int, 3> DielectricBandColor(double e);

}  // namespace model
