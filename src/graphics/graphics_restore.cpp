// Graphics restore, the picture scroll and the JPEG-sequence background.
#include "graphics/graphics_restore.h"

#include <cstdio>

#include "core/engine_config.h"
#include "core/kit_archive_layer.h"
#include "core/mode_cells.h"
#include "extras/extras.h"
#include "extras/extras_draws.h"
#include "graphics/background.h"
#include "graphics/bg_animation.h"
#include "graphics/composer.h"
#include "graphics/effect_objects.h"
#include "graphics/glyph_atlas.h"
#include "graphics/message_layout.h"
#include "graphics/movie.h"
#include "graphics/picture_cache.h"
#include "graphics/movie.h"
#include "graphics/scene_objects.h"
#include "graphics/soft_image_ops.h"
#include "graphics/text_window.h"
#include "graphics/transitions.h"
#include "platform/clock.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/soft_image.h"
#include "screens/screen_draws.h"
#include "screens/screens.h"
#include "script/script_vars.h"

BgAnimStateRecord BgAnimState;
std::string BgAnimName;
int32_t BgMovieLoop = 0;

namespace {

int32_t& S(int n) { return SysVar[n]; }

int graph_of(int image) { return image >= 0 ? make_graph_from_soft_image(image) : -1; }

// The scene of script play: background (or its sequence), sprites with their cells kept,
// overlay and face.
void rebuild_background() {
  // The map of the last map choice stays the background until the next one is set.
  if (MapBackgroundImage >= 0 && BgSoftImage == MapBackgroundImage) {
    BgGraph = make_graph_from_soft_image(MapBackgroundImage);
    return;
  }
  BgSoftImage = -1;  // the background graph is made anew
  // The background first, also behind a running sequence (it shows when the sequence stops);
  // showing it ends the sequence, which then starts again from its first frame.
  const std::string anim = BgAnimName;
  SetBackground(BgName, -1);
  if (!anim.empty()) StartBgAnimation(anim);
}

void rebuild_scene(bool with_face) {
  rebuild_background();
  if (SpriteCount == -1) {
    ReloadFreeSprites();
  } else {
    int32_t kept[100];
    for (int i = 0; i < 100; ++i) kept[i] = S(50 + i);
    SetSprites(-1);
    for (int i = 0; i < 100; ++i) S(50 + i) = kept[i];
  }
  SetOverlay(OverlayName, -1);
  if (with_face) SetFace(FaceName, -1);
}

}  // namespace

std::string JpegFrameName(const std::string& name, int64_t n, int digits) {
  if (digits < 1 || digits > 5) return std::string();
  char num[32];
  std::snprintf(num, sizeof num, "%0*lld", digits, static_cast<long long>(n));
  return "vr_jpg\\" + name + num + ".JPG";
}

void StopBgAnimation() {
  delete_graph(BgAnimState.frame_graph);
  BgAnimState.frame_graph = -1;
  BgAnimName.clear();
  S(150) = 0;
}

void StartBgAnimation(const std::string& name) {
  if (name.empty()) {
    // The name goes too: a stopped sequence is not started again by a restore or a load.
    StopBgAnimation();
    return;
  }
  InitArchiveLayer();  // frames are read through the kit-path layer ("vr_jpg.vro" or the folder)
  static const char* kProbe[] = {"1", "10", "100", "1000", "10000"};
  int digits = 0;
  for (int d = 1; d <= 5 && digits == 0; ++d) {
    const int g = load_graph("vr_jpg\\" + name + kProbe[d - 1] + ".JPG");
    if (g != -1) {
      delete_graph(g);
      digits = d;
    }
  }
  if (digits == 0) return;
  const int first = load_graph(JpegFrameName(name, 1, digits));
  if (first == -1) return;
  delete_graph(BgAnimState.frame_graph);  // a running sequence's frame
  BgAnimState.frame_graph = first;
  BgAnimState.digits = digits;
  BgAnimName = name;
  BgAnimState.start_time = FrameStartTime;
  BgAnimState.current_frame = 0;
  S(150) = 5;
}

void DrawBgAnimation() {
  const int64_t now = get_now_ms();
  const int64_t frame = (now - BgAnimState.start_time) / 33;
  if (frame != BgAnimState.current_frame) {
    BgAnimState.current_frame = static_cast<int32_t>(frame);
    delete_graph(BgAnimState.frame_graph);
    BgAnimState.frame_graph = load_graph(JpegFrameName(BgAnimName, frame + 1, BgAnimState.digits));
    if (BgAnimState.frame_graph == -1) {
      BgAnimState.start_time = now;
      BgAnimState.current_frame = 0;
      BgAnimState.frame_graph = load_graph(JpegFrameName(BgAnimName, 1, BgAnimState.digits));
    }
  }
  draw_graph_stretched(ScreenOffsetX, ScreenOffsetY, ScreenOffsetX + EngineConfig.ScreenWidth,
                       ScreenOffsetY + EngineConfig.ScreenHeight, BgAnimState.frame_graph, 0);
}

void OnGraphicsRestore() { RestoreAllGraphics(1); }

void RestoreAllGraphics(int full) {
  // 1. Every graph is gone; the probe first.
  delete_all_graphs();
  ProbeGraph = make_graph(1, 1);
  // 2. Text-window pictures from their soft images, the glyph graphs, the click-wait strip.
  WindowGraph = graph_of(WindowImages.window);
  WindowExtraGraphs[0] = graph_of(WindowImages.window2);
  WindowExtraGraphs[1] = graph_of(WindowImages.window_face);
  NamePlateGraphs[0] = graph_of(WindowImages.name_plate);
  NamePlateGraphs[1] = graph_of(WindowImages.name_text);
  for (int i = 0; i < GlyphList.count && i < GlyphListMax; ++i) {
    GlyphEntry& g = GlyphList.entries[i];
    if (g.soft_image >= 0) g.graph = make_graph_from_soft_image(g.soft_image);
  }
  ResetGlyphGraphs(1);
  ClickWaitGraph = graph_of(ClickWaitIcon.image);
  MakeQuickButtonGraphs();
  // 3. Graphs rebuilt on demand: forgotten, and the graph caches emptied.
  BgGraph = -1;
  OverlayGraph = -1;
  ZoomBgImage.graph = -1;
  BgAnimState.frame_graph = -1;
  JpegMovieState.frame_graph = -1;
  ForgetGraphCacheGraphs();
  // A running transition goes on without its old picture; the rule pictures keep their soft
  // images, so their rule graphs are made again at once.
  TransitionSnapshot = -1;
  MaskImage.rule_graph = MaskImage.soft_image >= 0 ? make_rule_graph_from_soft_image(MaskImage.soft_image) : -1;
  MadeMaskImage.rule_graph =
      MadeMaskImage.soft_image >= 0 ? make_rule_graph_from_soft_image(MadeMaskImage.soft_image) : -1;
  // 4.-6. Confirmation panel, layer objects, the per-game hook.
  if (ConfirmKind != 0) MakeConfirmPanelGraphs();
  ReloadObjects();
  TitleHookReload();
  MakeTitleGraphs();
  if (full != 1) return;
  // 7. The open system screen, the effect objects and the scene by the game mode.
  switch (SystemScreenId) {
    case 2: MakeBacklogGraphs(); break;
    case 4: RebuildConfigScreen(); break;
    case 5: MakeSaveLoadGraphs(); break;
    case 6: RebuildTitleOverlay(); break;
    default: break;
  }
  RebuildManpuGraphs();
  switch (GameMode) {
    case 1:
      rebuild_scene(true);
      break;
    case 2:
      rebuild_scene(false);
      RebuildChoiceGraphs();
      break;
    case 3:
      rebuild_background();
      MakeMapChoiceGraphs();
      break;
    case 4:
      rebuild_scene(false);
      MakeBattleGraphs();
      break;
    case 5:
      MakeViewerGraphs();
      break;
    case 9:
      MakeSeltreeGraphs();
      break;
    default:
      break;
  }
  // A zoomed background shows its zoom graph again.
  if ((S(150) == 2 || S(150) == 3) && ZoomBgImage.image >= 0 && ZoomBgImage.graph == -1)
    ZoomBgImage.graph = make_graph_from_soft_image(ZoomBgImage.image);
}

void ScrollPicture(const std::string& name, int direction, int speed) {
  if (direction < 0 || direction > 3 || speed < 0 || speed > 5) return;  // outside the command's range
  MarkCgSeen(name);
  int w = 0, h = 0;
  const int s = LoadImageCached(name, &w, &h);
  if (s == -1) return;
  const int g = make_graph_from_soft_image(s);
  UpdateMenuItemStates(3);
  const int W = EngineConfig.ScreenWidth, H = EngineConfig.ScreenHeight;
  int x0 = 0, y0 = 0, dx = 0, dy = 0, total = 0, fx = 0, fy = 0;
  switch (direction) {
    case 0: x0 = 0; y0 = H - h; dy = 1; total = h - H; fx = 0; fy = 0; break;
    case 1: x0 = W - w; y0 = 0; dx = 1; total = w - W; fx = 0; fy = 0; break;
    case 2: x0 = 0; y0 = 0; dy = -1; total = h - H; fx = 0; fy = h - H; break;
    default: x0 = 0; y0 = 0; dx = -1; total = w - W; fx = w - W; fy = 0; break;
  }
  // The final view becomes the background graph.
  const int view = make_soft_image_argb(W, H);
  if (view >= 0) {
    BlitSoftImageRect(view, 0, 0, s, fx, fy, fx + W, fy + H);
    delete_graph(BgGraph);
    BgGraph = make_graph_from_soft_image(view);
    delete_soft_image(view);
  }
  // The scrolled view replaces the background: the next BG of the same picture remakes it.
  BgSoftImage = -1;
  BgLayerParts.count = 0;
  const int step = 1 << speed;
  for (int t = 0; t < total && get_mouse_buttons() == 0; t += step) {
    clear_draw_target();
    set_blend_mode(1, 255);
    const int x = x0 + t * dx, y = y0 + t * dy;
    if (w >= W && h >= H)
      draw_graph_part(ScreenOffsetX, ScreenOffsetY, -x, -y, W, H, g, 0);  // only the game area
    else
      draw_graph(ScreenOffsetX + x, ScreenOffsetY + y, g, 0);
    present_frame();
  }
  delete_graph(g);
  UpdateMenuItemStates(0);
}

void ResetGraphicsRestoreState() {
  BgAnimState = BgAnimStateRecord{};
  BgAnimName.clear();
  BgMovieLoop = 0;
}
