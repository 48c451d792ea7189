#include "lines/field_solver.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/str_util.h"

namespace lines {

namespace {

constexpr double kEpsilon0 = 8.8541878128e-12;
constexpr double kMu0 = 1.25663706212e-6;

// Cells at conductor edges against the line's smallest feature, at density 1.
constexpr double kEdgeCell = 1.0 / 20;
// Cells at a dielectric interface against the thinner of its two bands.
constexpr double kInterfaceCell = 1.0 / 3;
// Growth of the spacing per unit of distance from a refinement point, at density 1.
constexpr double kGrowth = 0.25;
// Coordinates closer than this fraction of the region are one grid line.
constexpr double kMerge = 1e-9;
// How far from a sheet's edge its charge is fitted to the edge's form, against the line's
// smallest feature.
constexpr double kEdgeReach = 0.25;

struct Key {
  double at = 0;
  double size = 0;  // the spacing wanted there
};

// Spacing wanted at t: the nearest key's size grown linearly with the distance, capped.
double Spacing(const std::vector<Key>& keys, double t, double growth, double cap) {
  double h = cap;
  for (const Key& key : keys) h = std::min(h, key.size + growth * std::fabs(t - key.at));
  return h;
}

// Grid lines through every key, with spacings following Spacing(): the number of cells of an
// interval is the integral of 1/h over it, and lines sit at equal steps of that integral.
std::vector<double> GradedLines(std::vector<Key> keys, double growth, double cap) {
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.at < b.at; });
  const double span = keys.back().at - keys.front().at;
  std::vector<Key> merged;
  for (const Key& key : keys) {
    if (!merged.empty() && key.at - merged.back().at <= kMerge * span) {
      merged.back().size = std::min(merged.back().size, key.size);
    } else {
      merged.push_back(key);
    }
  }
  std::vector<double> lines{merged.front().at};
  std::vector<double> xs, fs;
  for (size_t k = 0; k + 1 < merged.size(); ++k) {
    const double a = merged[k].at;
    const double b = merged[k + 1].at;
    xs.assign(1, a);
    fs.assign(1, 0.0);
    double t = a;
    while (t < b) {
      const double h = Spacing(merged, t, growth, cap);
      const double step = std::min(h / 8, b - t);
      const double mid = Spacing(merged, t + step / 2, growth, cap);
      t = step == b - t ? b : t + step;
      xs.push_back(t);
      fs.push_back(fs.back() + step / mid);
    }
    const double total = fs.back();
    const int cells = std::max(1, static_cast<int>(std::ceil(total - 1e-6)));
    size_t s = 0;
    for (int c = 1; c < cells; ++c) {
      const double f = total * c / cells;
      while (s + 1 < fs.size() && fs[s + 1] < f) ++s;
      const double u = (f - fs[s]) / (fs[s + 1] - fs[s]);
      lines.push_back(xs[s] + u * (xs[s + 1] - xs[s]));
    }
    lines.push_back(b);
  }
  return lines;
}

// What a node is: free, or held at a potential by a conductor.
struct NodeKind {
  int unknown = -1;    // index among the unknowns, or -1 when held
  double value = 0;    // potential when held
  int conductor = -1;  // index into the loss table; -1: no conductor (the odd mode's wall)
};

// ∮ρ² dl / Q² of every conductor face by kind, from the potential of a solve whose cells have
// the permittivity ε0·scale[row]. Each cell's half-link flux is the charge the field ends with
// on the stretch of surface beside it, half the cell's side long. Beyond a corner or a sheet's
// edge that stretch is no surface: its flux belongs to the node's real faces and is shared
// among them by length, so the corner's charge is neither lost nor spread over free space.
struct SurfaceLoss {
  std::vector<FaceFactors> factors;
  std::vector<FaceFactors> edgeFactors;
  double edgeReach = 0;
};

// The grid line at t (one exists: conductor faces are keys of the grid).
int FindLine(const std::vector<double>& lines, double t) {
  const auto it = std::lower_bound(lines.begin(), lines.end(), t - kMerge * 10 * lines.back());
  return static_cast<int>(it - lines.begin());
}

SurfaceLoss SurfaceLossFactors(const LineGeometry& g, const Grid& grid,
                               const std::vector<NodeKind>& nodes, const std::vector<double>& phi,
                               double charge_, const std::vector<double>& scale) {
  SurfaceLoss out;
  out.factors.assign(g.conductors.size() + 2, FaceFactors{0, 0, 0});
  out.edgeFactors = out.factors;
  if (!(charge_ > 0)) return out;
  const int nx = static_cast<int>(grid.x.size());
  const int nz = static_cast<int>(grid.z.size());
  // Per node and direction (0 right, 1 left, 2 up, 3 down).
  std::vector<double> q(nodes.size() * 4, 0.0), length(nodes.size() * 4, 0.0);
  std::vector<double> loose(nodes.size(), 0.0);
  auto add = [&](int n, int other, int partner, int dir, double flux, double stretch) {
    const NodeKind& node = nodes[n];
    if (node.conductor < 0 || node.unknown >= 0) return;
    if (nodes[other].conductor == node.conductor) return;
    if (nodes[partner].conductor == node.conductor && nodes[partner].unknown < 0) {
      q[static_cast<size_t>(n) * 4 + dir] += flux;
      length[static_cast<size_t>(n) * 4 + dir] += stretch * 1e-6;
    } else {
      loose[n] += flux;
    }
  };
  for (int j = 0; j + 1 < nz; ++j) {
    const double hz = grid.z[j + 1] - grid.z[j];
    const double eps = kEpsilon0 * scale[j];
    for (int i = 0; i + 1 < nx; ++i) {
      const double hx = grid.x[i + 1] - grid.x[i];
      const int n00 = j * nx + i, n10 = n00 + 1, n01 = n00 + nx, n11 = n01 + 1;
      const double wh = eps * hz / 2 / hx;
      const double wv = eps * hx / 2 / hz;
      add(n00, n10, n01, 0, wh * (phi[n00] - phi[n10]), hz / 2);
      add(n10, n00, n11, 1, wh * (phi[n10] - phi[n00]), hz / 2);
      add(n01, n11, n00, 0, wh * (phi[n01] - phi[n11]), hz / 2);
      add(n11, n01, n10, 1, wh * (phi[n11] - phi[n01]), hz / 2);
      add(n00, n01, n10, 2, wv * (phi[n00] - phi[n01]), hx / 2);
      add(n01, n00, n11, 3, wv * (phi[n01] - phi[n00]), hx / 2);
      add(n10, n11, n00, 2, wv * (phi[n10] - phi[n11]), hx / 2);
      add(n11, n10, n01, 3, wv * (phi[n11] - phi[n10]), hx / 2);
    }
  }
  // Each slot's charge with its node's loose flux shared out by length.
  for (size_t n = 0; n < nodes.size(); ++n) {
    if (nodes[n].conductor < 0 || nodes[n].unknown >= 0) continue;
    double total = 0;
    for (int dir = 0; dir < 4; ++dir) total += length[n * 4 + dir];
    if (!(total > 0)) continue;
    for (int dir = 0; dir < 4; ++dir) q[n * 4 + dir] += loose[n] * length[n * 4 + dir] / total;
  }

  // A sheet's edge: ρ ~ A/√r on each face, so ∫ρ² grows as ln(1/h) with the mesh. Within
  // kEdgeReach·scale of the edge the face's charge is fitted to ρ = A/√r + B·√r (its integral,
  // which the mesh gets right, at half the reach and the reach); the A²/r part is kept apart for
  // the frequency model to cut off physically, the rest is integrated here.
  const double reach = kEdgeReach * g.scale;
  out.edgeReach = reach;
  std::vector<bool> fitted(q.size(), false);
  for (size_t k = 0; k < g.conductors.size(); ++k) {
    const Conductor& c = g.conductors[k];
    if (c.z1 > c.z0) continue;
    const double tol = kMerge * 10 * g.xMax;
    std::vector<double> edges;
    if (c.x1 < g.xMax - tol) edges.push_back(c.x1);
    if (c.x0 > tol) edges.push_back(c.x0);
    for (int j = 0; j < nz; ++j) {
      if (std::fabs(grid.z[j] - c.z0) > kMerge * 10 * (g.zTop - g.zBottom)) continue;
      for (const int dir : {2, 3}) {
        for (double edge : edges) {
          // The face's nodes from the edge inwards, each with its stretch's far bound.
          std::vector<size_t> slots;
          std::vector<double> bounds;
          double reached = 0;
          for (int step = 0; step < nx && reached < reach; ++step) {
            const int i =
                edge == c.x1 ? FindLine(grid.x, edge) - step : FindLine(grid.x, edge) + step;
            if (i < 0 || i >= nx) break;
            const size_t n = static_cast<size_t>(j) * nx + i;
            if (nodes[n].conductor != static_cast<int>(k)) break;
            const size_t slot = n * 4 + dir;
            reached += length[slot] * 1e6;
            slots.push_back(slot);
            bounds.push_back(reached);
          }
          if (reached < reach || slots.size() < 2) continue;
          // The charge from the edge to r, interpolated in √r inside a node's stretch.
          auto charge = [&](double r) {
            double sum = 0, from = 0;
            for (size_t s = 0; s < slots.size(); ++s) {
              if (r <= bounds[s]) {
                return sum + q[slots[s]] * (std::sqrt(r) - std::sqrt(from)) /
                                 (std::sqrt(bounds[s]) - std::sqrt(from));
              }
              sum += q[slots[s]];
              from = bounds[s];
            }
            return sum;
          };
          const double r1 = reach * 1e-6 / 2, r2 = reach * 1e-6;
          const double c1 = charge(reach / 2), c2 = charge(reach);
          // C(r) = 2A√r + (2/3)B·r^(3/2) at r1 and r2.
          const double a11 = 2 * std::sqrt(r1), a12 = 2.0 / 3 * std::pow(r1, 1.5);
          const double a21 = 2 * std::sqrt(r2), a22 = 2.0 / 3 * std::pow(r2, 1.5);
          const double det = a11 * a22 - a12 * a21;
          const double a = (c1 * a22 - a12 * c2) / det;
          const double b = (a11 * c2 - a21 * c1) / det;
          const Face face = dir == 2 ? kTopFace : kBottomFace;
          out.edgeFactors[k][face] += a * a / (charge_ * charge_);
          out.factors[k][face] += (2 * a * b * r2 + b * b * r2 * r2 / 2) / (charge_ * charge_);
          // The stretch of the last node beyond the reach stays with the regular sum.
          const size_t last = slots.back();
          const double outside = q[last] - (c2 - (charge(bounds[slots.size() - 2])));
          const double outsideLength = (bounds.back() - reach) * 1e-6;
          if (outsideLength > 0)
            out.factors[k][face] += outside * outside / outsideLength / (charge_ * charge_);
          for (size_t slot : slots) fitted[slot] = true;
        }
      }
    }
  }

  constexpr Face kFaceOf[4] = {kSideFaces, kSideFaces, kTopFace, kBottomFace};
  for (size_t n = 0; n < nodes.size(); ++n) {
    if (nodes[n].conductor < 0 || nodes[n].unknown >= 0) continue;
    for (int dir = 0; dir < 4; ++dir) {
      const size_t slot = n * 4 + dir;
      if (!(length[slot] > 0) || fitted[slot]) continue;
      out.factors[nodes[n].conductor][kFaceOf[dir]] +=
          q[slot] * q[slot] / length[slot] / (charge_ * charge_);
    }
  }
  return out;
}

}  // namespace

double SurfaceResistance(double sigma, double thickness, double frequency) {
  if (!(frequency > 0) || !(sigma > 0) || model::ReachesInfLimit(sigma)) return 0;
  const double delta = 1 / std::sqrt(std::numbers::pi * frequency * kMu0 * sigma);
  const double t = thickness * 1e-6;
  const double fill = t > 0 ? 1 - std::exp(-t / (2 * delta)) : 1;
  return 1 / (sigma * delta * fill);
}

namespace {

// Keys through points along a side from fraction 0 to 1, spaced like grid lines from both ends
// and sized by their gaps, so that lines of x and z meet on the side: the grid's triangles then
// follow the slope exactly instead of a staircase.
void AddSlopeKeys(const Conductor& c, double edge, double growth, std::vector<Key>& xKeys,
                  std::vector<Key>& zKeys) {
  const double t = c.z1 - c.z0;
  for (const bool left : {true, false}) {
    const double inset = left ? c.topInsetLeft : c.topInsetRight;
    if (!(inset > 0) || !(t > 0)) continue;
    const double length = std::hypot(inset, t);
    const std::vector<double> s =
        GradedLines({{0, edge}, {length, edge}}, growth, std::max(edge, length / 4));
    auto add = [&](std::vector<Key>& keys, auto at) {
      for (size_t k = 0; k < s.size(); ++k) {
        const double before = k > 0 ? std::fabs(at(s[k]) - at(s[k - 1])) : 0;
        const double after = k + 1 < s.size() ? std::fabs(at(s[k + 1]) - at(s[k])) : 0;
        keys.push_back({at(s[k]), std::max({before, after, 1e-300})});
      }
    };
    add(xKeys, [&](double d) {
      const double u = d / length;
      return left ? c.x0 + u * inset : c.x1 - u * inset;
    });
    add(zKeys, [&](double d) { return c.z0 + d / length * t; });
  }
}

// Whether the point lies in the conductor (its trapezoid), with tolerances.
bool Inside(const Conductor& c, double x, double z, double tolX, double tolZ) {
  if (z < c.z0 - tolZ || z > c.z1 + tolZ) return false;
  const double t = c.z1 - c.z0;
  const double u = t > 0 ? std::clamp((z - c.z0) / t, 0.0, 1.0) : 0;
  return x >= c.x0 + u * c.topInsetLeft - tolX && x <= c.x1 - u * c.topInsetRight + tolX;
}

}  // namespace

Grid MakeGrid(const LineGeometry& g, double density) {
  const double edge = g.scale * kEdgeCell / (density * density);
  const double growth = kGrowth / density;
  Grid grid;
  std::vector<Key> slopeX, slopeZ;
  for (const Conductor& c : g.conductors) AddSlopeKeys(c, edge, growth, slopeX, slopeZ);
  {
    std::vector<Key> keys = slopeX;
    const double wall = g.xMax;
    // x = 0 is the symmetry line, or a far side wall of a broadside pair.
    keys.push_back({0, g.broadside ? wall : g.coupled ? edge * 4 : g.scale / 3 / density});
    keys.push_back({wall, wall});
    for (const Conductor& c : g.conductors) {
      keys.push_back({c.x0, edge});
      if (c.x1 < wall) keys.push_back({c.x1, edge});
    }
    grid.x = GradedLines(keys, growth, wall / 8 / density);
  }
  {
    std::vector<Key> keys = slopeZ;
    const double height = g.zTop - g.zBottom;
    keys.push_back({g.zBottom, g.below.present ? g.scale / density : height});
    keys.push_back({g.zTop, g.above.present ? g.scale / density : height});
    for (size_t b = 0; b + 1 < g.bands.size(); ++b) {
      const double thinner =
          std::min(g.bands[b].z1 - g.bands[b].z0, g.bands[b + 1].z1 - g.bands[b + 1].z0);
      keys.push_back({g.bands[b].z1, std::min(thinner * kInterfaceCell, g.scale) / density});
    }
    for (const Conductor& c : g.conductors) {
      keys.push_back({c.z0, edge});
      keys.push_back({c.z1, edge});
    }
    grid.z = GradedLines(keys, growth, height / 8 / density);
  }
  return grid;
}

FieldSolution SolveField(const LineGeometry& g, Symmetry symmetry, double density, double frequency,
                         std::array<double, 2> drive) {
  FieldSolution out;
  out.grid = MakeGrid(g, density);
  if (NodeCount(out.grid) > kMaxGridNodes) {
    throw LineError("the mesh would have " + std::to_string(NodeCount(out.grid)) +
                    " nodes, above the ceiling of " + std::to_string(kMaxGridNodes));
  }
  const std::vector<double>& xs = out.grid.x;
  const std::vector<double>& zs = out.grid.z;
  const int nx = static_cast<int>(xs.size());
  const int nz = static_cast<int>(zs.size());
  const double tolX = kMerge * 10 * g.xMax;
  const double tolZ = kMerge * 10 * (g.zTop - g.zBottom);

  // Loss table: the conductors, then the planes below and above.
  std::vector<double> rs;
  for (const Conductor& c : g.conductors) {
    // A resistive film carries its current through its whole thickness on both faces: each
    // face takes twice the sheet resistance, as a thin film's skin-effect value does.
    const bool film = c.sheetResistance > 0 && std::isfinite(c.sheetResistance) && frequency > 0;
    rs.push_back(film ? 2 * c.sheetResistance : SurfaceResistance(c.sigma, c.thickness, frequency));
  }
  const int belowIndex = static_cast<int>(rs.size());
  rs.push_back(SurfaceResistance(g.below.sigma, g.below.thickness, frequency));
  const int aboveIndex = static_cast<int>(rs.size());
  rs.push_back(SurfaceResistance(g.above.sigma, g.above.thickness, frequency));

  std::vector<NodeKind> nodes(static_cast<size_t>(nx) * nz);
  int unknowns = 0;
  for (int j = 0; j < nz; ++j) {
    for (int i = 0; i < nx; ++i) {
      NodeKind& node = nodes[static_cast<size_t>(j) * nx + i];
      bool held = false;
      for (size_t c = 0; c < g.conductors.size() && !held; ++c) {
        const Conductor& k = g.conductors[c];
        if (Inside(k, xs[i], zs[j], tolX, tolZ)) {
          held = true;
          node.conductor = static_cast<int>(c);
          node.value = k.role == Conductor::Role::Trace ? drive[k.trace == 1 ? 1 : 0] : 0;
        }
      }
      if (!held && j == 0 && g.below.present) {
        held = true;
        node.conductor = belowIndex;
      } else if (!held && j == nz - 1 && g.above.present) {
        held = true;
        node.conductor = aboveIndex;
      } else if (!held && i == 0 && symmetry == Symmetry::Odd) {
        held = true;
      }
      if (!held) node.unknown = unknowns++;
    }
  }
  out.unknowns = unknowns;

  // Cell permittivities by band.
  std::vector<int> cellBand(static_cast<size_t>(nz - 1));
  for (int j = 0; j + 1 < nz; ++j) {
    const double mid = (zs[j] + zs[j + 1]) / 2;
    int band = 0;
    while (band + 1 < static_cast<int>(g.bands.size()) && g.bands[band].z1 < mid) ++band;
    cellBand[j] = band;
  }

  // Every cell gives four links, each with the weight of its half of the cell.
  struct Link {
    int a, b;       // node indices
    double weight;  // geometric factor
    double length;  // the stretch of boundary the link's flux crosses, µm
    int cell;       // row of the cell, for its band
    bool vertical;  // along z
  };
  std::vector<Link> links;
  links.reserve(static_cast<size_t>(nx) * nz * 4);
  for (int j = 0; j + 1 < nz; ++j) {
    const double hz = zs[j + 1] - zs[j];
    for (int i = 0; i + 1 < nx; ++i) {
      const double hx = xs[i + 1] - xs[i];
      const int n00 = j * nx + i, n10 = n00 + 1, n01 = n00 + nx, n11 = n01 + 1;
      const double wh = hz / 2 / hx;
      const double wv = hx / 2 / hz;
      links.push_back({n00, n10, wh, hz / 2, j, false});
      links.push_back({n01, n11, wh, hz / 2, j, false});
      links.push_back({n00, n01, wv, hx / 2, j, true});
      links.push_back({n10, n11, wv, hx / 2, j, true});
    }
  }

  Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt;
  bool analysed = false;
  // The media of the solves: the dielectrics (εr), vacuum, and the magnetic problem (1/µr).
  enum class Medium { Dielectric, Vacuum, Magnetic };
  auto solve = [&](Medium medium, std::vector<double>& phi, double& capacitance,
                   std::vector<double>* bandEnergy) {
    std::vector<Eigen::Triplet<double>> triplets;
    triplets.reserve(static_cast<size_t>(unknowns) * 5);
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(unknowns);
    auto eps = [&](const Link& link) {
      const Band& band = g.bands[cellBand[link.cell]];
      switch (medium) {
        case Medium::Dielectric:
          return kEpsilon0 * band.erel;
        case Medium::Magnetic:
          return kEpsilon0 / band.mur;
        case Medium::Vacuum:
          break;
      }
      return kEpsilon0;
    };
    for (const Link& link : links) {
      const NodeKind& a = nodes[link.a];
      const NodeKind& b = nodes[link.b];
      const double w = link.weight * eps(link);
      if (a.unknown >= 0) {
        triplets.emplace_back(a.unknown, a.unknown, w);
        if (b.unknown >= 0) {
          triplets.emplace_back(a.unknown, b.unknown, -w);
        } else {
          rhs[a.unknown] += w * b.value;
        }
      }
      if (b.unknown >= 0) {
        triplets.emplace_back(b.unknown, b.unknown, w);
        if (a.unknown >= 0) {
          triplets.emplace_back(b.unknown, a.unknown, -w);
        } else {
          rhs[b.unknown] += w * a.value;
        }
      }
    }
    Eigen::SparseMatrix<double> matrix(unknowns, unknowns);
    matrix.setFromTriplets(triplets.begin(), triplets.end());
    // Scaled to order one: the factorisation's pivot test is absolute.
    matrix /= kEpsilon0;
    rhs /= kEpsilon0;
    // All solves share one pattern: its ordering is found once.
    if (!analysed) {
      ldlt.analyzePattern(matrix);
      analysed = true;
    }
    ldlt.factorize(matrix);
    if (ldlt.info() != Eigen::Success) throw LineError("the field could not be solved");
    Eigen::VectorXd solution = ldlt.solve(rhs);
    phi.resize(nodes.size());
    for (size_t n = 0; n < nodes.size(); ++n) {
      phi[n] = nodes[n].unknown >= 0 ? solution[nodes[n].unknown] : nodes[n].value;
    }
    capacitance = 0;
    if (bandEnergy) bandEnergy->assign(g.bands.size(), 0.0);
    for (const Link& link : links) {
      const double d = phi[link.a] - phi[link.b];
      const double e = link.weight * eps(link) * d * d;
      capacitance += e;
      if (bandEnergy) (*bandEnergy)[cellBand[link.cell]] += e;
    }
  };

  solve(Medium::Dielectric, out.potential, out.capacitance, &out.bandEnergyShare);
  for (double& e : out.bandEnergyShare) e /= out.capacitance;
  solve(Medium::Vacuum, out.vacuumPotential, out.vacuumCapacitance, nullptr);
  out.magneticCapacitance = out.vacuumCapacitance;
  std::vector<double> magneticPotential;
  const bool magnetic =
      std::any_of(g.bands.begin(), g.bands.end(), [](const Band& b) { return b.mur != 1; });
  if (magnetic) solve(Medium::Magnetic, magneticPotential, out.magneticCapacitance, nullptr);

  std::vector<double> scale(static_cast<size_t>(nz - 1), 1.0);
  if (magnetic) {
    for (int j = 0; j + 1 < nz; ++j) scale[j] = 1 / g.bands[cellBand[j]].mur;
  }
  SurfaceLoss loss =
      SurfaceLossFactors(g, out.grid, nodes, magnetic ? magneticPotential : out.vacuumPotential,
                         magnetic ? out.magneticCapacitance : out.vacuumCapacitance, scale);
  out.lossFactors = std::move(loss.factors);
  out.edgeFactors = std::move(loss.edgeFactors);
  out.edgeReach = loss.edgeReach;
  if (frequency > 0) {
    for (size_t k = 0; k < out.lossFactors.size(); ++k) {
      for (double factor : out.lossFactors[k]) out.surfaceResistance += rs[k] * factor;
    }
  }
  return out;
}

}  // namespace lines
