/*
 * Checks that ui::RenderSceneImage turns drawing::Scene primitives into exact pixels, and that
 * drawing::SceneToSvg, drawn back through QSvgRenderer, gives the same picture. Each test builds a
 * scene on a white Blank background, renders it and reads single pixels back as Color through At.
 * Hand-made rectangles, lines, circles, labels, rasters and polylines test the painter one
 * primitive at a time. Small stacks drawn through DrawStackup test it on whole cross-sections.
 * main starts a QGuiApplication on the offscreen platform so text can be painted without a
 * display.
 */
#include "scene_qt/scene_painter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QSvgRenderer>
#include <algorithm>
#include <vector>

#include "drawing/cross_section.h"
#include "drawing/svg_writer.h"

namespace {

using drawing::Alignment;
using drawing::BrushStyle;
using drawing::Color;
using drawing::PenMode;
using drawing::Scene;
using drawing::SceneRectangle;

// Alpha is dropped, so two pixels compare equal whenever their red, green and blue channels match.
Color At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return {static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
          static_cast<std::uint8_t>(qBlue(p))};
}

// The first primitive is a solid white rectangle over the whole scene, so every later primitive is
// checked against white.
Scene Blank(int width, int height) {
  Scene scene;
  scene.width = width;
  scene.height = height;
  scene.primitives.emplace_back(SceneRectangle{0, 0, width, height, BrushStyle::Solid,
                                               drawing::kWhite, drawing::kWhite, 1, PenMode::Copy});
  return scene;
}

// The parameters are in a different order from SceneRectangle's fields: the struct takes style
// before brush and penWidth before mode, and the return statement reorders them.
SceneRectangle Rect(int x1, int y1, int x2, int y2, Color brush, Color pen,
                    PenMode mode = PenMode::Copy, BrushStyle style = BrushStyle::Solid,
                    int penWidth = 1) {
  return {x1, y1, x2, y2, style, brush, pen, penWidth, mode};
}

// This is also the colour the cross-section test expects for the dielectric band with erel 4.4.
constexpr Color kFr4{178, 176, 223};

// The outline is one pixel wide and includes both corners. For 10,20 to 30,40 the pixels 10..30 ×
// 20..40 are black on the edge and fill colour inside, and the pixels at 9, 31, 19 and 41 stay
// white.
TEST(PaintScene, RectangleOutlineRunsThroughItsCornerPixels) {
  // Corners may come in any order.
  const struct {
    int x1, y1, x2, y2;
  } cases[] = {{10, 20, 30, 40}, {30, 40, 10, 20}, {10, 40, 30, 20}};
  for (const auto& c : cases) {
    Scene scene = Blank(60, 60);
    scene.primitives.emplace_back(Rect(c.x1, c.y1, c.x2, c.y2, kFr4, drawing::kBlack));
    const QImage image = ui::RenderSceneImage(scene);
    const struct {
      int x, y;
      Color color;
    } pixels[] = {{10, 20, drawing::kBlack},
                  {30, 40, drawing::kBlack},
                  {30, 20, drawing::kBlack},
                  {10, 40, drawing::kBlack},
                  {20, 30, kFr4},
                  {11, 21, kFr4},
                  {29, 39, kFr4},
                  {9, 30, drawing::kWhite},
                  {31, 30, drawing::kWhite},
                  {20, 19, drawing::kWhite},
                  {20, 41, drawing::kWhite}};
    for (const auto& p : pixels) EXPECT_EQ(At(image, p.x, p.y), p.color) << p.x << "," << p.y;
  }
}

// A rectangle with zero width or height is drawn in its pen colour only, one pixel thick. Its
// brush never shows, and the pixel beside it stays white.
TEST(PaintScene, RectangleWithoutWidthOrHeightIsStillALine) {
  const struct {
    int x1, y1, x2, y2;
    QPoint inside, outside;
  } cases[] = {{10, 10, 10, 20, {10, 15}, {11, 15}}, {10, 30, 40, 30, {25, 30}, {25, 31}}};
  for (const auto& c : cases) {
    Scene scene = Blank(60, 60);
    scene.primitives.emplace_back(Rect(c.x1, c.y1, c.x2, c.y2, kFr4, drawing::kRed));
    const QImage image = ui::RenderSceneImage(scene);
    EXPECT_EQ(At(image, c.inside.x(), c.inside.y()), drawing::kRed);
    EXPECT_EQ(At(image, c.outside.x(), c.outside.y()), drawing::kWhite);
  }
}

TEST(PaintScene, MaskModeAndsEachChannelWithThePixelBeneath) {
  Scene scene = Blank(100, 60);
  // This dielectric block ends at x 60, so the via from 40 to 80 lies half over it and half over
  // white.
  scene.primitives.emplace_back(Rect(0, 0, 60, 59, kFr4, kFr4));
  scene.primitives.emplace_back(
      Rect(40, 10, 80, 50, drawing::kViaFill, drawing::kBlack, PenMode::Mask));
  const QImage image = ui::RenderSceneImage(scene);
  const struct {
    int x, y;
    Color color;
  } pixels[] = {
      {50, 30, {178 & 200, 176 & 200, 223 & 200}},  // (128,128,200) over the dielectric
      {70, 30, drawing::kViaFill},                  // over white
      {30, 30, kFr4},                               // beside it: untouched
      {40, 30, drawing::kBlack},                    // black outline ANDs to black
      {80, 30, drawing::kBlack},
  };
  for (const auto& p : pixels) EXPECT_EQ(At(image, p.x, p.y), p.color) << p.x << "," << p.y;
  // The selected via's red pen keeps only the red channel of what lies beneath.
  Scene selected = Blank(100, 60);
  // The second block spans the whole width, so the whole selected via lies over the dielectric.
  selected.primitives.emplace_back(Rect(0, 0, 99, 59, kFr4, kFr4));
  selected.primitives.emplace_back(Rect(40, 10, 80, 50, drawing::kSelectedViaFill, drawing::kRed,
                                        PenMode::Mask, BrushStyle::Solid, 2));
  const QImage image2 = ui::RenderSceneImage(selected);
  // At 60,10 the two-pixel red outline is ANDed with the dielectric: 255&178, 0&176, 0&223 gives
  // 178,0,0.
  EXPECT_EQ(At(image2, 60, 10), (Color{178, 0, 0}));
  EXPECT_EQ(At(image2, 60, 30), (Color{178 & 220, 176 & 220, 223 & 220}));
}

// A rising hatch over a solid band. Its gaps must show the band beneath, not white or the brush's
// background.
TEST(PaintScene, HatchRisesAndLeavesItsGapsTransparent) {
  const Color hatch{88, 214, 235};
  Scene scene = Blank(80, 80);
  scene.primitives.emplace_back(Rect(0, 0, 79, 79, kFr4, drawing::kBlack));
  scene.primitives.emplace_back(
      Rect(0, 0, 79, 79, hatch, drawing::kBlack, PenMode::Copy, BrushStyle::RisingHatch));
  const QImage image = ui::RenderSceneImage(scene);
  int hatched = 0, gaps = 0;
  // Rows and columns 2..76 skip the black outline, and x+1, y-1 stays inside the image.
  for (int y = 2; y < 77; ++y) {
    for (int x = 2; x < 77; ++x) {
      const Color c = At(image, x, y);
      ASSERT_TRUE(c == hatch || c == kFr4) << x << "," << y;
      if (c == hatch) {
        ++hatched;
        // Each hatched pixel has a hatched neighbour up and to the right, so the strokes rise to
        // the right.
        EXPECT_EQ(At(image, x + 1, y - 1), hatch) << "rising at " << x << "," << y;
      } else {
        ++gaps;
      }
    }
  }
  // At least a tenth of the 5625 checked pixels are hatched, but fewer than the gaps.
  EXPECT_GT(hatched, 75 * 75 / 10);
  EXPECT_GT(gaps, hatched);
}

// Bounding box of the pixels that differ from white.
QRect Ink(const QImage& image) {
  // The extremes start past the image, so if no pixel differs from white, right stays -1 and the
  // result is a null QRect. The two-point QRect includes both corners.
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (At(image, x, y) == drawing::kWhite) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The anchor is 150,20 and the text has a blank at each end. Its ink must lie within rows 20..36.
// Left and right alignment each need at least 15 pixels of ink on their side of the anchor, and
// centred ink must have its middle within 2 pixels of 150.
TEST(PaintScene, LabelsAreAlignedOnTheirAnchorWithTheirTopAtTheRow) {
  const struct {
    Alignment alignment;
    bool opaque;
  } cases[] = {{Alignment::Left, false}, {Alignment::Right, false}, {Alignment::Center, false},
               {Alignment::Left, true},  {Alignment::Right, true},  {Alignment::Center, true}};
  for (const auto& c : cases) {
    Scene scene = Blank(300, 60);
    scene.primitives.emplace_back(drawing::SceneLabel{150, 20, c.opaque, drawing::kYellow,
                                                      drawing::kBlack, c.alignment, " 35µm "});
    const QImage image = ui::RenderSceneImage(scene);
    const QRect ink = Ink(image);
    ASSERT_FALSE(ink.isNull());
    EXPECT_GE(ink.top(), 20);
    EXPECT_LE(ink.bottom(), 20 + 16);
    switch (c.alignment) {
      case Alignment::Left:
        EXPECT_GE(ink.left(), 150);
        EXPECT_GT(ink.right(), 165);
        break;
      case Alignment::Right:
        EXPECT_LE(ink.right(), 150);
        EXPECT_LT(ink.left(), 135);
        break;
      case Alignment::Center:
        EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 150, 2);
        break;
    }
    // Only an opaque label paints yellow. It fills from the anchor row, and its end columns are
    // background, because the blanks count as part of the cell.
    if (c.opaque) {
      // The whole cell is filled, the blanks at both ends included.
      EXPECT_EQ(ink.top(), 20);
      EXPECT_EQ(At(image, ink.left(), 21), drawing::kYellow);
      EXPECT_EQ(At(image, ink.right(), 21), drawing::kYellow);
    } else {
      for (int y = ink.top(); y <= ink.bottom(); ++y) {
        for (int x = ink.left(); x <= ink.right(); ++x) {
          EXPECT_NE(At(image, x, y), drawing::kYellow);
        }
      }
    }
  }
}

// The line from x 140 to 210 in row 80 covers both end pixels and no row above or below it.
TEST(PaintScene, LinesAndCircles) {
  Scene scene = Blank(300, 200);
  scene.primitives.emplace_back(drawing::SceneLine{140, 80, 210, 80, drawing::kGray, 1});
  scene.primitives.emplace_back(
      drawing::SceneCircle{218, 148, 222, 152, drawing::kBlack, 1, drawing::kMetalFill});
  const QImage image = ui::RenderSceneImage(scene);
  for (int x = 140; x <= 210; ++x) EXPECT_EQ(At(image, x, 80), drawing::kGray) << x;
  EXPECT_EQ(At(image, 139, 80), drawing::kWhite);
  EXPECT_EQ(At(image, 211, 80), drawing::kWhite);
  EXPECT_EQ(At(image, 175, 79), drawing::kWhite);
  EXPECT_EQ(At(image, 175, 81), drawing::kWhite);
  // The circle's box runs from 218,148 to 222,152, and its leftmost pixel in the middle row is on
  // the black outline.
  EXPECT_EQ(At(image, 218, 150), drawing::kBlack);
  // Joining the ink with the line's rectangle must give 140..222 by 80..152 (83 × 73). So the
  // circle's ink reaches its box's right and bottom edges, and nothing else is drawn.
  EXPECT_EQ(Ink(image).united(QRect(140, 80, 71, 1)), QRect(140, 80, 83, 73));
}

// The display settings are set and SetDependencies is run before DrawStackup. The tests then read
// each dielectric's zmax and zmin from the same stak.
drawing::Scene CrossSection(model::Tstak& stak, int width, int height) {
  drawing::SetDisplaySettings(stak, drawing::kFixedMode, 0.01, 5);
  stak.SetDependencies();
  drawing::DrawOptions options;
  options.width = width;
  options.height = height;
  return drawing::DrawStackup(stak, options);
}

// Three dielectrics of thickness 100 with erel 1, 4.4 and 11.9, and one via from TOP to GND on
// layer V.
model::Tstak SmallStack() {
  model::Tstak stak;
  for (double e : {1.0, 4.4, 11.9}) {
    auto d = model::TDielectric::CreateFromScratch();
    d->thickness = 100;
    d->erel = e;
    stak.DielectricList.push_back(std::move(d));
  }
  auto via = model::TVia::CreateFromScratch();
  via->SonLevel = "TOP";
  via->SonToLevel = "GND";
  via->LayerName = "V";
  stak.ViaList.push_back(std::move(via));
  return stak;
}

TEST(RenderSceneImage, CrossSectionShowsTheExactFillColours) {
  model::Tstak stak = SmallStack();
  const Scene scene = CrossSection(stak, 900, 700);
  const QImage image = ui::RenderSceneImage(scene);
  ASSERT_EQ(image.size(), QSize(900, 700));
  // HeightToY places band i's top relative to the top of band 0 in the 700-pixel picture. Four
  // pixels lower avoids the band's edge.
  const auto row = [&](int i) {  // a row near the top of band i, clear of its texts
    return drawing::HeightToY(stak.DielectricList[static_cast<size_t>(i)]->zmax,
                              stak.DielectricList[0]->zmax, 700) +
           4;
  };
  EXPECT_EQ(At(image, 700, row(0)), drawing::GetDielectricColor(1));
  EXPECT_EQ(At(image, 700, row(1)), kFr4);
  EXPECT_EQ(At(image, 700, row(2)), (Color{0, 158, 255}));
  // At x 410 the via lies over the bands and is drawn in Mask mode. Over the 11.9 band, 0&v,
  // 158&200 and 255&200 give 0, 158&200, 200.
  EXPECT_EQ(At(image, 410, row(1)), (Color{178 & 200, 176 & 200, 223 & 200}));
  EXPECT_EQ(At(image, 410, row(2)), (Color{0, 158 & 200, 200}));
  EXPECT_EQ(At(image, 880, 350), drawing::kWhite);  // right of the band, which ends at 850
}

// A 500-pixel window starting at row 333 of a 1400-pixel picture must match the same cut from the
// full rendering. A zero-width window gives a null image.
TEST(RenderSceneImage, VisiblePartIsCutFromTheWholePicture) {
  model::Tstak stak = SmallStack();
  const Scene scene = CrossSection(stak, 900, 1400);
  const QImage whole = ui::RenderSceneImage(scene);
  const QRect visible(0, 333, 900, 500);
  const QImage part = ui::RenderSceneImage(scene, visible);
  ASSERT_EQ(part.size(), visible.size());
  EXPECT_EQ(part, whole.copy(visible));
  EXPECT_TRUE(ui::RenderSceneImage(scene, QRect(0, 0, 0, 10)).isNull());
}

TEST(SceneToSvg, RendersLikeThePainter) {
  // The SVG renderer here knows no blend modes, so compare the plain dielectric picture.
  model::Tstak stak = SmallStack();
  // Without the via no Mask primitive is drawn, so both renderers draw plain fills.
  stak.ViaList.clear();
  const Scene scene = CrossSection(stak, 900, 700);
  const QByteArray svg = QByteArray::fromStdString(drawing::SceneToSvg(scene));
  QSvgRenderer renderer(svg);
  ASSERT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.defaultSize(), QSize(900, 700));
  QImage fromSvg(900, 700, QImage::Format_RGB32);
  fromSvg.fill(Qt::white);
  QPainter painter(&fromSvg);
  renderer.render(&painter);
  painter.end();
  const QImage painted = ui::RenderSceneImage(scene);
  for (const auto& d : stak.DielectricList) {
    const int top = drawing::HeightToY(d->zmax, stak.DielectricList[0]->zmax, 700);
    const int bottom = drawing::HeightToY(d->zmin, stak.DielectricList[0]->zmax, 700);
    // The points sit at and beside x 50 and x 800, on a band's top row and the row below it, one
    // row above its bottom, and lower inside the band.
    for (const QPoint p : {QPoint(50, top + 3), QPoint(49, top + 3), QPoint(51, top + 3),
                           QPoint(800, top + 3), QPoint(801, top + 3), QPoint(700, top),
                           QPoint(700, top + 1), QPoint(700, bottom - 1), QPoint(120, top + 8)}) {
      EXPECT_EQ(At(fromSvg, p.x(), p.y()), At(painted, p.x(), p.y())) << p.x() << "," << p.y();
    }
  }
}

// The field picture's primitives: colour samples stretched over a box (in SVG an embedded PNG)
// and a polyline at fractional positions.
TEST(SceneToSvg, RasterAndPolylineRenderLikeThePainter) {
  Scene scene = Blank(200, 100);
  // The raster is 4 by 2 samples over a box from x 20 to 180 and y 10 to 90, so each cell is 40
  // pixels square. The samples are in row order: k%4 is the column and k/4 the row.
  drawing::SceneRaster raster{20, 10, 160, 80, 4, 2, {}};
  for (int k = 0; k < 8; ++k) {
    raster.samples.push_back(
        Color{static_cast<std::uint8_t>(30 * k), 200, static_cast<std::uint8_t>(255 - 30 * k)});
  }
  scene.primitives.emplace_back(raster);
  scene.primitives.emplace_back(
      drawing::ScenePolyline{{{10.2, 95.4}, {100.7, 95.4}, {190.1, 95.4}}, drawing::kBlack, 1});
  const std::string text = drawing::SceneToSvg(scene);
  QSvgRenderer renderer(QByteArray::fromStdString(text));
  ASSERT_TRUE(renderer.isValid());
  const QImage fromSvg = [&] {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
  }();
  const QImage painted = ui::RenderSceneImage(scene);
  for (const QImage* image : {&painted, &fromSvg}) {
    // Each sample's colour at the centre of its cell, interpolated in between.
    for (int k = 0; k < 8; ++k) {
      const Color want = raster.samples[static_cast<size_t>(k)];
      // Cell centres: sample k=5 is column 1, row 1, so it is read at 20+40+20, 10+40+20 = 80,70.
      const Color got = At(*image, 20 + 40 * (k % 4) + 20, 10 + 40 * (k / 4) + 20);
      EXPECT_NEAR(got.r, want.r, 4) << k;
      EXPECT_EQ(got.g, want.g) << k;
      EXPECT_NEAR(got.b, want.b, 4) << k;
    }
    // x 60 is halfway between the centres of samples 0 (red 0) and 1 (red 30), so interpolation
    // puts red near 15. The bounds 5..25 allow for smoothing.
    const Color between = At(*image, 60, 30);  // between samples 0 and 1
    EXPECT_GT(between.r, 5);
    EXPECT_LT(between.r, 25);
    // Column 19 is just left of the box and column 180 just right of it, so the raster covers
    // exactly 20..179.
    EXPECT_EQ(At(*image, 19, 50), drawing::kWhite);
    EXPECT_EQ(At(*image, 180, 50), drawing::kWhite);
    // The line in pixel row 95 (a viewer may smooth its edges).
    int darkest = 90;
    // The polyline at y 95.4 must be darkest in row 95. The search finds the row with the lowest
    // red channel among rows 90..99 at x 100.
    for (int y = 90; y < 100; ++y) {
      if (At(*image, 100, y).r < At(*image, 100, darkest).r) darkest = y;
    }
    EXPECT_EQ(darkest, 95);
    EXPECT_LT(At(*image, 100, darkest).r, 100);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display; painting text needs a GUI application.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // An existing QT_QPA_PLATFORM setting is kept; offscreen is only the default.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
