#pragma once
// The seed makers of the fuzz targets, one per target (see make_seeds.cpp).
#include <functional>
#include <string>
#include <vector>

struct Seed {
  std::string name;   // file name after "seed-"
  std::string bytes;  // the input as the target takes it
};

struct SeedTarget {
  std::string name;  // the fuzz target: fuzz/<name>.cpp, fuzz/corpus/<name>/
  std::function<std::vector<Seed>()> make;
};

// Every target that has seeds.
const std::vector<SeedTarget>& seed_targets();
