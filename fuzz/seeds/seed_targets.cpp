// The table of seed makers.
#include "fuzz/seeds/seed_writers.h"

std::vector<Seed> make_fontset_seeds();

const std::vector<SeedTarget>& seed_targets() {
  static const std::vector<SeedTarget> targets = {
      {"fontset", make_fontset_seeds},
  };
  return targets;
}
