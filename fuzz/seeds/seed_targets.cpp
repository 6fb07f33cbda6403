// The table of seed makers.
#include "fuzz/seeds/seed_writers.h"

// Declarations of the seed makers defined in the other seed files; the table below refers to them
// by name, so each one used there must be declared first.
std::vector<Seed> make_fontset_seeds();
std::vector<Seed> make_settings_file_seeds();
std::vector<Seed> make_engine_archive_seeds();
std::vector<Seed> make_kit_archive_seeds();
std::vector<Seed> make_kit_lz_seeds();
std::vector<Seed> make_vro_image_seeds();
std::vector<Seed> make_script_image_seeds();
std::vector<Seed> make_script_compiler_seeds();
std::vector<Seed> make_expression_seeds();
std::vector<Seed> make_png_seeds();
std::vector<Seed> make_jpeg_seeds();
std::vector<Seed> make_bmp_seeds();
std::vector<Seed> make_sprite_definitions_seeds();
std::vector<Seed> make_message_layout_seeds();
std::vector<Seed> make_kit_file_layer_seeds();
std::vector<Seed> make_scene_definitions_seeds();
std::vector<Seed> make_slot_file_seeds();
std::vector<Seed> make_system_file_seeds();
std::vector<Seed> make_map_definition_seeds();
std::vector<Seed> make_battle_definition_seeds();
std::vector<Seed> make_wady_seeds();
std::vector<Seed> make_sound_decode_seeds();
std::vector<Seed> make_system_definitions_seeds();
std::vector<Seed> make_effect_definitions_seeds();
std::vector<Seed> make_effect_machine_seeds();
std::vector<Seed> make_movie_seeds();
std::vector<Seed> make_wady_seeds();
std::vector<Seed> make_sound_decode_seeds();
std::vector<Seed> make_view_definitions_seeds();
std::vector<Seed> make_message_file_seeds();
std::vector<Seed> make_system_definitions_seeds();
std::vector<Seed> make_seltree_seeds();
std::vector<Seed> make_wady_seeds();
std::vector<Seed> make_sound_decode_seeds();

// Returns the table pairing each fuzz target's name with the function that makes its seeds; a
// maker runs only when a caller invokes its make member, never while the table is built.
const std::vector<SeedTarget>& seed_targets() {
  // A function-local static is built once, on the first call, and C++ makes that initialisation
  // thread-safe; later calls return the same vector. The target "script_interp" shares
  // make_script_image_seeds with "script_image", so both start from the same compiled script
  // images.
  static const std::vector<SeedTarget> targets = {
      {"fontset", make_fontset_seeds},
      {"settings_file", make_settings_file_seeds},
      {"engine_archive", make_engine_archive_seeds},
      {"kit_archive", make_kit_archive_seeds},
      {"kit_lz", make_kit_lz_seeds},
      {"vro_image", make_vro_image_seeds},
      {"script_image", make_script_image_seeds},
      {"script_interp", make_script_image_seeds},
      {"script_compiler", make_script_compiler_seeds},
      {"expression", make_expression_seeds},
      {"png_decode", make_png_seeds},
      {"jpeg_decode", make_jpeg_seeds},
      {"bmp_decode", make_bmp_seeds},
      {"sprite_definitions", make_sprite_definitions_seeds},
      {"message_layout", make_message_layout_seeds},
      {"kit_file_layer", make_kit_file_layer_seeds},
      {"scene_definitions", make_scene_definitions_seeds},
      {"slot_file", make_slot_file_seeds},
      {"system_file", make_system_file_seeds},
      {"map_definition", make_map_definition_seeds},
      {"battle_definition", make_battle_definition_seeds},
      {"wady_stream", make_wady_seeds},
      {"sound_decode", make_sound_decode_seeds},
      {"system_definitions", make_system_definitions_seeds},
      {"effect_definitions", make_effect_definitions_seeds},
      {"effect_machine", make_effect_machine_seeds},
      {"movie_open", make_movie_seeds},
      {"wady_stream", make_wady_seeds},
      {"sound_decode", make_sound_decode_seeds},
      {"view_definitions", make_view_definitions_seeds},
      {"message_file", make_message_file_seeds},
      {"system_definitions", make_system_definitions_seeds},
      {"seltree", make_seltree_seeds},
      {"wady_stream", make_wady_seeds},
      {"sound_decode", make_sound_decode_seeds},
  };
  // The reference stays valid for the rest of the program, since the static is never rebuilt or
  // freed before exit.
  return targets;
}
