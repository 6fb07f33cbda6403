// Layer objects, the face picture and clearing the sprites (see scene_objects.h).
#include "graphics/effect_objects.h"
#include "graphics/scene_objects.h"

#include <algorithm>
#include <vector>

#include "core/arg_fields.h"
#include "core/loop_hooks.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/composer.h"
#include "graphics/transitions.h"
#include "graphics/message_layout.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_loader.h"
#include "graphics/sprite_definitions.h"
#include "graphics/text_window.h"
#include "platform/graph.h"
#include "platform/string_list.h"
#include "script/script_cells.h"
#include "script/script_state.h"
#include "script/script_vars.h"

// Keeps the layer objects, the face picture and the clearing of the sprites. Each object slot
// pairs a name, a soft image and a graph here with a run of SysVar cells that hold its depth,
// position and opacity. SetObject fills both and loads the picture through the picture cache,
// AnimateObject rewrites the cells frame by frame, DrawObjectsAtDepth draws them, and
// ReloadObjects remakes the graphs from the names. SetFace maps the name and loads either a plain
// picture or a "#" composite from SpriteDefinitions, places it by the EngineConfig.FaceState modes
// and, when the indent flag is set, narrows the characters per line in S(S_TextWindowGeometry +
// 6).
std::string ObjectNames[kLayerObjects];
int ObjectImages[kLayerObjects] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                   -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int ObjectGraphs[kLayerObjects] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                   -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
FaceStateRecord FaceState;
std::string FaceName;

namespace {

int32_t& S(int n) { return SysVar[n]; }
// Each slot owns kLayerObjectCells consecutive cells from S_LayerObject: 0 depth (0 means the slot
// is free, SetObject uses 2), 1 x, 2 y, 3 opacity 0..255.
int32_t& cell(int slot, int k) { return SysVar[S_LayerObject + kLayerObjectCells * slot + k]; }

// Only the graph is deleted; the soft image came from LoadImageCached and is just forgotten.
void free_object(int slot) {
  delete_graph(ObjectGraphs[slot]);
  ObjectGraphs[slot] = -1;
  ObjectImages[slot] = -1;
  cell(slot, 0) = 0;
  ObjectNames[slot].clear();
}

// The old graph goes first, so reloading a slot never leaves its previous graph behind; a failed
// load leaves image and graph both -1.
void load_object_picture(int slot) {
  delete_graph(ObjectGraphs[slot]);
  ObjectGraphs[slot] = -1;
  // An empty name loads nothing (LoadImageCached("") would empty the picture cache).
  ObjectImages[slot] = ObjectNames[slot].empty() ? -1 : LoadImageCached(ObjectNames[slot]);
  if (ObjectImages[slot] >= 0) ObjectGraphs[slot] = make_graph_from_soft_image(ObjectImages[slot]);
}

// One step per 16 frames, or per 64 while skipping or with fast effects: 100 frames give 6 steps,
// or 1; under 16 frames give 0 and the caller jumps straight to the end.
int steps_for(int frames) {
  const int steps = (SkipActive || VarG[G_FastEffects]) ? frames / 64 : frames / 16;
  return steps > 0 ? steps : 0;
}

// Pitch x and text area width of the normal window, the pitch at least 1.
int pitch_x() { return std::max(1, EngineConfig.TextWindowLayout[0]); }
int area_width() { return EngineConfig.TextWindowLayout[8]; }

// Characters per line beside a face of width w; at least 1.
int32_t chars_beside(int w) { return std::max(1, (area_width() - w) / pitch_x() - 1); }

// Setting 4 of the face settings decides whether a face narrows the text lines.
bool indent_flag() { return EngineConfig.FaceState[4] != 0; }

// The face graphs are gone; the soft images belong to the picture cache.
void delete_face_graphs() {
  delete_graph(FaceState.base_graph);
  delete_graph(FaceState.part_graph);
  FaceState.base_graph = FaceState.part_graph = -1;
}

// Position of a face picture of size w x h by the modes of the settings file. A plain picture
// in y mode 1 hangs from the window's bottom edge; in y mode 2 it is placed by the composite's
// rule, so that every mode places the face.
void place_face(int w, int h, int ox, int oy, bool plain) {
  // x mode 0 puts the left edge at bx, 1 centres the face on bx, 2 puts the right edge there: w
  // 200, bx 100 gives x 100, 0 or -100. Y is counted from S(185) and the window height.
  const int x_mode = EngineConfig.FaceState[0], y_mode = EngineConfig.FaceState[1];
  const int bx = EngineConfig.FaceState[2], by = EngineConfig.FaceState[3];
  const int window_h = WindowImageSize.h;
  switch (x_mode) {
    case 0: FaceState.x = bx + ox; break;
    case 1: FaceState.x = bx - w / 2 + ox; break;
    case 2: FaceState.x = bx - w + ox; break;
    // An unknown mode keeps the x of the previous face.
    default: break;
  }
  switch (y_mode) {
    case 0: FaceState.y = S(185) - h + window_h + by + oy; break;
    case 1: FaceState.y = plain ? S(185) + window_h + by : S(185) + by - h / 2 + oy; break;
    case 2: FaceState.y = S(185) + window_h - by + oy; break;
    default: break;
  }
}

// Reads at most the two lines after "#NAME": a base picture with x, y offsets and an optional part
// picture.
void set_composite_face(const std::string& n) {
  const int idx = string_list_index_of(SpriteDefinitions, n);
  if (idx < 0) {
    FaceState.part_count = 0;  // the old face is gone; no transition
    return;
  }
  std::vector<std::string> lines;
  for (int k = 1; k <= 2; ++k) {
    const size_t at = static_cast<size_t>(idx) + static_cast<size_t>(k);
    if (at >= SpriteDefinitions.size()) break;
    const std::string& line = SpriteDefinitions[at];
    // A line starting with "#" begins the next definition, so the composite ends there.
    if (!line.empty() && line[0] == '#') break;
    lines.push_back(line);
  }
  if (!lines.empty()) {
    const std::string& base = lines[0];
    int w = 0, h = 0;
    const int s = LoadImageCached(GetParam(base, 0), &w, &h);
    FaceState.base_image = s;
    // Without its base picture the face is dropped and the text gets its full width, whatever the
    // indent flag says.
    if (s < 0) {
      FaceState.indent = 0;
      FaceState.part_count = 0;
      FaceName.clear();
      S(S_TextWindowGeometry + 6) = CharactersPerLineWithoutFace();
    } else {
      FaceState.base_graph = make_graph_from_soft_image(s);
      place_face(w, h, GetParamCoord(base, 1), GetParamCoord(base, 2), false);
      if (indent_flag()) {
        FaceState.indent = w;
        S(S_TextWindowGeometry + 6) = chars_beside(w);
      }
      FaceState.part_count = 1;
    }
  }
  // A second line sets part_count to 2 whatever the base line gave.
  if (lines.size() >= 2) {
    const std::string& line = lines[1];
    std::string file = line;
    int px = 0, py = 0;
    // Without a comma the whole line is the file name and the part sits at 0, 0.
    if (line.find(',') != std::string::npos) {
      file = GetParam(line, 0);
      px = GetParamCoord(line, 1);
      py = GetParamCoord(line, 2);
    }
    FaceState.part_image = file.empty() ? -1 : LoadImageCached(file);
    FaceState.part_graph = FaceState.part_image >= 0 ? make_graph_from_soft_image(FaceState.part_image) : -1;
    FaceState.part_count = 2;
    FaceState.part_x = px;
    FaceState.part_y = py;
  }
}

}  // namespace

// Out-of-range slots are ignored; a new object sits at depth 2, fully opaque, with cells 4 to 6
// cleared.
void SetObject(int slot, const std::string& name, int x, int y) {
  if (slot < 0 || slot >= kLayerObjects) return;
  cell(slot, 0) = 2;
  cell(slot, 1) = x;
  cell(slot, 2) = y;
  cell(slot, 3) = 255;
  cell(slot, 4) = cell(slot, 5) = cell(slot, 6) = 0;
  ObjectNames[slot] = name;
  load_object_picture(slot);
}

void DeleteObject(int slot) {
  // 255 and -1 both clear every slot.
  if (slot == 255 || slot == -1) {
    for (int s = 0; s < kLayerObjects; ++s) free_object(s);
    return;
  }
  if (slot < 0 || slot >= kLayerObjects) return;
  free_object(slot);
}

// Kind 0 starts at (x, y) and moves back to the old position while fading in; kind 1 moves to (x,
// y) fading out; kind 2 moves there fully opaque.
void AnimateObject(int kind, int slot, int frames, int x, int y, int) {
  if (slot < 0 || slot >= kLayerObjects || kind < 0 || kind > 2) return;
  int tx = x, ty = y;
  if (kind == 0) {
    tx = cell(slot, 1);
    ty = cell(slot, 2);
    cell(slot, 1) = x;
    cell(slot, 2) = y;
  }
  const int steps = steps_for(frames);
  if (steps > 0) {
    const int64_t sx = cell(slot, 1), sy = cell(slot, 2);
    // The step is truncated: a distance of 10 in 3 steps moves by 3, then the final assignment
    // snaps to the target.
    const int64_t dx = (tx - sx) / steps, dy = (ty - sy) / steps;
    FrameSkipTicks = 0;
    for (int64_t i = 0; i < steps;) {
      cell(slot, 1) = static_cast<int32_t>(i * dx + sx);
      cell(slot, 2) = static_cast<int32_t>(i * dy + sy);
      // With 4 steps kind 0 shows opacity 63, 127, 191, 255 and kind 1 shows 255, 191, 127, 63.
      if (kind == 0)
        cell(slot, 3) = static_cast<int32_t>((i + 1) * 255 / steps);
      else if (kind == 1)
        cell(slot, 3) = static_cast<int32_t>((steps - i) * 255 / steps);
      else
        cell(slot, 3) = 255;
      // A nonzero result from the blocking frame skips that many more steps, so the loop can end
      // early.
      i += 1 + LoopHooks.run_blocking_frame();
    }
  }
  // The exact end values are set also when steps is 0.
  cell(slot, 1) = tx;
  cell(slot, 2) = ty;
  cell(slot, 3) = kind == 1 ? 0 : 255;
}

// Only slots in use (cell 0 not 0) with a name get their picture back; the rest keep -1.
void ReloadObjects() {
  for (int s = 0; s < kLayerObjects; ++s) {
    delete_graph(ObjectGraphs[s]);
    ObjectGraphs[s] = -1;
    ObjectImages[s] = -1;
    if (cell(s, 0) != 0 && !ObjectNames[s].empty()) load_object_picture(s);
  }
}

// Objects follow the scene shake; a slot without a graph is skipped.
void DrawObjectsAtDepth(int depth) {
  const int sx = ScreenOffsetX + ComposerState.scene_shake_x, sy = ScreenOffsetY + ComposerState.scene_shake_y;
  for (int s = 0; s < kLayerObjects; ++s) {
    if (cell(s, 0) != depth || ObjectGraphs[s] == -1) continue;
    set_blend_mode(1, std::clamp(cell(s, 3), 0, 255));
    draw_graph(cell(s, 1) + sx, cell(s, 2) + sy, ObjectGraphs[s], 1);
  }
  // The blend goes back to opaque for whatever is drawn next.
  set_blend_mode(1, 255);
}

// Area 600 and pitch 24 give 600 / 24 - 1 = 24 characters; beside a face 120 wide, (600 - 120) /
// 24 - 1 = 19.
int32_t CharactersPerLineWithoutFace() { return std::max(1, area_width() / pitch_x() - 1); }

// The old face graphs are deleted before any check, so every early return leaves no face drawn.
void SetFace(const std::string& name, int transition) {
  FaceName = MapPictureName(3, name);
  const std::string n = FaceName;
  delete_face_graphs();
  if (n.empty()) {
    // No face: the text gets its full width back, as after loading a game without a face.
    FaceState.part_count = 0;
    FaceState.indent = 0;
    if (indent_flag()) S(S_TextWindowGeometry + 6) = CharactersPerLineWithoutFace();
    return;
  }
  if (n[0] == '#') {
    // An undefined composite is reported and leaves no face; no transition starts.
    if (string_list_index_of(SpriteDefinitions, n) < 0) {
      ReportUndefinedComposite("face composite", n, 0);
      FaceState.part_count = 0;
      return;
    }
    set_composite_face(n);
  } else {
    int w = 0, h = 0;
    const int s = LoadImageCached(n, &w, &h);
    if (s < 0) {
      FaceState.part_count = 0;  // a missing picture leaves no face
    } else {
      FaceState.base_graph = make_graph_from_soft_image(s);
      place_face(w, h, 0, 0, true);
      if (indent_flag()) {
        FaceState.indent = w;
        S(S_TextWindowGeometry + 6) = chars_beside(w);
      }
      FaceState.part_count = 1;
      FaceState.base_image = s;
    }
  }
  // The transition starts after the new face state is set, also when a plain picture was missing.
  if (transition >= 0) StartTransition(transition);
  FaceState.opacity = 255;
}

// Each standing sprite slot below SpriteCount is started with an empty name before the count drops
// to 0.
void ClearSprites(int transition) {
  for (int i = 0; i < SpriteCount && i < kStandingSpriteSlots; ++i) StartManpu("", i, 0);
  GetSpriteGraphSlot("");
  GetSpritePartGraphSlot("");
  SpriteCount = 0;
  if (transition >= 0) StartTransition(transition);
}

// Handles are only forgotten; graphs are not deleted and the SysVar cells keep their values.
void ResetSceneObjects() {
  for (int s = 0; s < kLayerObjects; ++s) {
    ObjectNames[s].clear();
    ObjectImages[s] = ObjectGraphs[s] = -1;
  }
  FaceState = FaceStateRecord();
  FaceName.clear();
}
