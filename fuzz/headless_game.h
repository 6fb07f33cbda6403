#pragma once
// A small headless game for the fuzz targets that go on from reading a definition file to
// showing what it describes: a picture archive "vr_gra.vro" in the current folder and the
// headless kit at a small screen. Numbers from the file then drive hover tests, clicks and
// drawing, as they do in the engine.
//
// LLVMFuzzerInitialize writes the archive once (write_picture_archive); every input starts from
// start_headless_game() and ends with ResetEngineState(), which frees every picture, graph and
// table the input made.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "engine/frame_loop.h"
#include "engine_archive_writer.h"
#include "platform/kit.h"
#include "vro_image_encoder.h"

namespace fuzzsupport {

struct NamedPicture {
  std::string name;
  int w, h;
  uint32_t argb;
};

// A w x h picture of one colour in the engine's picture format.
inline std::string solid_picture(int w, int h, uint32_t argb) {
  std::string px(static_cast<size_t>(w) * h * 4, '\0');
  for (size_t i = 0; i < px.size(); i += 4) std::memcpy(&px[i], &argb, 4);
  return vtool::encode_vro_image_best(reinterpret_cast<const uint8_t*>(px.data()), w, h);
}

// Writes the pictures as the engine's picture archive "vr_gra.vro" in the current folder.
inline void write_picture_archive(const std::vector<NamedPicture>& pictures) {
  std::vector<vtool::ArchiveMemberInput> members;
  for (const NamedPicture& p : pictures) members.push_back({p.name, solid_picture(p.w, p.h, p.argb), 0});
  std::string bytes, err;
  vtool::ArchiveLayout layout;
  layout.kind_digit = '1';
  vtool::BuildEngineArchive(members, layout, bytes, err);
  FILE* f = std::fopen("vr_gra.vro", "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline int quiet_present() { return present_frame(); }

// The engine back to its start state with the picture archive open and a headless screen of
// w x h in game mode 1.
inline void start_headless_game(int w, int h) {
  ResetEngineState();
  GraphicArchiveTable[0].path = "vr_gra.vro";
  GraphicArchiveTable[0].present = 1;
  ReadEngineArchiveFile("vr_gra.vro", EngineArchivePicture, GraphicArchiveTable[0]);
  kit_select_host(KitHost::headless);
  set_graphics_mode(w, h, 32, 0);
  kit_init();
  EngineConfig.ScreenWidth = w;
  EngineConfig.ScreenHeight = h;
  EngineConfig.TextWindowLayout[0] = 8;
  EngineConfig.TextWindowLayout[8] = 60;
  GameMode = 1;
  FrameCalls.present = quiet_present;
}

// The pointer positions a target hovers over: a grid of step pixels over the screen and a
// border of one step around it.
inline std::vector<std::pair<int, int>> hover_points(int w, int h, int step) {
  std::vector<std::pair<int, int>> out;
  for (int y = -step; y < h + step; y += step)
    for (int x = -step; x < w + step; x += step) out.push_back({x, y});
  return out;
}

}  // namespace fuzzsupport
