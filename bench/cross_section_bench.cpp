// Layout, painting and SVG output of a large cross-section: 100 dielectrics, 500 metals, 200 vias.
#include <benchmark/benchmark.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QVector>
#include <string>

#include "bench_stacks.h"
#include "drawing/cross_section.h"
#include "drawing/svg_writer.h"
#include "scene_qt/scene_painter.h"

namespace {

// Metals here spread over 100 levels (m % 100) and vias start at v % 99, where GeneratedStack(100,
// 500, 200) would use 99 and 96.
model::Tstak LargeStack() {
  model::Tstak stak;
  for (int i = 0; i < 100; ++i) {
    auto d = model::TDielectric::CreateFromScratch();
    d->thickness = 0.5 + (i * 37 % 200);
    d->erel = 1 + (i % 12);
    d->sigma = i % 7 == 0 ? 0.02 : 0;
    d->name = "diel" + std::to_string(i);
    stak.DielectricList.push_back(std::move(d));
  }
  for (int m = 0; m < 500; ++m) {
    auto metal = model::TMetal::CreateFromScratch();
    metal->SonLevel = std::to_string(m % 100);
    metal->LayerName = m % 9 == 0 ? "" : "M" + std::to_string(m);
    metal->MetalName = "metal" + std::to_string(m);
    metal->SonMetalType = m % 3 == 0 ? "Normal" : "ThickMetalModel";
    metal->thickness = 0.2 + (m % 50);
    metal->sigma = m % 4 == 0 ? model::kInfiniteSigma : 5.8e7;
    stak.MetalList.push_back(std::move(metal));
  }
  for (int v = 0; v < 200; ++v) {
    auto via = model::TVia::CreateFromScratch();
    const int from = v % 99;
    via->SonLevel = v % 25 == 0 ? "TOP" : std::to_string(from);
    via->SonToLevel = v % 31 == 0 ? "GND" : std::to_string(from + 1 + v % 3);
    via->LayerName = "V" + std::to_string(v / 2);
    stak.ViaList.push_back(std::move(via));
  }
  drawing::SetDisplaySettings(stak, drawing::kSemiProportionalMode, 0.01, 5);
  stak.SetDependencies();
  return stak;
}

// Width is fixed at 900; only the height comes from the benchmark argument.
drawing::DrawOptions Options(int height) {
  drawing::DrawOptions options;
  options.width = 900;
  options.height = height;
  return options;
}

// Only layout is timed; the stack-up is built once before the loop, and the counter keeps the
// primitive count of the last iteration.
void BM_DrawStackup(benchmark::State& state) {
  model::Tstak stak = LargeStack();
  const auto options = Options(static_cast<int>(state.range(0)));
  size_t primitives = 0;
  for (auto _ : state) {
    drawing::Scene scene = drawing::DrawStackup(stak, options);
    primitives = scene.primitives.size();
    // Keeps the scene from being treated as unused, so its construction stays in the timed loop.
    benchmark::DoNotOptimize(scene);
  }
  state.counters["primitives"] = static_cast<double>(primitives);
}
// Arguments 700 and 7000 are the drawing heights, so the two runs differ only in vertical scale.
BENCHMARK(BM_DrawStackup)->Arg(700)->Arg(7000)->Unit(benchmark::kMicrosecond);

void BM_PaintScene(benchmark::State& state) {
  model::Tstak stak = LargeStack();
  const drawing::Scene scene =
      drawing::DrawStackup(stak, Options(static_cast<int>(state.range(0))));
  // The image is sized from the scene rather than the options and allocated once, so allocation
  // stays out of the timing.
  QImage image(scene.width, scene.height, QImage::Format_RGB32);
  for (auto _ : state) {
    // Clearing each pass starts every paint from the same white picture; the painter is created
    // inside the loop, so its destruction ends painting before the next fill.
    image.fill(Qt::white);
    QPainter painter(&image);
    ui::PaintScene(painter, scene);
  }
}
BENCHMARK(BM_PaintScene)->Arg(700)->Arg(7000)->Unit(benchmark::kMillisecond);

void BM_SceneToSvg(benchmark::State& state) {
  model::Tstak stak = LargeStack();
  // SVG output is measured at the 7000 height only.
  const drawing::Scene scene = drawing::DrawStackup(stak, Options(7000));
  for (auto _ : state) {
    std::string svg = drawing::SceneToSvg(scene);
    benchmark::DoNotOptimize(svg);
  }
}
BENCHMARK(BM_SceneToSvg)->Unit(benchmark::kMicrosecond);

// One layout and painting; kept out of line so an instruction count can single it out.
[[gnu::noinline]] size_t LayoutAndPaintOnce(model::Tstak& stak, const drawing::DrawOptions& options,
                                            QImage& image) {
  // Layout is inside the timed call here, unlike BM_PaintScene.
  const drawing::Scene scene = drawing::DrawStackup(stak, options);
  image.fill(Qt::white);
  QPainter painter(&image);
  ui::PaintScene(painter, scene);
  return scene.primitives.size();
}

// The editor's full stack-up: layout and painting together, as the cross-section window does on
// every refresh.
void BM_LayoutAndPaint(benchmark::State& state) {
  model::Tstak stak = bench::GeneratedStack(100, 254, 254);
  const auto options = Options(static_cast<int>(state.range(0)));
  // The image takes the requested size from the options, since the scene is only built inside the
  // loop.
  QImage image(options.width, options.height, QImage::Format_RGB32);
  size_t primitives = 0;
  for (auto _ : state) primitives = LayoutAndPaintOnce(stak, options, image);
  state.counters["primitives"] = static_cast<double>(primitives);
}
BENCHMARK(BM_LayoutAndPaint)->Arg(700)->Arg(7000)->Unit(benchmark::kMicrosecond);

// One picture painted directly; kept out of line so an instruction count can single it out.
template <typename Rectangles, typename Labels, typename Lines, typename Circles>
[[gnu::noinline]] void PaintDirectly(QImage& image, const QFont& font, const Rectangles& rectangles,
                                     const Labels& labels, const Lines& lines,
                                     const Circles& circles) {
  // Rectangles go first so lines, circles and labels land on top of fills and hatches.
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  for (const auto& r : rectangles) {
    painter.setCompositionMode(r.mode);
    painter.fillRect(r.inside, r.brush);
    painter.setPen(r.pen);
    painter.drawRect(r.outline);
  }
  // Resets the mode a mask rectangle may have left, so lines, circles and labels are drawn
  // normally.
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (const auto& [line, pen] : lines) {
    painter.setPen(pen);
    painter.drawLine(line);
  }
  for (const auto& [circle, pen] : circles) {
    painter.setPen(pen);
    painter.drawEllipse(circle);
  }
  for (const auto& l : labels) {
    // Only opaque labels paint their cell background before the text.
    if (l.opaque) painter.fillRect(l.cell, l.background);
    painter.setPen(l.pen);
    painter.drawText(l.baseline, l.text);
  }
}

// The toolkit's floor for the same picture: the same rectangles (fill, hatch, outline, mask
// mode), labels, lines and circles, with geometry, pens, brushes and texts prepared beforehand,
// painted directly.
void BM_DirectPaintFloor(benchmark::State& state) {
  model::Tstak stak = bench::GeneratedStack(100, 254, 254);
  const drawing::Scene scene =
      drawing::DrawStackup(stak, Options(static_cast<int>(state.range(0))));
  auto color = [](drawing::Color c) { return QColor(c.r, c.g, c.b); };
  struct Rectangle {
    QRect inside, outline;
    QBrush brush;
    QPen pen;
    QPainter::CompositionMode mode;
  };
  struct Label {
    QPoint baseline;
    QRect cell;
    bool opaque;
    QColor background, pen;
    QString text;
  };
  QVector<Rectangle> rectangles;
  QVector<Label> labels;
  QVector<std::pair<QLine, QPen>> lines;
  QVector<std::pair<QRect, QPen>> circles;
  QImage image(scene.width, scene.height, QImage::Format_RGB32);
  const QFont font = ui::SceneFont(scene);
  // Metrics come from a painter on the same image and font, so text widths match what
  // PaintDirectly will draw.
  QPainter measure(&image);
  measure.setFont(font);
  const QFontMetrics metrics = measure.fontMetrics();
  // Ends the measuring painter so the image is free for the painter that PaintDirectly opens on
  // it.
  measure.end();
  for (const auto& primitive : scene.primitives) {
    if (const auto* r = std::get_if<drawing::SceneRectangle>(&primitive)) {
      // normalized() makes reversed corners give a positive size; for corners (10,10) and (20,30),
      // inside becomes (11,11)–(19,29) and outline starts at (10,10) with size 10×20, which a
      // 1-pixel pen draws out to (20,30).
      const QRect outline = QRect(QPoint(r->x1, r->y1), QPoint(r->x2, r->y2)).normalized();
      rectangles << Rectangle{
          outline.adjusted(1, 1, -1, -1), QRect(outline.topLeft(), outline.size() - QSize(1, 1)),
          QBrush(color(r->brushColor),
                 r->brushStyle == drawing::BrushStyle::Solid ? Qt::SolidPattern : Qt::BDiagPattern),
          QPen(color(r->penColor), std::max(1, r->penWidth)),
          r->penMode == drawing::PenMode::Mask ? QPainter::RasterOp_SourceAndDestination
                                               : QPainter::CompositionMode_SourceOver};
    } else if (const auto* l = std::get_if<drawing::SceneLabel>(&primitive)) {
      const QString text = QString::fromStdString(l->text);
      const int width = metrics.horizontalAdvance(text);
      int left = l->x;
      // Right-aligned labels end at x and centred ones straddle it; a 41-pixel text centred at x =
      // 100 starts at 100 - 20 = 80.
      if (l->alignment == drawing::Alignment::Right) left -= width;
      if (l->alignment == drawing::Alignment::Center) left -= width / 2;
      // y is the top of the text cell, so the baseline lies one ascent lower.
      labels << Label{QPoint(left, l->y + metrics.ascent()),
                      QRect(left, l->y, width, metrics.height()),
                      l->opaque,
                      color(l->background),
                      color(l->fontColor),
                      text};
    } else if (const auto* n = std::get_if<drawing::SceneLine>(&primitive)) {
      // A zero pen width is raised to 1, so every line shows at least one pixel.
      lines << std::pair(QLine(n->x1, n->y1, n->x2, n->y2),
                         QPen(color(n->color), std::max(1, n->penWidth)));
    } else if (const auto* c = std::get_if<drawing::SceneCircle>(&primitive)) {
      circles << std::pair(QRect(QPoint(c->left, c->top), QPoint(c->right, c->bottom)),
                           QPen(color(c->penColor), std::max(1, c->penWidth)));
    }
  }
  // Everything except the painting itself was prepared above, so the loop measures only the
  // toolkit's drawing calls.
  for (auto _ : state) PaintDirectly(image, font, rectangles, labels, lines, circles);
  state.counters["rectangles"] = static_cast<double>(rectangles.size());
  state.counters["labels"] = static_cast<double>(labels.size());
}

BENCHMARK(BM_DirectPaintFloor)->Arg(700)->Arg(7000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Painting text needs a GUI application; no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QGuiApplication takes argc by reference and removes the options it recognizes before the
  // benchmark library parses the rest.
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Any argument neither Qt nor the benchmark library accepted ends the run with status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
