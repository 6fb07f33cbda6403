#pragma once
// A headless 320 x 240 game for the extras tests: a picture archive of flat pictures, a script
// archive with the definition file "_view" and scripts, the archive tables loaded as boot loads
// them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "engine/frame_loop.h"
#include "engine_archive_writer.h"
#include "extras/extras.h"
#include "graphics/background.h"
#include "graphics/composer.h"
#include "screens/frame_composer.h"
#include "screens/graphics_restore.h"
#include "graphics/scene_objects.h"
#include "graphics/sprite_definitions.h"
#include "graphics/sprites.h"
#include "graphics/picture_fixtures.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "script/script_context.h"
#include "script/script_vars.h"
#include "script_compiler.h"

namespace extrasfix {

constexpr int kW = 320, kH = 240;

inline uint32_t presented_at(int x, int y) {
  int w = 0, h = 0;
  const auto& px = headless_presented_pixels(&w, &h);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFFu;
  const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// The colour of a soft image at x, y as 0xRRGGBB.
inline uint32_t image_at(int image, int x, int y) {
  const uint8_t* p = get_soft_image_pixels(image);
  int w = 0, h = 0;
  get_soft_image_size(image, &w, &h);
  if (!p || x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFFu;
  p += (static_cast<size_t>(y) * w + x) * 4;
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// The script variables the viewer reads (seen marks, flags, V, S).
inline void reset_vars() {
  std::memset(SeenCgBits, 0, sizeof SeenCgBits);
  std::memset(FlagE, 0, sizeof FlagE);
  std::memset(VarV, 0, sizeof VarV);
  std::memset(SysVar, 0, sizeof SysVar);
}
// The engine's reset plus those variables.
inline void reset_all() {
  ResetEngineState();
  reset_vars();
}

class ExtrasTest : public ::testing::Test {
 protected:
  picfix::Game game;
  std::map<std::string, std::string> scripts;  // UTF-8 sources by name

  // The engine was reset before the case began (tests/support); a reset here would undo the
  // game folder the member made.
  void SetUp() override {
    reset_vars();
    kit_select_host(KitHost::headless);
    set_graphics_mode(kW, kH, 32, 0);
    ASSERT_EQ(kit_init(), 0);
    set_graphics_restore_callback(OnGraphicsRestore);
    EngineConfig.ScreenWidth = kW;
    EngineConfig.ScreenHeight = kH;
    EngineConfig.TextWindowLayout[0] = 16;
    GameMode = 1;
    SystemScreenId = 0;
    ComposerState = ComposerStateRecord();
    RestoreAllGraphics(0);
  }
  void TearDown() override {
    ResetFrameLoopCalls();
    kit_end();
  }
  // A flat engine-format picture.
  void picture(const std::string& name, int w, int h, uint32_t argb) { game.vro_member(0, name, picfix::vro(w, h, argb)); }
  // Compiles the scripts, writes both archives and loads the tables.
  void install() {
    std::vector<vtool::ArchiveMemberInput> members;
    vtool::ScriptCompiler compiler;
    for (const auto& [name, text] : scripts) {
      auto out = compiler.CompileScriptSource(utf8_to_sjis(text));
      ASSERT_FALSE(out.failed()) << name;
      members.push_back({sjis_upper(name), out.image, 0});
    }
    vtool::AssignScriptTags(members, 0);
    std::string bytes, error;
    ASSERT_TRUE(vtool::BuildEngineArchive(members, vtool::ArchiveLayout(), bytes, error)) << error;
    game.write("vr_scr.vro", bytes);
    game.apply();
    ASSERT_EQ(LoadArchiveTables(), 0);
  }
  void frame() {
    ComposeFrame();
    present_frame();
  }
  uint32_t at(int x, int y) { return presented_at(x, y); }
};

// The lines of "_view" as the engine reads them (upper case, as the compiler writes data files).
inline std::vector<std::string> view_lines(const std::string& utf8) {
  vtool::ScriptCompiler c;
  auto out = c.CompileScriptSource(utf8_to_sjis(utf8));
  std::vector<std::string> lines;
  ParsedCompiledImage im;
  if (ParseCompiledImage(reinterpret_cast<const uint8_t*>(out.image.data()), out.image.size(), im)) lines = im.strings;
  return lines;
}

}  // namespace extrasfix
