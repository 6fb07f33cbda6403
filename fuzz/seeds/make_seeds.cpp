// Writes the seed corpora of the fuzz targets: small valid files of every kind the engine reads,
// made with our own writers. Usage: varo_fuzz_seeds CORPUS_DIR [TARGET...]
// Each target's seeds go to CORPUS_DIR/<target>/seed-<name>; inputs kept there from crashes
// (named crash-*, timeout-*, leak-*, oom-*) are left alone.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/seeds/seed_writers.h"

namespace {

bool write_seed(const std::string& dir, const std::string& name, const std::string& bytes) {
  std::string path = dir + "/seed-" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [TARGET...]\n", argv[0]);
    return 2;
  }
  std::string root = argv[1];
  mkdir(root.c_str(), 0755);
  int failures = 0;
  for (const SeedTarget& t : seed_targets()) {
    if (argc > 2) {
      bool wanted = false;
      for (int i = 2; i < argc; ++i) wanted = wanted || t.name == argv[i];
      if (!wanted) continue;
    }
    std::string dir = root + "/" + t.name;
    mkdir(dir.c_str(), 0755);
    std::vector<Seed> seeds = t.make();
    if (seeds.empty()) {
      std::fprintf(stderr, "%s: no seeds made\n", t.name.c_str());
      ++failures;
    }
    for (const Seed& s : seeds) {
      if (!write_seed(dir, s.name, s.bytes)) {
        std::fprintf(stderr, "%s: cannot write seed %s\n", t.name.c_str(), s.name.c_str());
        ++failures;
      }
    }
    std::printf("%s: %zu seeds\n", t.name.c_str(), seeds.size());
  }
  return failures == 0 ? 0 : 1;
}
