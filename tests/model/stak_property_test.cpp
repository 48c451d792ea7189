// Properties of the native text and of dielectric insertion over seeded random stack-ups. A
// failure names its seed; STAKWISE_SEED=<n> replays that one.
#include <gtest/gtest.h>

#include "model/stak_file.h"
#include "random_stak.h"

using model::TextLines;
using model::Tstak;

namespace {

std::string Text(Tstak& stak) {
  return model::BuildStakText(stak).Joined("\n");
}

// Level text read the way the model reads it, with n dielectrics.
int LevelNumber(const std::string& level, int n) {
  Tstak probe;
  for (int i = 0; i < n; ++i)
    probe.DielectricList.push_back(model::TDielectric::CreateFromScratch());
  return probe.LayerStringToNumber(level);
}

// What insert at i then remove at i leaves of a level in a stack of n dielectrics. Not always
// the level itself: the bottom face of the last layer comes back spelled "GND" once the pair
// moved it, and "GND" is cleared when the pair added and removed the last layer.
std::string LevelAfterInsertAndRemove(const std::string& level, int i, int n) {
  // Added below the last layer, the bottom face keeps its entries under its number.
  if (level == "GND") return i == n ? (n > 0 ? std::to_string(n - 1) : "") : "GND";
  const int k = LevelNumber(level, n);
  if (k < i) return level;
  if (k == n - 1) return "GND";
  return std::to_string(k);
}

}  // namespace

TEST(StakProperties, NativeTextReadsBackToTheSameText) {
  for (uint32_t seed : random_stak::Seeds(300)) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    random_stak::Draw draw(seed);
    Tstak stak = random_stak::Stack(draw);
    const TextLines written = model::BuildStakText(stak);
    Tstak back;
    model::ReadStakText(back, TextLines::FromText(written.Joined()));
    ASSERT_EQ(back.DielectricCount(), stak.DielectricCount());
    ASSERT_EQ(back.MetalCount(), stak.MetalCount());
    ASSERT_EQ(back.ViaCount(), stak.ViaCount());
    const TextLines again = model::BuildStakText(back);
    ASSERT_EQ(again.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(again[i], written[i]) << "line " << i;
  }
}

TEST(StakProperties, InsertThenRemoveRestoresEveryLevel) {
  for (uint32_t seed : random_stak::Seeds(300)) {
    random_stak::Draw draw(seed);
    Tstak original = random_stak::Stack(draw);
    const TextLines text = model::BuildStakText(original);
    const int n = original.DielectricCount();
    for (int i = 0; i <= n; ++i) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", index " + std::to_string(i));
      Tstak stak, expected;
      model::ReadStakText(stak, text);
      model::ReadStakText(expected, text);
      auto fresh = model::TDielectric::CreateFromScratch();
      fresh->name = "inserted";
      stak.InsertDielectric(i, std::move(fresh));
      ASSERT_EQ(stak.DielectricCount(), n + 1);
      EXPECT_EQ(stak.GetDielectric(i)->name, "inserted");
      stak.RemoveDielectric(i);
      ASSERT_EQ(stak.DielectricCount(), n);

      for (int m = 0; m < stak.MetalCount(); ++m) {
        std::string& want = expected.GetMetal(m)->SonLevel;
        want = LevelAfterInsertAndRemove(want, i, n);
        EXPECT_EQ(stak.GetMetal(m)->SonLevel, want) << "metal " << m;
      }
      for (int v = 0; v < stak.ViaCount(); ++v) {
        using Level = std::string model::TVia::*;
        for (Level field : {Level(&model::TVia::SonLevel), Level(&model::TVia::SonToLevel)}) {
          std::string& want = expected.GetVia(v)->*field;
          want = LevelAfterInsertAndRemove(want, i, n);
          EXPECT_EQ(stak.GetVia(v)->*field, want) << "via " << v;
        }
      }
      // Nothing but those levels changed: the dielectrics, values and mappings are as before.
      EXPECT_EQ(Text(stak), Text(expected));
    }
  }
}

TEST(StakProperties, InsertThenRemoveKeepsLevelsAboveTheLastFaceExactly) {
  // The cases where the pair is an identity, spelled out: every numbered face above the
  // bottom one, "TOP", unplaced and invalid levels, and "GND" unless the last layer came and
  // went.
  struct Case {
    std::string level;
    int index;
    std::string after;
  } cases[] = {
      {"0", 0, "0"},   {"2", 1, "2"}, {"2", 3, "2"},     {"TOP", 0, "TOP"}, {"", 2, ""},
      {"x", 0, "x"},   {"5", 0, "5"}, {"GND", 3, "GND"}, {"GND", 4, "3"},   {"3", 0, "GND"},
      {"3", 3, "GND"}, {"3", 4, "3"}, {"0x2", 1, "2"},   {"-3", 0, "-3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level \"" + c.level + "\" at index " + std::to_string(c.index));
    Tstak stak;
    for (int i = 0; i < 4; ++i)
      stak.DielectricList.push_back(model::TDielectric::CreateFromScratch());
    auto metal = model::TMetal::CreateFromScratch();
    metal->SonLevel = c.level;
    stak.MetalList.push_back(std::move(metal));
    stak.InsertDielectric(c.index, model::TDielectric::CreateFromScratch());
    stak.RemoveDielectric(c.index);
    EXPECT_EQ(stak.GetMetal(0)->SonLevel, c.after);
    EXPECT_EQ(LevelAfterInsertAndRemove(c.level, c.index, 4), c.after);
  }
}

TEST(StakProperties, InsertLeavesALevelAtTheIntegerLimitAlone) {
  // Moving it down would overflow; it names no face of any stack-up anyway.
  Tstak stak;
  stak.DielectricList.push_back(model::TDielectric::CreateFromScratch());
  auto via = model::TVia::CreateFromScratch();
  via->SonLevel = "2147483647";
  via->SonToLevel = "0x7FFFFFFF";
  stak.ViaList.push_back(std::move(via));
  stak.InsertDielectric(0, model::TDielectric::CreateFromScratch());
  EXPECT_EQ(stak.GetVia(0)->SonLevel, "2147483647");
  EXPECT_EQ(stak.GetVia(0)->SonToLevel, "0x7FFFFFFF");
  stak.RemoveDielectric(0);
  EXPECT_EQ(stak.GetVia(0)->SonLevel, "2147483646");
}
