// The configuration screen (see config_screen.h).
#include "screens/config_screen.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/loop_hooks.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/background.h"
#include "graphics/message_layout.h"
#include "graphics/movie.h"
#include "graphics/new_game.h"
#include "graphics/picture_loader.h"
#include "graphics/text_page.h"
#include "graphics/text_window.h"
#include "graphics/transitions.h"
#include "graphics/window_menu.h"
#include "platform/graph.h"
#include "platform/soft_image.h"
#include "screens/confirm_panel.h"
#include "screens/save_load.h"
#include "screens/screen_draws.h"
#include "screens/screens.h"
#include "screens/system_defs.h"
#include "script/script_state.h"
#include "script/script_vars.h"
#include "sound/sound.h"

// Live state of the open screen: each loaded picture (soft image) with the graph made from it, the
// hovered row and arrow, the click guard and the knob width. Every handle is -1 while nothing is
// loaded.
ConfigScreenStateRecord ConfigScreenState;
// The settings as they were at opening, which Cancel copies back. It also holds the page shown,
// the held-mouse flag used for dragging, and the font picker's state.
ConfigWorkCopyRecord ConfigWorkCopy;

namespace {

ConfigScreenStateRecord& st() { return ConfigScreenState; }
// Returns a reference into VarG, so writes change the live setting at once; n is not range-checked
// here.
int32_t& G(int n) { return VarG[n]; }
const ConfigButtonRow& row_of(int r) { return ConfigButtonTable[r]; }
// Every lookup of a row by a caller-supplied number goes through this check first: rows run
// 0..299, and type 0 marks a row the game does not use.
bool has(int r) { return r >= 0 && r < 300 && ConfigButtonTable[r].type != 0; }
// VolumeSlotMode 0 selects the five volume sliders (rows 23..27) with toggles 19..22. Any other
// value selects ten slots: sliders 240..249, mute pairs 250..269 and steps 280..299.
bool type_mode() { return EngineConfig.VolumeSlotMode == 0; }
// Row 89 is the page switch. When it exists, the per-voice rows 100..227 appear only on page 1 and
// are left out of the main page.
bool per_voice_page_exists() { return has(89); }

// The graph is deleted even when it is -1, the image only when valid. Both handles end at -1, so
// the pair reads as empty afterwards.
void drop_image(int& image, int& graph) {
  delete_graph(graph);
  graph = -1;
  if (image >= 0) delete_soft_image(image);
  image = -1;
}

// Only the soft images are loaded here. Graphs are made by MakeConfigGraphs, or lazily for the
// base in DrawConfigScreen. The hover picture is optional; without it, hover falls back to a
// half-transparent selected look.
void load_page_pictures() {
  auto& s = st();
  drop_image(s.base_image, s.base_graph);
  drop_image(s.selected_image, s.selected_graph);
  drop_image(s.hover_image, s.hover_graph);
  const bool voice = ConfigWorkCopy.page == 1;
  s.base_image = LoadImageByName(voice ? "sys_pv1" : "sys_cfg1");
  s.selected_image = LoadImageByName(voice ? "sys_pv2" : "sys_cfg2");
  if (ImageExists(voice ? "sys_pv4" : "sys_cfg4")) s.hover_image = LoadImageByName(voice ? "sys_pv4" : "sys_cfg4");
}

// The setting cell of a slider row, or -1.
int slider_cell(int r) {
  // Maps a slider row to the G cell it edits. For example, row 25 gives 90+2 = 92, row 105 gives
  // 15, and row 243 gives 74.
  if (r >= 23 && r <= 27) return 90 + r - 23;
  if (r >= 100 && r <= 131) return 10 + r - 100;
  if (r >= 240 && r <= 249) return 71 + r - 240;
  switch (r) {
    case 29: return 67;
    case 71: return 69;
    case 81: return 58;
    case 84: return 48;
    case 85: return 47;
    case 86: return 46;
    case 238: return 43;
    case 239: return 44;
    default: return -1;
  }
}

// What a slider's change brings with it.
void after_slider(int r) {
  // Volume sliders take effect immediately. Rows 84..86 are the window tint sliders, so the window
  // picture is reloaded to show the new colour.
  if ((r >= 23 && r <= 27) || (r >= 100 && r <= 131) || (r >= 240 && r <= 249)) ApplyVolumes();
  if (r >= 84 && r <= 86) LoadWindowImage(1);
}

// ConfigSliderValue gets the old value so that an arrow click can step from it; a body click or
// drag takes the pointer position instead.
void set_slider(int r) {
  const int cell = slider_cell(r);
  if (cell < 0) return;
  G(cell) = ConfigSliderValue(r, G(cell));
  after_slider(r);
}

// Choice rows: first row, count, setting cell.
struct ChoiceRun { int first, count, cell; };
// Each run writes the clicked row's position within the run into its cell. For example, row 16 in
// {14, 5, 66} stores 2 in G66. Runs 90..94 and 95..99 share cells 58 and 69 with slider rows 81
// and 71; draw_main_page shows one form or the other, chosen by TextSpeedCount and AutoSpeedCount.
constexpr ChoiceRun kChoices[] = {
    {3, 2, 61},  {5, 2, 62},  {7, 2, 63},  {9, 2, 64},   {11, 3, 65}, {14, 5, 66},  {73, 2, 54},
    {75, 2, 55}, {77, 2, 56}, {79, 2, 57}, {90, 5, 58},  {95, 5, 69}, {228, 2, 60}, {231, 2, 82},
    {233, 4, 52},
};
// A linear search that returns the first run containing r. The runs do not overlap, and none of
// them covers a slider row.
const ChoiceRun* choice_of(int r) {
  for (const ChoiceRun& c : kChoices)
    if (r >= c.first && r < c.first + c.count) return &c;
  return nullptr;
}

int bit(int32_t v, int n) { return (v >> n) & 1; }
void set_bit(int32_t& v, int n, int on) { v = on ? (v | (1 << n)) : (v & ~(1 << n)); }

// Rows 164..227 form 32 pairs, one per bit of G45, with nn = (r-164)/2. When the pair's second
// button exists, each button sets its own state; with only the first button, a click toggles. For
// example, r = 171 gives nn = 3 and offset 1, so bit 3 becomes 1. Any voice whose
// LinkedVoiceSliders entry equals nn (nn of 1 or more) follows.
void voice_pair_click(int r) {
  const int nn = (r - 164) / 2;
  const bool both = has(165 + 2 * nn);
  int on;
  if (both) on = (r - 164) % 2;  // the off button sets the bit (the voice is silenced)
  else on = !bit(G(45), nn);
  set_bit(G(45), nn, on);
  if (nn >= 1)
    for (int i = 0; i < 32; ++i)
      if (EngineConfig.LinkedVoiceSliders[i] == nn) set_bit(G(45), i, on);
}

// Rows 250..269 are ten pairs over the bits of G81. The even button sets the slot's bit and the
// odd one clears it; with only the even button, a click toggles. For example, r = 254 sets bit 2.
// ApplyMuteSettings makes the change heard immediately.
void slot_pair_click(int r) {
  const int s = (r - 250) / 2;
  const bool both = has(251 + 2 * s);
  int muted;
  if (both) muted = (r - 250) % 2 == 0;
  else muted = !bit(G(81), s);
  set_bit(G(81), s, muted);
  ApplyMuteSettings();
}

// Flips between page 0 and page 1. The new page's pictures are loaded and their graphs made;
// MakeConfigGraphs also closes the font picker.
void switch_page() {
  ConfigWorkCopy.page = 1 - ConfigWorkCopy.page;
  load_page_pictures();
  MakeConfigGraphs();
}

// The order matters: choice runs and slider rows are tried before the fixed ranges and single
// rows. A row that none of them matches does nothing.
void row_click(int r) {
  if (const ChoiceRun* c = choice_of(r)) {
    G(c->cell) = r - c->first;
    return;
  }
  if (slider_cell(r) >= 0) {
    set_slider(r);
    return;
  }
  // Rows 0..2 are the screen modes. After changing mode, hover and clicks are ignored for the next
  // 10 frames, counted down in StepConfigClickGuard.
  if (r >= 0 && r <= 2) {
    LoopHooks.set_screen_mode(r);
    st().click_guard = 10;
    return;
  }
  // Rows 19..22 toggle G95..G98 between 0 and 1. A value other than 0 or 1 becomes 1 minus that
  // value.
  if (r >= 19 && r <= 22) {
    G(95 + r - 19) = 1 - G(95 + r - 19);
    ApplyMuteSettings();
    return;
  }
  // Each row flips one bit of G70; for example, row 35 flips bit 3.
  if (r >= 32 && r <= 47) {
    G(70) ^= 1 << (r - 32);
    return;
  }
  // Four groups of four rows: the group picks the cell G86..G89 and the position in the group is
  // the value. For example, r = 57 stores 1 in G88.
  if (r >= 48 && r <= 63) {
    G(86 + (r - 48) / 4) = (r - 48) % 4;
    return;
  }
  if (r >= 132 && r <= 163) {
    PlayVoice(EngineConfig.VoiceFilterNames[r - 132] + "_TEST");
    return;
  }
  if (r >= 164 && r <= 227) {
    voice_pair_click(r);
    return;
  }
  if (r >= 250 && r <= 269) {
    slot_pair_click(r);
    return;
  }
  // Slot volume steps of 16, clamped to 0..255. For example, 250 + 16 gives 255, and 10 - 16 gives
  // 0.
  if (r >= 280 && r <= 289) {
    G(71 + r - 280) = std::min(G(71 + r - 280) + 16, 255);
    ApplyVolumes();
    return;
  }
  if (r >= 290 && r <= 299) {
    G(71 + r - 290) = std::max(G(71 + r - 290) - 16, 0);
    ApplyVolumes();
    return;
  }
  // Only entries 0, 1, 2 and 4 of SoundTestNames are used below; row 273 plays system sound 1
  // instead.
  const std::string* names = EngineConfig.SoundTestNames;
  switch (r) {
    case 28: {
      const std::string& f = EngineConfig.VoiceFilterNames[0];
      PlayVoice(f.empty() ? std::string("CV_TEST") : f + "_TEST");
      break;
    }
    case 30: OpenFontPicker(); break;
    case 31: G(68) = 1 - G(68); break;
    // Row 64 keeps the changes and row 65 restores them. Rows 67..70 also close with changes kept
    // before opening the panel or the save/load screen.
    case 64: CloseConfigScreen(0); break;
    case 65: CloseConfigScreen(1); break;
    case 66: ResetConfigDefaults(); break;
    case 67:
      CloseConfigScreen(0);
      OpenConfirmPanel(PanelMessages[PmTitle], CpTitle);
      break;
    case 68:
      CloseConfigScreen(0);
      OpenConfirmPanel(PanelMessages[PmExit], CpExit);
      break;
    case 69:
      CloseConfigScreen(0);
      OpenSaveLoadScreen(1, 0);
      break;
    case 70:
      CloseConfigScreen(0);
      OpenSaveLoadScreen(0, 0);
      break;
    case 72: G(59) = 1 - G(59); break;
    case 83:
      G(49) = 1 - G(49);
      LoadWindowImage(1);
      break;
    case 87: PlaySE("SE_TEST"); break;
    case 88: PlayLoopSE("LPSE_TEST", 0); break;
    case 89: switch_page(); break;
    case 230:
      G(53) = 1 - G(53);
      ApplyMuteSettings();
      break;
    case 237: G(67) = 0; break;
    case 270: PlayVoice(names[0]); break;
    case 271: PlaySE(names[1]); break;
    case 272: PlayLoopSE(names[2], 0); break;
    case 273: PlaySystemSE(1); break;
    case 274: PlayLoopVoice(names[4]); break;
    case 275:
      // Row 275 sets a fixed group of settings at once. The window picture is reloaded because G49
      // is among them.
      G(49) = 1;
      G(62) = 1;
      G(55) = 1;
      G(65) = 1;
      G(58) = 255;
      LoadWindowImage(1);
      break;
    default: break;
  }
}

// ---- Drawing ------------------------------------------------------------------------------

int ox() { return ScreenOffsetX; }
// Every position on the screen's pictures is relative to the screen, so each draw adds the screen
// offset.
int oy() { return ScreenOffsetY; }

// Copies the same rectangle of a page-sized picture onto the same place over the base. This only
// looks right if the selected and hover pictures line up with the base picture.
void draw_rect_of(int graph, int x, int y, int w, int h) {
  if (graph < 0 || w <= 0 || h <= 0) return;
  draw_graph_part(ox() + x, oy() + y, x, y, w, h, graph, 1);
}

void draw_row_part(int graph, int r) {
  const ConfigButtonRow& b = row_of(r);
  draw_rect_of(graph, b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1);
}

// Arrows exist only on type-2 rows. ConfigArrowParts holds the minus arrow's offset (0, 1), the
// plus arrow's offset (2, 3) and the arrow size (4, 5), all relative to the row's top-left. The
// arrow's look comes from the selected picture.
void draw_hovered_arrow(int r) {
  if (st().hovered != r + 1 || row_of(r).type != 2 || st().arrow_part == 0) return;
  const int32_t* a = EngineConfig.ConfigArrowParts;
  const ConfigButtonRow& b = row_of(r);
  const int x = b.x1 + (st().arrow_part == 1 ? a[0] : a[2]);
  const int y = b.y1 + (st().arrow_part == 1 ? a[1] : a[3]);
  draw_rect_of(st().selected_graph, x, y, a[4], a[5]);
}

// A row that the game gave a type but no rectangle (all four values 0) is not on the screen.
bool drawn(int r) {
  const ConfigButtonRow& b = row_of(r);
  return has(r) && b.x2 > b.x1 && b.y2 > b.y1;
}

// Draws the selected look, then the lit arrow if the pointer rests on one of this row's arrows.
void draw_selected(int r) {
  if (!drawn(r)) return;
  draw_row_part(st().selected_graph, r);
  draw_hovered_arrow(r);
}

// Rows with a mark get no hover look here, because DrawConfigScreen draws the mark instead.
// Without a hover picture, the selected look is drawn at alpha 128 and the blend is reset to
// opaque afterwards.
void draw_hover_look(int r) {
  if (!drawn(r) || st().hovered != r + 1 || row_of(r).mark != 0) return;
  if (st().hover_graph >= 0) {
    draw_row_part(st().hover_graph, r);
  } else {
    set_blend_mode(1, 128);
    draw_row_part(st().selected_graph, r);
    set_blend_mode(1, 255);
  }
}

// With a knob style k, the bar is cut to whole multiples of k. For example, a 200-wide row with v
// = 128 and k = 4 gives 100 pixels. With v = 1 the width rounds to 0 and is raised to 1, so any
// nonzero value shows. With k = 0 the knob slides over width minus knob width; for example, 200 -
// 20 = 180 at v = 255 gives an offset of 179.
void draw_slider(int r, int v) {
  if (!drawn(r)) return;
  const ConfigButtonRow& b = row_of(r);
  v = std::clamp(v, 0, 255);
  const int k = EngineConfig.VolumeKnobStyle;
  if (k != 0) {
    int w = ((v * (b.x2 - b.x1) / 256) / k) * k;
    if (w < 1 && v != 0) w = 1;
    draw_rect_of(st().selected_graph, b.x1, b.y1, w, b.y2 - b.y1);
  } else if (st().knob_graph >= 0) {
    draw_graph(ox() + b.x1 + v * (b.x2 - b.x1 - st().knob_width) / 256, oy() + b.y1, st().knob_graph, 1);
  }
  draw_hovered_arrow(r);
}

void draw_selected_if(int r) {
  if (ConfigRowSelected(r)) draw_selected(r);
}

// Type 1 shows row 82's selected look at the window opacity G67. Type 0 draws the sample picture,
// or else a part of the background at SysVar 184/185, then the window picture over it at G67. In
// that case row 82's x2 and y2 serve as the width and height. Other types draw nothing.
void draw_window_sample() {
  const ConfigButtonRow& b = row_of(82);
  const int x = ox() + b.x1, y = oy() + b.y1;
  if (EngineConfig.WindowSampleType == 1) {
    set_blend_mode(1, G(67));
    draw_row_part(st().selected_graph, 82);
    set_blend_mode(1, 255);
    return;
  }
  if (EngineConfig.WindowSampleType != 0) return;
  set_blend_mode(1, 255);
  if (st().sample_graph >= 0)
    draw_graph(x, y, st().sample_graph, 0);
  else if (BgGraph >= 0 && b.x2 > 0 && b.y2 > 0)
    draw_graph_part(x, y, SysVar[184], SysVar[185], b.x2, b.y2, BgGraph, 0);
  set_blend_mode(1, G(67));
  if (WindowGraph >= 0 && b.x2 > 0 && b.y2 > 0) draw_graph_part(x, y, 0, 0, b.x2, b.y2, WindowGraph, 1);
  set_blend_mode(1, 255);
}

// Later draws cover earlier ones. Which rows appear depends on the volume mode, on whether a page
// switch exists, and on whether the auto and text speeds are choices or sliders.
void draw_main_page() {
  for (int r = 0; r <= 2; ++r) draw_selected_if(r);
  for (int r : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 228, 229, 231, 232, 233, 234, 235, 236})
    draw_selected_if(r);
  draw_slider(238, G(43));
  draw_slider(239, G(44));
  if (type_mode()) {
    for (int r = 19; r <= 22; ++r) draw_selected_if(r);
  } else {
    for (int r = 250; r <= 269; ++r) draw_selected_if(r);
  }
  draw_selected_if(31);
  for (int r = 32; r <= 47; ++r) {
    draw_selected_if(r);
    draw_hover_look(r);
  }
  draw_selected_if(72);
  draw_hover_look(72);
  for (int r = 48; r <= 63; ++r) draw_selected_if(r);
  for (int r = 73; r <= 80; ++r) draw_selected_if(r);
  draw_selected_if(230);
  if (type_mode()) {
    for (int r = 23; r <= 27; ++r) draw_slider(r, G(90 + r - 23));
  } else {
    for (int r = 240; r <= 249; ++r) draw_slider(r, G(71 + r - 240));
  }
  if (!per_voice_page_exists()) {
    for (int nn = 0; nn < 32; ++nn) {
      draw_slider(100 + nn, G(10 + nn));
      draw_selected_if(164 + 2 * nn);
      draw_selected_if(165 + 2 * nn);
    }
  }
  draw_slider(29, G(67));
  if (EngineConfig.AutoSpeedCount > 0) {
    for (int r = 95; r <= 99; ++r) draw_selected_if(r);
  } else {
    draw_slider(71, G(69));
  }
  if (EngineConfig.TextSpeedCount > 0) {
    for (int r = 90; r <= 94; ++r) draw_selected_if(r);
  } else {
    draw_slider(81, G(58));
  }
  // G49 of 0 or 1 lights row 83 or 84; any other value lights neither.
  if (G(49) == 0 || G(49) == 1) draw_selected(83 + G(49));
  // The three tint sliders are shown only when row 83 exists.
  if (has(83)) {
    draw_slider(84, G(48));
    draw_slider(85, G(47));
    draw_slider(86, G(46));
  }
  if (has(82) || EngineConfig.WindowSampleType != 0) draw_window_sample();
}

}  // namespace

// Reads the live settings, so the lit rows always follow G. Rows 19..22 and 230 are lit when their
// value equals SoundOffButtonValue. Rows 32..47 are lit when their bit is clear, or when it is set
// if FilterReverse is on.
int ConfigRowSelected(int r) {
  if (!has(r)) return 0;
  if (const ChoiceRun* c = choice_of(r)) return G(c->cell) == r - c->first;
  if (r >= 0 && r <= 2) return ScreenMode == r;
  if (r >= 19 && r <= 22) return type_mode() && G(95 + r - 19) == EngineConfig.SoundOffButtonValue;
  if (r == 31) return G(68) != 0;
  if (r >= 32 && r <= 47) {
    const int b = bit(G(70), r - 32);
    return EngineConfig.FilterReverse ? b : !b;
  }
  if (r >= 48 && r <= 63) return G(86 + (r - 48) / 4) == (r - 48) % 4;
  if (r == 72) return G(59) == 0;
  if (r == 230) return G(53) == EngineConfig.SoundOffButtonValue;
  if (r >= 164 && r <= 227) {
    const int nn = (r - 164) / 2;
    const int b = bit(G(45), nn);
    // These match voice_pair_click. With two buttons, the first is lit while the bit is clear and
    // the second while it is set; a lone first button is lit while the bit is set.
    if (has(165 + 2 * nn)) return (r - 164) % 2 == 0 ? !b : b;
    return (r - 164) % 2 == 0 ? b : 0;
  }
  if (r >= 250 && r <= 269) {
    const int b = bit(G(81), (r - 250) / 2);
    return (r - 250) % 2 == 0 ? b : !b;
  }
  return 0;
}

// The pointer maps to the knob's centre: k is the knob width, counted only when a knob is drawn
// (style 0). For example, with x1 = 100, x2 = 300 and k = 20, the span is 180 and x = 200 gives
// (200-110)*255/180 = 127. Any x below 110 gives 0, and any x from 290 up gives 255.
int ConfigSliderValue(int r, int v) {
  if (!has(r)) return 0;
  const ConfigButtonRow& b = row_of(r);
  if (b.type == 2 && st().hovered == r + 1 && st().arrow_part != 0)
    return st().arrow_part == 1 ? std::max(v - 16, 0) : std::min(v + 16, 255);
  const int k = EngineConfig.VolumeKnobStyle != 0 ? 0 : st().knob_width;
  const int x = MouseX;
  if (x < b.x1 + k / 2) return 0;
  if (x >= b.x2 - k / 2) return 255;
  const int span = b.x2 - b.x1 - k;
  // Rectangles come from the game's files: a slider no wider than its knob has no middle.
  if (span <= 0) return x < (b.x1 + b.x2) / 2 ? 0 : 255;
  return std::clamp((x - b.x1 - k / 2) * 255 / span, 0, 255);
}

void OpenConfigScreen(int no_transition) {
  // Opened again over itself (the window menu stays usable) it would take the changed settings
  // as the ones a Cancel goes back to.
  if (JpegMovieState.fps != 0 || SystemScreenId == 4) return;
  // SystemScreenId 1 is left first: the text window is shown again and the id cleared.
  if (SystemScreenId == 1) {
    ShowTextWindow(500);
    SystemScreenId = 0;
  }
  ShowAllGlyphsIfTyping();
  if (!no_transition) StartTransition(1);
  PlaySystemSE(5);
  auto& s = st();
  // Loads the pictures of whichever page ConfigWorkCopy.page holds at this point.
  load_page_pictures();
  drop_image(s.knob_image, s.knob_graph);
  s.knob_image = LoadImageByName("sys_cfg3");
  s.knob_width = 0;
  // Without a knob picture, knob_width stays 0, so the slider math treats the knob as zero wide.
  if (s.knob_image >= 0) get_soft_image_size(s.knob_image, &s.knob_width, nullptr);
  drop_image(s.sample_image, s.sample_graph);
  if (ImageExists("sys_cfg_sample")) s.sample_image = LoadImageByName("sys_cfg_sample");
  char name[16];
  for (int i = 0; i < 10; ++i) {
    drop_image(s.mark_images[i], s.mark_graphs[i]);
    // The buffer holds "CFG_OM10" and its terminator. Marks whose picture is missing keep -1 and
    // are not drawn.
    std::snprintf(name, sizeof name, "CFG_OM%d", i + 1);
    if (ImageExists(name)) s.mark_images[i] = LoadImageByName(name);
  }
  MakeConfigGraphs();
  // The four font cells are filled from their script variables before the snapshot is taken, so
  // Cancel restores them too.
  for (int i = 0; i < 4; ++i)
    if (const int n = EngineConfig.FontVariableNumbers[i]; n != 0)
      // A number past the variables (65535 for none, or a damaged settings file, said at start)
      // reads as 0.
      G(86 + i) = n < kVarQEnd ? GetVariable(n) : 0;
  // This snapshot is everything Cancel restores; it is taken only after every cell above has been
  // filled.
  std::copy(VarG, VarG + 100, ConfigWorkCopy.g);
  ConfigWorkCopy.screen_mode = ScreenMode;
  // When an arrow size is configured, each used slider row becomes type 2 (a slider with arrows).
  // This change is made in ConfigButtonTable itself.
  if (EngineConfig.ConfigArrowParts[4] != 0)
    for (int r : {23, 24, 25, 26, 27, 29, 71, 81, 238, 239})
      if (ConfigButtonTable[r].type != 0) ConfigButtonTable[r].type = 2;
  // No drag or hover carries over from an earlier time the screen was open.
  ConfigWorkCopy.held = 0;
  s.hovered = 0;
  s.arrow_part = 0;
  SystemScreenId = 4;
  // Set once the screen stands: "ゲーム終了" greys over it too.
  UpdateMenuItemStates(3);
}

// Every picture is freed and the screen id cleared before either branch runs. Both OK and Cancel
// then write the font cells back, restart the loop sounds, stop test sounds and save.
void CloseConfigScreen(int cancel) {
  auto& s = st();
  CloseFontPicker();
  drop_image(s.base_image, s.base_graph);
  drop_image(s.selected_image, s.selected_graph);
  drop_image(s.hover_image, s.hover_graph);
  drop_image(s.knob_image, s.knob_graph);
  drop_image(s.sample_image, s.sample_graph);
  for (int i = 0; i < 10; ++i) drop_image(s.mark_images[i], s.mark_graphs[i]);
  s.hovered = 0;
  SystemScreenId = 0;
  UpdateMenuItemStates(0);
  WriteGameRegistryInt("SOUND_GLOBAL", G(57));
  if (cancel) {
    PlaySystemSE(2);
    // The window's tint comes back with the tint settings.
    const bool tint_changed = !std::equal(VarG + 46, VarG + 50, ConfigWorkCopy.g + 46);
    std::copy(ConfigWorkCopy.g, ConfigWorkCopy.g + 100, VarG);
    LoopHooks.set_screen_mode(ConfigWorkCopy.screen_mode);
    ApplyMuteSettings();
    ApplyVolumes();
    if (tint_changed) LoadWindowImage(1);
  } else {
    PlaySystemSE(3);
    WriteGameRegistryInt("CFG_SCR", ScreenMode);
    WriteGameRegistryInt("MOVIE_TYPE", G(52));
  }
  // On Cancel these are the opening values. Numbers above kConfigVariableNumberMax are not
  // written.
  for (int i = 0; i < 4; ++i)
    if (const int n = EngineConfig.FontVariableNumbers[i]; n != 0 && n <= kConfigVariableNumberMax)
      SetVariable(n, G(86 + i));
  PlayLoopVoice(LoopVoiceName);
  if (!LoopSeName.empty()) PlayLoopSE(LoopSeName, 0);
  ApplyTextSpeed();
  StopVoice();
  StopSE();
  SaveGame(0);
}

// The first hit in row order wins, and a row's body is tried before its arrows. For example, on
// the main page with a page switch, a pointer over row 105 first gives hovered = 106, which the
// check at the end then clears.
void UpdateConfigHover() {
  auto& s = st();
  if (ConfigWorkCopy.picker.rebuilding) return;  // the picker's rebuild takes no input
  if (s.click_guard != 0) return;
  if (ConfigWorkCopy.picker.open) {
    FontPickerHover();
    return;
  }
  const int mx = MouseX, my = MouseY;
  auto inside = [&](int x, int y, int w, int h) { return x <= mx && mx < x + w && y <= my && my < y + h; };
  const bool voice_page = ConfigWorkCopy.page == 1;
  // The page-1 loop starts at row 100, so the page switch (row 89) is tested before it; 90 is its
  // row plus one.
  if (voice_page && has(89)) {
    const ConfigButtonRow& b = row_of(89);
    if (inside(b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1)) {
      s.hovered = 90;
      s.arrow_part = 0;
      return;
    }
  }
  s.hovered = 0;
  s.arrow_part = 0;
  const int32_t* a = EngineConfig.ConfigArrowParts;
  for (int r = voice_page ? 100 : 0; r < 300 && s.hovered == 0; ++r) {
    const ConfigButtonRow& b = row_of(r);
    if (b.type == 0) continue;
    if (inside(b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1)) {
      s.hovered = r + 1;
    } else if (b.type == 2 && inside(b.x1 + a[0], b.y1 + a[1], a[4], a[5])) {
      s.hovered = r + 1;
      s.arrow_part = 1;
    } else if (b.type == 2 && inside(b.x1 + a[2], b.y1 + a[3], a[4], a[5])) {
      s.hovered = r + 1;
      s.arrow_part = 2;
    }
  }
  // With a page switch, a row counts only on the page that shows it: voice rows 100..227 on page
  // 1, every other row on page 0.
  if (has(89) && s.hovered != 0) {
    const int r = s.hovered - 1;
    const bool voice_row = r >= 100 && r <= 227;
    if (voice_row != voice_page) {
      s.hovered = 0;
      s.arrow_part = 0;
    }
  }
}

// A right click on the voice page returns to the main page. On the main page it closes the screen,
// cancelling when a Cancel row (65) exists and keeping the changes otherwise.
void HandleConfigClick(int flags) {
  auto& s = st();
  if (s.click_guard != 0) return;
  if (ConfigWorkCopy.picker.open) {
    FontPickerClick(flags);
    return;
  }
  if (flags & 2) {
    if (ConfigWorkCopy.page == 1) {
      PlaySystemSE(2);
      switch_page();
    } else {
      CloseConfigScreen(has(65) ? 1 : 0);
    }
    return;
  }
  if (!(flags & 1) || s.hovered == 0) return;
  const int r = s.hovered - 1;
  // Marks the mouse as held so that drag_held_slider keeps moving a slider until
  // HandleConfigMouseUp clears the flag.
  ConfigWorkCopy.held = 1;
  // Rows 87..163 and 270 and up get no click sound. Neither do 28, 64 and 65, which play a sound
  // themselves or close with one.
  if ((r < 87 && r != 28 && r != 64 && r != 65) || (r >= 164 && r < 270)) PlaySystemSE(1);
  row_click(r);
}

void HandleConfigMouseUp() { ConfigWorkCopy.held = 0; }

namespace {
// While the mouse is held, the hovered slider follows the pointer, or moves by 16 on an arrow,
// every frame: the hover itself runs only when the pointer moves (or every eighth frame).
void drag_held_slider() {
  // A voice slider is dragged only where it is shown: on page 1, or when there is no page switch.
  auto& s = st();
  if (!ConfigWorkCopy.held || s.hovered == 0 || s.click_guard != 0) return;
  if (ConfigWorkCopy.picker.open || ConfigWorkCopy.picker.rebuilding) return;
  const int r = s.hovered - 1;
  const bool voice_slider = r >= 100 && r <= 131;
  if (slider_cell(r) >= 0 && (!voice_slider || ConfigWorkCopy.page == 1 || !has(89))) set_slider(r);
}
}  // namespace

// Runs once a frame, in this order: the guard counts down to 0, the picker's rebuild takes its
// slice, and a held slider follows the pointer.
void StepConfigClickGuard() {
  if (st().click_guard > 0) --st().click_guard;
  StepFontPickerRebuild();
  drag_held_slider();
}

// Order matters: the base first, then the hover look, then the selected looks over it, and the
// hovered row's mark last. While the font picker is open, only the base and the picker are drawn.
void DrawConfigScreen() {
  auto& s = st();
  set_blend_mode(1, 255);
  if (s.base_graph < 0 && s.base_image >= 0) s.base_graph = make_graph_from_soft_image(s.base_image);
  draw_graph(ox(), oy(), s.base_graph, 0);
  const FontPickerStateRecord& picker = ConfigWorkCopy.picker;
  if (picker.open) {
    draw_graph(ox() + picker.x, oy() + picker.y, picker.graph, 1);
    return;
  }
  if (s.hovered != 0) draw_hover_look(s.hovered - 1);
  if (ConfigWorkCopy.page == 1) {
    for (int nn = 0; nn < 32; ++nn) {
      draw_slider(100 + nn, G(10 + nn));
      draw_selected_if(164 + 2 * nn);
      draw_selected_if(165 + 2 * nn);
    }
  } else {
    draw_main_page();
  }
  if (s.hovered != 0) {
    const ConfigButtonRow& b = row_of(s.hovered - 1);
    // Marks are numbered 1..10; other numbers from the files show nothing.
    if (b.mark >= 1 && b.mark <= 10 && s.mark_graphs[b.mark - 1] >= 0)
      draw_graph(ox() + b.x1 + b.mark_x, oy() + b.y1 + b.mark_y, s.mark_graphs[b.mark - 1], 1);
  }
  set_blend_mode(1, 255);
}

// Closes the font picker first, then remakes every graph from its soft image. A missing image
// leaves its graph at -1.
void MakeConfigGraphs() {
  auto& s = st();
  CloseFontPicker();
  auto remake = [](int& graph, int image) {
    delete_graph(graph);
    graph = image >= 0 ? make_graph_from_soft_image(image) : -1;
  };
  remake(s.base_graph, s.base_image);
  remake(s.selected_graph, s.selected_image);
  remake(s.knob_graph, s.knob_image);
  remake(s.hover_graph, s.hover_image);
  remake(s.sample_graph, s.sample_image);
  for (int i = 0; i < 10; ++i) remake(s.mark_graphs[i], s.mark_images[i]);
}

void RebuildConfigScreen() { MakeConfigGraphs(); }

// The listed settings take the game's defaults, and the rest are zeroed. Slot volumes (column 2 of
// VolumeSlotTable) and slot mutes are reset only in slot mode. Nothing is written to the registry
// here.
void ResetConfigDefaults() {
  const int32_t* d = EngineConfig.UserSettingDefaults;
  G(66) = d[UsdRightClickAction];
  G(63) = d[UsdVoiceContinues];
  G(54) = d[UsdReadTextColour];
  G(55) = d[UsdKeepSkip];
  G(56) = d[UsdWheelBacklog];
  G(57) = d[UsdSoundGlobal];
  // Compared before the writes below, so the window is reloaded only when the tint actually
  // changes.
  const bool tint_changed = G(48) != d[UsdTintRed] || G(47) != d[UsdTintGreen] || G(46) != d[UsdTintBlue];
  G(48) = d[UsdTintRed];
  G(47) = d[UsdTintGreen];
  G(46) = d[UsdTintBlue];
  G(69) = d[UsdAutoSpeed];
  G(58) = d[UsdTextSpeed];
  G(65) = d[UsdSkipPolicy];
  G(67) = d[UsdWindowOpacity];
  G(61) = G(62) = G(64) = G(68) = G(53) = 0;
  for (int i = 95; i <= 98; ++i) G(i) = 0;
  G(70) = 0;
  for (int i = 86; i <= 89; ++i) G(i) = 0;
  G(45) = 0;
  for (int i = 0; i < 5; ++i) G(90 + i) = d[UsdVolumes + i];
  for (int i = 0; i < 32; ++i) G(10 + i) = d[UsdCharacterVolumes + i];
  if (!type_mode()) {
    for (int s = 0; s < 10; ++s) G(71 + s) = EngineConfig.VolumeSlotTable[s][2];
    G(81) = 0;
  }
  ApplyVolumes();
  ResumeBgmAndLoopSE();
  // The window follows its reset tint.
  if (tint_changed) LoadWindowImage(1);
}

// Returns both records to their initial values: handles -1, page 0, picker closed and no snapshot.
void ResetConfigScreen() {
  ConfigScreenState = ConfigScreenStateRecord{};
  ConfigWorkCopy = ConfigWorkCopyRecord{};
}
