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
  auto solve = [&](bool vacuum, std::vector<double>& phi, double& capacitance,
                   std::vector<double>* bandEnergy) {
    std::vector<Eigen::Triplet<double>> triplets;
    triplets.reserve(static_cast<size_t>(unknowns) * 5);
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(unknowns);
    auto eps = [&](const Link& link) {
      return vacuum ? kEpsilon0 : kEpsilon0 * g.bands[cellBand[link.cell]].erel;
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
    // Both solves share one pattern: its ordering is found once.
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

  solve(false, out.potential, out.capacitance, &out.bandEnergyShare);
  for (double& e : out.bandEnergyShare) e /= out.capacitance;
  solve(true, out.vacuumPotential, out.vacuumCapacitance, nullptr);

  if (frequency > 0) {
    // Surface charge of the vacuum field on each conductor face: the flux of the links leaving
    // a held node, by direction; the current of a quasi-TEM line follows that charge.
    std::vector<double> charge(nodes.size() * 4, 0.0), length(nodes.size() * 4, 0.0);
    const std::vector<double>& phi = out.vacuumPotential;
    for (const Link& link : links) {
      const double flux = link.weight * kEpsilon0 * (phi[link.a] - phi[link.b]);
      if (flux == 0) continue;
      for (int end = 0; end < 2; ++end) {
        const int n = end == 0 ? link.a : link.b;
        const int other = end == 0 ? link.b : link.a;
        if (nodes[n].conductor < 0 || nodes[n].unknown >= 0) continue;
        if (nodes[other].conductor == nodes[n].conductor) continue;
        // Direction: 0 right, 1 left, 2 up, 3 down.
        const int dir = link.vertical ? (other > n ? 2 : 3) : (other > n ? 0 : 1);
        const size_t slot = static_cast<size_t>(n) * 4 + dir;
        charge[slot] += end == 0 ? flux : -flux;
        length[slot] += link.length * 1e-6;
      }
    }
    double sum = 0;
    for (size_t n = 0; n < nodes.size(); ++n) {
      if (nodes[n].conductor < 0 || nodes[n].unknown >= 0) continue;
      const double r = rs[nodes[n].conductor];
      if (r == 0) continue;
      for (int dir = 0; dir < 4; ++dir) {
        const size_t slot = n * 4 + dir;
        if (length[slot] > 0) sum += r * charge[slot] * charge[slot] / length[slot];
      }
    }
    out.surfaceResistance = sum / (out.vacuumCapacitance * out.vacuumCapacitance);
  }
  return out;
}

}  // namespace lines
