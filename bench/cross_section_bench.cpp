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
#include "ui/scene_painter.h"

namespace {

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

drawing::DrawOptions Options(int height) {
  drawing::DrawOptions options;
  options.width = 900;
  options.height = height;
  return options;
}

void BM_DrawStackup(benchmark::State& state) {
  model::Tstak stak = LargeStack();
  const auto options = Options(static_cast<int>(state.range(0)));
  size_t primitives = 0;
  for (auto _ : state) {
    drawing::Scene scene = drawing::DrawStackup(stak, options);
    primitives = scene.primitives.size();
    benchmark::DoNotOptimize(scene);
  }
  state.counters["primitives"] = static_cast<double>(primitives);
}
BENCHMARK(BM_DrawStackup)->Arg(700)->Arg(7000)->Unit(benchmark::kMicrosecond);

void BM_PaintScene(benchmark::State& state) {
  model::Tstak stak = LargeStack();
  const drawing::Scene scene =
      drawing::DrawStackup(stak, Options(static_cast<int>(state.range(0))));
  QImage image(scene.width, scene.height, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    ui::PaintScene(painter, scene);
  }
}
BENCHMARK(BM_PaintScene)->Arg(700)->Arg(7000)->Unit(benchmark::kMillisecond);

void BM_SceneToSvg(benchmark::State& state) {
  model::Tstak stak = LargeStack();
  const drawing::Scene scene = drawing::DrawStackup(stak, Options(7000));
  for (auto _ : state) {
    std::string svg = drawing::SceneToSvg(scene);
    benchmark::DoNotOptimize(svg);
  }
}
BENCHMARK(BM_SceneToSvg)->Unit(benchmark::kMicrosecond);

// The editor's full stack-up: layout and painting together, as the cross-section window does on
// every refresh.
void BM_LayoutAndPaint(benchmark::State& state) {
  model::Tstak stak = bench::GeneratedStack(100, 254, 254);
  const auto options = Options(static_cast<int>(state.range(0)));
  QImage image(options.width, options.height, QImage::Format_RGB32);
  size_t primitives = 0;
  for (auto _ : state) {
    const drawing::Scene scene = drawing::DrawStackup(stak, options);
    primitives = scene.primitives.size();
    image.fill(Qt::white);
    QPainter painter(&image);
    ui::PaintScene(painter, scene);
  }
  state.counters["primitives"] = static_cast<double>(primitives);
}
BENCHMARK(BM_LayoutAndPaint)->Arg(700)->Arg(7000)->Unit(benchmark::kMicrosecond);

// The toolkit's floor for the same picture: as many rectangles, labels, lines and circles at
// the same places, geometry and texts prepared beforehand, painted directly.
void BM_DirectPaintFloor(benchmark::State& state) {
  model::Tstak stak = bench::GeneratedStack(100, 254, 254);
  const drawing::Scene scene =
      drawing::DrawStackup(stak, Options(static_cast<int>(state.range(0))));
  QVector<QRect> rectangles;
  QVector<QPoint> labelPoints;
  QVector<QString> labels;
  QVector<QLine> lines;
  QVector<QRect> circles;
  for (const auto& primitive : scene.primitives) {
    if (const auto* r = std::get_if<drawing::SceneRectangle>(&primitive)) {
      rectangles << QRect(QPoint(r->x1, r->y1), QPoint(r->x2, r->y2)).normalized();
    } else if (const auto* l = std::get_if<drawing::SceneLabel>(&primitive)) {
      labelPoints << QPoint(l->x, l->y + 9);
      labels << QString::fromStdString(l->text);
    } else if (const auto* n = std::get_if<drawing::SceneLine>(&primitive)) {
      lines << QLine(n->x1, n->y1, n->x2, n->y2);
    } else if (const auto* c = std::get_if<drawing::SceneCircle>(&primitive)) {
      circles << QRect(QPoint(c->left, c->top), QPoint(c->right, c->bottom));
    }
  }
  QImage image(scene.width, scene.height, QImage::Format_RGB32);
  const QFont font = ui::SceneFont(scene);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const QRect& r : rectangles) {
      painter.fillRect(r, Qt::lightGray);
      painter.drawRect(r);
    }
    for (const QLine& l : lines) painter.drawLine(l);
    for (const QRect& c : circles) painter.drawEllipse(c);
    for (qsizetype i = 0; i < labels.size(); ++i) painter.drawText(labelPoints[i], labels[i]);
  }
  state.counters["rectangles"] = static_cast<double>(rectangles.size());
  state.counters["labels"] = static_cast<double>(labels.size());
}
BENCHMARK(BM_DirectPaintFloor)->Arg(700)->Arg(7000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Painting text needs a GUI application; no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
