// The table of seed makers.
#include "fuzz/seeds/seed_writers.h"

const std::vector<SeedTarget>& seed_targets() {
  static const std::vector<SeedTarget> targets = {
  };
  return targets;
}
