/*
 * Keeps the shared random state; seeding stores the seed, then advances it once.
 */
#include "core/engine_random.h"

uint32_t RandomState = 0;

void SeedRandom(uint32_t seed) {
  RandomState = seed;
  NextRandom();
}

void ResetRandom() { RandomState = 0; }

int NextRandom() {
  RandomState = RandomState * 22695477u + 1u;
  return static_cast<int>((RandomState >> 16) & 0x7FFFu);
}
