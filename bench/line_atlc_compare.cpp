// The line calculator against atlc at converged resolution: each cross-section is drawn at a
// pixel size and its halves, and atlc's figures are taken to zero pixel size as the CI test does
// (tests/lines/atlc_bitmap.h). Prints ours, atlc at each size, the extrapolation from that size
// and the coarser ones, and the differences. Not a test: atlc at fine pixels takes minutes.
// usage: line_atlc_compare [CASE...] [--pixel P] [--levels N] [--cutoff C] [--wall W]
//   P: the coarsest pixel, µm (default each case's own); N: pixel sizes (default 3);
//   C: atlc's -c (default 1e-5); W: the side walls' distance from the trace, µm (default each
//   case's own).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "atlc_bitmap.h"
#include "line_stacks.h"
#include "lines/line_calculator.h"

namespace {

struct Case {
  const char* name;
  const char* what;
  model::Tstak stak;
  lines::LineRequest request;
  double pixel;      // the coarsest of the three
  double sideWall;   // µm from the trace's edge
  double exact = 0;  // Z0 of the conformal map, where there is one
};

// The CI test's stripline (tests/lines/line_atlc_test.cpp): 35 µm copper, W 105 µm, 105 µm
// of εr 4.2 under the trace's level and 140 µm over it (the trace grows 35 µm up, so it sits in
// the middle), planes of no thickness. Every size is a whole number of 8.75 µm pixels.
model::Tstak ThickStripline() {
  return line_tests::StackOf(
      {"DIEL 140 4.2 1 0 0 0 \"upper\"", "DIEL 105 4.2 1 0 0 0 \"lower\"",
       "METAL P_TOP 0 0 0 0 0 1 \"Cu\" TOP \"Normal\" INF 0 0 2 \"Default\"",
       "METAL T 0 0 0 0 0 2 \"Cu\" 0 \"Normal\" INF 35 0 2 \"Default\"",
       "METAL P_BOT 0 0 0 0 0 3 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""});
}

// The example board's top layer, its sizes made whole 8.75 µm pixels: W 350 µm of 35 µm copper
// on 175 µm of εr 4.35 (the board: 182.5 µm), air up to a lid 875 µm above the plane.
model::Tstak Microstrip() {
  return line_tests::StackOf(
      {"DIEL 700 1 1 0 0 0 \"Air\"", "DIEL 175 4.35 1 0 0 0 \"Prepreg\"",
       "METAL TOP_CU 0 0 0 0 0 1 \"Cu\" 0 \"Normal\" INF 35 0 2 \"Default\"",
       "METAL PLANE 0 0 0 0 0 2 \"Cu\" GND \"Normal\" INF 0 0 2 \"Default\""});
}

lines::LineRequest Request(const char* metal, double width, bool asSheet) {
  lines::LineRequest r;
  r.metal = metal;
  r.width = width;
  r.asSheet = asSheet;
  return r;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  // The check of the method: a centred sheet in 200 µm, where the conformal map gives Z0.
  cases.push_back({"centred-sheet", "centred sheet stripline, W 100 um, b 200 um, er 4.2",
                   line_tests::Stripline(200, 4.2), Request("T", 100, true), 5, 700,
                   line_tests::StriplineZ(std::tanh(std::numbers::pi * 100 / (2 * 200)), 4.2)});
  cases.push_back({"thick-stripline", "stripline, W 105 um, 35 um copper centred in 245 um, er 4.2",
                   ThickStripline(), Request("T", 105, false), 8.75, 700});
  cases.push_back({"sheet-stripline", "the same stack with the trace as a sheet (--as-sheet)",
                   ThickStripline(), Request("T", 105, true), 8.75, 700});
  lines::LineRequest micro = Request("TOP_CU", 350, false);
  micro.above = lines::Reference::AtLevel(-1);
  cases.push_back({"microstrip", "W 350 um, 35 um copper on 175 um of er 4.35, lid 875 um up",
                   Microstrip(), micro, 8.75, 2625});
  micro.asSheet = true;
  cases.push_back(
      {"microstrip-sheet", "the same as a sheet (--as-sheet)", Microstrip(), micro, 8.75, 2625});
  return cases;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> wanted;
  double pixelOverride = 0, cutoff = 1e-5, wallOverride = 0;
  int levels = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--pixel" && i + 1 < argc) {
      pixelOverride = std::atof(argv[++i]);
    } else if (a == "--cutoff" && i + 1 < argc) {
      cutoff = std::atof(argv[++i]);
    } else if (a == "--levels" && i + 1 < argc) {
      levels = std::atoi(argv[++i]);
    } else if (a == "--wall" && i + 1 < argc) {
      wallOverride = std::atof(argv[++i]);
    } else {
      wanted.push_back(a);
    }
  }
  const char* atlc = std::getenv("ATLC");
  const std::string program = atlc ? atlc : "atlc";
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("stakwise-line-atlc-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  int status = 0;
  for (const Case& c : Cases()) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), c.name) == wanted.end()) {
      continue;
    }
    const lines::LineResult ours =
        lines::CalculateLine(c.stak, c.request, {.target = 0.0002, .maxDensity = 8});
    const lines::LineGeometry& g = ours.geometry;
    std::printf("%s: %s\n  ours: Z0 %.3f ohm, eeff %.4f (estimate %.3f %%, %d unknowns)\n", c.name,
                c.what, ours.single.z0, ours.single.eeff, 100 * ours.relativeError, ours.unknowns);
    const double wall = wallOverride > 0 ? wallOverride : c.sideWall;
    const int n = levels;
    std::vector<double> px, z, e;
    double pixel = pixelOverride > 0 ? pixelOverride : c.pixel;
    for (int k = 0; k < n; ++k, pixel /= 2) {
      const atlc_bitmap::Bitmap bitmap = atlc_bitmap::Draw(g, pixel, wall);
      const auto start = std::chrono::steady_clock::now();
      auto figures = atlc_bitmap::RunAtlc(program, bitmap, folder.string(), cutoff);
      px.push_back(pixel);
      z.push_back(figures["Zo"]);
      // atlc prints Er to two decimals; Zo (five digits) and C (four) give it to 0.1 %.
      const double cv = 299792458 * z.back() * figures["C"] * 1e-12;
      e.push_back(cv * cv);
      std::printf("  atlc %7.5g um pixels (%d x %d): Z0 %.3f ohm, eeff %.4f  (%.1f s)", pixel,
                  bitmap.width, bitmap.height, z[k], e[k], Seconds(start));
      if (!(z[k] > 0)) {
        std::printf("  atlc did not run\n");
        status = 1;
        break;
      }
      // The extrapolation from this size and the coarser ones, as the CI test makes it.
      const bool sheet = g.conductors.front().z1 == g.conductors.front().z0;
      if (k >= 2) {
        const double p = std::log2((z[k - 2] - z[k - 1]) / (z[k - 1] - z[k]));
        std::printf("; observed order %.2f", p);
      }
      if (sheet && k >= 2) {
        const double zx = atlc_bitmap::ExtrapolateSheet(&px[k - 2], &z[k - 2]);
        const double ex = atlc_bitmap::ExtrapolateSheet(&px[k - 2], &e[k - 2]);
        std::printf("; extrapolated Z0 %.3f eeff %.4f: ours %+.3f %%, %+.3f %%", zx, ex,
                    100 * (ours.single.z0 / zx - 1), 100 * (ours.single.eeff / ex - 1));
      } else if (!sheet && k >= 1) {
        const double zx = atlc_bitmap::ExtrapolateThick(px[k - 1], z[k - 1], px[k], z[k]);
        const double ex = atlc_bitmap::ExtrapolateThick(px[k - 1], e[k - 1], px[k], e[k]);
        std::printf("; extrapolated Z0 %.3f eeff %.4f: ours %+.3f %%, %+.3f %%", zx, ex,
                    100 * (ours.single.z0 / zx - 1), 100 * (ours.single.eeff / ex - 1));
      }
      if (c.exact > 0)
        std::printf("; atlc alone against exact %+.3f %%", 100 * (z[k] / c.exact - 1));
      std::printf("\n");
      std::fflush(stdout);
    }
    if (c.exact > 0) {
      std::printf("  exact Z0 %.3f ohm: ours %+.3f %%\n", c.exact,
                  100 * (ours.single.z0 / c.exact - 1));
    }
    std::printf("\n");
  }
  std::filesystem::remove_all(folder);
  return status;
}
