// The table of seed makers.
#include "fuzz/seeds/seed_writers.h"

std::vector<Seed> make_fontset_seeds();
std::vector<Seed> make_settings_file_seeds();
std::vector<Seed> make_engine_archive_seeds();
std::vector<Seed> make_kit_archive_seeds();
std::vector<Seed> make_kit_lz_seeds();
std::vector<Seed> make_vro_image_seeds();

const std::vector<SeedTarget>& seed_targets() {
  static const std::vector<SeedTarget> targets = {
      {"fontset", make_fontset_seeds},
      {"settings_file", make_settings_file_seeds},
      {"engine_archive", make_engine_archive_seeds},
      {"kit_archive", make_kit_archive_seeds},
      {"kit_lz", make_kit_lz_seeds},
      {"vro_image", make_vro_image_seeds},
  };
  return targets;
}
