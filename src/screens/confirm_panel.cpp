// The confirmation panel, the name entry and the message screen (see confirm_panel.h).
#include "screens/confirm_panel.h"

#include <algorithm>
#include <vector>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "screens/frame_composer.h"
#include "extras/extras.h"
#include "graphics/background.h"
#include "graphics/message_layout.h"
#include "graphics/movie.h"
#include "core/debug_log.h"
#include "graphics/picture_loader.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "graphics/transitions.h"
#include "graphics/transitions.h"
#include "graphics/window_menu.h"
#include "platform/font.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/settings_store.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "screens/name_entry.h"
#include "screens/screens.h"
#include "screens/system_defs.h"
#include "script/script_cells.h"
#include "script/script_context.h"
#include "script/script_state.h"
#include "script/script_vars.h"
#include "sound/sound.h"
#include "screens/scene_reset.h"

// One panel at a time. It holds the pictures and their graphs, the layout, the hovered button, the
// key-input handle and the state: 0 idle, 1 unfolding, 2 blinking "yes" before closing, 3 waiting
// for the title transition.
ConfirmPanelStateRecord ConfirmPanelState;

namespace {

constexpr int kMaxNameChars = 12;
// Indices into button_images and button_graphs. O is the single button, Y "yes" and N "no"; 1 is
// the normal look and 2 the lit one.
enum { BtnO1 = 0, BtnO2, BtnY1, BtnY2, BtnN1, BtnN2 };
const char* const kButtonNames[6] = {"sys_panel_o1", "sys_panel_o2", "sys_panel_y1",
                                     "sys_panel_y2", "sys_panel_n1", "sys_panel_n2"};

// The yes/no kinds: only they have a first button.
bool has_first_button(int kind) { return (kind >= 2 && kind <= 5) || (kind >= 7 && kind <= 9); }

// The button pictures this kind of panel shows, reported when missing: "yes" and "no" (the single
// button's pictures stand in for "yes"), or the single button; the buttons' size is that of
// "sys_panel_n1" in every kind. The notice shows none.
void report_missing_buttons(int kind) {
  const int* images = ConfirmPanelState.button_images;
  auto need = [&](int button, int stand_in) {
    if (images[button] < 0 && (stand_in < 0 || images[stand_in] < 0)) ReportMissingPicture(kButtonNames[button]);
  };
  if (kind == CpNotice) return;
  if (has_first_button(kind)) {
    need(BtnY1, BtnO1);
    need(BtnY2, BtnO2);
    need(BtnN2, -1);
  } else {
    need(BtnO1, -1);
    need(BtnO2, -1);
  }
  need(BtnN1, -1);
}

// Both handles end at -1, so freeing twice does nothing more.
void free_pair(int& image, int& graph) {
  if (graph >= 0) delete_graph(graph);
  if (image >= 0) delete_soft_image(image);
  image = graph = -1;
}

void free_graphs_and_images() {
  ConfirmPanelStateRecord& p = ConfirmPanelState;
  free_pair(p.backdrop_image, p.backdrop_graph);
  free_pair(p.panel_image, p.panel_graph);
  free_pair(p.text_image, p.text_graph);
  free_pair(p.picture_image, p.picture_graph);
  for (int i = 0; i < 6; ++i) free_pair(p.button_images[i], p.button_graphs[i]);
}

// Steps by whole Shift-JIS characters, so a trail byte equal to '\n' is never taken as a line
// break. Once max_lines - 1 breaks have been taken, later newlines stay inside the last line.
// Passing size_t(-1) means no limit.
std::vector<std::string> split_lines(const std::string& text, size_t max_lines) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < text.size(); i = sjis_next(text, i)) {
    size_t len = sjis_char_len(text, i);
    if (len == 1 && text[i] == '\n' && lines.size() + 1 < max_lines) {
      lines.push_back(cur);
      cur.clear();
      continue;
    }
    cur.append(text, i, len);
  }
  lines.push_back(cur);
  return lines;
}

bool inside(int x, int y, int bx, int by, int bw, int bh) {
  return x >= bx && y >= by && x < bx + bw && y < by + bh;
}

// The panel's button under the pointer: 1 "yes" (where the kind has it), 2 "no" or the single
// button, 0 none.
int button_under_pointer(int kind) {
  const ConfirmPanelStateRecord& p = ConfirmPanelState;
  if (inside(MouseX, MouseY, p.b2x, p.b2y, p.bw, p.bh)) return 2;
  if (has_first_button(kind) && inside(MouseX, MouseY, p.b1x, p.b1y, p.bw, p.bh)) return 1;
  return 0;
}

void draw_if(int x, int y, int graph) {
  if (graph >= 0) draw_graph(x, y, graph, 1);
}

// The title action of kind 3 (also without a panel while TitleMode is 2).
void back_to_title(bool with_panel) {
  ResetScene();
  // Play state 0 is set before the title script runs.
  SysVar[S_PlayState] = 0;
  SetBackground("S000", 133);
  if (with_panel) {
    // State 3 makes clicks, the button press and the hover wait until RunScript's title takes
    // over.
    ConfirmPanelState.state = 3;
    WaitTransition();
  }
  RunScript("stitle", 0);
}

// The title action closes the panel itself. The other actions leave state 2, so DrawConfirmPanel
// blinks "yes" and closes the panel after 20 frames. Kinds without a "yes" action do nothing here.
void run_yes_action(int kind) {
  switch (kind) {
    case CpExit:
      ResetScene();
      QuitRequested = 1;
      PlaySystemSE(1);
      break;
    case CpTitle:
      back_to_title(true);
      CloseConfirmPanel();
      break;
    case CpOverwrite:
    case CpDelete:
    case CpLoad:
    case CpOverCopy:
      SaveLoadConfirmed();
      PlaySystemSE(1);
      break;
    case CpEndReplay:
      ReturnToViewer();
      PlaySystemSE(1);
      break;
    default:
      break;
  }
}

void open_key_input() {
  // The handle is kept so that DrawConfirmPanel can poll and draw it each frame.
  ConfirmPanelState.key_input = make_key_input(kMaxNameChars);
  set_active_key_input(ConfirmPanelState.key_input);
}

// Enter (or the single button) on the name entry.
void finish_name_entry() {
  int field = NameEntryField;
  std::string name;
  // When the text is rejected, every key input is dropped; DrawConfirmPanel's default branch then
  // opens a new one.
  if (AcceptEnteredName(get_key_input_text(ConfirmPanelState.key_input), EngineConfig.DefaultNames[field], name)) {
    EngineConfig.EngineConfigNames[field] = name;
    SaveNames();
    CloseConfirmPanel();
  } else {
    delete_all_key_inputs();
  }
}

}  // namespace

// Empty text takes the default name. Otherwise every byte pair must begin with a Shift-JIS lead
// byte, so only full-width characters pass. "ab" fails on 'a'. Three bytes whose first and third
// are lead bytes end with i = 4 ≠ 3 and fail too. On failure, out is left untouched.
bool AcceptEnteredName(const std::string& text, const std::string& default_name, std::string& out) {
  if (text.empty()) {
    out = default_name;
    return true;
  }
  size_t i = 0;
  for (; i < text.size(); i += 2)
    if (!sjis_is_lead(static_cast<unsigned char>(text[i]))) return false;
  if (i != text.size()) return false;
  out = text;
  return true;
}

// Over 32 frames: fade in by 32 a frame (t = 7 gives 224), full from 8 to 24, fade out to 31 at t
// = 31, then 0. Zero tells DrawConfirmPanel to close.
int NoticeAlpha(int t) {
  if (t <= 0) return 0;
  if (t <= 7) return 32 * t;
  if (t <= 23) return 255;
  if (t <= 31) return 255 - 32 * (t - 24);
  return 0;
}

void MakeConfirmPanelGraphs() {
  ConfirmPanelStateRecord& p = ConfirmPanelState;
  auto remake = [](int image, int& graph) {
    if (graph >= 0) delete_graph(graph);
    graph = image >= 0 ? make_graph_from_soft_image(image) : -1;
  };
  remake(p.backdrop_image, p.backdrop_graph);
  remake(p.panel_image, p.panel_graph);
  remake(p.text_image, p.text_graph);
  remake(p.picture_image, p.picture_graph);
  for (int i = 0; i < 6; ++i) remake(p.button_images[i], p.button_graphs[i]);
}

void OpenConfirmPanel(const std::string& text, int kind) {
  // Kinds outside CpNameEntry..CpCantSave are refused before anything changes.
  if (kind < CpNameEntry || kind > CpCantSave) return;
  if (JpegMovieState.fps != 0) return;  // a JPEG-sequence movie plays
  // The name entry edits NAME1..NAME4 only.
  if (kind == CpNameEntry && (NameEntryField < 0 || NameEntryField > 3)) return;
  // With TitleMode 2, the title and end-replay actions run immediately, with no panel.
  if (TitleMode == 2 && (kind == CpTitle || kind == CpEndReplay)) {
    if (kind == CpTitle)
      back_to_title(false);
    else
      ReturnToViewer();
    return;
  }
  // An open panel is closed first, so its pictures and key input are freed.
  if (ConfirmKind != 0) CloseConfirmPanel();
  PlaySystemSE(5);
  UpdateMenuItemStates(3);
  ShowAllGlyphsIfTyping();
  SkipActive = 0;
  SysVar[S_ScriptSkipFlag] = 0;

  ConfirmPanelStateRecord& p = ConfirmPanelState;
  free_graphs_and_images();
  // Resetting the record also clears state, counters and the key-input handle, so nothing carries
  // over from the previous panel.
  p = ConfirmPanelStateRecord();
  if (ImageExists("sys_panel_back")) p.backdrop_image = LoadImageByName("sys_panel_back");
  p.panel_image = LoadImageByName("sys_panel");
  {
    // Load reports are silenced here, so report_missing_buttons reports only the buttons this kind
    // needs.
    const QuietFileReports quiet;
    for (int i = 0; i < 6; ++i) p.button_images[i] = LoadImageByName(kButtonNames[i]);
  }
  report_missing_buttons(kind);
  get_soft_image_size(p.panel_image, &p.w, &p.h);
  get_soft_image_size(p.button_images[BtnN1], &p.bw, &p.bh);

  std::vector<std::string> lines = split_lines(text, static_cast<size_t>(-1));
  // Text of a single line starting with '>' names a picture to show instead of text.
  if (lines.size() == 1 && !text.empty() && text[0] == '>') {
    p.has_picture = 1;
    p.picture_image = LoadImageByName(text.substr(1));
    int ph = 0;
    get_soft_image_size(p.picture_image, &p.picture_width, &ph);
  } else if (p.w > 0 && p.h > 0) {
    p.text_image = make_soft_image_argb(p.w, p.h);
    fill_soft_image(p.text_image, 0, 0, 0, 0);
    int pitch = EngineConfig.TextWindowLayout[0];
    int top = EngineConfig.ConfirmPanelTextTop != 0 ? EngineConfig.ConfirmPanelTextTop : p.h / 4;
    int n = static_cast<int>(lines.size());
    for (int i = 0; i < n; ++i) {
      // Each byte counts as half a pitch. For example, with p.w = 400, a 10-byte line and pitch
      // 24: 10*24/2 = 120 and x = (400-120)/2 = 140.
      int x = (p.w - static_cast<int>(lines[i].size()) * pitch / 2) / 2;
      // Lines sit 32 apart, centred on top. For example, n = 3 puts them at top - 32, top and top
      // + 32.
      int y = top + 32 * i - 16 * (n - 1);
      DrawTextToSoftImage(lines[i], x, y, pitch, p.text_image);
    }
    p.text_width = p.w;
  }

  int sw = EngineConfig.ScreenWidth, sh = EngineConfig.ScreenHeight;
  const int32_t* o = EngineConfig.ConfirmPanelLayout;
  p.px = (sw - p.w) / 2;
  p.py = (sh - p.h) / 2;
  // The first button is centred at a quarter of the panel, the second at three quarters; both sit
  // 16 above the bottom, shifted by the layout offsets.
  p.b1x = p.px + p.w / 4 - p.bw / 2 + o[0];
  p.b1y = p.py + p.h - p.bh - 16 + o[1];
  p.b2x = p.px + 3 * p.w / 4 - p.bw / 2 + o[2];
  p.b2y = p.py + p.h - p.bh - 16 + o[3];
  // The single button of CpCantSave is moved halfway between the two positions, which is the
  // panel's centre when the offsets are equal.
  if (kind == CpCantSave) p.b2x = (p.b1x + p.b2x) / 2;
  // When G60 is nonzero, the pointer is moved onto the first button.
  if (VarG[60] != 0) set_mouse_position(ScreenOffsetX + p.b1x + 1, ScreenOffsetY + p.b1y + 1);

  MakeConfirmPanelGraphs();
  ConfirmKind = kind;
  p.hovered = 0;
  // Only the kinds with buttons unfold; the notice starts its fade timer, and the name entry opens
  // its text field.
  if (kind == CpNameEntry) {
    open_key_input();
  } else if (kind == CpNotice) {
    p.notice_timer = 0;
  } else {
    p.state = 1;
    p.counter = 0;
  }
}

void CloseConfirmPanel() {
  free_graphs_and_images();
  // Only the name entry owns key inputs.
  if (ConfirmKind == CpNameEntry) delete_all_key_inputs();
  ConfirmPanelState.key_input = 0;
  ConfirmPanelState.state = 0;
  ConfirmPanelState.hovered = 0;
  ConfirmKind = 0;
  // While a system screen is still open, its own menu states are left in place.
  if (SystemScreenId == 0) UpdateMenuItemStates(0);
}

void UpdateConfirmPanelHover() {
  ConfirmPanelStateRecord& p = ConfirmPanelState;
  // Hover is frozen while the panel unfolds or blinks, so the lit button cannot change mid-action.
  if (ConfirmKind == 0 || p.state != 0) return;
  int old = p.hovered;
  p.hovered = button_under_pointer(ConfirmKind);
  if (p.hovered != 0 && p.hovered != old) PlaySystemSE(4);
}

void HandleConfirmPanelClick(int flags) {
  ConfirmPanelStateRecord& p = ConfirmPanelState;
  int kind = ConfirmKind;
  if (kind == 0 || p.state == 2 || p.state == 3) return;
  // A click during the unfold ends it, and the click is then handled as usual.
  if (p.state == 1) p.state = 0;
  // A right click cancels every kind, the name entry included, without saving a name.
  if (flags & 2) {
    PlaySystemSE(2);
    CloseConfirmPanel();
    return;
  }
  if (!(flags & 1)) return;
  if (p.hovered == 2) {
    if (kind == CpNameEntry) {
      finish_name_entry();
    } else {
      PlaySystemSE(2);
      CloseConfirmPanel();
    }
    return;
  }
  // The "yes" action is only reachable on kinds that have the button.
  if (p.hovered == 1 && has_first_button(kind)) {
    p.state = 2;
    p.counter = 0;
    run_yes_action(kind);
  }
}

void PressConfirmPanelButton() {
  ConfirmPanelStateRecord& p = ConfirmPanelState;
  const int kind = ConfirmKind;
  if (kind == 0 || p.state == 2 || p.state == 3) return;
  if (kind == CpNameEntry || kind == CpNotice) {
    // The entry reads its keys itself; the notice has no button of its own.
    HandleConfirmPanelClick(1);
    return;
  }
  // The button under the pointer when it rests on one (the hover is not followed while the panel
  // unfolds), else "yes", or the single button.
  int button = button_under_pointer(kind);
  if (button == 0) button = has_first_button(kind) ? 1 : 2;
  // The chosen button is the lit one: "yes" blinks before the panel closes, as under the pointer.
  p.hovered = button;
  HandleConfirmPanelClick(1);
}

void DrawConfirmPanel() {
  ConfirmPanelStateRecord& p = ConfirmPanelState;
  int kind = ConfirmKind;
  if (kind == 0) return;
  int ox = ScreenOffsetX, oy = ScreenOffsetY;
  auto draw_content = [&] {
    if (p.has_picture) {
      int c = PanelPicturePlacement.centre ? p.picture_width / 2 : 0;
      draw_if(ox + p.px + PanelPicturePlacement.x - c, oy + p.py + PanelPicturePlacement.y, p.picture_graph);
    } else {
      draw_if(ox + p.px, oy + p.py, p.text_graph);
    }
  };
  if (kind == CpNotice) {
    ++p.notice_timer;
    int alpha = NoticeAlpha(p.notice_timer);
    if (alpha == 0) {
      CloseConfirmPanel();
      return;
    }
    set_blend_mode(1, alpha);
    draw_if(ox + p.px, oy + p.py, p.panel_graph);
    draw_content();
    set_blend_mode(1, 255);
    return;
  }
  set_blend_mode(1, 255);
  if (p.backdrop_graph >= 0) draw_graph(0, 0, p.backdrop_graph, 0);
  if (p.state == 1) {
    ++p.counter;
    // The panel grows from its centre row, f pixels each way. For example, with h = 320, counter 1
    // gives 40 rows and counter 7 gives 280. The full panel is drawn from the next frame, once
    // state is 0.
    int f = p.counter * p.h / 16;
    if (p.panel_graph >= 0)
      draw_graph_stretched(ox + p.px, oy + p.py + p.h / 2 - f, ox + p.px + p.w, oy + p.py + p.h / 2 + f,
                           p.panel_graph, 1);
    if (p.counter > 6) p.state = 0;
    return;
  }
  draw_if(ox + p.px, oy + p.py, p.panel_graph);
  draw_content();
  const int* g = p.button_graphs;
  if (kind == CpNameEntry) {
    draw_if(ox + p.b2x, oy + p.b2y, p.hovered == 2 ? g[BtnO2] : g[BtnO1]);
    int handle = p.key_input;
    // Polled each frame. Finished text goes through the same check as the button; cancelling
    // restores the default name.
    switch (check_key_input(handle)) {
      case KeyInputEditing:
        draw_key_input(ox + p.px + 80, oy + p.py + 3 * p.h / 4 - 20, handle);
        draw_input_mode_text(ox + p.px + 30, oy + p.py + p.h - 30);
        break;
      case KeyInputFinished:
        finish_name_entry();
        break;
      case KeyInputCancelled:
        EngineConfig.EngineConfigNames[NameEntryField] = EngineConfig.DefaultNames[NameEntryField];
        SaveNames();
        CloseConfirmPanel();
        break;
      default:
        delete_all_key_inputs();
        open_key_input();
        break;
    }
    return;
  }
  if (kind == CpCantSave) {
    draw_if(ox + p.b2x, oy + p.b2y, p.hovered == 2 ? g[BtnO2] : g[BtnO1]);
    return;
  }
  if (!has_first_button(kind)) return;
  draw_if(ox + p.b2x, oy + p.b2y, p.hovered == 2 ? g[BtnN2] : g[BtnN1]);
  if (p.hovered == 1) {
    int yes = g[BtnY2] >= 0 ? g[BtnY2] : g[BtnO2];
    bool hide = false;
    bool close = false;
    if (p.state == 2 || p.state == 3) {
      ++p.counter;
      // Hidden while bit 4 of the counter is set, so the button shows for counters 1..3, hides for
      // 4..7, shows for 8..11 and so on. State 3 blinks without closing.
      hide = (p.counter & 4) != 0;
      close = p.state == 2 && p.counter > 20;
    }
    if (!hide) draw_if(ox + p.b1x, oy + p.b1y, yes);
    if (close) CloseConfirmPanel();
  } else {
    draw_if(ox + p.b1x, oy + p.b1y, g[BtnY1] >= 0 ? g[BtnY1] : g[BtnO1]);
  }
}

// NamesChanged and the custom-names flag are 1 when any name differs from its default. Keys from
// the edited field to NAME4 are written; a negative field starts at NAME1.
void SaveNames() {
  EngineConfigRecord& c = EngineConfig;
  int changed = 0;
  for (int i = 0; i < 4; ++i)
    if (c.EngineConfigNames[i] != c.DefaultNames[i]) changed = 1;
  NamesChanged = changed;
  SysVar[S_CustomNamesFlag] = changed;
  static const char* const keys[4] = {"NAME1", "NAME2", "NAME3", "NAME4"};
  int field = NameEntryField < 0 ? 0 : NameEntryField;
  for (int i = field; i < 4; ++i)
    settings_write_string(GameRegistryKey(), GameRegistrySection(), keys[i], c.EngineConfigNames[i]);
}

void ShowMessageAndWait(const std::string& text) {
  clear_draw_target();
  set_blend_mode(1, 255);
  set_default_font_size(24);
  // At most five lines. Any text beyond the fifth line is kept in the last one.
  std::vector<std::string> lines = split_lines(text, 5);
  int n = static_cast<int>(lines.size());
  int W = EngineConfig.ScreenWidth, H = EngineConfig.ScreenHeight;
  int widest = 0;
  for (const std::string& l : lines) widest = std::max(widest, get_text_width(l));
  int box_w = std::min(W, widest + 80);
  int ox = ScreenOffsetX, oy = ScreenOffsetY;
  draw_box(ox + (W - box_w) / 2, oy + H / 2 - 30 - 15 * n, ox + (W + box_w) / 2, oy + H / 2 + 15 * n + 50,
           0xFF808080, 1);
  for (int i = 0; i < n; ++i)
    draw_text(ox + (W - get_text_width(lines[i])) / 2, oy + H / 2 - 15 * n + 30 * i, lines[i], 0xFFFFFFFF);
  // The message stands over everything: no item of the window's menu can act while it waits.
  GreyWindowMenu();
  present_frame();
  // Blocks until any input; the menu states are restored after it.
  wait_any_input();
  UpdateMenuItemStates(0);
}

// Unlike CloseConfirmPanel, this also drops key inputs through ResetKeyInputs, whatever kind was
// open.
void ResetConfirmPanel() {
  free_graphs_and_images();
  ConfirmPanelState = ConfirmPanelStateRecord();
  ResetKeyInputs();
}
