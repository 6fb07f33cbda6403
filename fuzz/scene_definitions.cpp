// Fuzz target: the picture lines of sprite and face definitions as the scene reads them
// ("#NAME" followed by "file,x,y" lines from "_sprset"), the sprite names with their "@effect"
// suffix, and the settings-file values that place sprites and faces; then one fade of every
// standing slot and a composed frame. A small headless game of 64 x 48 has three pictures (A, B
// and C) so that names in the input can load.
//
// Input: 8 bytes of settings (anchor mode, anchor percent, anchor base line, face x mode, face y
// mode, face base x, face base y, face indent flag), then the definition lines. The lines that
// begin with "#" (at most five) are shown as standing sprites, then as faces.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/composer.h"
#include "screens/frame_composer.h"
#include "graphics/picture_cache.h"
#include "graphics/scene_objects.h"
#include "graphics/sprite_definitions.h"
#include "graphics/sprites.h"
#include "platform/files.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/string_list.h"
#include "script/script_cells.h"
#include "script/script_vars.h"
#include "headless_game.h"

namespace {

constexpr int kW = 64, kH = 48;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The pictures, in the engine's picture archive of the current folder, and the headless game
  // (whose start also fills the loop's hook points: inputs run sprite slides).
  fuzzsupport::write_picture_archive({{"A", 20, 30, 0xFFFF0000u}, {"B", 8, 6, 0x8000FF00u}, {"C", 64, 48, 0xFF0000FFu}});
  fuzzsupport::start_headless_game(kW, kH);
  ProbeGraph = make_graph(1, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  EngineConfig.SpriteAnchor[0] = data[0] % 4;
  EngineConfig.SpriteAnchor[1] = data[1];
  EngineConfig.SpriteAnchor[2] = data[2] * kH / 100;
  EngineConfig.FaceState[0] = data[3] % 4;
  EngineConfig.FaceState[1] = data[4] % 4;
  EngineConfig.FaceState[2] = static_cast<int8_t>(data[5]);
  EngineConfig.FaceState[3] = static_cast<int8_t>(data[6]);
  EngineConfig.FaceState[4] = data[7] & 1;
  SpriteDefinitions = split_lines(std::string_view(reinterpret_cast<const char*>(data + 8), size - 8));
  std::memset(SysVar, 0, sizeof SysVar);
  for (int j = 0; j < 15; ++j) SysVar[S_SpriteLayoutX + j] = 10 * j;
  for (int i = 0; i < 5; ++i) SysVar[S_SpriteDefaultAlpha + i] = 255;
  SysVar[S_TextWindowShown] = 1;

  int n = 0;
  for (const std::string& line : SpriteDefinitions) {
    if (line.empty() || line[0] != '#' || n >= kStandingSpriteSlots) continue;
    SpriteNames[n] = n % 2 ? line + "@E" : line;
    ++n;
  }
  SpriteCount = n;
  SetSprites(-1);
  ComposeFrame();
  for (int i = 0; i < n; ++i) AnimateSprite(i % 3, i, 32, i * 7 - 10, 3);
  for (int i = 0; i < n; ++i) SetFace(SpriteNames[i], -1);
  SetFace("A", -1);
  SetFreeSprite(7, "A", 30, -5);
  SpriteZoom[7] = 150;
  SetObject(3, "B", -4, 40);
  ComposeFrame();
  // Back to the start: no sprite, no face, no object, no cached graph.
  SetFace("", -1);
  DeleteObject(-1);
  DeleteFreeSprite(-1);
  ResetSprites();
  LoadImageCached("");
  return 0;
}
