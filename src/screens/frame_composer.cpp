// The frame composer: one whole frame in the fixed layer order, from the movie or the scene of
// the game mode through the text window and the system screens to the letterbox.
#include "screens/frame_composer.h"

#include "core/loop_hooks.h"
#include "core/engine_config.h"
#include "core/engine_random.h"
#include "core/kit_archive_layer.h"
#include "core/mode_cells.h"
#include "extras/extras_draws.h"
#include "graphics/background.h"
#include "graphics/bg_animation.h"
#include "graphics/composer.h"
#include "graphics/effect_objects.h"
#include "graphics/message_layout.h"
#include "graphics/movie.h"
#include "graphics/scene_objects.h"
#include "graphics/text_page.h"
#include "graphics/text_window.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/movie.h"
#include "platform/soft_image.h"
#include "screens/graphics_restore.h"
#include "screens/screen_draws.h"
#include "screens/screens.h"
#include "script/script_vars.h"
#include "sound/sound.h"

namespace {

// Shorthand for a system variable by index.
int32_t& S(int n) { return SysVar[n]; }

void opacity(int p) { set_blend_mode(1, p); }

// x draws at the game-area origin.
int gx(int x) { return ScreenOffsetX + x; }
int gy(int y) { return ScreenOffsetY + y; }

void draw_full_screen_stretched(int graph) {
  draw_graph_stretched(gx(0), gy(0), gx(EngineConfig.ScreenWidth), gy(EngineConfig.ScreenHeight), graph, 0);
}

// Step 2; true when a movie frame was drawn (the frame then goes to the letterbox).
bool draw_movie() {
  // Mode 0 with a nonzero fps plays a numbered JPEG sequence.
  if (MoviePlayMode == 0 && JpegMovieState.fps != 0) {
    // The frame index comes from elapsed time; for example fps 15 after 2000 ms gives frame 30,
    // loaded from file number 31.
    const int64_t frame = (static_cast<int64_t>(get_now_ms()) - JpegMovieState.start_time) * JpegMovieState.fps / 1000;
    // A new file is loaded only when the index changes; otherwise the kept graph is drawn again.
    if (frame != JpegMovieState.current_frame) {
      JpegMovieState.current_frame = static_cast<int32_t>(frame);
      const std::string file = JpegFrameName(JpegMovieName, frame + 1, JpegMovieState.digits);
      delete_graph(JpegMovieState.frame_graph);
      InitArchiveLayer();
      JpegMovieState.frame_graph = file.empty() ? -1 : LoadJpegFrame(file);
      if (JpegMovieState.frame_graph == -1) {
        // A missing frame ends the sequence; one that is there but does not decode ends it too,
        // and is said, as is an archive that cannot tell whether it held the frame.
        ReportFramesNotLoaded(JpegMovieName, {file});
        // Zero fps stops the sequence and clearing ScreenEffectState ends a WaitTransition loop;
        // returning false lets this frame draw the scene instead.
        JpegMovieState.fps = 0;
        ScreenEffectState = 0;
        UpdateMenuItemStates(0);
        return false;
      }
    }
    draw_full_screen_stretched(JpegMovieState.frame_graph);
    return true;
  }
  if (MoviePlayMode == 2 && MovieEnded == 0 && MovieGraph != -1) {
    const int state = get_movie_state(MovieGraph);
    ReportMovieDamage();
    // Any state other than 1 counts as stopped: the movie is paused and marked ended, and
    // ComposeFrame releases its graph on the following frame, after this last frame has been
    // shown.
    if (state != 1) {
      pause_movie(MovieGraph, 0);
      MovieEnded = 1;
      ScreenEffectState = 0;
    }
    draw_full_screen_stretched(MovieGraph);  // also the last frame
    return true;
  }
  return false;
}

void draw_text_window() {
  int window_opacity, text_opacity;
  const bool fading = WindowFade.frames != 0;
  if (fading) {
    StepWindowFade();
    // The fade level scales both; for example level 32768 with VarG[67] 200 gives window opacity
    // 100 and text opacity 128.
    window_opacity = static_cast<int>((static_cast<int64_t>(WindowFade.level) * VarG[67]) >> 16);
    text_opacity = WindowFade.level >> 8;
  } else {
    window_opacity = VarG[67];
    text_opacity = 255;
  }
  // The fade steps before this check, so a running fade keeps drawing after S(14) turns 0.
  if (S(14) == 0 && !fading) return;
  const int wx = S(184), wy = S(185);
  opacity(window_opacity);
  // S(803) = 1 hides the window pictures while text, face and name plate still draw.
  if (S(803) != 1) draw_graph(gx(wx), gy(wy), WindowGraph, 1);
  opacity(text_opacity);
  DrawMessageGlyphs(text_opacity);
  opacity(text_opacity);
  if (FaceState.part_count != 0) {
    draw_graph(gx(FaceState.x), gy(FaceState.y), FaceState.base_graph, 1);
    if (FaceState.part_graph != -1)
      draw_graph(gx(FaceState.x + FaceState.part_x), gy(FaceState.y + FaceState.part_y), FaceState.part_graph, 1);
  }
  if (S(803) != 1 && WindowExtraGraphs[1] != -1) draw_graph(gx(wx), gy(wy), WindowExtraGraphs[1], 1);
  if (window_opacity != 0 && S(803) != 1 && WindowExtraGraphs[0] != -1)
    draw_graph(gx(wx), gy(wy), WindowExtraGraphs[0], 1);
  if (NamePlateState != 0) {
    const int tx = EngineConfig.NamePlateTextOffset[0], ty = EngineConfig.NamePlateTextOffset[1];
    // The plate itself uses the full window opacity VarG[67], not the faded one; its text follows
    // the text opacity.
    if (EngineConfig.NamePlateTextOnly == 0) {
      const int px = wx + S(194), py = wy + S(195);
      opacity(VarG[67]);
      draw_graph(gx(px), gy(py), NamePlateGraphs[0], 1);
      opacity(text_opacity);
      draw_graph(gx(px + tx), gy(py + ty), NamePlateGraphs[1], 1);
    } else {
      opacity(text_opacity);
      draw_graph(gx(wx + tx), gy(wy + ty), NamePlateGraphs[1], 1);
    }
  }
  DrawQuickButtons(0);
  TitleHookDrawScene();
}

// The panel and the menus stand over everything of the game, the wheel replay and the panic
// picture too.
void draw_panel_and_menu() {
  if (ConfirmKind != 0) DrawConfirmPanel();
  if (PopupMenuType != 0) DrawPopupMenu();
}

void draw_system_screens() {
  switch (SystemScreenId) {
    case 2: DrawBacklogScreen(); break;
    case 4: DrawConfigScreen(); break;
    case 5: DrawSaveLoadScreen(); break;
    case 6: DrawTitleOverlay(); break;
    default: break;
  }
  draw_panel_and_menu();
}

void draw_letterbox() {
  opacity(255);
  int dw = 0, dh = 0;
  get_graphics_mode(&dw, &dh);
  // Bit 1 blacks the side bars, bit 2 the top and bottom bars, each as wide as the game-area
  // offset.
  if (LetterboxBits & 1) {
    draw_box(0, 0, ScreenOffsetX, dh, 0, 1);
    draw_box(dw - ScreenOffsetX, 0, dw, dh, 0, 1);
  }
  if (LetterboxBits & 2) {
    // The top bar is left out while a popup menu is open.
    if (PopupMenuType == 0) draw_box(0, 0, dw, ScreenOffsetY, 0, 1);
    draw_box(0, dh - ScreenOffsetY, dw, dh, 0, 1);
  }
}

enum class Next { scene, system_screens, letterbox };

// Steps 3 to 7; returns where the frame goes on.
Next draw_scene_and_window() {
  // The panic screen shows only its picture, the panel and the menu: no system screens and no
  // transition.
  if (SystemScreenId == 7) {
    draw_graph(gx(0), gy(0), PanicGraph, 0);
    draw_panel_and_menu();
    return Next::letterbox;
  }
  switch (GameMode) {
    case 3:
      if (MapOverScene == 0) {
        DrawMapChoice();
        return Next::system_screens;
      }
      break;
    case 4: DrawBattle(); return Next::system_screens;
    case 5: DrawViewer(); return Next::system_screens;
    case 7:
      // A true result from the staff roll rebuilds the layer graphs without the system screen and
      // scene pass.
      if (DrawStaffRoll()) RestoreAllGraphics(0);
      return Next::system_screens;
    case 9: DrawSeltree(); return Next::system_screens;
    case 10: DrawTitleScene(); return Next::system_screens;
    case 8: return Next::letterbox;
    default: break;
  }
  UpdateScreenShake();
  DrawBackground();
  DrawObjectsAtDepth(1);
  DrawManpuLayer(0);
  DrawSprites();
  DrawManpuLayer(1);
  opacity(255);
  DrawOverlaySlot(0);
  DrawObjectsAtDepth(2);
  // The backlog covers the scene, so the text window, icons and choices are skipped.
  if (SystemScreenId == 2) return Next::system_screens;
  draw_text_window();
  if (GameMode == 3 && MapOverScene == 1) {
    DrawMapChoice();
    return Next::system_screens;
  }
  DrawClickWaitIcon();
  DrawObjectsAtDepth(3);
  DrawOverlaySlot(2);
  // Screen 3 shows the panel and menu over the scene and skips the system screens and the
  // transition.
  if (SystemScreenId == 3) {
    draw_panel_and_menu();
    return Next::letterbox;
  }
  if (GameMode == 2) DrawTextChoices();
  return Next::system_screens;
}

}  // namespace

void ComposeFrame() {
  clear_draw_target();
  opacity(0);
  // The 1×1 probe graph is drawn invisibly; a failed draw calls set_screen_mode(0).
  if (draw_graph(0, 0, ProbeGraph, 0) == -1) LoopHooks.set_screen_mode(0);
  opacity(255);
  set_draw_brightness(255, 255, 255);

  Next next = Next::scene;
  // A movie frame skips the scene, the system screens and the transition.
  if (draw_movie()) next = Next::letterbox;
  if (next == Next::scene) next = draw_scene_and_window();
  if (next == Next::system_screens) {
    draw_system_screens();
    // The transition step is drawn over the system screens.
    if (TransitionState.type != 0) DrawTransitionStep();
    opacity(255);
    // Set by draw_movie on the frame before, when draw_movie went straight to the letterbox; now
    // the movie's graph is released.
    if (MovieEnded) {
      MovieEnded = 0;
      JpegMovieState.fps = 0;
      sleep_ms(100);
      delete_graph(MovieGraph);
      MovieGraph = -1;
      sleep_ms(100);
    }
  }
  draw_letterbox();
  opacity(255);
  FrameSkipTicks = 0;
}

int WaitTransition() {
  // Only ScreenEffectState going to 0 ends the loop, for example when a JPEG sequence or movie
  // finishes in draw_movie.
  while (ScreenEffectState != 0) {
    if (is_window_closed()) return -1;
    UpdateSound();
    ComposeFrame();
    present_frame();
    ++FrameCounter;
  }
  return 0;
}
