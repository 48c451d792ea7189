// Everything a stack-up holds, stored and derived, for tests that an output leaves it alone.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "model/stak.h"
#include "model/stak_snapshot.h"

namespace test_support {

struct StakState {
  model::StakSnapshot stored;
  std::string derived;  // the metals on each level, the drawing heights, the display settings
};

inline StakState StateOf(const model::Tstak& stak) {
  StakState state{model::TakeSnapshot(stak), {}};
  std::string& d = state.derived;
  for (const auto& layer : stak.DielectricList) {
    d += std::to_string(layer->zmin) + " " + std::to_string(layer->zmax) + ":";
    for (const model::TMetal* metal : layer->MetalsOnLevel) {
      for (size_t i = 0; i < stak.MetalList.size(); ++i) {
        if (stak.MetalList[i].get() == metal) d += " " + std::to_string(i);
      }
    }
    d += "\n";
  }
  d += std::to_string(stak.DisplayMode) + " " + std::to_string(stak.MinDisplayThick) + " " +
       std::to_string(stak.MaxDisplayThick) + " " + std::to_string(stak.FreeSpaceHeight);
  return state;
}

inline void ExpectSameState(const StakState& before, const model::Tstak& after) {
  const StakState now = StateOf(after);
  EXPECT_TRUE(model::SameStoredFields(before.stored, now.stored));
  EXPECT_EQ(before.derived, now.derived);
}

}  // namespace test_support
