// Splitting one dielectric layer in two and merging a run of layers into one with their series
// permittivity. The caller shows the messages and questions and refreshes the document.
#pragma once

#include <functional>
#include <string>

#include "model/stak.h"

namespace model {

enum class SplitMode { Equal, Metal, Value };

struct SplitChoice {
  SplitMode mode = SplitMode::Equal;
  std::string bottomValue;  // typed thickness of the lower layer, for SplitMode::Value
};

// The dielectric a split started from a metal acts on (the one whose bottom the metal lies on),
// or -1 when the metal's level names no dielectric.
int SplitLayerOfMetal(const Tstak& stak, const TMetal& metal);

// The metal a split at the metal follows: `chosen` (a split started from a metal) or the first
// metal on the layer's bottom; nullptr when the layer's bottom holds none. Needs SetDependencies.
const TMetal* SplitMetalOf(const TDielectric& layer, const TMetal* chosen);

// A split at the metal needs a thick metal thinner than the layer.
bool CanSplitAtMetal(const TDielectric& layer, const TMetal* metal);

struct SplitResult {
  bool split = false;
  std::string error;  // for an error box; empty when there is nothing to tell
};

// Splits dielectric `index` into an upper layer name_1 and a lower layer name_2 that keeps the
// metals and vias of the old bottom level. On failure the stack-up is as before.
SplitResult SplitDielectric(Tstak& stak, int index, const SplitChoice& choice, const TMetal* metal);

enum class MergeOutcome { Nothing, Refused, Aborted, Merged };

struct MergeResult {
  MergeOutcome outcome = MergeOutcome::Nothing;
  std::string error;  // "Cannot merge: ..." when refused
};

// Asked before metals on the inner levels lose their level or via ends on them move; true goes
// on.
using MergeQuestion = std::function<bool(const std::string& question)>;

inline constexpr const char* kMergeMetalQuestion =
    "Metal on merged dielectrics will be unmapped, do you want to continue?";

// Merges dielectrics first..last (positions) into one layer with the summed thickness
// and the series permittivity, named "(merged)" unless all had one name or were split from
// one; metals on the inner levels lose their level, and via ends on them move to the merged
// layer's face away from the via's other end. Needs SetDependencies. Nothing changes unless the
// outcome is Merged.
MergeResult MergeDielectrics(Tstak& stak, int first, int last, const MergeQuestion& confirm);

}  // namespace model
