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
#include "engine/frame_loop.h"
#include "engine/game_step.h"
#include "engine_archive_writer.h"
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
#include "vro_image_encoder.h"

namespace {

constexpr int kW = 64, kH = 48;

std::string picture(int w, int h, uint32_t argb) {
  std::string px(static_cast<size_t>(w) * h * 4, '\0');
  for (size_t i = 0; i < px.size(); i += 4) std::memcpy(&px[i], &argb, 4);
  return vtool::encode_vro_image_best(reinterpret_cast<const uint8_t*>(px.data()), w, h);
}

int quiet_present() { return present_frame(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The pictures, in the engine's picture archive of the current folder.
  std::vector<vtool::ArchiveMemberInput> members = {
      {"A", picture(20, 30, 0xFFFF0000u), 0}, {"B", picture(8, 6, 0x8000FF00u), 0}, {"C", picture(64, 48, 0xFF0000FFu), 0}};
  std::string bytes, err;
  vtool::ArchiveLayout layout;
  layout.kind_digit = '1';
  vtool::BuildEngineArchive(members, layout, bytes, err);
  FILE* f = std::fopen("vr_gra.vro", "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ResetArchiveTables();
  GraphicArchiveTable[0].path = "vr_gra.vro";
  GraphicArchiveTable[0].present = 1;
  ReadEngineArchiveFile("vr_gra.vro", 2, false, GraphicArchiveTable[0]);
  kit_select_host(KitHost::headless);
  set_graphics_mode(kW, kH, 32, 0);
  kit_init();
  // The engine fills the loop's hook points before its first frame; so does this target, whose
  // inputs run blocking commands (sprite slides, blocking objects) and display-mode switches.
  InstallLoopHooks();
  EngineConfig.ScreenWidth = kW;
  EngineConfig.ScreenHeight = kH;
  EngineConfig.TextWindowLayout[0] = 8;
  EngineConfig.TextWindowLayout[8] = 60;
  GameMode = 1;
  FrameCalls.present = quiet_present;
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
