// Layout, painting and SVG output of a large cross-section: 100 dielectrics, 500 metals, 200 vias.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <string>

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
