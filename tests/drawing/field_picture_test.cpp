// The line calculator's field picture: its scale bar, and the mesh overlay on the solver's grid.
#include "drawing/field_picture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <set>

#include "lines/line_calculator.h"
#include "lines/line_stacks.h"

namespace {

// A microstrip: a thick trace on the top face, a plane one layer down.
const std::vector<std::string> kMicrostrip = {
    "DIEL 500 1 1 0 0 0 \"Air\"", "DIEL 100 4.2 1 0.02 0 0 \"Core\"",
    "DIEL 200 4.2 1 0.02 0 0 \"Core2\"",
    "METAL TR 0 0 0 0 0 1 \"Copper\" 0 \"ThickMetalModel\" 58000000 35 0 2 \"Default\"",
    "METAL GP 0 0 0 0 0 2 \"Copper\" 1 \"Normal\" 58000000 17 0 2 \"Default\""};

const lines::LineResult& Solved() {
  static const lines::LineResult result = [] {
    lines::LineRequest request;
    request.metal = "TR";
    request.width = 200;
    return lines::CalculateLine(line_tests::StackOf(kMicrostrip), request);
  }();
  return result;
}

TEST(ScaleBar, IsTheLargestRoundLengthUpToAFifthOfThePicture) {
  const struct {
    double across;
    double length;
    const char* text;
  } cases[] = {
      {1000, 200, "200 µm"}, {999, 100, "100 µm"}, {480, 50, "50 µm"}, {250, 50, "50 µm"},
      {49, 5, "5 µm"},       {12, 2, "2 µm"},      {3, 0.5, "0.5 µm"}, {5e4, 1e4, "10000 µm"},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(drawing::ScaleBarLength(c.across), c.length) << c.across;
    EXPECT_EQ(drawing::ScaleBarText(c.length), c.text);
  }
  EXPECT_EQ(drawing::ScaleBarLength(0), 0);
  EXPECT_EQ(drawing::ScaleBarLength(INFINITY), 0);
}

// The bar's rectangle and label are in the scene at every size, the bar as long in pixels as
// its label says in µm at the picture's scale.
TEST(ScaleBar, IsDrawnWithItsLabelAtThePicturesScale) {
  const lines::LineResult& r = Solved();
  const lines::FieldSolution field = lines::ResultField(r);
  for (const auto& [width, height] : {std::pair{480, 320}, std::pair{1200, 800}}) {
    const drawing::Scene scene = drawing::DrawFieldPicture(r.geometry, field, width, height, false);
    const drawing::FieldView view = drawing::FieldPictureView(r.geometry, width, height);
    const double length = drawing::ScaleBarLength(width / view.scale);
    const drawing::SceneRectangle* bar = nullptr;
    const drawing::SceneLabel* label = nullptr;
    for (const auto& p : scene.primitives) {
      if (const auto* rect = std::get_if<drawing::SceneRectangle>(&p)) {
        if (rect->brushColor == drawing::kScaleBar) bar = rect;
      }
      if (const auto* text = std::get_if<drawing::SceneLabel>(&p)) label = text;
    }
    ASSERT_NE(bar, nullptr) << width;
    ASSERT_NE(label, nullptr) << width;
    EXPECT_EQ(label->text, drawing::ScaleBarText(length));
    EXPECT_NEAR(bar->x2 - bar->x1 + 1, length * view.scale, 0.51) << width;
    // In the lower left quarter, drawn last (over the planes).
    EXPECT_LT(bar->x2, width / 2);
    EXPECT_GT(bar->y1, height / 2);
    EXPECT_TRUE(std::holds_alternative<drawing::SceneLabel>(scene.primitives.back()));
  }
}

// With the mesh, a line is drawn at each pixel column and row where a grid line of the solver
// lies (mirrored to the left half), and nowhere else; the grid is the one MakeGrid gives for the
// finest mesh of the figures.
TEST(MeshOverlay, LinesFallOnTheSolversGrid) {
  const lines::LineResult& r = Solved();
  const lines::FieldSolution field = lines::ResultField(r);
  const lines::Grid grid = lines::MakeGrid(r.geometry, r.single.meshDensity);
  ASSERT_EQ(field.grid.x, grid.x);
  ASSERT_EQ(field.grid.z, grid.z);
  const int width = 480, height = 320;
  const drawing::FieldView view = drawing::FieldPictureView(r.geometry, width, height);
  const drawing::Scene plain = drawing::DrawFieldPicture(r.geometry, field, width, height, false);
  const drawing::Scene mesh = drawing::DrawFieldPicture(r.geometry, field, width, height, true);

  std::set<int> columns, rows;
  int plainMeshLines = 0;
  for (const auto& p : plain.primitives) {
    const auto* line = std::get_if<drawing::SceneLine>(&p);
    plainMeshLines += line && line->color == drawing::kMeshLine;
  }
  for (const auto& p : mesh.primitives) {
    const auto* line = std::get_if<drawing::SceneLine>(&p);
    if (!line || line->color != drawing::kMeshLine) continue;
    if (line->x1 == line->x2) columns.insert(line->x1);
    if (line->y1 == line->y2) rows.insert(line->y1);
  }
  EXPECT_EQ(plainMeshLines, 0);
  const int left = static_cast<int>(std::floor(view.Px(-r.geometry.xMax)));
  const int right = static_cast<int>(std::ceil(view.Px(r.geometry.xMax)));
  const int top = static_cast<int>(std::floor(view.Py(r.geometry.zTop)));
  const int bottom = static_cast<int>(std::ceil(view.Py(r.geometry.zBottom)));
  std::set<int> expectedColumns, expectedRows;
  for (double x : grid.x) {
    for (double px : {view.Px(x), view.Px(-x)}) {
      const int c = static_cast<int>(std::lround(px));
      if (c >= std::max(0, left) && c < std::min(width, right)) expectedColumns.insert(c);
    }
  }
  for (double z : grid.z) {
    const int row = static_cast<int>(std::lround(view.Py(z)));
    if (row >= std::max(0, top) && row < std::min(height, bottom)) expectedRows.insert(row);
  }
  EXPECT_GT(expectedColumns.size(), 20u);
  EXPECT_GT(expectedRows.size(), 10u);
  EXPECT_EQ(columns, expectedColumns);
  EXPECT_EQ(rows, expectedRows);
  // The grid is fine at the trace's edges: columns crowd within a few pixels of x = W/2, far
  // more than their mean density over the picture.
  const int edge = static_cast<int>(std::lround(view.Px(r.request.width / 2)));
  int nearEdge = 0;
  for (int c : columns) nearEdge += std::abs(c - edge) <= 3;
  EXPECT_GE(nearEdge, 3);
  EXPECT_LT(7.0 * columns.size() / (std::min(width, right) - std::max(0, left)), 1.5);
}

}  // namespace

namespace {

// Filled conductor rectangles of a scene.
std::vector<drawing::SceneRectangle> ConductorRectangles(const drawing::Scene& scene) {
  std::vector<drawing::SceneRectangle> out;
  for (const auto& p : scene.primitives) {
    const auto* rect = std::get_if<drawing::SceneRectangle>(&p);
    if (rect && rect->brushColor == drawing::kFieldConductor) out.push_back(*rect);
  }
  return out;
}

// The first and last column of the conductor pixels of row y, the planes (the picture's whole
// width) left out.
std::pair<int, int> RowSpan(const std::vector<drawing::SceneRectangle>& rects, int y, int width) {
  int lo = INT_MAX, hi = INT_MIN;
  for (const auto& r : rects) {
    if (y < std::min(r.y1, r.y2) || y > std::max(r.y1, r.y2)) continue;
    if (std::min(r.x1, r.x2) <= 0 && std::max(r.x1, r.x2) >= width - 1) continue;
    lo = std::min(lo, std::min(r.x1, r.x2));
    hi = std::max(hi, std::max(r.x1, r.x2));
  }
  return {lo, hi};
}

// An etched trace is drawn as its trapezoid: each pixel row of the trace as wide as the
// trapezoid at that height, on both halves; a rectangle stays one rectangle per half.
TEST(FieldPictureConductors, AnEtchedTraceIsATrapezoid) {
  const struct {
    std::optional<double> etchFactor;
    double inset;  // µm each side of the top face
  } cases[] = {{std::nullopt, 0}, {2.0, 17.5}, {1.0, 35}};
  for (const auto& c : cases) {
    lines::LineRequest request;
    request.metal = "TR";
    request.width = 200;
    request.etchFactor = c.etchFactor;
    const lines::LineResult r = lines::CalculateLine(line_tests::StackOf(kMicrostrip), request);
    ASSERT_EQ(r.geometry.etched, c.etchFactor.has_value());
    const lines::FieldSolution field = lines::ResultField(r);
    const int width = 1200, height = 800;
    const drawing::Scene scene = drawing::DrawFieldPicture(r.geometry, field, width, height, false);
    const drawing::FieldView view = drawing::FieldPictureView(r.geometry, width, height);
    const lines::Conductor& trace = r.geometry.conductors.front();
    const int top = static_cast<int>(std::floor(view.Py(trace.z1)));
    const int bottom = static_cast<int>(std::ceil(view.Py(trace.z0))) - 1;
    ASSERT_GT(bottom - top, 10) << "the trace is too thin on the picture to tell";
    const std::vector<drawing::SceneRectangle> rects = ConductorRectangles(scene);
    if (!c.etchFactor) {
      int inTrace = 0;
      for (const auto& rect : rects) inTrace += rect.y1 == top && rect.y2 == bottom;
      EXPECT_EQ(inTrace, 2);
    }
    for (int y = top; y <= bottom; ++y) {
      const double z = view.top - (y + 0.5) / view.scale;
      const double u = std::clamp((z - trace.z0) / (trace.z1 - trace.z0), 0.0, 1.0);
      const double half = trace.x1 - u * c.inset;  // the right edge at that height
      const auto [lo, hi] = RowSpan(rects, y, width);
      EXPECT_NEAR(hi + 1, view.Px(half), 1.01) << "row " << y << ", inset " << c.inset;
      EXPECT_NEAR(lo, view.Px(-half), 1.01) << "row " << y << ", inset " << c.inset;
    }
    // The top row is narrower than the bottom one by the insets, in pixels.
    const auto [topLo, topHi] = RowSpan(rects, top, width);
    const auto [bottomLo, bottomHi] = RowSpan(rects, bottom, width);
    EXPECT_NEAR((bottomHi - bottomLo) - (topHi - topLo), 2 * c.inset * view.scale,
                2 + 2 * c.inset * view.scale / (bottom - top));
  }
}

// A broadside pair: both traces where the solver put them on the whole cross-section, the first
// centred at xCentre and the second at its offset, each drawn once (no mirror image); the
// potential red at the first trace, blue at the second.
TEST(FieldPictureConductors, ABroadsidePairIsDrawnWholeWithoutMirroring) {
  const model::Tstak stak = line_tests::StackOf(
      {"DIEL 200 4 1 0 0 0 \"upper\"", "DIEL 100 4 1 0 0 0 \"between\"",
       "DIEL 200 4 1 0 0 0 \"lower\"",
       "METAL P_TOP 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" INF 0 0 2 \"Default\"",
       "METAL T1 0 0 0 0 0 2 \"Cu\" 0 \"ThickMetalModel\" INF 20 0 2 \"Default\"",
       "METAL T2 0 0 0 0 0 3 \"Cu\" 1 \"ThickMetalModel\" INF 20 0 2 \"Default\"",
       "METAL P_BOT 0 0 0 0 0 4 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""});
  lines::LineRequest request;
  request.metal = "T1";
  request.width = 150;
  request.second = lines::SecondTrace{"T2", 100, 120};
  const lines::LineResult r = lines::CalculateLine(stak, request);
  ASSERT_TRUE(r.geometry.broadside);
  const lines::LineGeometry& g = r.geometry;
  const lines::FieldSolution field = lines::ResultField(r);
  const int width = 480, height = 320;
  const drawing::Scene scene = drawing::DrawFieldPicture(g, field, width, height, true);
  const drawing::FieldView view = drawing::FieldPictureView(g, width, height);

  // One rectangle per trace, none mirrored about x = 0 or the picture's centre line.
  std::vector<drawing::SceneRectangle> traces;
  for (const auto& rect : ConductorRectangles(scene)) {
    if (rect.x1 > 0 || rect.x2 < width - 1) traces.push_back(rect);
  }
  ASSERT_EQ(traces.size(), 2u);
  const double centres[] = {g.xCentre, g.xCentre + request.second->offset};
  const double widths[] = {request.width, request.second->width};
  const double tops[] = {g.traceZ1, g.trace2Z1};
  for (int k = 0; k < 2; ++k) {
    const auto& t = traces[k];
    EXPECT_NEAR((t.x1 + t.x2 + 1) / 2.0, view.Px(centres[k]), 1) << k;
    EXPECT_NEAR(t.x2 - t.x1 + 1, widths[k] * view.scale, 1.5) << k;
    EXPECT_EQ(t.y1, static_cast<int>(std::floor(view.Py(tops[k])))) << k;
  }
  // The field: the first trace's surroundings red, the second's blue, from the raster.
  const drawing::SceneRaster* raster = nullptr;
  for (const auto& p : scene.primitives) {
    if (const auto* found = std::get_if<drawing::SceneRaster>(&p)) raster = found;
  }
  ASSERT_NE(raster, nullptr);
  EXPECT_EQ(raster->left, std::max(0, static_cast<int>(std::floor(view.Px(0)))));
  auto sampleAt = [&](double x, double z) {
    const int c = static_cast<int>((view.Px(x) - raster->left) * raster->columns / raster->width);
    const int row = static_cast<int>((view.Py(z) - raster->top) * raster->rows / raster->height);
    return raster->samples.at(static_cast<size_t>(row) * raster->columns + c);
  };
  const drawing::Color first = sampleAt(g.xCentre, g.traceZ0 - 2);
  const drawing::Color second = sampleAt(centres[1], g.trace2Z1 + 2);
  EXPECT_GT(first.r, 200);
  EXPECT_LT(first.b, 150);
  EXPECT_GT(second.b, 200);
  EXPECT_LT(second.r, 150);
  // Mesh columns fall on the solver's grid as it is, not mirrored.
  std::set<int> columns, expected;
  for (const auto& p : scene.primitives) {
    const auto* line = std::get_if<drawing::SceneLine>(&p);
    if (line && line->color == drawing::kMeshLine && line->x1 == line->x2) columns.insert(line->x1);
  }
  const int right = std::min(width, static_cast<int>(std::ceil(view.Px(g.xMax))));
  for (double x : field.grid.x) {
    const int c = static_cast<int>(std::lround(view.Px(x)));
    if (c >= raster->left && c < right) expected.insert(c);
  }
  EXPECT_EQ(columns, expected);
  // Equipotential lines round both traces: at positive levels where the potential is red, at
  // negative ones where it is blue.
  int red = 0, blue = 0;
  for (const auto& p : scene.primitives) {
    const auto* line = std::get_if<drawing::ScenePolyline>(&p);
    if (!line) continue;
    const drawing::ScenePoint& at = line->points[line->points.size() / 2];
    const drawing::Color c = sampleAt(view.left + at.x / view.scale, view.top - at.y / view.scale);
    red += c.r > c.b + 20;
    blue += c.b > c.r + 20;
  }
  EXPECT_GE(red, 8);
  EXPECT_GE(blue, 8);
}

}  // namespace
