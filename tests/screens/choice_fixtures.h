#pragma once
// A game folder for the choice screens: scripts (and a "_MAP" definition file) compiled by our
// compiler, engine-format pictures, a headless kit of 320 x 240, and helpers that play frames
// and input the way the game step does.
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "engine/game_step.h"
#include "engine/input_dispatch.h"
#include "engine_archive_writer.h"
#include "graphics/background.h"
#include "graphics/composer.h"
#include "screens/frame_composer.h"
#include "screens/graphics_restore.h"
#include "graphics/text_window.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "screens/choices.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"
#include "script_compiler.h"
#include "support/test_support.h"
#include "vro_image_encoder.h"

namespace choicefix {

constexpr int kW = 320, kH = 240;

// A picture: w x h of one colour 0xAARRGGBB.
struct Pic {
  int w, h;
  uint32_t argb;
};

inline std::string vro(const Pic& p) {
  std::vector<uint8_t> px(static_cast<size_t>(p.w) * p.h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(p.argb);
    px[i + 1] = static_cast<uint8_t>(p.argb >> 8);
    px[i + 2] = static_cast<uint8_t>(p.argb >> 16);
    px[i + 3] = static_cast<uint8_t>(p.argb >> 24);
  }
  return vtool::encode_vro_image_best(px.data(), p.w, p.h);
}

// The interpreter's state is not part of the engine reset: the cells these tests use start
// from zero in every case, also when the cases share one process.
inline void clear_script_state() {
  for (auto& v : VarV) v = 0;
  for (auto& v : SysVar) v = 0;
  for (auto& v : VarG) v = 0;
  for (auto& v : FlagF) v = 0;
  BlockDepth = 0;
  CallDepth = 0;
  IfSkipState = 0;
  ChoiceCancelTarget = 0;
  for (auto& e : ChoiceEnabled) e = 0;
  for (auto& c : ChoiceCounts) c = 0;
  // Nor is the background: a map kept as the background by an earlier case is forgotten.
  BgName.clear();
  BgGraph = -1;
  BgSoftImage = -1;
  BgLayerParts = BgLayerPartsRecord();
}

struct Game {
  std::string dir;
  // sources: UTF-8 script texts by name; pictures by name.
  bool make(const std::map<std::string, std::string>& sources, const std::map<std::string, Pic>& pictures,
            std::string* problem = nullptr) {
    dir = testsupport::make_temp_dir("choice");
    if (dir.empty() || chdir(dir.c_str()) != 0) return false;
    std::vector<vtool::ArchiveMemberInput> scripts;
    vtool::ScriptCompiler compiler;
    for (const auto& [name, text] : sources) {
      auto out = compiler.CompileScriptSource(utf8_to_sjis(text));
      if (out.failed()) {
        if (problem) *problem = name + ": " + sjis_to_utf8(out.errors.empty() ? "" : out.errors[0].message);
        return false;
      }
      scripts.push_back({sjis_upper(name), out.image, 0});
    }
    vtool::AssignScriptTags(scripts, 0);
    std::string bytes, error;
    if (!vtool::BuildEngineArchive(scripts, vtool::ArchiveLayout(), bytes, error)) return false;
    if (!testsupport::write_file("vr_scr.vro", bytes)) return false;
    if (!pictures.empty()) {
      std::vector<vtool::ArchiveMemberInput> pics;
      for (const auto& [name, p] : pictures) pics.push_back({sjis_upper(name), vro(p), 0});
      vtool::ArchiveLayout layout;
      layout.kind_digit = '1';
      if (!vtool::BuildEngineArchive(pics, layout, bytes, error)) return false;
      if (!testsupport::write_file("vr_gra.vro", bytes)) return false;
    }
    if (LoadArchiveTables() != 0) return false;
    clear_script_state();
    kit_select_host(KitHost::headless);
    set_graphics_mode(kW, kH, 32, 0);
    if (kit_init() != 0) return false;
    set_graphics_restore_callback(OnGraphicsRestore);
    EngineConfig.ScreenWidth = kW;
    EngineConfig.ScreenHeight = kH;
    GameMode = 1;
    SystemScreenId = 0;
    return true;
  }
  ~Game() { kit_end(); }

  // Starts a script as boot does with "_start".
  bool start(const std::string& name) {
    GameMode = 1;
    return RunScript(name, 0) == 0;
  }
  // One frame of the game step's work: the interpreter (in script play) and the composer.
  void frame() {
    FrameStartTime = static_cast<int32_t>(get_now_ms());
    if (GameMode == 1 && WaitState == 0) RunInterpreterLoop();
    WaitState = 0;
    ComposeFrame();
    present_frame();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Runs frames until the script waits at a choice (or n frames passed).
  // The transition that brings the choice in runs to its end, as a player waits for it (a click
  // during it would cut it instead of choosing).
  bool until_choice(int n = 50) {
    for (int i = 0; i < n && GameMode == 1; ++i) frame();
    settle();
    return GameMode == 2 || GameMode == 3;
  }
  // Runs frames until the running transition has ended.
  void settle() {
    for (int i = 0; i < 300 && ScreenEffectState != 0; ++i) frame();
  }
  void move(int x, int y) {
    MouseX = x;
    MouseY = y;
    OnMouseMove();
  }
  void click(int x, int y, int buttons = 1) {
    move(x, y);
    OnMouseDown(buttons);
  }
  uint32_t at(int x, int y) {
    int w = 0, h = 0;
    const auto& px = headless_presented_pixels(&w, &h);
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
  }
};

// The choice frame of the text window: a w x h panel of one colour ("sys_sel"), and the hover
// panel ("sys_sel2") when hover_argb is nonzero.
inline void set_choice_frames(int w, int h, uint32_t argb, uint32_t hover_argb) {
  if (WindowImages.choice_frame >= 0) delete_soft_image(WindowImages.choice_frame);
  if (WindowImages.choice_hover >= 0) delete_soft_image(WindowImages.choice_hover);
  WindowImages.choice_frame = make_soft_image_argb(w, h);
  fill_soft_image(WindowImages.choice_frame, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
  WindowImages.choice_hover = -1;
  if (hover_argb != 0) {
    WindowImages.choice_hover = make_soft_image_argb(w, h);
    fill_soft_image(WindowImages.choice_hover, (hover_argb >> 16) & 0xFF, (hover_argb >> 8) & 0xFF, hover_argb & 0xFF,
                    hover_argb >> 24);
  }
}

}  // namespace choicefix
