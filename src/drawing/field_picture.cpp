#include "drawing/field_picture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <unordered_map>

#include "drawing/svg_writer.h"

namespace drawing {

namespace {

// Pixels per colour sample: the colour is smooth, and SVG files embed the samples.
constexpr int kSampleStep = 2;
// Equipotential lines at every tenth of the trace's potential.
constexpr int kLevels = 10;
// Polyline points nearer than this to the last one kept add nothing visible.
constexpr double kMinStep = 0.5;

using View = FieldView;

// A broadside pair's view: centred on the pair, with room around both traces.
View BroadsideView(const lines::LineGeometry& g, int width, int height) {
  double x0 = HUGE_VAL, x1 = -HUGE_VAL;
  for (const lines::Conductor& c : g.conductors) {
    x0 = std::min(x0, c.x0);
    x1 = std::max(x1, c.x1);
  }
  const double lower = std::min(g.traceZ0, g.trace2Z0);
  const double upper = std::max(g.traceZ1, g.trace2Z1);
  double reach = std::max((x1 - x0) / 2, upper - lower);
  if (g.below.present) reach = std::max(reach, lower - g.below.z);
  if (g.above.present) reach = std::max(reach, g.above.z - upper);
  const double halfX = (x1 - x0) / 2 + reach;
  const double z0 = std::max(g.zBottom - reach / 10, lower - 1.5 * reach);
  const double z1 = std::min(g.zTop + reach / 10, upper + 1.5 * reach);
  View v;
  v.scale = std::min(width / (2 * halfX), height / (z1 - z0));
  v.left = (x0 + x1) / 2 - width / (2 * v.scale);
  v.top = (z0 + z1) / 2 + height / (2 * v.scale);
  return v;
}

View ViewOf(const lines::LineGeometry& g, int width, int height) {
  if (g.broadside) return BroadsideView(g, width, height);
  const lines::Conductor& trace = g.conductors.front();
  const double outer = trace.x1 + (g.conductors.size() > 1 ? g.conductors[1].x0 - trace.x1 : 0);
  double reach = outer;
  if (g.below.present) reach = std::max(reach, g.traceZ0 - g.below.z);
  if (g.above.present) reach = std::min(std::max(reach, g.above.z - g.traceZ1), 3 * reach);
  const double halfX = outer + reach;
  const double z0 = std::max(g.zBottom - reach / 10, g.traceZ0 - 1.5 * reach);
  const double z1 = std::min(g.zTop + reach / 10, g.traceZ1 + 1.5 * reach);
  View v;
  v.scale = std::min(width / (2 * halfX), height / (z1 - z0));
  v.left = -width / (2 * v.scale);
  v.top = (z0 + z1) / 2 + height / (2 * v.scale);
  return v;
}

// Bilinear potential at (x, z) of the half-region grid; x >= 0.
double PotentialAt(const lines::FieldSolution& f, double x, double z) {
  const auto& xs = f.grid.x;
  const auto& zs = f.grid.z;
  const size_t i = static_cast<size_t>(
      std::clamp<long>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin() - 1, 0,
                       static_cast<long>(xs.size()) - 2));
  const size_t j = static_cast<size_t>(
      std::clamp<long>(std::upper_bound(zs.begin(), zs.end(), z) - zs.begin() - 1, 0,
                       static_cast<long>(zs.size()) - 2));
  const double u = std::clamp((x - xs[i]) / (xs[i + 1] - xs[i]), 0.0, 1.0);
  const double w = std::clamp((z - zs[j]) / (zs[j + 1] - zs[j]), 0.0, 1.0);
  const size_t nx = xs.size();
  auto at = [&](size_t a, size_t b) { return f.potential[b * nx + a]; };
  return (1 - u) * (1 - w) * at(i, j) + u * (1 - w) * at(i + 1, j) + (1 - u) * w * at(i, j + 1) +
         u * w * at(i + 1, j + 1);
}

struct Point {
  double x = 0, z = 0;
};

// The lines where the half region's potential crosses `level`, by marching squares on the
// solver's grid (the potential is bilinear in each cell), chained into polylines.
std::vector<std::vector<Point>> Contours(const lines::FieldSolution& f, double level) {
  const auto& xs = f.grid.x;
  const auto& zs = f.grid.z;
  const long nx = static_cast<long>(xs.size());
  const long nz = static_cast<long>(zs.size());
  const auto& phi = f.potential;
  // An edge is named by its first node and its direction: 2n along x, 2n + 1 along z.
  auto crossing = [&](long edge) {
    const long a = edge / 2;
    const long b = edge % 2 ? a + nx : a + 1;
    const double t = (level - phi[a]) / (phi[b] - phi[a]);
    const Point pa{xs[a % nx], zs[a / nx]};
    const Point pb{xs[b % nx], zs[b / nx]};
    return Point{pa.x + t * (pb.x - pa.x), pa.z + t * (pb.z - pa.z)};
  };
  std::vector<std::array<long, 2>> segments;
  for (long j = 0; j + 1 < nz; ++j) {
    for (long i = 0; i + 1 < nx; ++i) {
      const long n00 = j * nx + i, n10 = n00 + 1, n01 = n00 + nx, n11 = n01 + 1;
      const std::array<long, 4> corner{n00, n10, n11, n01};
      // Bottom, right, top and left edges: each joins corner k and corner k + 1.
      const std::array<long, 4> edge{2 * n00, 2 * n10 + 1, 2 * n01, 2 * n00 + 1};
      std::array<bool, 4> high{};
      for (int k = 0; k < 4; ++k) high[k] = phi[corner[k]] >= level;
      std::vector<long> cut;
      for (int k = 0; k < 4; ++k) {
        if (high[k] != high[(k + 1) % 4]) cut.push_back(edge[k]);
      }
      if (cut.size() == 2) {
        segments.push_back({cut[0], cut[1]});
      } else if (cut.size() == 4) {
        // A saddle: the cell's mean decides which pair of opposite corners is joined.
        const double mean = (phi[n00] + phi[n10] + phi[n11] + phi[n01]) / 4;
        if ((mean >= level) == high[0]) {
          segments.push_back({edge[0], edge[1]});  // cuts off the lower right corner
          segments.push_back({edge[2], edge[3]});  // and the upper left one
        } else {
          segments.push_back({edge[3], edge[0]});
          segments.push_back({edge[1], edge[2]});
        }
      }
    }
  }
  // Chain segments through their shared edges (an edge lies in at most two cells).
  std::unordered_map<long, std::vector<size_t>> at;
  for (size_t s = 0; s < segments.size(); ++s) {
    for (long e : segments[s]) at[e].push_back(s);
  }
  std::vector<bool> used(segments.size(), false);
  std::vector<std::vector<Point>> lines;
  for (size_t s = 0; s < segments.size(); ++s) {
    if (used[s]) continue;
    used[s] = true;
    std::vector<long> forward{segments[s][1]};
    std::vector<long> backward{segments[s][0]};
    for (std::vector<long>* chain : {&forward, &backward}) {
      while (true) {
        const long end = chain->back();
        size_t next = segments.size();
        for (size_t t : at[end]) {
          if (!used[t]) next = t;
        }
        if (next == segments.size()) break;
        used[next] = true;
        chain->push_back(segments[next][0] == end ? segments[next][1] : segments[next][0]);
      }
    }
    std::vector<Point> line;
    for (auto e = backward.rbegin(); e != backward.rend(); ++e) line.push_back(crossing(*e));
    for (long e : forward) line.push_back(crossing(e));
    lines.push_back(std::move(line));
  }
  return lines;
}

// The parts of a polyline on the picture as scene polylines, with points too close together
// dropped and the rest rounded to a tenth of a pixel.
void AddPolyline(Scene& scene, const std::vector<ScenePoint>& points) {
  auto inside = [&](const ScenePoint& p) {
    return p.x >= -1 && p.x <= scene.width + 1 && p.y >= -1 && p.y <= scene.height + 1;
  };
  auto round = [](ScenePoint p) {
    return ScenePoint{std::round(p.x * 10) / 10, std::round(p.y * 10) / 10};
  };
  ScenePolyline line{{}, kEquipotential, 1};
  auto flush = [&] {
    if (line.points.size() >= 2) scene.primitives.emplace_back(line);
    line.points.clear();
  };
  for (size_t k = 1; k < points.size(); ++k) {
    if (!inside(points[k - 1]) && !inside(points[k])) {
      flush();
      continue;
    }
    if (line.points.empty()) line.points.push_back(round(points[k - 1]));
    const ScenePoint p = round(points[k]);
    const ScenePoint& last = line.points.back();
    const bool end = k + 1 == points.size() || !inside(points[k]);
    if (end || std::hypot(p.x - last.x, p.y - last.y) >= kMinStep) line.points.push_back(p);
  }
  flush();
}

SceneRectangle Filled(int x1, int y1, int x2, int y2, Color color) {
  return SceneRectangle{x1, y1, x2, y2, BrushStyle::Solid, color, color, 1, PenMode::Copy};
}

// The bar and its label on a white box in the lower left corner, sized with the picture.
void AddScaleBar(Scene& scene, const View& view) {
  const double length = ScaleBarLength(scene.width / view.scale);
  if (!(length > 0)) return;
  const int bar = static_cast<int>(std::lround(length * view.scale));
  const int margin = std::max(6, scene.width / 60);
  const int thick = std::max(3, scene.width / 240);
  const std::string text = ScaleBarText(length);
  const int textWidth = EstimatedTextWidth(text, scene.fontPixelSize);
  const int textHeight = scene.fontPixelSize + scene.fontPixelSize / 3;
  const int pad = margin / 2;
  const int boxRight = margin + std::max(bar, textWidth) + 2 * pad;
  const int boxTop = scene.height - margin - 2 * pad - thick - textHeight - pad;
  if (boxTop < 0 || boxRight >= scene.width) return;
  scene.primitives.emplace_back(
      Filled(margin, boxTop, boxRight, scene.height - margin - 1, kWhite));
  const int barTop = scene.height - margin - pad - thick;
  scene.primitives.emplace_back(
      Filled(margin + pad, barTop, margin + pad + bar - 1, barTop + thick - 1, kScaleBar));
  SceneLabel label;
  label.x = margin + pad;
  label.y = boxTop + pad;
  label.fontColor = kScaleBar;
  label.text = text;
  scene.primitives.emplace_back(std::move(label));
}

// A conductor as filled pixels: a rectangle, or an etched trace's trapezoid row by row (each
// pixel row as wide as the trapezoid at the row's middle). `mirror` -1 draws its mirror image.
void AddConductor(Scene& scene, const View& view, const lines::Conductor& c, double mirror) {
  auto columns = [&](double xa, double xb) {
    const double a = view.Px(mirror * xa), b = view.Px(mirror * xb);
    const int x1 = static_cast<int>(std::floor(std::min(a, b)));
    const int x2 = static_cast<int>(std::ceil(std::max(a, b))) - 1;
    return std::pair{x1, std::max(x1, x2)};
  };
  const int y1 = static_cast<int>(std::floor(view.Py(c.z1)));
  int y2 = static_cast<int>(std::ceil(view.Py(c.z0))) - 1;
  const double t = c.z1 - c.z0;
  if (y2 <= y1 || !(t > 0) || (c.topInsetLeft <= 0 && c.topInsetRight <= 0)) {
    if (y2 <= y1) y2 = y1 + 1;  // a sheet two pixels thick
    const auto [x1, x2] = columns(c.x0, c.x1);
    scene.primitives.emplace_back(Filled(x1, y1, x2, y2, kFieldConductor));
    return;
  }
  // Rows outside the picture add nothing.
  for (int y = std::max(y1, -1); y <= std::min(y2, scene.height); ++y) {
    const double z = view.top - (y + 0.5) / view.scale;
    const double u = std::clamp((z - c.z0) / t, 0.0, 1.0);
    const auto [x1, x2] = columns(c.x0 + u * c.topInsetLeft, c.x1 - u * c.topInsetRight);
    scene.primitives.emplace_back(Filled(x1, y, x2, y, kFieldConductor));
  }
}

}  // namespace

FieldView FieldPictureView(const lines::LineGeometry& geometry, int width, int height) {
  return ViewOf(geometry, width, height);
}

double ScaleBarLength(double across) {
  if (!(across > 0) || !std::isfinite(across)) return 0;
  const double most = across / 5;
  const double decade = std::pow(10.0, std::floor(std::log10(most)));
  for (double step : {5.0, 2.0, 1.0}) {
    // A hair of slack: a fifth that is exactly round must not fall to the next step down.
    if (step * decade <= most * (1 + 1e-12)) return step * decade;
  }
  return decade;
}

std::string ScaleBarText(double length) {
  // As printf's %g in the C locale: the picture's point is no comma in a German session.
  char text[32];
  const auto end =
      std::to_chars(text, text + sizeof text, length, std::chars_format::general, 6).ptr;
  return std::string(text, end) + " µm";
}

Color PotentialColor(double volts) {
  const double a = std::clamp(std::fabs(volts), 0.0, 1.0);
  const auto fade = static_cast<std::uint8_t>(std::lround(255 * (1 - a)));
  return volts >= 0 ? Color{255, fade, fade} : Color{fade, fade, 255};
}

Scene DrawFieldPicture(const lines::LineGeometry& g, const lines::FieldSolution& field, int width,
                       int height, bool mesh) {
  Scene scene;
  scene.width = width;
  scene.height = height;
  // The labels grow with a large picture (an export), as everything else does.
  scene.fontPixelSize = std::max(11, width / 80);
  if (width <= 0 || height <= 0) return scene;
  scene.primitives.emplace_back(Filled(0, 0, width - 1, height - 1, kFieldOutside));
  if (field.potential.empty() || g.conductors.empty()) return scene;
  const View view = ViewOf(g, width, height);
  const double sign = g.coupled ? -1 : 1;  // the left half of a pair is its mirror image
  // A broadside pair is solved on the whole cross-section, from x = 0 to xMax: nothing mirrored.
  const bool whole = g.broadside;
  const std::vector<double> mirrors = whole ? std::vector<double>{1} : std::vector<double>{1, -1};

  // The solved region on the picture, in whole pixels.
  const int left = std::max(0, static_cast<int>(std::floor(view.Px(whole ? 0 : -g.xMax))));
  const int right = std::min(width, static_cast<int>(std::ceil(view.Px(g.xMax))));
  const int top = std::max(0, static_cast<int>(std::floor(view.Py(g.zTop))));
  const int bottom = std::min(height, static_cast<int>(std::ceil(view.Py(g.zBottom))));
  if (right > left && bottom > top) {
    SceneRaster raster;
    raster.left = left;
    raster.top = top;
    raster.width = right - left;
    raster.height = bottom - top;
    raster.columns = (raster.width + kSampleStep - 1) / kSampleStep;
    raster.rows = (raster.height + kSampleStep - 1) / kSampleStep;
    raster.samples.reserve(static_cast<size_t>(raster.columns) * raster.rows);
    for (int r = 0; r < raster.rows; ++r) {
      const double py = top + (r + 0.5) * raster.height / raster.rows;
      const double z = view.top - py / view.scale;
      for (int c = 0; c < raster.columns; ++c) {
        const double px = left + (c + 0.5) * raster.width / raster.columns;
        const double x = view.left + px / view.scale;
        const double v = whole ? PotentialAt(field, x, z)
                               : PotentialAt(field, std::fabs(x), z) * (x < 0 ? sign : 1);
        raster.samples.push_back(PotentialColor(v));
      }
    }
    scene.primitives.emplace_back(std::move(raster));

    if (mesh) {
      // One line per pixel column or row: the mesh is far finer than that at conductor edges.
      std::set<int> columns, rows;
      for (double x : field.grid.x) {
        for (double mirror : mirrors) {
          const int c = static_cast<int>(std::lround(view.Px(mirror * x)));
          if (c >= left && c < right) columns.insert(c);
        }
      }
      for (double z : field.grid.z) {
        const int r = static_cast<int>(std::lround(view.Py(z)));
        if (r >= top && r < bottom) rows.insert(r);
      }
      for (int c : columns)
        scene.primitives.emplace_back(SceneLine{c, top, c, bottom - 1, kMeshLine, 1});
      for (int r : rows)
        scene.primitives.emplace_back(SceneLine{left, r, right - 1, r, kMeshLine, 1});
    }
  }

  // A broadside pair's second trace is driven at -1 V: its lines are at the negative levels.
  for (int k = whole ? 1 - kLevels : 1; k < kLevels; ++k) {
    if (k == 0) continue;
    for (const std::vector<Point>& contour : Contours(field, static_cast<double>(k) / kLevels)) {
      for (double mirror : mirrors) {
        std::vector<ScenePoint> points;
        points.reserve(contour.size());
        for (const Point& p : contour) points.push_back({view.Px(mirror * p.x), view.Py(p.z)});
        AddPolyline(scene, points);
      }
    }
  }

  for (size_t b = 0; b + 1 < g.bands.size(); ++b) {
    const int r = static_cast<int>(std::floor(view.Py(g.bands[b].z1)));
    if (r >= top && r < bottom) {
      scene.primitives.emplace_back(SceneLine{left, r, right - 1, r, kDielectricInterface, 1});
    }
  }

  // Conductors; the planes fill the picture beyond the region.
  for (const lines::Conductor& c : g.conductors) {
    for (double mirror : mirrors) AddConductor(scene, view, c, mirror);
  }
  if (g.below.present) {
    const int y = std::max(0, static_cast<int>(std::lround(view.Py(g.zBottom))));
    if (y < height) {
      scene.primitives.emplace_back(Filled(0, y, width - 1, height - 1, kFieldConductor));
    }
  }
  if (g.above.present) {
    const int y = std::min(height - 1, static_cast<int>(std::lround(view.Py(g.zTop))) - 1);
    if (y >= 0) scene.primitives.emplace_back(Filled(0, 0, width - 1, y, kFieldConductor));
  }
  AddScaleBar(scene, view);
  return scene;
}

}  // namespace drawing
