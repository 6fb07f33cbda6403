#include <gtest/gtest.h>

#include "core/engine_random.h"

TEST(EngineRandom, SequenceFollowsTheLinearCongruence) {
  SeedRandom(1);
  // After seeding with 1 the discarded draw leaves state 22695478.
  EXPECT_EQ(RandomState, 22695478u);
  uint32_t s = 22695478u;
  for (int i = 0; i < 100; ++i) {
    s = s * 22695477u + 1u;
    EXPECT_EQ(NextRandom(), static_cast<int>((s >> 16) & 0x7FFF));
  }
}
