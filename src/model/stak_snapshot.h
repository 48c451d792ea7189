// A copy by value of every stored field of a stack-up's entries: what an undo step restores.
// Derived data (metals on a level, drawing heights) is left out and recomputed.
#pragma once

#include <vector>

#include "model/entry_fields.h"
#include "model/stak.h"

namespace model {

struct StakSnapshot {
  std::vector<TDielectric> dielectrics;
  std::vector<TMetal> metals;
  std::vector<TVia> vias;
  double FreeSpaceHeight = 1000;
};

StakSnapshot TakeSnapshot(const Tstak& stak);
// Replaces the entries by copies of the snapshot's; display settings stay as they are.
void RestoreSnapshot(Tstak& stak, const StakSnapshot& snapshot);

// Equal in every field that is stored (not derived).
bool SameStoredFields(const TDielectric& a, const TDielectric& b);
bool SameStoredFields(const TMetal& a, const TMetal& b);
bool SameStoredFields(const TVia& a, const TVia& b);
bool SameStoredFields(const StakSnapshot& a, const StakSnapshot& b, const StakFields& fields = {});

}  // namespace model
