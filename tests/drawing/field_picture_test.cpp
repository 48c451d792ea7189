// The line calculator's field picture: its scale bar, and the mesh overlay on the solver's grid.
#include "drawing/field_picture.h"

#include <gtest/gtest.h>

#include <cmath>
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
