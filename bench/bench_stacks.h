// Generated stack-ups shared by the benchmarks.
#pragma once

#include <string>

#include "drawing/cross_section.h"
#include "model/stak.h"

namespace bench {

// `dielectrics` layers with `metals` metals and `vias` vias spread over their levels.
inline model::Tstak GeneratedStack(int dielectrics, int metals, int vias) {
  model::Tstak stak;
  for (int i = 0; i < dielectrics; ++i) {
    auto d = model::TDielectric::CreateFromScratch();
    // Thickness cycles through 0.5 to 199.5 µm as i * 37 wraps at 200; for example, i = 3 gives
    // 111 + 0.5 = 111.5.
    d->thickness = 0.5 + (i * 37 % 200);
    d->erel = 1 + (i % 12);
    d->sigma = i % 7 == 0 ? 0.02 : 0;
    d->name = "diel" + std::to_string(i);
    stak.DielectricList.push_back(std::move(d));
  }
  // With zero or one dielectric, levels stays 1 so the m % levels below never divides by zero.
  const int levels = dielectrics > 1 ? dielectrics - 1 : 1;
  for (int m = 0; m < metals; ++m) {
    auto metal = model::TMetal::CreateFromScratch();
    metal->SonLevel = std::to_string(m % levels);
    // Every ninth metal (m = 0, 9, 18, …) gets an empty layer name.
    metal->LayerName = m % 9 == 0 ? "" : "M" + std::to_string(m);
    metal->MetalName = "metal" + std::to_string(m);
    metal->SonMetalType = m % 3 == 0 ? "Normal" : "ThickMetalModel";
    metal->thickness = 0.2 + (m % 50);
    metal->sigma = m % 4 == 0 ? model::kInfiniteSigma : 5.8e7;
    stak.MetalList.push_back(std::move(metal));
  }
  for (int v = 0; v < vias; ++v) {
    auto via = model::TVia::CreateFromScratch();
    // From stays below levels - 3, so the end level from + 1 + v % 3 reaches at most from + 3;
    // with levels = 99, from is v % 96 and the end is at most 98.
    const int from = v % (levels > 3 ? levels - 3 : 1);
    // Via 0 takes both special ends, since 0 is a multiple of 25 and of 31.
    via->SonLevel = v % 25 == 0 ? "TOP" : std::to_string(from);
    via->SonToLevel = v % 31 == 0 ? "GND" : std::to_string(from + 1 + v % 3);
    via->LayerName = "V" + std::to_string(v / 2);
    stak.ViaList.push_back(std::move(via));
  }
  drawing::SetDisplaySettings(stak, drawing::kSemiProportionalMode, 0.01, 5);
  stak.SetDependencies();
  return stak;
}

}  // namespace bench
