// Small stack-ups built in code for the cross-section tests, and look-ups into a Scene.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "drawing/cross_section.h"
#include "model/stak.h"

namespace drawing_test {

// Tests call Diel, Metal and Via to fill stak, then Draw. Each adder returns a reference to the
// object owned by the list's smart pointer, so the reference stays valid after later additions
// move the pointers, and its address can serve as a StakObject in look-ups.
struct StackBuilder {
  model::Tstak stak;

  model::TDielectric& Diel(double thickness, double erel = 1, double sigma = 0,
                           std::string name = "diel") {
    auto d = model::TDielectric::CreateFromScratch();
    d->thickness = thickness;
    d->erel = erel;
    d->sigma = sigma;
    d->name = std::move(name);
    stak.DielectricList.push_back(std::move(d));
    return *stak.DielectricList.back();
  }

  // A thick metal unless `type` says otherwise; lossless by default.
  model::TMetal& Metal(std::string level, double thickness, std::string layerName = "M",
                       std::string type = "ThickMetalModel") {
    auto m = model::TMetal::CreateFromScratch();
    m->SonLevel = std::move(level);
    m->thickness = thickness;
    m->LayerName = std::move(layerName);
    m->SonMetalType = std::move(type);
    stak.MetalList.push_back(std::move(m));
    return *stak.MetalList.back();
  }

  model::TVia& Via(std::string from, std::string to, std::string layerName = "V") {
    auto v = model::TVia::CreateFromScratch();
    v->SonLevel = std::move(from);
    v->SonToLevel = std::move(to);
    v->LayerName = std::move(layerName);
    stak.ViaList.push_back(std::move(v));
    return *stak.ViaList.back();
  }

  // At the designed width every column is the one of the designed layout.
  drawing::Scene Draw(int mode, int height = 1000, int metalLoss = drawing::kShowResistance,
                      drawing::StakObject selected = {}, double min = 0.01, double max = 5,
                      int width = drawing::kDesignWidth) {
    // Display settings and dependencies are set again on every Draw, so a builder can be changed
    // and drawn again.
    drawing::SetDisplaySettings(stak, mode, min, max);
    stak.SetDependencies();
    drawing::DrawOptions options;
    options.width = width;
    options.height = height;
    options.metalLoss = metalLoss;
    options.selectedObject = selected;
    return drawing::DrawStackup(stak, options);
  }

  // The height the scene drew this metal of the stack-up with.
  double DrawnHeight(const drawing::Scene& scene, const model::TMetal& metal) const {
    // Matches by address rather than by name, so two metals with the same name are told apart.
    // This relies on metalHeights being indexed like MetalList.
    for (size_t i = 0; i < stak.MetalList.size(); ++i) {
      if (stak.MetalList[i].get() == &metal) return scene.metalHeights.at(i);
    }
    // Thrown when given a metal from another builder.
    throw std::out_of_range("the metal is not in the stack-up");
  }
};

// Rectangles in drawing order with the entry each was recorded for.
inline std::vector<std::pair<drawing::SceneRectangle, drawing::StakObject>> Rectangles(
    const drawing::Scene& scene) {
  std::vector<std::pair<drawing::SceneRectangle, drawing::StakObject>> out;
  // Pairs the n-th rectangle with the n-th drawing-list entry, so labels, lines and circles don't
  // advance the count. at() throws if there are more rectangles than entries.
  size_t hit = 0;
  for (const auto& p : scene.primitives) {
    if (const auto* r = std::get_if<drawing::SceneRectangle>(&p)) {
      out.emplace_back(*r, scene.aDrawingList.at(hit++).theObject);
    }
  }
  return out;
}

inline std::vector<drawing::SceneRectangle> RectanglesOf(const drawing::Scene& scene,
                                                         drawing::StakObject object) {
  std::vector<drawing::SceneRectangle> out;
  for (const auto& [r, o] : Rectangles(scene)) {
    // An empty StakObject collects the rectangles recorded for no object.
    if (o == object) out.push_back(r);
  }
  return out;
}

inline std::vector<drawing::SceneLabel> Labels(const drawing::Scene& scene) {
  std::vector<drawing::SceneLabel> out;
  for (const auto& p : scene.primitives) {
    if (const auto* l = std::get_if<drawing::SceneLabel>(&p)) out.push_back(*l);
  }
  return out;
}

inline std::vector<drawing::SceneLabel> LabelsWithText(const drawing::Scene& scene,
                                                       const std::string& text) {
  std::vector<drawing::SceneLabel> out;
  for (const auto& l : Labels(scene)) {
    // Only labels whose whole text equals the given one, blanks included.
    if (l.text == text) out.push_back(l);
  }
  return out;
}

// The general form of Labels for any primitive kind the scene variant holds, such as SceneLine or
// SceneCircle.
template <typename T>
std::vector<T> PrimitivesOf(const drawing::Scene& scene) {
  std::vector<T> out;
  for (const auto& p : scene.primitives) {
    if (const auto* t = std::get_if<T>(&p)) out.push_back(*t);
  }
  return out;
}

}  // namespace drawing_test
