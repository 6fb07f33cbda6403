// Standing and free sprites (see sprites.h).
#include "graphics/effect_objects.h"
#include "graphics/sprites.h"

#include <algorithm>
#include <string_view>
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
#include "graphics/scene_objects.h"
#include "graphics/soft_image_ops.h"
#include "graphics/sprite_definitions.h"
#include "platform/graph.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "platform/string_list.h"
#include "script/script_cells.h"
#include "script/script_state.h"
#include "script/script_vars.h"

std::string SpriteNames[kSpriteSlots];
int32_t SpritePartList[kSpriteSlots][kSpritePartEntries];
int32_t SpritePartCount[kSpriteSlots];
SpritePoint SpritePartOffset[kSpriteSlots][kSpritePartEntries];
SpritePoint SpritePosition[kSpriteSlots];
SpriteGeometryRecord SpriteGeometry[kSpriteSlots];
int32_t SpriteAlpha[kSpriteSlots];
int32_t SpriteZoom[kSpriteSlots];
SpritePoint SpriteOffset[kSpriteSlots];
SpritePoint FreeSpritePositions[kSpriteSlots];
int32_t FreeSpritePlaced[kSpriteSlots];
int32_t SpriteCount = 0;
FlatSpriteGraphRecord FlatSpriteGraph;

namespace {

// Returns the cell by reference, so writes through S go straight into SysVar.
int32_t& S(int n) { return SysVar[n]; }

// First layout index of n standing sprites.
constexpr int kLayoutStart[6] = {0, 0, 1, 3, 6, 10};

// Draw order by S50 for three, four and five sprites.
constexpr int kOrder3[5][3] = {{0, 2, 1}, {2, 1, 0}, {0, 1, 2}, {2, 1, 0}, {0, 1, 2}};
// Rows are indexed by S50 and columns by draw position, bottom first; four sprites under S50 1
// draw slots 0, 3, 2 and then 1 on top.
constexpr int kOrder4[5][4] = {{0, 3, 1, 2}, {0, 3, 2, 1}, {0, 3, 1, 2}, {3, 2, 1, 0}, {0, 1, 2, 3}};
constexpr int kOrder5[5][5] = {{0, 4, 1, 3, 2}, {0, 4, 3, 2, 1}, {0, 4, 1, 2, 3}, {4, 3, 2, 1, 0}, {0, 1, 2, 3, 4}};

// The top of a picture of height h by the anchor of the settings file; other modes keep old_top.
int anchored_top(int h, int old_top) {
  // Mode 0 puts the bottom at the screen bottom plus a[3]. Mode 2 puts the point a[1] percent down
  // the picture at y a[2], so a[1] 50, a[2] 400 and h 300 give top 250. The product is taken in 64
  // bits so it cannot overflow.
  const int32_t* a = EngineConfig.SpriteAnchor;
  switch (a[0]) {
    case 0: return EngineConfig.ScreenHeight - h + a[3];
    case 1: return 0;
    case 2: return a[2] - static_cast<int>(static_cast<int64_t>(h) * a[1] / 100);
    default: return old_top;
  }
}

// The y term that the anchor adds to a composite's base line.
int anchored_base_y(int h, int by) {
  // These are the same modes as anchored_top with the line's base y added; in modes other than 0
  // to 2 the result is 0, without by.
  const int32_t* a = EngineConfig.SpriteAnchor;
  switch (a[0]) {
    case 0: return EngineConfig.ScreenHeight - h + by + a[3];
    case 1: return by;
    case 2: return by + a[2] - static_cast<int>(static_cast<int64_t>(h) * a[1] / 100);
    default: return 0;
  }
}

bool valid_cache_slot(int c) { return c >= 0 && c < kSpriteGraphCacheSlots; }
bool valid_part_slot(int q) { return q >= 0 && q < kSpritePartCacheSlots; }

// The picture lines of the definition p: up to max lines after the name line, ending at the end
// of the list or at a line beginning with "#". False when p is not defined.
bool definition_lines(const std::string& p, int max, std::vector<std::string>& lines) {
  // With the list "#A", "a.png", "f.png", "#B", the name "#A" gives two lines. A name line
  // followed directly by another name gives true with no lines.
  lines.clear();
  const int idx = string_list_index_of(SpriteDefinitions, p);
  if (idx < 0) return false;
  for (int k = 1; k <= max; ++k) {
    const size_t at = static_cast<size_t>(idx) + static_cast<size_t>(k);
    if (at >= SpriteDefinitions.size()) break;
    const std::string& line = SpriteDefinitions[at];
    if (!line.empty() && line[0] == '#') break;
    lines.push_back(line);
  }
  return true;
}

// Splits "NAME@EFFECT": the first single-byte "@" after the first character. The effect name
// goes to effect and is removed from p.
void split_effect_name(std::string& p, std::string& effect) {
  effect.clear();
  if (p.empty()) return;
  // The search starts at the second character, so a leading "@" stays in the name; "X@Y" becomes
  // "X" with effect "Y".
  const size_t at = sjis_find(p, '@', sjis_next(p, 0));
  if (at == std::string::npos) return;
  effect = p.substr(at + 1);
  p.resize(at);
}

// First occurrence of needle in hay that starts on a character boundary of hay.
size_t find_text(const std::string& hay, const std::string& needle) {
  // An empty needle matches at 0. A tail shorter than the needle compares unequal, so no bound
  // check is needed.
  if (needle.empty()) return 0;
  for (size_t i = 0; i < hay.size(); i = sjis_next(hay, i))
    if (hay.compare(i, needle.size(), needle) == 0) return i;
  return std::string::npos;
}

// The mapped name of a standing slot without its effect-object suffix.
std::string mapped_sprite_name(int slot) {
  std::string p = MapPictureName(2, SpriteNames[slot]);
  std::string effect;
  split_effect_name(p, effect);
  return p;
}

// Lays standing slot i out at layout cell j, resets its fade and slide cells, and loads either a
// composite ("#" name) or a plain picture into the caches.
void set_standing_slot(int i) {
  const int n = SpriteCount;
  std::string p = MapPictureName(2, SpriteNames[i]);
  // An empty name empties the parts and still calls StartManpu for the slot, with no effect.
  if (p.empty()) {
    SpritePartCount[i] = 0;
    StartManpu("", i, 0);
    return;
  }
  std::string effect;
  split_effect_name(p, effect);
  const int j = kLayoutStart[n] + i;
  // A picture that cannot be shown leaves the slot where it was.
  const SpritePoint kept = SpritePosition[i];
  SpritePosition[i] = {S(S_SpriteLayoutX + j), S(S_SpriteLayoutY + j)};
  SpriteAlpha[i] = 255;
  SpriteZoom[i] = 0;
  // Fade and slide cells hold value × 256, and draw_standing divides by 256.
  S(S_SpriteFadeAlpha + i) = S(S_SpriteDefaultAlpha + i) * 256;
  S(S_SpriteShownMarks + i) = 0;
  S(S_SpriteSlideX + i) = 0;
  S(S_SpriteSlideY + i) = 0;
  if (p[0] == '#') {
    std::vector<std::string> lines;
    // At most kSpritePartEntries - 1 lines are read, filling entries 0 to 6.
    const bool defined = definition_lines(p, kSpritePartEntries - 1, lines);
    if (!defined) ReportUndefinedComposite("sprite composite", p, 0);
    if (!defined || lines.empty()) {
      SpritePosition[i] = kept;
      return;
    }
    for (size_t k = 1; k <= lines.size(); ++k) {
      const std::string& line = lines[k - 1];
      if (k == 1) {
        const std::string file = GetParam(line, 0);
        const int bx = GetParamCoord(line, 1), by = GetParamCoord(line, 2);
        const int c = GetSpriteGraphSlot(file);
        if (!valid_cache_slot(c)) {
          // No base: the slot must not keep the cache slot of its previous picture, which may
          // hold another picture by now.
          SpritePartCount[i] = 0;
          SpritePartList[i][0] = -1;
          continue;
        }
        const int w = SpriteGraphCache[c].width, h = SpriteGraphCache[c].height;
        // The base is centred on the layout x and shifted by the line's x: layout x 320, width 200
        // and bx 10 give x 230.
        SpritePosition[i].x = S(S_SpriteLayoutX + j) - w / 2 + bx;
        SpritePosition[i].y = S(S_SpriteLayoutY + j) + anchored_base_y(h, by);
        SpritePartCount[i] = 1;
        SpritePartList[i][0] = c;
        SpriteGeometry[i].width = w;
        SpriteGeometry[i].half_width = w / 2;
        SpriteGeometry[i].height = h;
        SpriteGeometry[i].centre_x = S(S_SpriteLayoutX + j);
        SpriteGeometry[i].top = SpritePosition[i].y;
        SpriteGeometry[i].centre_y = SpritePosition[i].y + h / 2;
      } else {
        // Line k fills entry k - 1, and the count grows with each part line. An invalid cache
        // index is stored as it is and draw_standing skips it.
        const PictureLine l = ParsePictureLine(line);
        const int q = GetSpritePartGraphSlot(l.file);
        SpritePartList[i][k - 1] = q;
        SpritePartCount[i] = static_cast<int32_t>(k);
        SpritePartOffset[i][k - 1] = {l.x, l.y};
        if (valid_part_slot(q)) {
          SpritePartCache[q].x = l.x;
          SpritePartCache[q].y = l.y;
        }
      }
    }
  } else {
    const int c = GetSpriteGraphSlot(p);
    if (!valid_cache_slot(c)) {
      SpritePosition[i] = kept;  // the slot keeps its previous picture
      return;
    }
    const int w = SpriteGraphCache[c].width, h = SpriteGraphCache[c].height;
    SpriteGeometryRecord& g = SpriteGeometry[i];
    g.width = w;
    g.height = h;
    g.half_width = w / 2;
    g.centre_x = S(S_SpriteLayoutX + j);
    // In anchor modes other than 0 to 2 the slot's previous top is reused.
    g.top = anchored_top(h, g.top);
    g.centre_y = g.top + h / 2;
    SpritePosition[i] = {g.centre_x - g.half_width, g.top};
    S(S_SpriteSlideX + i) = S(S_SpriteSlideY + i) = 0;
    SpriteOffset[i] = {0, 0};
    SpritePartCount[i] = 1;
    SpritePartList[i][0] = c;
    SpriteAlpha[i] = 255;
    SpriteZoom[i] = 0;
  }
  // The effect split off the name, empty when there is none, goes with the slot.
  StartManpu(effect, i, 0);
}

// A flattened copy of the composite p (base with its parts blended on), or -1.
int flatten_composite(const std::string& p) {
  // Parts are blended onto a copy, so the cached base picture stays unchanged. Parts that fail to
  // load are skipped, and the copy is freed once its graph exists.
  std::vector<std::string> lines;
  if (!definition_lines(p, kSpritePartEntries - 1, lines) || lines.empty()) return -1;
  const int base = LoadImageCached(GetParam(lines[0], 0));
  const int copy = DuplicateSoftImage(base);
  if (copy < 0) return -1;
  for (size_t k = 1; k < lines.size(); ++k) {
    const PictureLine l = ParsePictureLine(lines[k]);
    const int part = LoadImageCached(l.file);
    if (part >= 0) BlendSoftImageMaxAlpha(copy, l.x, l.y, part);
  }
  const int graph = make_graph_from_soft_image(copy);
  delete_soft_image(copy);
  return graph;
}

void release_flat_graph() {
  delete_graph(FlatSpriteGraph.graph);
  FlatSpriteGraph = FlatSpriteGraphRecord();
}

int clamp_opacity(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 255)); }

int steps_for(int frames) {
  // 320 frames give 20 steps, or 5 while skipping or with fast effects. Fewer frames than one step
  // give 0, and AnimateSprite then jumps straight to its end state.
  const int steps = (SkipActive || VarG[G_FastEffects]) ? frames / 64 : frames / 16;
  return steps > 0 ? steps : 0;
}

// Draws a part cache slot, reloading its picture once when the draw fails.
void draw_part(int x, int y, int q) {
  GraphCacheSlot& slot = SpritePartCache[q];
  if (draw_graph(x, y, slot.graph, 1) == -1) {
    if (slot.name.empty()) return;
    int w = 0, h = 0;
    slot.image = LoadImageCached(slot.name, &w, &h);
    slot.width = w;
    slot.height = h;
    slot.age = 9;
    delete_graph(slot.graph);
    slot.graph = slot.image >= 0 ? make_graph_from_soft_image(slot.image) : -1;
    draw_graph(x, y, slot.graph, 1);
  } else if (slot.age != 0) {
    slot.age = 8;
  }
}

void draw_standing(int slot) {
  if (SpritePartCount[slot] <= 0) return;
  // Sprites move with the screen offset and the scene shake.
  const int sx = ScreenOffsetX + ComposerState.scene_shake_x, sy = ScreenOffsetY + ComposerState.scene_shake_y;
  set_blend_mode(1, clamp_opacity(S(S_SpriteFadeAlpha + slot) / 256));
  const int x = SpritePosition[slot].x + S(S_SpriteSlideX + slot) / 256 + sx;
  const int y = SpritePosition[slot].y + S(S_SpriteSlideY + slot) / 256 + sy;
  // While this slot's composite is flattened, that single picture replaces the base and the parts.
  if (FlatSpriteGraph.slot_plus_one == slot + 1 && FlatSpriteGraph.graph != -1) {
    draw_graph(x, y, FlatSpriteGraph.graph, 1);
    return;
  }
  const int c = SpritePartList[slot][0];
  // A base that fails to draw hides the parts too.
  if (!valid_cache_slot(c) || draw_graph(x, y, SpriteGraphCache[c].graph, 1) == -1) return;
  if (SpriteGraphCache[c].age != 0) SpriteGraphCache[c].age = 4;
  const int count = std::min(SpritePartCount[slot], kSpritePartEntries);
  for (int k = 1; k < count; ++k) {
    const int q = SpritePartList[slot][k];
    if (!valid_part_slot(q)) continue;
    draw_part(x + SpritePartOffset[slot][k].x, y + SpritePartOffset[slot][k].y, q);
  }
}

void draw_free(int slot) {
  const int c = SpritePartList[slot][0];
  // Only slots placed by CHAR that have a valid base are drawn.
  if (!FreeSpritePlaced[slot] || !valid_cache_slot(c)) return;
  const int sx = ScreenOffsetX + ComposerState.scene_shake_x, sy = ScreenOffsetY + ComposerState.scene_shake_y;
  const int graph = SpriteGraphCache[c].graph;
  set_blend_mode(1, clamp_opacity(SpriteAlpha[slot]));
  const int zoom = SpriteZoom[slot];
  if (zoom == 0) {
    draw_graph(SpritePosition[slot].x + SpriteOffset[slot].x + sx, SpritePosition[slot].y + SpriteOffset[slot].y + sy,
               graph, 1);
  } else {
    const SpriteGeometryRecord& g = SpriteGeometry[slot];
    // Zoom scales about the geometry centre: width 200 at zoom 150 gives w 300 and x1 = centre_x -
    // 150. The corners are clamped to ±2^28 before narrowing to int.
    const int64_t w = static_cast<int64_t>(g.width) * zoom / 100, h = static_cast<int64_t>(g.height) * zoom / 100;
    const int64_t x1 = g.centre_x - w / 2, y1 = g.centre_y - h / 2;
    auto c32 = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(1 << 28), 1 << 28)); };
    draw_graph_stretched(c32(x1 + sx), c32(y1 + sy), c32(x1 + w + sx), c32(y1 + h + sy), graph, 1);
  }
  if (SpriteGraphCache[c].age != 0) SpriteGraphCache[c].age = 4;
}

}  // namespace

int SpriteLayoutIndex(int n, int i) {
  // n 3 and i 2 give 1 + 2 = 3.
  if (n < 1 || n > kStandingSpriteSlots || i < 0 || i >= n) return -1;
  return kLayoutStart[n] + i;
}

int SpriteDrawSlot(int n, int arrangement, int i) {
  if (i < 0 || i >= n) return -1;
  // Two sprites swap for odd S50 below 5; one sprite, or an S50 outside 0 to 4, keeps slot order.
  if (n == 2) return (arrangement < 5 && arrangement % 2 != 0) ? 1 - i : i;
  if (n < 3 || n > 5 || arrangement < 0 || arrangement >= 5) return i;
  if (n == 3) return kOrder3[arrangement][i];
  if (n == 4) return kOrder4[arrangement][i];
  return kOrder5[arrangement][i];
}

void SetSprites(int transition) {
  // Leaving free-sprite mode calls ClearSprites(0) and starts again from zero standing sprites.
  if (SpriteCount == -1) {
    ClearSprites(0);
    SpriteCount = 0;
  }
  // When the tone or negative filter differs from the one recorded for the caches, both cache
  // getters are called with an empty name before the slots reload.
  if (SysVar[S_ColourToneFilter] != CacheFilterState.tone || SysVar[S_NegativeFilter] != CacheFilterState.negative) {
    GetSpriteGraphSlot("");
    GetSpritePartGraphSlot("");
  }
  // Clamping to 5 keeps kLayoutStart[n] inside its six entries.
  if (SpriteCount > kStandingSpriteSlots) SpriteCount = kStandingSpriteSlots;
  for (int i = 0; i < SpriteCount; ++i) set_standing_slot(i);
  if (transition >= 0) {
    StartTransition(transition);
    if (ScreenEffectState != 0) ScreenEffectState = 3;
  }
}

void SetFreeSprite(int slot, const std::string& name, int x, int y) {
  // A bad slot or a picture that cannot be loaded leaves every table and the mode as they were.
  if (slot < 0 || slot >= kSpriteSlots) return;
  const int c = GetSpriteGraphSlot(name);
  if (!valid_cache_slot(c)) return;
  if (SpriteCount != -1) {
    // Free-sprite mode starts empty: the slots of the standing sprites (and of free sprites
    // shown before them) are not drawn as free sprites now, nor rebuilt as such later. Their
    // names and parts stay for the standing sprites to come back.
    for (int s = 0; s < kSpriteSlots; ++s) FreeSpritePlaced[s] = 0;
  }
  SpriteGeometryRecord& g = SpriteGeometry[slot];
  g.width = SpriteGraphCache[c].width;
  g.height = SpriteGraphCache[c].height;
  SpriteNames[slot] = name;
  // The place is the free sprite's own; the standing layout in S55..S84 stays as it is.
  FreeSpritePositions[slot] = {x, y};
  FreeSpritePlaced[slot] = 1;
  g.half_width = g.width / 2;
  g.centre_x = x;
  // y is an offset below the anchored top: with anchor mode 1, y 40 and height 300, the top is 40
  // and centre_y is 190.
  g.top = anchored_top(g.height, g.top);
  SpritePosition[slot] = {x - g.half_width, g.top + y};
  g.centre_y = g.top + y + g.height / 2;
  // The slide cells exist for the five standing slots only.
  if (slot < kStandingSpriteSlots) S(S_SpriteSlideX + slot) = S(S_SpriteSlideY + slot) = 0;
  SpritePartCount[slot] = 1;
  SpritePartList[slot][0] = c;
  SpriteAlpha[slot] = 255;
  SpriteZoom[slot] = 0;
  // SpriteCount -1 switches DrawSprites to drawing every placed slot.
  SpriteCount = -1;
}

void SetSpritePosition(int slot, int x, int y) {
  if (slot < 0 || slot >= kSpriteSlots) return;
  // This uses the same rule as SetFreeSprite. FreeSpritePositions is left alone, so
  // ReloadFreeSprites puts the sprite back at its CHAR place.
  SpritePosition[slot] = {x - SpriteGeometry[slot].half_width, SpriteGeometry[slot].top + y};
}

void DeleteFreeSprite(int slot) {
  // 255 or -1 empties every slot and returns to standing mode with no sprites.
  if (slot == 255 || slot == -1) {
    ClearSprites(0);
    SpriteCount = 0;
    for (int s = 0; s < kSpriteSlots; ++s) {
      SpritePartList[s][0] = -1;
      SpriteNames[s].clear();
      FreeSpritePlaced[s] = 0;
    }
    return;
  }
  if (slot < 0 || slot >= kSpriteSlots) return;
  SpritePartList[slot][0] = -1;
  SpriteNames[slot].clear();
  FreeSpritePlaced[slot] = 0;
}

void ReloadFreeSprites() {
  for (int s = 0; s < kSpriteSlots; ++s) {
    // An empty name marks an unused slot, so its base entry and flag are reset.
    if (SpriteNames[s].empty()) {
      SpritePartList[s][0] = -1;
      FreeSpritePlaced[s] = 0;
      continue;
    }
    if (!FreeSpritePlaced[s]) continue;  // a standing sprite's slot, not shown in this mode
    // The name is copied before SetFreeSprite overwrites SpriteNames[s].
    const std::string name = SpriteNames[s];
    SetFreeSprite(s, name, FreeSpritePositions[s].x, FreeSpritePositions[s].y);
  }
}

// Kind 0 starts x, y away and slides back to the layout place while fading in. Kind 1 slides to x,
// y while fading out. Kind 2 slides to x, y at full opacity.
void AnimateSprite(int kind, int slot, int frames, int x, int y) {
  // The fade and slide cells exist for the five standing slots only.
  if (slot < 0 || slot >= kStandingSpriteSlots || kind < 0 || kind > 2) return;
  int32_t& fade = S(S_SpriteFadeAlpha + slot);
  int32_t& slide_x = S(S_SpriteSlideX + slot);
  int32_t& slide_y = S(S_SpriteSlideY + slot);
  int tx = x, ty = y;
  if (kind == 0) {
    slide_x = x * 256;
    slide_y = y * 256;
    tx = ty = 0;
  }
  const int steps = steps_for(frames);
  if (steps > 0) {
    // Steps are in whole pixels and dx is truncated, so 0 to 100 in 3 steps shows 0, 33 and 66,
    // and the end values after the loop give 100.
    const int64_t sx = slide_x >> 8, sy = slide_y >> 8;
    const int64_t dx = (tx - sx) / steps, dy = (ty - sy) / steps;
    FrameSkipTicks = 0;
    const std::string p = mapped_sprite_name(slot);
    if (!p.empty() && p[0] == '#') {
      // The composite moves and fades as one flattened picture, released after the loop.
      release_flat_graph();
      const int g = flatten_composite(p);
      if (g >= 0) FlatSpriteGraph = {g, slot + 1};
    }
    for (int64_t i = 0; i < steps;) {
      slide_x = static_cast<int32_t>((i * dx + sx) * 256);
      slide_y = static_cast<int32_t>((i * dy + sy) * 256);
      // Fade-in reaches 255 on the last step: 4 steps give 63, 127, 191 and 255, each × 256.
      if (kind == 0)
        fade = static_cast<int32_t>((i + 1) * 255 / steps * 256);
      else if (kind == 1)
        fade = static_cast<int32_t>((steps - i) * 255 / steps * 256);
      else
        fade = 255 * 256;
      // i advances by 1 plus the hook's return value, so a positive return skips that many steps.
      i += 1 + LoopHooks.run_blocking_frame();
    }
  }
  release_flat_graph();
  slide_x = tx * 256;
  slide_y = ty * 256;
  // A fade-out ends fully transparent; a fade-in or move ends opaque.
  fade = kind == 1 ? 0 : 255 * 256;
}

std::string ApplySpriteVariant(const std::string& name) {
  const SpriteVariantListsState& v = SpriteVariantLists;
  if (!v.created) return name;
  // At most 100 groups take part.
  const int groups = std::min<int>({static_cast<int>(v.keys.size()), static_cast<int>(v.words.size()), 100});
  for (int g = 0; g < groups; ++g) {
    const int32_t select = SysVar[S_SpriteVariantSelect + g];
    // The first group with a non-zero selection whose key occurs in the name decides, and later
    // groups are not tried.
    if (select == 0 || find_text(name, v.keys[static_cast<size_t>(g)]) == std::string::npos) continue;
    const StringList& words = v.words[static_cast<size_t>(g)];
    // A selection outside the list picks no word: the name stays.
    if (select < 1 || static_cast<size_t>(select) > words.size()) return name;
    // The first listed word found in the name is replaced by word number select: key "CH", words A
    // and B, and select 2 turn "#CHA" into "#CHB".
    for (const std::string& w : words) {
      if (w.empty()) continue;
      const size_t at = find_text(name, w);
      if (at == std::string::npos) continue;
      std::string out = name;
      out.replace(at, w.size(), words[static_cast<size_t>(select - 1)]);
      return out;
    }
    return name;
  }
  return name;
}

void DrawSprites() {
  if (SpriteCount == -1) {
    for (int s = 0; s < kSpriteSlots; ++s) draw_free(s);
  } else if (SpriteCount > 0) {
    const int n = std::min(SpriteCount, kStandingSpriteSlots);
    // Standing sprites draw bottom first in the order set by S50; free sprites draw in slot order.
    for (int i = 0; i < n; ++i) draw_standing(SpriteDrawSlot(n, S(S_SpriteArrangement), i));
  }
  // Restores opaque blending for whatever is drawn next.
  set_blend_mode(1, 255);
}

void ResetSprites() {
  for (int s = 0; s < kSpriteSlots; ++s) {
    SpriteNames[s].clear();
    for (int k = 0; k < kSpritePartEntries; ++k) {
      SpritePartList[s][k] = -1;
      SpritePartOffset[s][k] = {};
    }
    SpritePartCount[s] = 0;
    SpritePosition[s] = {};
    SpriteGeometry[s] = {};
    SpriteAlpha[s] = 0;
    SpriteZoom[s] = 0;
    SpriteOffset[s] = {};
    FreeSpritePositions[s] = {};
    FreeSpritePlaced[s] = 0;
  }
  SpriteCount = 0;
  release_flat_graph();
}

namespace {
// Every list entry starts as -1 (no picture), before any code runs.
struct SpriteTablesStart {
  // Runs during static initialisation, before any code reads the tables.
  SpriteTablesStart() {
    for (auto& slot : SpritePartList)
      for (int32_t& entry : slot) entry = -1;
  }
} g_sprite_tables_start;
}  // namespace

bool StandingSpriteAnchor(int slot, bool face, int32_t* x, int32_t* y) {
  // SpriteCount <= slot also rejects every slot in free-sprite mode, where SpriteCount is -1.
  if (slot < 0 || slot >= kStandingSpriteSlots || SpriteCount <= slot || SpritePartCount[slot] <= 0) return false;
  // Entry 1 is the first part, and its centre is the sprite position plus the part offset plus
  // half the part's size.
  if (face && SpritePartCount[slot] > 1 && valid_part_slot(SpritePartList[slot][1])) {
    const GraphCacheSlot& p = SpritePartCache[SpritePartList[slot][1]];
    *x = SpritePosition[slot].x + SpritePartOffset[slot][1].x + p.width / 2;
    *y = SpritePosition[slot].y + SpritePartOffset[slot][1].y + p.height / 2;
    return true;
  }
  *x = SpriteGeometry[slot].centre_x;
  *y = SpriteGeometry[slot].top;
  return true;
}
