// Text choices, and the hover, click and keyboard handling that map choices share.
#include <string>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/glyph_atlas.h"
#include "graphics/message_layout.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "graphics/text_window.h"
#include "graphics/transitions.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/soft_image.h"
#include "screens/choices.h"
#include "script/script_cells.h"
#include "script/script_context.h"
#include "script/script_state.h"
#include "script/script_vars.h"
#include "screens/save_load.h"
#include "sound/sound.h"

// Number of choices on screen, at most kChoiceMax. It is 0 when no choice is shown.
int32_t ShownChoiceCount = 0;
ChoiceRect ChoiceRects[kChoiceMax];
// 1-based index of the choice under the pointer, or 0 for none.
int32_t HoveredChoice = 0;
ChoiceDecisionRecord ChoiceDecision;
int32_t ChoiceContext = 0;
ChoiceImagePair ChoiceImages[kChoiceMax];
ChoiceImagePair ChoiceGraphs[kChoiceMax];
ChoiceImagePair ChoiceFrameGraphs;

namespace {

// A missing image (negative handle) gives -1, which the draw and free helpers treat as "no graph".
int graph_of(int image) { return image >= 0 ? make_graph_from_soft_image(image) : -1; }

void free_graph(int& g) {
  if (g >= 0) delete_graph(g);
  g = -1;
}
void free_image(int& s) {
  if (s >= 0) delete_soft_image(s);
  s = -1;
}

// An out-of-range block depth falls back to depth 0, so the per-depth tables are never indexed out
// of bounds.
int current_depth() { return BlockDepth >= 0 && BlockDepth < kMaxBlockDepth ? BlockDepth : 0; }

// GameMode 2 is the text choice and GameMode 3 the map choice. Either way the game returns to mode
// 1.
void end_choice() {
  if (GameMode == 2)
    EndTextChoices();
  else if (GameMode == 3)
    EndMapChoice();
  GameMode = 1;
}

void warp_pointer_to(int area) {
  const ChoiceRect& r = ChoiceRects[area];
  // The pointer is set one pixel inside the top-left corner so that contains() finds it within the
  // area. The screen offset turns game coordinates into window coordinates.
  set_mouse_position(r.x1 + 1 + ScreenOffsetX, r.y1 + 1 + ScreenOffsetY);
}

// Half-open rectangle: the right and bottom edges are outside.
bool contains(const ChoiceRect& r, int x, int y) { return r.x1 <= x && x < r.x2 && r.y1 <= y && y < r.y2; }

// A shown choice (0-based) that the player can take: it stands for an item and has an area.
bool can_take(int area) {
  if (area < 0 || area >= ShownChoiceCount || area >= kChoiceMax) return false;
  const ChoiceRect& r = ChoiceRects[area];
  return r.x2 > r.x1 && r.y2 > r.y1 && ChoiceTargetIndex(area) >= 0;
}

}  // namespace

// Returns the item index into ChoiceTargets for a 0-based area, or -1.
int ChoiceTargetIndex(int area) {
  if (area < 0 || area >= kChoiceMax) return -1;
  const int d = current_depth();
  const int count = ChoiceCounts[d] < kMaxChoiceItems ? ChoiceCounts[d] : kMaxChoiceItems;
  int index = area;
  // The areas of a four-state map stand for the block's items in source order, hidden and
  // cancel items included; the targets are stored by shown item.
  if (GameMode == 3 && MapChoiceState.type == 3) {
    // For example, with ChoiceEnabled {1, 0, 1}, area 2 maps to target 1 and area 1 maps to -1.
    if (area >= kMaxChoiceItems || ChoiceEnabled[area] == 0) return -1;
    index = 0;
    for (int k = 0; k < area; ++k)
      if (ChoiceEnabled[k] != 0) ++index;
  }
  return index < count ? index : -1;
}

void ShowTextChoices() {
  const int d = current_depth();
  int n = ChoiceCounts[d];
  if (n > kChoiceMax) n = kChoiceMax;
  if (n < 0) n = 0;
  // A block without a shown item has nothing to choose: no screen opens and the interpreter
  // leaves the block (a choice screen with no panel would wait for ever).
  if (n == 0) return;
  // Selects which ScriptOffset the chosen target is written to.
  ChoiceContext = SubScriptActive() ? 1 : 0;
  ShownChoiceCount = n;
  if (NamePlateState != 1) SpeakerName.clear();
  StartTransition(2);

  free_graph(ChoiceFrameGraphs.normal);
  free_graph(ChoiceFrameGraphs.hover);
  ChoiceFrameGraphs.normal = graph_of(WindowImages.choice_frame);
  ChoiceFrameGraphs.hover = graph_of(WindowImages.choice_hover);
  int w = 0, h = 0;
  // Every choice panel takes the size of the frame picture. Without a frame, w and h stay 0, no
  // text pictures are made, and the rects are empty, so can_take refuses every choice.
  if (WindowImages.choice_frame < 0 || get_soft_image_size(WindowImages.choice_frame, &w, &h) != 0) w = h = 0;

  EngineConfigRecord& cfg = EngineConfig;
  // The layout's y is the vertical centre of the list. When it is 0, half of the text window's
  // layout[7] is used while the window is shown, otherwise half the screen height.
  int cy = cfg.ChoiceLayout[0];
  if (cy == 0)
    cy = SysVar[S_TextWindowShown] != 0 ? cfg.TextWindowLayout[7] / 2 : cfg.ScreenHeight / 2;
  // The computed default x and gap are written back into the config, so later choices reuse them.
  if (cfg.ChoiceLayout[1] == 0) cfg.ChoiceLayout[1] = (cfg.ScreenWidth - w) / 2;
  if (cfg.ChoiceLayout[2] == 0) cfg.ChoiceLayout[2] = 20;
  const int x = cfg.ChoiceLayout[1];
  const int gap = cfg.ChoiceLayout[2];
  const int pitch = FontMetrics.cell_width + 4;
  const uint32_t normal_colour = static_cast<uint32_t>(SysVar[S_TextColours + 2]);
  const uint32_t hover_colour = static_cast<uint32_t>(SysVar[S_TextColours + 3]);

  for (int i = 0; i < n; ++i) {
    ChoiceImagePair& im = ChoiceImages[i];
    ChoiceImagePair& g = ChoiceGraphs[i];
    free_graph(g.normal);
    free_graph(g.hover);
    if (w > 0 && h > 0) {
      if (im.normal < 0) im.normal = make_soft_image_argb(w, h);
      if (im.hover < 0) im.hover = make_soft_image_argb(w, h);
      int iw = 0, ih = 0;
      // A picture kept from an earlier choice of another panel size is made anew.
      if (im.normal >= 0 && (get_soft_image_size(im.normal, &iw, &ih) != 0 || iw != w || ih != h)) {
        free_image(im.normal);
        im.normal = make_soft_image_argb(w, h);
      }
      if (im.hover >= 0 && (get_soft_image_size(im.hover, &iw, &ih) != 0 || iw != w || ih != h)) {
        free_image(im.hover);
        im.hover = make_soft_image_argb(w, h);
      }
      fill_soft_image(im.normal, 0, 0, 0, 0);
      fill_soft_image(im.hover, 0, 0, 0, 0);
      const std::string& text = ChoiceTexts[d][i];
      if (im.normal >= 0) DrawCenteredTextToSoftImage(text, cfg.ChoiceTextOffset, pitch, normal_colour, im.normal);
      if (im.hover >= 0) DrawCenteredTextToSoftImage(text, cfg.ChoiceTextOffset, pitch, hover_colour, im.hover);
      g.normal = graph_of(im.normal);
      g.hover = graph_of(im.hover);
    }
    ChoiceRect& r = ChoiceRects[i];
    r = ChoiceRect();
    // The list is centred on cy. For example, n 3, h 40, gap 20 and cy 300 give y1 values of 210,
    // 270 and 330.
    r.y1 = cy + (h + gap) * i - (n * (h + gap)) / 2;
    r.y2 = r.y1 + h;
    r.x1 = x;
    r.x2 = x + w;
    r.hover_x = r.x1;
    r.hover_y = r.y1;
  }
  HoveredChoice = 0;
  ChoiceDecision.decided = 0;
  if (VarG[G_MouseToChoices] != 0) warp_pointer_to(0);
  ChoiceDecision.blink = 0;
  GameMode = 2;
  // Runs after GameMode is set, so the saved state is the choice screen.
  AutoSave();  // the auto-save page keeps the moment before each choice (in a running game)
}

void UpdateChoiceHover() {
  // While the decision blinks, the hover is frozen.
  if (ChoiceDecision.blink > 0) return;
  int result = 0;
  const int n = ShownChoiceCount < kChoiceMax ? ShownChoiceCount : kChoiceMax;
  for (int i = 0; i < n; ++i) {
    if (!contains(ChoiceRects[i], MouseX, MouseY)) continue;
    // A disabled area of a four-state map is never hovered (only while that map is open).
    if (GameMode == 3 && MapChoiceState.type == 3 && ChoiceEnabled[i] == 0)
      result = 0;
    else
      result = i + 1;
    break;
  }
  // The hover sound plays only when the pointer moves onto a different choice, not when it leaves
  // all of them.
  if (result != 0 && result != HoveredChoice) PlaySystemSE(4);
  HoveredChoice = result;
}

void HandleChoiceClick(int flags) {
  // During the blink, a bit-1 click ends the choice at once. The chosen target was already stored
  // when the choice was made.
  if (ChoiceDecision.blink > 0) {
    if (flags & 2) {
      ChoiceDecision.blink = 0;
      return;
    }
    if (flags & 1) end_choice();
    return;
  }
  // A bit-2 click cancels only when the block set a cancel target, jumping there without a
  // decision.
  if ((flags & 2) && ChoiceCancelTarget != 0) {
    ScriptOffset[ChoiceContext] = ChoiceCancelTarget;
    end_choice();
    return;
  }
  if (!(flags & 1) || HoveredChoice <= 0) return;
  const int area = HoveredChoice - 1;
  if (!can_take(area)) return;
  PlaySystemSE(3);
  ChoiceDecision.decided = HoveredChoice;
  ScriptOffset[ChoiceContext] = ChoiceTargets[current_depth()][ChoiceTargetIndex(area)];
  // The blink length in frames depends on S_ChoiceBlink. Any other value ends the choice at once,
  // without a blink.
  switch (SysVar[S_ChoiceBlink]) {
    case 1: ChoiceDecision.blink = 20; break;
    case 2: ChoiceDecision.blink = 40; break;
    case 3: ChoiceDecision.blink = 30; break;
    case 4: ChoiceDecision.blink = 50; break;
    default: end_choice(); break;
  }
}

void MoveChoiceHover(int step) {
  if (ChoiceDecision.blink > 0) return;
  const int n = ShownChoiceCount < kChoiceMax ? ShownChoiceCount : kChoiceMax;
  if (n <= 0) return;
  int at = HoveredChoice - 1;
  // With no valid hover, the search starts before the first choice (step > 0) or after the last
  // one. For example, n 3 and step 1 give at -1, and the first try is 0.
  if (at < 0 || at >= n) at = step > 0 ? -1 : n;
  // At most n tries, so when no choice can be taken the hover stays as it was.
  for (int tries = 0; tries < n; ++tries) {
    at += step > 0 ? 1 : -1;
    if (at >= n) at = 0;
    if (at < 0) at = n - 1;
    if (!can_take(at)) continue;
    if (at + 1 != HoveredChoice) PlaySystemSE(4);
    HoveredChoice = at + 1;
    warp_pointer_to(at);
    return;
  }
}

void DrawTextChoices() {
  // Ends the choice on the frame where the blink count reaches 0.
  if (StepChoiceBlink()) {
    EndTextChoices();
    GameMode = 1;
    return;
  }
  const bool off = ChoiceBlinkOffPhase();
  set_blend_mode(1, 255);
  const int n = ShownChoiceCount < kChoiceMax ? ShownChoiceCount : kChoiceMax;
  for (int i = 0; i < n; ++i) {
    const ChoiceRect& r = ChoiceRects[i];
    const bool hovered = i + 1 == HoveredChoice;
    const int frame = hovered && ChoiceFrameGraphs.hover >= 0 ? ChoiceFrameGraphs.hover : ChoiceFrameGraphs.normal;
    draw_graph(r.x1 + ScreenOffsetX, r.y1 + ScreenOffsetY, frame, 1);
    // In the off phase only the decided choice's text is hidden. Its frame is still drawn.
    if (off && i + 1 == ChoiceDecision.decided) continue;
    draw_graph(r.x1 + ScreenOffsetX, r.y1 + ScreenOffsetY, hovered ? ChoiceGraphs[i].hover : ChoiceGraphs[i].normal, 1);
  }
}

// Releases the pictures of all kChoiceMax panels, not only the shown ones.
void EndTextChoices() {
  free_graph(ChoiceFrameGraphs.normal);
  free_graph(ChoiceFrameGraphs.hover);
  ChoiceCancelTarget = 0;
  for (int i = 0; i < kChoiceMax; ++i) {
    free_image(ChoiceImages[i].normal);
    free_image(ChoiceImages[i].hover);
    free_graph(ChoiceGraphs[i].normal);
    free_graph(ChoiceGraphs[i].hover);
  }
  ShownChoiceCount = 0;
  HoveredChoice = 0;
  ChoiceDecision.blink = 0;
  // Skipping stops at each choice unless G_KeepSkipAfterChoice is set.
  if (VarG[G_KeepSkipAfterChoice] == 0) {
    SkipActive = 0;
    SysVar[S_ScriptSkipFlag] = 0;
  }
  ClearTextPage();
}

void RebuildChoiceGraphs() {
  // The old graphs went with the device: their handles are forgotten, not deleted.
  ChoiceFrameGraphs.normal = graph_of(WindowImages.choice_frame);
  ChoiceFrameGraphs.hover = graph_of(WindowImages.choice_hover);
  for (int i = 0; i < kChoiceMax; ++i) {
    ChoiceGraphs[i].normal = graph_of(ChoiceImages[i].normal);
    ChoiceGraphs[i].hover = graph_of(ChoiceImages[i].hover);
  }
}

// Resets the map choice state as well as the text choices.
void ResetChoiceState() {
  for (int i = 0; i < kChoiceMax; ++i) {
    free_image(ChoiceImages[i].normal);
    free_image(ChoiceImages[i].hover);
    free_graph(ChoiceGraphs[i].normal);
    free_graph(ChoiceGraphs[i].hover);
  }
  free_graph(ChoiceFrameGraphs.normal);
  free_graph(ChoiceFrameGraphs.hover);
  ReleaseMapChoiceResources();
  free_image(MapBackgroundImage);
  ShownChoiceCount = 0;
  for (auto& r : ChoiceRects) r = ChoiceRect();
  HoveredChoice = 0;
  ChoiceDecision = ChoiceDecisionRecord();
  ChoiceContext = 0;
  MapChoiceState = MapChoiceStateRecord();
  for (auto& a : MapAreaAlpha) a = 0;
  MapOverScene = 0;
}

bool StepChoiceBlink() {
  if (ChoiceDecision.blink <= 0) return false;
  // True only on the step that takes the count from 1 to 0.
  return --ChoiceDecision.blink == 0;
}

bool ChoiceBlinkOffPhase() {
  const int32_t mode = SysVar[S_ChoiceBlink];
  const int32_t c = ChoiceDecision.blink;
  if (c <= 0) return false;
  // Modes 1 and 2 toggle every 4 frames, for example on at counts 19..16 and off at 15..12. Modes
  // 3 and 4 toggle every 8 frames.
  if (mode == 1 || mode == 2) return (c & 4) != 0;
  if (mode == 3 || mode == 4) return (c & 8) != 0;
  return false;
}
