// The line calculator on the 4-layer example board: a single microstrip, a 201-point frequency
// sweep of it, a coupled pair and a width synthesis to an estimated 0.5 %, and atlc on the same
// cross-section at the pixel sizes that bracket that accuracy. Counters give each result, its error
// estimate and its mesh. usage: line_bench [--benchmark_filter=...]; atlc is looked for on the
// PATH.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "atlc_bitmap.h"
#include "line_stacks.h"
#include "lines/line_calculator.h"
#include "model/stak.h"

namespace {

const model::Tstak& Board() {
  static const model::Tstak board = line_tests::ExampleBoard();
  return board;
}

constexpr double kGoal = 0.005;

// The 50 Ω width on L1_TOP (found by the synthesis below), open above or under the stack-up's
// top face as a lid (the cross-section atlc can draw).
lines::LineRequest Microstrip(bool lid) {
  lines::LineRequest request;
  request.metal = "L1_TOP";
  request.width = 356.6;
  if (lid) request.above = lines::Reference::AtLevel(-1);
  return request;
}

// Results are read through const references only: benchmark 1.7's DoNotOptimize of a
// non-const double may hand it back through an integer register and spoil it.
void Report(benchmark::State& state, const lines::LineResult& r) {
  state.counters["Z_ohm"] = r.Impedance();
  state.counters["error_pct"] = 100 * r.relativeError;
  state.counters["unknowns"] = r.unknowns;
}

void BM_SingleMicrostrip(benchmark::State& state) {
  const lines::LineRequest request = Microstrip(state.range(0) != 0);
  lines::LineResult r;
  for (auto _ : state) {
    r = lines::CalculateLine(Board(), request, {.target = kGoal});
    benchmark::DoNotOptimize(std::as_const(r).single.z0);
  }
  Report(state, r);
}
BENCHMARK(BM_SingleMicrostrip)->ArgName("lid")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 201-point sweep from 1 MHz to 40 GHz: the field is solved once, so against
// BM_SingleMicrostrip/lid:0 the goal is at most 1.5 times its time.
void BM_Sweep201(benchmark::State& state) {
  lines::LineRequest request = Microstrip(false);
  for (int i = 0; i < 201; ++i) request.frequencies.push_back(1e6 * std::pow(4e4, i / 200.0));
  lines::LineResult r;
  for (auto _ : state) {
    r = lines::CalculateLine(Board(), request, {.target = kGoal});
    benchmark::DoNotOptimize(std::as_const(r).single.sweep.back().totalLoss);
  }
  Report(state, r);
  state.counters["loss_db_per_mm_40GHz"] = r.single.sweep.back().totalLoss;
}
BENCHMARK(BM_Sweep201)->Unit(benchmark::kMillisecond);

void BM_CoupledPair(benchmark::State& state) {
  lines::LineRequest request = Microstrip(false);
  request.width = 200;
  request.spacing = 200;
  lines::LineResult r;
  for (auto _ : state) {
    r = lines::CalculateLine(Board(), request, {.target = kGoal});
    benchmark::DoNotOptimize(std::as_const(r).zdiff);
  }
  Report(state, r);
}
BENCHMARK(BM_CoupledPair)->Unit(benchmark::kMillisecond);

void BM_Synthesis50Ohm(benchmark::State& state) {
  lines::LineRequest request = Microstrip(false);
  request.width = 0;
  lines::SynthesisResult s;
  for (auto _ : state) {
    s = lines::SynthesizeWidth(Board(), request, 50, {.target = kGoal});
    benchmark::DoNotOptimize(std::as_const(s).line.single.z0);
  }
  Report(state, s.line);
  state.counters["width_um"] = s.line.request.width;
  state.counters["solves"] = s.evaluations;
}
BENCHMARK(BM_Synthesis50Ohm)->Unit(benchmark::kMillisecond);

// The command line's accuracy (Accuracy{}): a rectangle and an etched trapezoid.
void BM_DefaultAccuracy(benchmark::State& state) {
  lines::LineRequest request = Microstrip(false);
  if (state.range(0) != 0) request.etchFactor = 2;
  lines::LineResult r;
  for (auto _ : state) {
    r = lines::CalculateLine(Board(), request);
    benchmark::DoNotOptimize(std::as_const(r).single.z0);
  }
  Report(state, r);
}
BENCHMARK(BM_DefaultAccuracy)->ArgName("etched")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Synthesis at the command line's accuracy: a 50 Ω trace and a 100 Ω pair.
void BM_SynthesisDefault(benchmark::State& state) {
  lines::LineRequest request = Microstrip(false);
  request.width = 0;
  if (state.range(0) != 0) request.spacing = 200;
  const double target = state.range(0) != 0 ? 100 : 50;
  lines::SynthesisResult s;
  for (auto _ : state) {
    s = lines::SynthesizeWidth(Board(), request, target);
    benchmark::DoNotOptimize(std::as_const(s).line.single.z0);
  }
  Report(state, s.line);
  state.counters["width_um"] = s.line.request.width;
  state.counters["solves"] = s.evaluations;
}
BENCHMARK(BM_SynthesisDefault)->ArgName("pair")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An absurd width is refused before any solve.
void BM_RejectAbsurdWidth(benchmark::State& state) {
  lines::LineRequest request = Microstrip(false);
  request.width = 1e9;
  int refused = 0;
  for (auto _ : state) {
    try {
      lines::CalculateLine(Board(), request);
    } catch (const lines::LineError&) {
      ++refused;
    }
  }
  state.counters["refused"] = refused;
}
BENCHMARK(BM_RejectAbsurdWidth)->Unit(benchmark::kMillisecond);

// atlc on the lidded microstrip with pixels of range(0)/4 µm; error_pct against our solution
// refined to an estimated 0.02 %.
void BM_AtlcMicrostrip(benchmark::State& state) {
  const lines::LineRequest request = Microstrip(true);
  static const double reference =
      lines::CalculateLine(Board(), request, {.target = 0.0002, .maxDensity = 8}).single.z0;
  const lines::LineGeometry g = lines::BuildLineGeometry(Board(), request);
  const double pixel = static_cast<double>(state.range(0)) / 4;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("stakwise-line-bench-" + std::to_string(state.range(0)));
  std::filesystem::create_directories(folder);
  // Walls 2 mm out: under a lid 1.2 mm up the field has died off by then.
  const atlc_bitmap::Bitmap bitmap = atlc_bitmap::Draw(g, pixel, 2000);
  double z = 0;
  for (auto _ : state) {
    z = atlc_bitmap::RunAtlc("atlc", bitmap, folder.string())["Zo"];
  }
  std::filesystem::remove_all(folder);
  if (!(z > 0)) {
    state.SkipWithError("atlc did not run");
    return;
  }
  state.counters["Z_ohm"] = z;
  state.counters["error_pct"] = 100 * std::fabs(z / reference - 1);
  state.counters["pixels"] = bitmap.width * bitmap.height;
}
BENCHMARK(BM_AtlcMicrostrip)
    ->ArgName("pixel_x4_um")
    ->Arg(40)
    ->Arg(20)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
