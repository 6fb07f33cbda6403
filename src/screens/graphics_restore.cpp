// The rebuild of every graph after a lost graphics device: it walks every layer.
#include "screens/graphics_restore.h"

#include <cstdio>

#include "core/debug_log.h"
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

void OnGraphicsRestore() { RestoreAllGraphics(1); }

void RestoreAllGraphics(int full) {
  // The rebuild asks again for what the scene and the open screens hold by name (a jump, the
  // memory release and a display-mode change run it too): a picture missing there was said when
  // the command or the screen that wanted it first asked, and is not said again.
  const QuietFileReports quiet;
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
