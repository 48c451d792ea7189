#include "model/split_merge.h"

#include <cmath>
#include <exception>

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

  for (int k = first; k < last; ++k) {
    if (!stak.GetDielectric(k)->MetalsOnLevel.empty()) {
      if (!confirm || !confirm(kMergeMetalQuestion)) return {MergeOutcome::Aborted, {}};
      break;
    }
  }

  TDielectric& merged = *stak.GetDielectric(last);
  // Layers of one name stay that layer; a mix of names is marked as merged.
  bool oneName = true;
  for (int k = first; k < last; ++k)
    oneName = oneName && stak.GetDielectric(k)->name == merged.name;
  if (!oneName) merged.name = "(merged)";
  merged.thickness = T;
  merged.erel = T / S;
  for (int k = first; k < last; ++k) stak.RemoveDielectric(first);
  return {MergeOutcome::Merged, {}};
}

}  // namespace model
