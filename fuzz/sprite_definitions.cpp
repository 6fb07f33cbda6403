// Fuzz target: the sprite and background definition expander (the definition files "_sprset"
// and "_bgset": "#NAME" blocks of picture lines, variant groups), and what it expanded shown in
// a small headless game: the first definitions of "_sprset" as standing sprites and faces, those
// of "_bgset" as backgrounds, each followed by a composed frame.
//
// The input is the file's lines (as the compiled definition file's string table holds them);
// bit 0 of the first byte picks "_sprset" (0) or "_bgset" (1).
#include <cstdint>
#include <string_view>

#include "screens/frame_composer.h"
#include "graphics/background.h"
#include "graphics/composer.h"
#include "graphics/scene_objects.h"
#include "graphics/sprite_definitions.h"
#include "graphics/sprites.h"
#include "headless_game.h"
#include "platform/string_list.h"
#include "script/script_cells.h"
#include "script/script_vars.h"

namespace {

constexpr int kW = 160, kH = 120;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::vector<fuzzsupport::NamedPicture> pictures;
  // The names of the seeds, and A, B, C.
  for (const char* name : {"CH_MINA_B1", "CH_MINA_B2", "CH_HARU_B1", "A"}) pictures.push_back({name, 40, 100, 0xFF00FF00u});
  for (const char* name : {"EMI", "NAKI", "BIKU", "OKO", "B"}) pictures.push_back({name, 10, 6, 0xFFFFFF00u});
  for (const char* name : {"BG_HEYA", "C"}) pictures.push_back({name, kW, kH, 0xFF0000FFu});
  for (const char* name : {"HEYA_MADO", "HEYA_RANPU"}) pictures.push_back({name, 20, 20, 0x80FF0000u});
  fuzzsupport::write_picture_archive(pictures);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzzsupport::start_headless_game(kW, kH);
  StringList lines = split_lines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const int mode = data[0] & 1;
  ExpandSpriteDefinitions(lines, mode);
  for (int j = 0; j < 15; ++j) SysVar[S_SpriteLayoutX + j] = 10 * j;
  for (int i = 0; i < 5; ++i) SysVar[S_SpriteDefaultAlpha + i] = 255;
  SysVar[S_TextWindowShown] = 1;
  const StringList& defs = mode == 0 ? SpriteDefinitions : BgDefinitions;
  int n = 0;
  for (const std::string& line : defs) {
    if (line.empty() || line[0] != '#' || n >= kStandingSpriteSlots) continue;
    if (mode == 0) {
      SpriteNames[n] = line;
      SetFace(line, -1);
    } else {
      SetBackground(line, -1);
    }
    ++n;
    ComposeFrame();
  }
  if (mode == 0) {
    SpriteCount = n;
    SetSprites(-1);
    ComposeFrame();
  }
  ResetEngineState();
  return 0;
}
