// The electrostatic field of a line's half cross-section on a graded rectangular grid: linear
// finite elements on the grid's right triangles (the five-point stencil with the cells'
// permittivities), solved with a sparse Cholesky factorisation.
#pragma once

#include <array>
#include <vector>

#include "lines/line_geometry.h"

namespace lines {

// Grid lines of the half cross-section, fine at conductor edges and growing geometrically away
// from them. `density` 1 is the coarse level; 2 halves every spacing.
struct Grid {
  std::vector<double> x;  // from 0 (the symmetry line) to the side wall
  std::vector<double> z;  // from the bottom to the top of the region
};
Grid MakeGrid(const LineGeometry& geometry, double density);

// The most grid nodes one solve takes (its memory grows with them): a finer mesh is not made,
// and a cross-section that needs more at its coarsest mesh is refused.
inline constexpr size_t kMaxGridNodes = 250000;
inline size_t NodeCount(const Grid& grid) {
  return grid.x.size() * grid.z.size();
}

// The symmetry line x = 0: a magnetic wall (even mode, and a single trace) or an electric wall at
// 0 V (odd mode of a pair).
enum class Symmetry { Even, Odd };

// Faces of a conductor by kind, for their roughness: top (facing +z), bottom, and the sides.
enum Face { kTopFace = 0, kBottomFace = 1, kSideFaces = 2 };
using FaceFactors = std::array<double, 3>;

struct FieldSolution {
  Grid grid;
  // Node (i, j) at [j * x.size() + i]: the potential with the trace at 1 V and all grounds at 0.
  std::vector<double> potential;
  std::vector<double> vacuumPotential;  // the same with every dielectric replaced by vacuum
  // Per-length capacitance of the trace in the half region, F/m: with the dielectrics and in
  // vacuum.
  double capacitance = 0;
  double vacuumCapacitance = 0;
  // Each band's share of the electric energy with the dielectrics, by LineGeometry::bands.
  std::vector<double> bandEnergyShare;
  // Σ SurfaceResistance·lossFactors at the solve's frequency, Ω/m (0 without one): the plain
  // skin-effect figure. The line's R comes from the frequency model (line_frequency.h), which
  // adds the DC floor, roughness and the sheets' edges.
  double surfaceResistance = 0;
  int unknowns = 0;
  // Per entry of the loss table (LineGeometry::conductors in order, then the plane below and the
  // plane above): ∮ρ² dl / Q² over its faces by kind, 1/m, Q the trace's charge. The current of
  // a quasi-TEM line follows the surface charge of the magnetic problem (the vacuum field, or
  // the 1/µr field when a band is magnetic), so R_skin = Σ Rs·factor. Frequency-free: one solve
  // serves every frequency.
  std::vector<FaceFactors> lossFactors;
  // The edges of sheets: A²/Q² (1/m) of ρ ≈ A/√r near each edge, by face, whose ∫ρ² from a
  // physical cut-off r_c to edgeReach (µm) is A²·ln(1 + edgeReach/r_c); lossFactors hold the
  // rest of those faces.
  std::vector<FaceFactors> edgeFactors;
  double edgeReach = 0;
  // The capacitance of the half region with 1/µr in place of εr (F/m): L = 1/(c0²·this). Equal
  // to vacuumCapacitance when no band is magnetic.
  double magneticCapacitance = 0;
};

// Solves the half cross-section with and without the dielectrics (and with 1/µr when a band is
// magnetic). `frequency` only sets surfaceResistance; the loss factors are the same at any.
// `drive` holds the potentials of the first and second trace of a broadside pair (another
// trace is the first).
FieldSolution SolveField(const LineGeometry& geometry, Symmetry symmetry, double density,
                         double frequency, std::array<double, 2> drive = {1, 1});

// The surface resistance of a conductor at a frequency: the skin effect, with the current of a
// face spread over at most half of the metal's thickness (so a thin metal tends to its DC sheet
// resistance). 0 for a lossless conductor or at 0 Hz.
double SurfaceResistance(double sigma, double thickness, double frequency);

}  // namespace lines
