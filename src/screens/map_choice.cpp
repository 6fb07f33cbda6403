// Map choices: a picture with hot areas, each standing for an item of the choice block, defined
// by name in the "_MAP" definition file.
#include <string>
#include <vector>

#include "core/mode_cells.h"
#include "graphics/background.h"
#include "graphics/message_layout.h"
#include "graphics/movie.h"
#include "graphics/picture_loader.h"
#include "graphics/scene_objects.h"
#include "graphics/soft_image_ops.h"
#include "graphics/transitions.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "screens/choices.h"
#include "screens/map_definition.h"
#include "screens/save_load.h"
#include "script/script_cells.h"
#include "script/script_context.h"
#include "script/script_expr.h"
#include "script/script_state.h"
#include "script/script_vars.h"

MapChoiceStateRecord MapChoiceState;
MapImagesRecord MapChoiceImages;
MapImagesRecord MapChoiceGraphs;
int32_t MapAreaAlpha[kChoiceMax];
int MapBackgroundImage = -1;

namespace {

void free_graph(int& g) {
  if (g >= 0) delete_graph(g);
  g = -1;
}
void free_image(int& s) {
  if (s >= 0) delete_soft_image(s);
  s = -1;
}
int graph_of(int image) { return image >= 0 ? make_graph_from_soft_image(image) : -1; }
int load(const std::string& name) { return name.empty() ? -1 : LoadImageByName(name); }
bool size_of(int image, int& w, int& h) {
  w = h = 0;
  return image >= 0 && get_soft_image_size(image, &w, &h) == 0;
}
bool valid_part(int p) { return p >= 1 && p < kMapPartMax && MapChoiceState.part_images[p] >= 0; }

int gx(int x) { return ScreenOffsetX + x; }
int gy(int y) { return ScreenOffsetY + y; }

// The hover look of an area of types 0 and 2: the area's size, taken from the hover picture at
// the hover position.
void draw_hover_look(int i) {
  const ChoiceRect& r = ChoiceRects[i];
  draw_graph_part(gx(r.x1), gy(r.y1), r.hover_x, r.hover_y, r.x2 - r.x1, r.y2 - r.y1, MapChoiceGraphs.hover, 1);
}

// The decided area's look as the map shows it, baked into the base picture when the map ends.
void bake_hovered_look() {
  const int base = MapChoiceImages.base;
  if (base < 0) return;
  const int type = MapChoiceState.type;
  if (type == 1) {
    // The part pictures stand on the base: they stay with it.
    for (int i = 0; i < ShownChoiceCount && i < kChoiceMax; ++i) {
      const int p = MapChoiceState.area_part[i];
      if (valid_part(p)) BlendSoftImage(base, ChoiceRects[i].x1, ChoiceRects[i].y1, MapChoiceState.part_images[p]);
    }
  }
  const int h = HoveredChoice - 1;
  if (h < 0 || h >= ShownChoiceCount || h >= kChoiceMax) return;
  const ChoiceRect& r = ChoiceRects[h];
  if (type == 0 || type == 2) {
    BlendSoftImageRect(base, r.x1, r.y1, MapChoiceImages.hover, r.hover_x, r.hover_y, r.x2 - r.x1, r.y2 - r.y1);
  } else if (type == 1) {
    const int hp = MapChoiceState.area_hover_part[h];
    if (valid_part(hp)) BlendSoftImage(base, r.hover_x, r.hover_y, MapChoiceState.part_images[hp]);
  }
}

// Areas that a click can take; with none and no cancel item the map could never end.
int takeable_areas() {
  int n = 0;
  for (int i = 0; i < ShownChoiceCount && i < kChoiceMax; ++i) {
    const ChoiceRect& r = ChoiceRects[i];
    if (r.x2 > r.x1 && r.y2 > r.y1 && ChoiceTargetIndex(i) >= 0) ++n;
  }
  return n;
}

}  // namespace

void ReleaseMapChoiceResources() {
  free_image(MapChoiceImages.base);
  free_image(MapChoiceImages.hover);
  free_image(MapChoiceImages.third);
  free_graph(MapChoiceGraphs.base);
  free_graph(MapChoiceGraphs.hover);
  free_graph(MapChoiceGraphs.third);
  for (int i = 0; i < kChoiceMax; ++i)
    for (int k = 0; k < 4; ++k) {
      free_image(MapChoiceState.state_images[i][k]);
      free_graph(MapChoiceState.state_graphs[i][k]);
    }
  for (int p = 0; p < kMapPartMax; ++p) {
    free_image(MapChoiceState.part_images[p]);
    free_graph(MapChoiceState.part_graphs[p]);
    MapChoiceState.part_w[p] = MapChoiceState.part_h[p] = 0;
  }
}

void StartMapChoice(const std::string& map_name) {
  ReleaseMapChoiceResources();
  MapChoiceState.type = 0;
  HoveredChoice = 0;
  ChoiceDecision.decided = 0;
  ChoiceDecision.blink = 0;
  AutoSave();  // the auto-save page keeps the moment before each choice (in a running game)

  // The definition is read without loading a script context, so a map choice inside a CALL2
  // sub-script leaves the sub-script in place.
  std::vector<std::string> lines;
  if (const int rc = ReadDefinitionFile("_MAP", lines); rc != 0) {
    // A file that lies past the end of its archive was said as that.
    if (rc == 1) ReportMissingDefinitionFile("_MAP", "map " + map_name + " (no definition file _MAP)");
    return;
  }
  MapDefinition def;
  if (!ParseMapDefinition(lines, map_name, def)) {
    ReportScriptError(1, "CMAP " + map_name + utf8_to_sjis("がない"));
    return;
  }
  ShowMapChoice(def);
}

void ShowMapChoice(const MapDefinition& def) {
  MapChoiceState.type = def.type;
  MapChoiceState.fade_all = def.fade_all;
  ChoiceContext = SubScriptActive() ? 1 : 0;

  MapChoiceImages.base = load(def.base);
  MapChoiceImages.hover = load(def.hover);
  MapChoiceImages.third = load(def.third);
  for (int p = 1; p < kMapPartMax; ++p) {
    MapChoiceState.part_images[p] = load(def.parts[p]);
    int w, h;
    if (size_of(MapChoiceState.part_images[p], w, h)) {
      MapChoiceState.part_w[p] = w;
      MapChoiceState.part_h[p] = h;
    }
  }
  for (const MapObjectLine& o : def.objects) {
    if (EvaluateConditionText(o.condition) == 0) continue;
    int pic = load(o.picture);
    BlendSoftImage(MapChoiceImages.base, o.x, o.y, pic);
    free_image(pic);
  }

  // Areas. Types 0..2: the n-th area line belongs to the n-th item and is skipped with a
  // disabled item; type 3: every line makes an area.
  int areas = 0;
  for (size_t line = 0; line < def.areas.size() && areas < kChoiceMax; ++line) {
    const MapAreaLine& a = def.areas[line];
    if (a.type != 3 && (line >= static_cast<size_t>(kMaxChoiceItems) || ChoiceEnabled[line] == 0)) continue;
    ChoiceRect r;
    const int i = areas;
    switch (a.type) {
      case 0:
        r = ChoiceRect{a.x1, a.y1, a.x2, a.y2, a.hover_x, a.hover_y};
        if (a.mark == "*") ChoiceDecision.fade[i] = 1;
        if (a.mark == "0") ChoiceDecision.fade[i] = 0;
        break;
      case 1: {
        // A part number outside 1..29, or of a missing picture, gives an area without a picture.
        MapChoiceState.area_part[i] = a.part;
        MapChoiceState.area_hover_part[i] = a.hover_part;
        r.x1 = a.x;
        r.y1 = a.y;
        r.x2 = a.x + (valid_part(a.part) ? MapChoiceState.part_w[a.part] : 0);
        r.y2 = a.y + (valid_part(a.part) ? MapChoiceState.part_h[a.part] : 0);
        r.hover_x = a.hover_x;
        r.hover_y = a.hover_y;
        break;
      }
      case 2:
        r = ChoiceRect{a.x1, a.y1, a.x2, a.y2, a.x1, a.y1};
        BlitSoftImageRect(MapChoiceImages.base, a.x1, a.y1, MapChoiceImages.third, a.x1, a.y1, a.x2, a.y2);
        ChoiceDecision.fade[i] = MapChoiceState.fade_all ? 1 : 0;
        break;
      default: {  // 3
        for (int k = 0; k < 4; ++k) MapChoiceState.state_images[i][k] = load(a.pictures[k]);
        int w, h;
        size_of(MapChoiceState.state_images[i][0], w, h);
        r = ChoiceRect{a.x, a.y, a.x + w, a.y + h, a.x, a.y};
        break;
      }
    }
    ChoiceRects[i] = r;
    MapAreaAlpha[i] = 0;
    ++areas;
  }
  ShownChoiceCount = areas;

  // A map that could never end (no area to take, no cancel item) is not opened: the
  // interpreter leaves the block.
  GameMode = 3;
  if (takeable_areas() == 0 && ChoiceCancelTarget == 0) {
    GameMode = 1;
    ReleaseMapChoiceResources();
    ShownChoiceCount = 0;
    return;
  }
  if (VarG[G_MouseToChoices] != 0 && areas > 0)
    set_mouse_position(ChoiceRects[0].x1 + 1 + ScreenOffsetX, ChoiceRects[0].y1 + 1 + ScreenOffsetY);
  MakeMapChoiceGraphs();
  MapOverScene = MapChoiceGraphs.base < 0 ? 1 : 0;
  StartTransition(def.transition);
}

void MakeMapChoiceGraphs() {
  // Called at the start and after the graphs were lost: old handles are forgotten.
  MapChoiceGraphs.base = graph_of(MapChoiceImages.base);
  MapChoiceGraphs.hover = graph_of(MapChoiceImages.hover);
  MapChoiceGraphs.third = graph_of(MapChoiceImages.third);
  for (int p = 0; p < kMapPartMax; ++p) MapChoiceState.part_graphs[p] = graph_of(MapChoiceState.part_images[p]);
  for (int i = 0; i < kChoiceMax; ++i)
    for (int k = 0; k < 4; ++k) MapChoiceState.state_graphs[i][k] = graph_of(MapChoiceState.state_images[i][k]);
}

void DrawMapChoice() {
  // The decide-blink counts once per frame for every type.
  if (StepChoiceBlink()) {
    EndMapChoice();
    GameMode = 1;
    return;
  }
  const bool off = ChoiceBlinkOffPhase();
  const int type = MapChoiceState.type;
  const int n = ShownChoiceCount < kChoiceMax ? ShownChoiceCount : kChoiceMax;
  set_blend_mode(1, 255);
  // The base picture under every type (a map of type 3 or 4 with a base would otherwise show
  // an empty screen: the scene is not drawn under a map that has a base).
  draw_graph(gx(0), gy(0), MapChoiceGraphs.base, 0);
  if (type == 0 || type == 2) {
    DrawObjectsAtDepth(1);
    for (int i = 0; i < n; ++i) {
      if (i + 1 == HoveredChoice) {
        MapAreaAlpha[i] = 16;
        set_blend_mode(1, 255);
        if (off && i + 1 == ChoiceDecision.decided) continue;
        draw_hover_look(i);
      } else if (MapAreaAlpha[i] > 0) {
        const int a = MapAreaAlpha[i] * 16;
        set_blend_mode(1, a > 255 ? 255 : a);
        draw_hover_look(i);
        MapAreaAlpha[i] = ChoiceDecision.fade[i] ? MapAreaAlpha[i] - 1 : 0;
      }
    }
    set_blend_mode(1, 255);
    DrawObjectsAtDepth(2);
  } else if (type == 1) {
    for (int i = 0; i < n; ++i) {
      const int p = MapChoiceState.area_part[i];
      if (valid_part(p)) draw_graph(gx(ChoiceRects[i].x1), gy(ChoiceRects[i].y1), MapChoiceState.part_graphs[p], 1);
    }
    const int h = HoveredChoice - 1;
    if (h >= 0 && h < n && !(off && HoveredChoice == ChoiceDecision.decided)) {
      const int hp = MapChoiceState.area_hover_part[h];
      if (valid_part(hp))
        draw_graph(gx(ChoiceRects[h].hover_x), gy(ChoiceRects[h].hover_y), MapChoiceState.part_graphs[hp], 1);
    }
  } else if (type == 3) {
    for (int i = 0; i < n; ++i) {
      const int* g = MapChoiceState.state_graphs[i];
      if (g[0] < 0) continue;
      const int x = gx(ChoiceRects[i].x1), y = gy(ChoiceRects[i].y1);
      const bool enabled = i < kMaxChoiceItems && ChoiceEnabled[i] != 0;
      if (!enabled && g[3] >= 0) {
        draw_graph(x, y, g[3], 1);
      } else if (i + 1 == ChoiceDecision.decided && ChoiceDecision.blink > 0) {
        if (!off) draw_graph(x, y, g[2] >= 0 ? g[2] : (g[1] >= 0 ? g[1] : g[0]), 1);
      } else {
        draw_graph(x, y, i + 1 == HoveredChoice && g[1] >= 0 ? g[1] : g[0], 1);
      }
    }
  }
}

void EndMapChoice() {
  bake_hovered_look();
  ChoiceCancelTarget = 0;
  HoveredChoice = 0;
  ChoiceDecision.blink = 0;
  for (auto& a : MapAreaAlpha) a = 0;
  // Types 0..2: the map stays on screen as the background until the next background. The
  // engine keeps the picture so that a rebuild of the graphs shows it again.
  if (MapChoiceState.type <= 2 && MapChoiceImages.base >= 0) {
    if (MapBackgroundImage >= 0 && MapBackgroundImage != MapChoiceImages.base) delete_soft_image(MapBackgroundImage);
    MapBackgroundImage = MapChoiceImages.base;
    MapChoiceImages.base = -1;
    if (BgGraph >= 0) delete_graph(BgGraph);
    BgGraph = make_graph_from_soft_image(MapBackgroundImage);
    BgSoftImage = MapBackgroundImage;
    BgLayerParts.count = 0;
  }
  ReleaseMapChoiceResources();
  if (VarG[G_KeepSkipAfterChoice] == 0) {
    SkipActive = 0;
    SysVar[S_ScriptSkipFlag] = 0;
  }
}
