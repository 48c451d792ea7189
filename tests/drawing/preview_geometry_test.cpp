#include "drawing/preview_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

#include "stack_builder.h"

namespace {

using drawing::ObjectAt;
using drawing::StakObject;
using drawing::TDrawingItem;

TEST(TDrawingItem, BoundsAreInclusiveAndRowsOrdered) {
  model::TMetal metal;
  const TDrawingItem item(10, 40, 20, 30, &metal);  // rows given bottom first
  EXPECT_EQ((std::array{item.ymin, item.ymax}), (std::array{30, 40}));
  const struct {
    int x, y;
    bool hit;
  } cases[] = {{10, 30, true},  {20, 40, true},  {15, 35, true}, {9, 35, false},
               {21, 35, false}, {15, 29, false}, {15, 41, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(item.testCoordinates(c.x, c.y),
              c.hit ? StakObject{static_cast<const model::TMetal*>(&metal)} : StakObject{})
        << c.x << "," << c.y;
  }
}

TEST(ObjectAt, UpperItemsWinAndDecorationIsPassedOver) {
  drawing_test::StackBuilder b;
  auto& lossy = b.Diel(1, 4, 0.5);
  auto& plain = b.Diel(1);
  auto& metal = b.Metal("0", 0, "M", "Normal");
  auto& via = b.Via("TOP", "GND");
  const drawing::Scene scene = b.Draw(drawing::kFixedMode, 1000);
  const auto& list = scene.aDrawingList;
  const auto rect = [&](StakObject o) { return drawing_test::RectanglesOf(scene, o).at(0); };
  const auto m = rect(&metal);
  const auto v = rect(&via);
  const auto d = rect(&lossy);
  const struct {
    int x, y;
    StakObject expected;
  } cases[] = {
      {700, (d.y1 + d.y2) / 2, &lossy},  // inside the hatch: the dielectric below it
      {700, d.y1, &plain},               // the shared border row: the later (lower) layer wins
      {700, d.y1 - 1, &lossy},
      {250, m.y1, &metal},  // border pixel of the metal bar
      {v.x1, m.y1, &via},   // the via lies over the metal
      {v.x2, v.y2, &via},
      {850, 500, {}},  // empty space
      {-1, -1, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ObjectAt(list, c.x, c.y), c.expected) << c.x << "," << c.y;
  EXPECT_EQ(ObjectAt({}, 0, 0), StakObject{});
}

TEST(Zoom, HeightsFromZoomInOutAndAll) {
  int h = 500;
  std::vector<int> heights;
  for (int i = 0; i < 3; ++i) heights.push_back(h = drawing::ZoomInHeight(h));
  EXPECT_EQ(heights, (std::vector<int>{650, 845, 1098}));  // 1098.5 rounds to even

  const int max = std::numeric_limits<int>::max();
  EXPECT_EQ(drawing::ZoomInHeight(max - 10), max - 10);  // would not fit: unchanged
  EXPECT_EQ(drawing::ZoomInHeight(1651910496), 2147483645);

  const struct {
    int height, visible, out;
  } cases[] = {{600, 600, 600},  // at the fitted height it stays
               {720, 600, 600},  // 1.2 times fitted: back to fitted
               {1300, 600, 1000},
               {1098, 500, 845}};
  for (const auto& c : cases) {
    EXPECT_EQ(drawing::ZoomOutHeight(c.height, c.visible), c.out) << c.height;
  }
  EXPECT_EQ(drawing::ZoomAllHeight(640), 640);
}

}  // namespace
