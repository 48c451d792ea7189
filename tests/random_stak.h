// Seeded random stack-ups for the property tests. Every draw comes from std::mt19937, whose
// output the standard fixes, so a seed gives the same stack-up everywhere.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/stak.h"

namespace random_stak {

class Draw {
 public:
  explicit Draw(uint32_t seed) : gen_(seed) {}

  // 0 .. n-1
  int Below(int n) { return static_cast<int>(gen_() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(Below(static_cast<int>(items.size())))];
  }
  // Full-precision values over many decades, zero and negatives included.
  double Number() {
    if (Chance(10)) return 0;
    const double mantissa = 1.0 + static_cast<double>(gen_()) / 4294967296.0 * 9.0;
    const double value = mantissa * std::pow(10.0, Below(17) - 8);
    return Chance(10) ? -value : value;
  }
  double Positive() { return std::abs(Number()); }
  // Conductivities: finite values, the lossless 1e20 and the values around the INF spelling.
  double Sigma() {
    if (Chance(15)) return model::kInfiniteSigma;
    if (Chance(5)) return 1e19;
    if (Chance(5)) return 2e19;
    return Positive();
  }
  int Integer() { return Below(2001) - 1000; }
  // A word without blanks or quotes; sometimes with non-ASCII letters.
  std::string Word() {
    static const std::vector<std::string> parts = {"M", "Cu", "Top",  "gnd", "Ωx", "µ",  "L",
                                                   "_", "9",  "Diel", "é",   "Au", "x-y"};
    std::string word = Pick(parts);
    for (int n = Below(3); n > 0; --n) word += Pick(parts);
    return word;
  }
  // A quoted text: words joined by blanks, or empty.
  std::string Text() {
    if (Chance(10)) return {};
    std::string text = Word();
    if (Chance(40)) text += " " + Word();
    return text;
  }

 private:
  std::mt19937 gen_;
};

// A level text of a stack-up with n dielectrics: the real faces in their usual spellings, and
// some texts that name no face.
inline std::string Level(Draw& draw, int n) {
  switch (draw.Below(10)) {
    case 0:
      return "TOP";
    case 1:
      return "GND";
    case 2:
      return draw.Pick(std::vector<std::string>{"x", "gnd", "-3", std::to_string(n + 2)});
    default:
      return std::to_string(draw.Below(n > 0 ? n : 1));
  }
}

// A stack-up the native writer can express completely: bare fields are single words, quoted
// fields hold no quote, and the layer mappings are those of placed entries, one per layer name.
inline model::Tstak Stack(Draw& draw) {
  model::Tstak stak;
  const int dielectrics = draw.Below(7);
  for (int i = 0; i < dielectrics; ++i) {
    auto d = model::TDielectric::CreateFromScratch();
    d->thickness = draw.Positive();
    d->erel = draw.Positive();
    d->mrel = draw.Positive();
    d->tane = draw.Number();
    d->tanm = draw.Number();
    d->sigma = draw.Chance(10) ? model::kInfiniteSigma : draw.Positive();
    d->name = draw.Text();
    stak.DielectricList.push_back(std::move(d));
  }
  std::vector<std::string> layers;
  for (int i = draw.Below(5) + 1; i > 0; --i) layers.push_back("L" + std::to_string(i));
  std::vector<std::string> gds(layers.size()), dxf(layers.size());
  for (size_t i = 0; i < layers.size(); ++i) {
    if (draw.Chance(60))
      gds[i] = std::to_string(draw.Below(256)) + ";" + std::to_string(draw.Below(4));
    if (draw.Chance(40)) dxf[i] = draw.Text();
  }
  auto mapping = [&](auto& entry) {
    if (!entry.IsPlaced()) return;
    for (size_t i = 0; i < layers.size(); ++i) {
      if (entry.LayerName != layers[i]) continue;
      entry.GDSLayer = gds[i];
      entry.DXFLayer = dxf[i];
    }
  };
  static const std::vector<std::string> metalTypes = {"Normal",  "ThickMetalModel", "Resistor",
                                                      "Rdc/Rrf", "SenseMetal",      "RoughMetal",
                                                      "General", "Surface"};
  for (int i = draw.Below(8); i > 0; --i) {
    auto m = model::TMetal::CreateFromScratch();
    m->MetalName = draw.Text();
    m->Rdc = draw.Number();
    m->Rrf = draw.Number();
    m->Xdc = draw.Number();
    m->Ls = draw.Number();
    m->color = draw.Below(54);
    m->SonMetalType = draw.Pick(metalTypes);
    m->sigma = draw.Sigma();
    m->thickness = draw.Positive();
    m->currentRatio = draw.Number();
    m->numSheets = draw.Below(10);
    if (draw.Chance(50)) m->crossSection = draw.Word();
    m->topRough = draw.Number();
    m->botRough = draw.Number();
    if (draw.Chance(80)) m->SonLevel = Level(draw, dielectrics);
    if (draw.Chance(85)) m->LayerName = draw.Pick(layers);
    m->growth = draw.Number();
    m->filltype = draw.Pick(std::vector<std::string>{"Default", "Staircase", "Conformal"});
    m->xmin = draw.Integer();
    m->xmax = draw.Integer();
    m->ymin = draw.Integer();
    m->ymax = draw.Integer();
    m->useEdgeMesh = draw.Pick(std::vector<std::string>{"EdgeMeshOn", "EdgeMeshOff"});
    mapping(*m);
    stak.MetalList.push_back(std::move(m));
  }
  static const std::vector<std::string> viaTypes = {"Normal", "ThickMetalModel", "Volume",
                                                    "Array",  "Surface",         "Resistor"};
  for (int i = draw.Below(6); i > 0; --i) {
    auto v = model::TVia::CreateFromScratch();
    if (draw.Chance(85)) v->LayerName = draw.Pick(layers);
    v->growth = draw.Number();
    v->Rdc = draw.Number();
    v->Rrf = draw.Number();
    v->Xdc = draw.Number();
    v->Ls = draw.Number();
    v->color = draw.Below(54);
    v->MetalName = draw.Text();
    if (draw.Chance(85)) v->SonLevel = Level(draw, dielectrics);
    if (draw.Chance(85)) v->SonToLevel = Level(draw, dielectrics);
    v->SonMetalType = draw.Pick(viaTypes);
    v->sigma = draw.Sigma();
    v->thickness = draw.Positive();
    v->currentRatio = draw.Number();
    v->numSheets = draw.Below(10);
    v->filltype = draw.Pick(std::vector<std::string>{"Default", "Staircase"});
    v->pads = draw.Pick(std::vector<std::string>{"PadsOff", "PadsOn", ""});
    v->fillfactor = draw.Chance(10) ? 0 : draw.Positive();
    v->voltype = draw.Pick(std::vector<std::string>{"Solid", "Wall", ""});
    mapping(*v);
    stak.ViaList.push_back(std::move(v));
  }
  return stak;
}

// The seeds a property runs: 1..count, or only the one in STAKWISE_SEED to replay a failure.
inline std::vector<uint32_t> Seeds(uint32_t count) {
  if (const char* one = std::getenv("STAKWISE_SEED")) {
    return {static_cast<uint32_t>(std::strtoul(one, nullptr, 10))};
  }
  std::vector<uint32_t> seeds;
  for (uint32_t s = 1; s <= count; ++s) seeds.push_back(s);
  return seeds;
}

}  // namespace random_stak
