#include "model/split_merge.h"

#include <cmath>
#include <exception>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace model {

int SplitLayerOfMetal(const Tstak& stak, const TMetal& metal) {
  const int level = stak.LayerStringToNumber(metal.SonLevel);
  return level >= 0 && level < stak.DielectricCount() ? level : -1;
}

const TMetal* SplitMetalOf(const TDielectric& layer, const TMetal* chosen) {
  if (layer.GetMetalCountOnLevel() == 0) return nullptr;
  return chosen ? chosen : layer.GetMetalOnLevel(0);
}

bool CanSplitAtMetal(const TDielectric& layer, const TMetal* metal) {
  return metal && metal->SonMetalType == "ThickMetalModel" && metal->thickness < layer.thickness;
}

SplitResult SplitDielectric(Tstak& stak, int index, const SplitChoice& choice,
                            const TMetal* metal) {
  TDielectric* lower = stak.GetDielectric(index);
  if (!lower) return {};
  if (choice.mode == SplitMode::Metal && !CanSplitAtMetal(*lower, metal)) return {};

  const double t = lower->thickness;
  double bottom = t / 2;
  if (choice.mode == SplitMode::Metal) {
    bottom = metal->thickness;
  } else if (choice.mode == SplitMode::Value) {
    try {
      bottom = StrToFloatInf(choice.bottomValue);
    } catch (const std::exception& e) {
      return {false, std::string("Split failed: ") + e.what()};
    }
    if (bottom >= t) {
      return {false, "Split failed: specified split thickness larger than layer height"};
    }
  }

  // The copy goes above, so the old layer keeps the metals and vias of its bottom level.
  stak.InsertDielectric(index, lower->Clone());
  TDielectric* upper = stak.GetDielectric(index);
  upper->thickness = t - bottom;
  lower->thickness = bottom;
  upper->name = lower->name + "_1";
  lower->name = lower->name + "_2";
  return {true, {}};
}

namespace {

// Layers of one name stay that layer; layers split from one (NAME_1, NAME_2, ...) get its name
// back; any other mix is marked as merged.
std::string MergedName(const Tstak& stak, int first, int last) {
  const std::string& bottom = stak.GetDielectric(last)->name;
  bool oneName = true;
  for (int k = first; k < last; ++k) oneName = oneName && stak.GetDielectric(k)->name == bottom;
  if (oneName) return bottom;
  auto stem = [](const std::string& name) -> std::optional<std::string> {
    const size_t cut = name.rfind('_');
    if (cut == std::string::npos || cut == 0 || cut + 1 == name.size()) return std::nullopt;
    for (size_t i = cut + 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return std::nullopt;
    }
    return name.substr(0, cut);
  };
  const std::optional<std::string> common = stem(bottom);
  std::set<std::string> seen;
  for (int k = first; k <= last && common; ++k) {
    const std::string& name = stak.GetDielectric(k)->name;
    if (stem(name) != common || !seen.insert(name).second) return "(merged)";
  }
  return common ? *common : "(merged)";
}

}  // namespace

MergeResult MergeDielectrics(Tstak& stak, int first, int last, const MergeQuestion& confirm) {
  if (first >= last || first < 0 || last >= stak.DielectricCount()) return {};

  // Each finding replaces the one before it, so the last one is reported.
  std::string reason;
  const double sigma0 = stak.GetDielectric(first)->sigma;
  const double tane0 = stak.GetDielectric(first)->tane;
  for (int k = first + 1; k <= last; ++k) {
    const TDielectric& d = *stak.GetDielectric(k);
    if (std::fabs(d.sigma - sigma0) > 1e-8) reason = "Different conductivity";
    if (std::fabs(d.tane - tane0) > 1e-9) reason = "Different loss tangent";
  }
  double T = 0;
  double S = 0;
  for (int k = first; k <= last; ++k) {
    const TDielectric& d = *stak.GetDielectric(k);
    if (std::fabs(d.mrel - 1) > 1e-8) reason = "Magnetic property error, mrel > 1";
    if (d.tanm > 1e-8) reason = "Magnetic property error, tanm > 0";
    T += d.thickness;
    S += d.thickness / d.erel;
  }
  // The series mean divides by each permittivity and by the sum S; refuse what has no mean.
  for (int k = first; k <= last; ++k) {
    if (!(stak.GetDielectric(k)->erel > 0)) reason = "Permittivity error, epsilon r <= 0";
  }
  if (reason.empty() && !(T > 0 && S > 0 && std::isfinite(T / S))) {
    reason = "Thickness error, merged thickness <= 0";
  }
  if (!reason.empty()) return {MergeOutcome::Refused, "Cannot merge: " + reason};

  bool metals = false;
  for (int k = first; k < last; ++k)
    metals = metals || !stak.GetDielectric(k)->MetalsOnLevel.empty();
  // A via end on an inner face moves to the merged layer's face away from the via's other end,
  // so the via still crosses the part of the layer it crossed and no end is left unplaced.
  struct EndMove {
    std::string* level;
    int to;
  };
  std::vector<EndMove> moves;
  std::string vias;
  auto inner = [&](int k) { return k >= first && k < last; };
  for (const auto& via : stak.ViaList) {
    const int from = stak.LayerStringToNumber(via->SonLevel);
    const int to = stak.LayerStringToNumber(via->SonToLevel);
    const bool moved =
        (!via->SonLevel.empty() && inner(from)) || (!via->SonToLevel.empty() && inner(to));
    if (!moved) continue;
    for (auto [end, self, other] :
         {std::tuple{&via->SonLevel, from, to}, std::tuple{&via->SonToLevel, to, from}}) {
      if (end->empty() || !inner(self)) continue;
      // The merged layer spans the faces first - 1 (its top) to last (its bottom).
      const bool otherAbove = other == self ? end == &via->SonToLevel : other < self;
      moves.push_back({end, otherAbove ? last : first - 1});
    }
    const std::string& name = via->LayerName.empty() ? via->MetalName : via->LayerName;
    vias += (vias.empty() ? "" : ", ") + QuotedText(name);
  }
  if (metals || !moves.empty()) {
    std::string question = kMergeMetalQuestion;
    if (!moves.empty()) {
      question = std::string(metals ? "Metal on merged dielectrics will be unmapped, and via "
                                      "ends on them will move"
                                    : "Via ends on merged dielectrics will move") +
                 " to the merged layer's faces (" + vias + "), do you want to continue?";
    }
    if (!confirm || !confirm(question)) return {MergeOutcome::Aborted, {}};
  }

  TDielectric& merged = *stak.GetDielectric(last);
  merged.name = MergedName(stak, first, last);
  merged.thickness = T;
  merged.erel = T / S;
  for (const EndMove& move : moves) *move.level = stak.LayerNumberToString(move.to);
  for (int k = first; k < last; ++k) stak.RemoveDielectric(first);
  return {MergeOutcome::Merged, {}};
}

}  // namespace model
