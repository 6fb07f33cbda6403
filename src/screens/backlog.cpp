/*
 * Drives the two history views over the backlog lists. The wheel replay repaints the text window,
 * background, sprites, name plate and zoom variables from an older entry and later restores the
 * live page. The backlog screen lays every entry out as wrapped lines on a scrollable panel. Both
 * share BacklogScreenState, where p counts back from the newest entry. OpenBacklogScreen builds
 * the images and the line list; after that, each call to the hover, click, wheel and hold handlers
 * moves p and calls RenderBacklogPage, while DrawBacklogScreen draws the graphs.
 * CloseBacklogScreen and ResetBacklogScreen free every image and graph.
 */
#include "screens/backlog.h"

#include <algorithm>

#include "core/arg_fields.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/background.h"
#include "graphics/message_layout.h"
#include "graphics/picture_loader.h"
#include "graphics/scene_objects.h"
#include "graphics/soft_image_ops.h"
#include "graphics/sprites.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "graphics/text_window.h"
#include "graphics/window_menu.h"
#include "platform/graph.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "script/script_cells.h"
#include "script/script_vars.h"
#include "sound/sound.h"

BacklogScreenStateRecord BacklogScreenState;

namespace {

BacklogScreenStateRecord& st = BacklogScreenState;

enum BarPart { BarBar, BarCur, BarUp1, BarUp2, BarDown1, BarDown2, BarVr1, BarVr2, BarEnd1, BarEnd2, BarLine };

// Layout slots used here: 0/1 bar position, 2/3 track top and bottom, 4 thumb x, 5/6 arrow y, 7
// arrow x, 8/9 panel size, 10/11 panel position, 12 line pitch (0 means 40), 13 voice button x, 14
// blank lines before each entry.
int lay(int i) { return EngineConfig.BacklogLayout[i]; }
int bar_x() { return lay(0); }
int bar_y() { return lay(1); }
int track_top() { return lay(2); }
int track_bottom() { return lay(3); }
int line_pitch() { return lay(12) != 0 ? lay(12) : 40; }

int32_t& sys(int n) { return SysVar[n]; }

// Handles use -1 for none; freeing resets the slot to -1, so a second free does nothing.
void free_graph(int& g) {
  if (g >= 0) delete_graph(g);
  g = -1;
}
void free_image(int& i) {
  if (i >= 0) delete_soft_image(i);
  i = -1;
}

// Only LF ends a line, and an empty line between two LFs is kept, while a trailing LF adds no
// empty last line; for example "a\n\nb\n" gives "a","","b".
std::vector<std::string> split_text(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      if (start < text.size()) out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

// Maps p to a list index: with 10 entries, p = 1 gives 9 (the newest), p = 10 gives 0 and p = 11
// gives -1 (nothing to show).
int entry_index() { return static_cast<int>(BacklogTextList.size()) - st.p; }

void image_size(int image, int* w, int* h) {
  *w = *h = 0;
  if (image >= 0) get_soft_image_size(image, w, h);
}

bool inside(int x, int y, int x0, int y0, int w, int h) { return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h; }

}  // namespace

// ---- wheel replay -----------------------------------------------------------------------------

void EnterWheelReplay() {
  // The replay starts only in GameMode 1 to 3.
  if (GameMode < 1 || GameMode > 3) return;
  st.saved_colour = TextColour;
  st.saved_script_line = PageScriptLine;
  UpdateMenuItemStates(3);
  ShowAllGlyphsIfTyping();
  SystemScreenId = 3;
  st.saved_sprite_count = SpriteCount;
  st.saved_bg = BgName;
  st.saved_speaker = SpeakerName;
  st.saved_face = FaceName;
  for (int i = 0; i < 5; ++i) st.saved_sprites[i] = SpriteNames[i];
  FaceName.clear();
  FaceState.part_count = 0;
  FaceState.indent = 0;
  // With FaceState[4] set, S190 is derived from the text window layout: for example
  // TextWindowLayout[8] = 600 and [0] = 24 give 600 / 24 - 1 = 24, and max(1, ...) keeps a zero
  // divisor out.
  if (EngineConfig.FaceState[4] != 0)
    sys(190) = EngineConfig.TextWindowLayout[8] / std::max(1, EngineConfig.TextWindowLayout[0]) - 1;
  st.p = 1;
  sys(S_TextWindowShown) = 1;
  // The four zoom variables are saved because entries overwrite them and ShowBacklogEntry(1) puts
  // them back.
  st.saved_zoom[0] = sys(150);
  st.saved_zoom[1] = sys(151);
  st.saved_zoom[2] = sys(153);
  st.saved_zoom[3] = sys(154);
  ShowBacklogEntry(0);
}

void ShowBacklogEntry(int restore) {
  const int k = entry_index();
  // A p past the oldest entry shows nothing and leaves the window as it is.
  if (k < 0) return;
  if (restore == 0) {
    ShowTextPageInstant(static_cast<int>(sys(S_TextColours + 5)), split_text(BacklogTextList[k]));
    // The scene, sprite and voice lists may be shorter than the text list; each part is applied
    // only when its list reaches k.
    if (k >= static_cast<int>(BacklogSceneList.size())) return;
    const std::string& scene = BacklogSceneList[k];
    // A nonzero scene field 1 sets S150 to 1 if it was 0 and copies fields 1 to 3 into S151, S153
    // and S154; a scene without it sets S150 to 3 while S150 is nonzero.
    if (GetParamInt(scene, 1) != 0) {
      if (sys(150) == 0) sys(150) = 1;
      sys(151) = GetParamInt(scene, 1);
      sys(153) = GetParamInt(scene, 2);
      sys(154) = GetParamInt(scene, 3);
    } else if (sys(150) != 0) {
      sys(150) = 3;
    }
    SetBackground(GetParam(scene, 0), 4);
    if (k < static_cast<int>(BacklogSpriteList.size())) {
      // The stored field is "n0,n1,...,line": the pieces fill the standing slots in order and
      // a piece led by a digit is the page's script line.
      const std::string field = "," + BacklogSpriteList[k];
      for (int i = 0; i < 5; ++i) SpriteNames[i].clear();
      int filled = 0;
      size_t start = 1;
      // Example: the stored field "a,,b,120" fills slots "a", "" and "b" and sets PageScriptLine
      // to 120; the empty piece after a trailing comma is not stored.
      while (start <= field.size()) {
        size_t comma = field.find(',', start);
        std::string piece = field.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty() && piece[0] >= '0' && piece[0] <= '9') {
          PageScriptLine = ParseInt(piece);
        } else if (filled < 5 && !(piece.empty() && comma == std::string::npos)) {
          SpriteNames[filled++] = piece;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      // Trailing empty slots do not count as sprites.
      while (filled > 0 && SpriteNames[filled - 1].empty()) --filled;
      SpriteCount = filled;
      SetSprites(4);
    }
    if (k < static_cast<int>(BacklogVoiceList.size())) {
      const std::string& voice = BacklogVoiceList[k];
      // Voice field 1 is played when present, and field 0 is the name shown on the plate.
      const std::string first = GetParam(voice, 1);
      if (!first.empty()) PlayVoice(first);
      ShowNamePlate(GetParam(voice, 0), static_cast<int>(sys(S_TextColours + 5)));
    }
    return;
  }
  // Restore path: the live page is redrawn from PageLines in the saved colour, then the zoom,
  // background, sprites and speaker come back.
  ShowTextPageInstant(static_cast<int>(st.saved_colour), PageLines);
  sys(151) = st.saved_zoom[1];
  sys(153) = st.saved_zoom[2];
  sys(154) = st.saved_zoom[3];
  // S150 is not copied back: it becomes 3 when it is set now but was 0, and 1 when it is 0 now but
  // was set; otherwise it stays.
  if (sys(150) != 0 && st.saved_zoom[0] == 0) sys(150) = 3;
  else if (sys(150) == 0 && st.saved_zoom[0] != 0) sys(150) = 1;
  SetBackground(st.saved_bg, 4);
  for (int i = 0; i < 5; ++i) SpriteNames[i] = st.saved_sprites[i];
  SpriteCount = st.saved_sprite_count;
  SetSprites(4);
  ShowNamePlate(st.saved_speaker, static_cast<int>(st.saved_colour));
  SpeakerName = st.saved_speaker;
}

void LeaveWheelReplay() {
  // The live state is written back before the restore redraw; the face is set again only if one
  // was shown when the replay began.
  SpriteCount = st.saved_sprite_count;
  for (int i = 0; i < 5; ++i) SpriteNames[i] = st.saved_sprites[i];
  BgName = st.saved_bg;
  if (!st.saved_face.empty()) SetFace(st.saved_face, 0);
  ShowBacklogEntry(1);
  SystemScreenId = 0;
  SkipActive = 0;
  sys(S_ScriptSkipFlag) = 0;
  UpdateMenuItemStates(0);
  // Entries whose sprite field holds a line number overwrite PageScriptLine, so the saved value is
  // put back last.
  PageScriptLine = st.saved_script_line;
}

int HandleWheelReplayWheel(int notches) {
  // Wheel up steps one entry older while one exists; wheel down steps newer, and at p = 1 it ends
  // the replay.
  if (notches > 0) {
    if (entry_index() > 0) {
      ++st.p;
      ShowBacklogEntry(0);
    }
  } else if (notches < 0) {
    if (st.p < 2) {
      LeaveWheelReplay();
    } else {
      --st.p;
      ShowBacklogEntry(0);
    }
  }
  return 1;
}

int HandleWheelReplayClick(int buttons) {
  // The right button ends the replay; the left button steps one entry newer, like a wheel-down
  // notch.
  if (buttons & 2) LeaveWheelReplay();
  else if (buttons & 1) HandleWheelReplayWheel(-1);
  return 1;
}

// ---- backlog screen -------------------------------------------------------------------------

std::vector<BacklogLine> BuildBacklogLines(const std::vector<std::string>& texts,
                                           const std::vector<std::string>& voices, int w, int blank_lines) {
  // w is kept at 2 or more so a double-byte character always fits, and blank_lines is capped at
  // 255.
  w = std::max(w, 2);
  blank_lines = std::clamp(blank_lines, 0, 255);
  std::vector<BacklogLine> out;
  for (size_t k = 0; k < texts.size(); ++k) {
    for (int b = 0; b < blank_lines; ++b) out.push_back({});
    const std::string voice = k < voices.size() ? voices[k] : std::string();
    const size_t comma = voice.find(',');
    const std::string name = voice.substr(0, comma);
    const std::string rest = comma == std::string::npos ? std::string() : voice.substr(comma + 1);
    // A header is added only when the voice field has a name or anything after its first comma,
    // and it is stored as "name,rest".
    if (!name.empty() || !rest.empty()) out.push_back({name + "," + rest, true});
    std::string text = texts[k];
    // Each pass takes the longest run of whole characters that fits in w bytes; an LF inside that
    // run cuts it there and the LF is dropped. For example w = 6 and "ab\ncdefgh" give "ab", then
    // "cdefgh".
    while (!text.empty()) {
      // The piece: w bytes, ending on a character boundary walked from the piece's start.
      size_t take = 0;
      for (size_t q = 0; q < text.size();) {
        const size_t next = sjis_next(text, q);
        if (next > static_cast<size_t>(w)) break;
        take = next;
        q = next;
      }
      // A single character wider than w is still taken, so the loop always moves on.
      if (take == 0) take = sjis_next(text, 0);
      std::string piece = text.substr(0, take);
      const size_t nl = piece.find('\n');
      if (nl != std::string::npos) {
        piece = text.substr(0, nl);
        text = text.substr(nl + 1);
      } else {
        text = text.substr(take);
      }
      out.push_back({piece, false});
    }
  }
  return out;
}

int BacklogDragPosition(int lines, int visible, int tb, int d) {
  if (tb <= 0) return 1;
  d = std::clamp(d, 0, tb);
  const int64_t p = static_cast<int64_t>(lines - visible + 1) * (tb - d) / tb + 1;
  return static_cast<int>(std::max<int64_t>(1, p));
}

void RenderBacklogPage() {
  if (st.panel_image < 0) return;
  fill_soft_image(st.panel_image, 0, 0, 0, 0);
  const int lines = static_cast<int>(st.lines.size());
  // p counts rows from the bottom: with 30 lines, 10 visible and p = 1, first is 20, so rows 20 to
  // 29 are shown.
  const int first = std::max(0, lines + 1 - st.visible - st.p);
  // Voice slots are rebuilt on each render, so only voices on shown rows keep a button.
  for (auto& v : st.voices) v.clear();
  const int pitch = line_pitch();
  const uint32_t colour = static_cast<uint32_t>(sys(S_TextColours + 4));
  const int tpx = TextPitch.x > 0 ? TextPitch.x : 24;
  int line_image = WindowImages.backlog[BarLine];
  for (int i = 0; i < st.visible && first + i < lines; ++i) {
    const BacklogLine& line = st.lines[first + i];
    if (line.header) {
      // The separator picture goes above a header only from the third row on.
      if (i > 1 && line_image >= 0) BlitSoftImage(st.panel_image, 0, (i - 1) * pitch + 16, line_image);
      const size_t comma = line.text.find(',');
      DrawColorTextToSoftImage(line.text.substr(0, comma), 0, i * pitch, tpx, st.panel_image, colour);
      if (comma != std::string::npos) {
        const std::string voices = line.text.substr(comma + 1);
        int j = 0;
        size_t start = 0;
        while (start <= voices.size()) {
          const size_t c = voices.find(',', start);
          const std::string v = voices.substr(start, c == std::string::npos ? std::string::npos : c - start);
          // The j-th nonempty voice goes to the slot of row i + j, starting at the header's own
          // row; voices past the last visible row get no slot.
          if (!v.empty() && i + j < st.visible) st.voices[i + j] = v;
          if (!v.empty()) ++j;
          if (c == std::string::npos) break;
          start = c + 1;
        }
      }
    } else if (!line.text.empty()) {
      DrawColorTextToSoftImage(line.text, 0, i * pitch, tpx, st.panel_image, colour);
    }
  }
  free_graph(st.panel_graph);
  st.panel_graph = make_graph_from_soft_image(st.panel_image);
  // The thumb moves in proportion to first: for example track 20 to 220, 30 lines, 10 visible and
  // first 10 give 200 * 10 / 20 = 100.
  st.thumb_offset = lines > st.visible ? (track_bottom() - track_top()) * first / (lines - st.visible) : 0;
}

void MakeBacklogGraphs() {
  // Each handle is freed before it is recreated, so repeated calls reuse the slots, and a missing
  // image leaves its graph at -1.
  free_graph(st.base_graph);
  free_graph(st.panel_graph);
  free_graph(st.om_graph);
  if (st.base_image >= 0) st.base_graph = make_graph_from_soft_image(st.base_image);
  if (st.panel_image >= 0) st.panel_graph = make_graph_from_soft_image(st.panel_image);
  if (st.om_image >= 0) st.om_graph = make_graph_from_soft_image(st.om_image);
  for (int i = 0; i < BacklogPartCount; ++i) {
    free_graph(st.part_graphs[i]);
    if (WindowImages.backlog[i] >= 0) st.part_graphs[i] = make_graph_from_soft_image(WindowImages.backlog[i]);
  }
}

void OpenBacklogScreen() {
  // The screen does not open while S_SaveLockLevel is 3.
  if (sys(S_SaveLockLevel) == 3) return;
  UpdateMenuItemStates(3);
  PlaySystemSE(5);
  SystemScreenId = 2;
  st.p = 1;
  st.hovered = 0;
  st.dragging = 0;
  free_image(st.base_image);
  free_image(st.panel_image);
  free_image(st.om_image);
  const int32_t* dark = EngineConfig.BacklogDarkColour;
  // A nonzero fourth dark colour component selects a screen-sized filled image in place of the
  // sys_bl_base picture.
  if (dark[3] != 0) {
    st.base_image = make_soft_image_argb(EngineConfig.ScreenWidth, EngineConfig.ScreenHeight);
    if (st.base_image >= 0) fill_soft_image(st.base_image, dark[0], dark[1], dark[2], dark[3]);
  } else {
    st.base_image = LoadImageByName("sys_bl_base");
  }
  const int pw = lay(8), ph = lay(9);
  // The panel is made only for a positive size within kMaxImagePixels; otherwise panel_image stays
  // -1 and RenderBacklogPage draws nothing.
  if (pw > 0 && ph > 0 && static_cast<int64_t>(pw) * ph <= kMaxImagePixels) st.panel_image = make_soft_image_argb(pw, ph);
  image_size(WindowImages.backlog[BarUp1], &st.arrow_w, &st.arrow_h);
  // With a nonzero BacklogType, the arrow hit size is taken from the sys_bl_om picture instead of
  // the up-arrow part.
  if (EngineConfig.BacklogType != 0) {
    st.om_image = LoadImageByName("sys_bl_om");
    image_size(st.om_image, &st.arrow_w, &st.arrow_h);
  }
  image_size(WindowImages.backlog[BarCur], &st.thumb_w, &st.thumb_h);
  image_size(WindowImages.backlog[BarVr1], &st.voice_w, &st.voice_h);
  const int tpx = TextPitch.x > 0 ? TextPitch.x : 24;
  // Wrap width in bytes is two per text pitch, minus 2; for example a 600-wide panel at pitch 24
  // gives 48.
  const int w = pw / tpx * 2 - 2;
  // Rows are counted after 20 pixels of the height and capped at the voice slot count, so every
  // row has a slot.
  st.visible = std::clamp((ph - 20) / line_pitch(), 0, kBacklogVoiceSlots);
  st.lines = BuildBacklogLines(BacklogTextList, BacklogVoiceList, w, lay(14));
  MakeBacklogGraphs();
  RenderBacklogPage();
}

void CloseBacklogScreen() {
  PlaySystemSE(6);
  free_graph(st.base_graph);
  free_graph(st.panel_graph);
  free_graph(st.om_graph);
  for (int& g : st.part_graphs) free_graph(g);
  free_image(st.base_image);
  free_image(st.panel_image);
  free_image(st.om_image);
  SkipActive = 0;
  SystemScreenId = 0;
  UpdateMenuItemStates(0);
  st.lines.clear();
  st.dragging = 0;
  st.hovered = 0;
}

void DrawBacklogScreen() {
  const int ox = ScreenOffsetX, oy = ScreenOffsetY;
  set_blend_mode(1, 255);
  auto draw = [](int x, int y, int g) {
    if (g >= 0) draw_graph(x, y, g, 1);
  };
  draw(ox, oy, st.base_graph);
  draw(ox + bar_x(), oy + bar_y(), st.part_graphs[BarBar]);
  const int ax = ox + bar_x() + lay(7);
  if (EngineConfig.BacklogType == 1) {
    // Type 1 draws the om picture 2 pixels up and left of the hovered arrow; other types swap each
    // arrow's normal and hover parts.
    if (st.hovered == 1) draw(ax - 2, oy + bar_y() + lay(5) - 2, st.om_graph);
    if (st.hovered == 2) draw(ax - 2, oy + bar_y() + lay(6) - 2, st.om_graph);
  } else {
    draw(ax, oy + bar_y() + lay(5), st.part_graphs[st.hovered == 1 ? BarUp2 : BarUp1]);
    draw(ax, oy + bar_y() + lay(6), st.part_graphs[st.hovered == 2 ? BarDown2 : BarDown1]);
  }
  draw(ox + bar_x() + lay(4), oy + bar_y() + track_top() + st.thumb_offset, st.part_graphs[BarCur]);
  draw(ox + lay(10), oy + lay(11), st.panel_graph);
  const int32_t* exit = EngineConfig.BacklogExitRect;
  draw(ox + exit[0], oy + exit[1], st.part_graphs[st.hovered == 4 ? BarEnd2 : BarEnd1]);
  for (int i = 0; i < st.visible && i < kBacklogVoiceSlots; ++i) {
    if (st.voices[i].empty()) continue;
    draw(ox + lay(13), oy + lay(11) + i * line_pitch(), st.part_graphs[st.hovered == 10 + i ? BarVr2 : BarVr1]);
  }
}

int UpdateBacklogHover() {
  const int mx = MouseX, my = MouseY;
  const int lines = static_cast<int>(st.lines.size());
  // While dragging, the hover stays as it was and p follows the pointer's y, measured from the
  // track top less half the thumb height.
  if (st.dragging) {
    st.p = BacklogDragPosition(lines, st.visible, track_bottom(), my - bar_y() - track_top() - st.thumb_h / 2);
    RenderBacklogPage();
    return st.hovered;
  }
  // Hover ids are 1 up arrow, 2 down arrow, 3 track, 4 exit and 10 + row for a voice button; later
  // checks override earlier ones, so an arrow wins over the track it lies in.
  st.hovered = 0;
  const int ax = bar_x() + lay(7);
  if (mx >= ax && mx < ax + st.arrow_w) {
    if (my >= bar_y() + track_top() && my < bar_y() + track_bottom() + st.thumb_h) st.hovered = 3;
    if (my >= bar_y() + lay(5) && my < bar_y() + lay(5) + st.arrow_h) st.hovered = 1;
    if (my >= bar_y() + lay(6) && my < bar_y() + lay(6) + st.arrow_h) st.hovered = 2;
  }
  const int32_t* exit = EngineConfig.BacklogExitRect;
  // BacklogExitRect holds two corners with x2 and y2 exclusive, not a size.
  if (mx >= exit[0] && mx < exit[2] && my >= exit[1] && my < exit[3]) st.hovered = 4;
  for (int i = 0; i < st.visible && i < kBacklogVoiceSlots; ++i)
    if (!st.voices[i].empty() && inside(mx, my, lay(13), lay(11) + i * line_pitch(), st.voice_w, st.voice_h))
      st.hovered = 10 + i;
  return st.hovered;
}

int HandleBacklogClick(int buttons) {
  if (buttons & 2) {
    CloseBacklogScreen();
    return 1;
  }
  if (!(buttons & 1)) return 1;
  const int id = st.hovered;
  if (id >= 10 && id < 10 + kBacklogVoiceSlots) {
    if (!st.voices[id - 10].empty()) PlayVoice(st.voices[id - 10]);
  } else if (id == 4) {
    CloseBacklogScreen();
  } else if (id == 3) {
    // Clicking the track starts a drag, and p jumps to the clicked point only when the list is
    // longer than the panel.
    st.dragging = 1;
    const int lines = static_cast<int>(st.lines.size());
    if (lines > st.visible && track_bottom() > 0) {
      st.p = BacklogDragPosition(lines, st.visible, track_bottom(), MouseY - bar_y() - track_top() - st.thumb_h / 2);
      RenderBacklogPage();
    }
  }
  return 1;
}

int HandleBacklogMouseUp(int) {
  // Any button release ends a drag.
  st.dragging = 0;
  return 1;
}

int HandleBacklogWheel(int notches) {
  const int lines = static_cast<int>(st.lines.size());
  if (notches > 0) {
    // p can grow to lines + 1; first is clamped at 0, so positions past the top keep showing the
    // first rows.
    if (lines - st.p >= 0) {
      ++st.p;
      RenderBacklogPage();
    }
  } else if (notches < 0) {
    if (st.p > 1) {
      --st.p;
      RenderBacklogPage();
    }
  }
  return 1;
}

void StepBacklogHoldScroll() {
  // Each call while the left button is held on an arrow scrolls one line.
  if (!(MouseButtons & 1)) return;
  if (st.hovered == 1) HandleBacklogWheel(1);
  else if (st.hovered == 2) HandleBacklogWheel(-1);
}

void ResetBacklogScreen() {
  free_graph(st.base_graph);
  free_graph(st.panel_graph);
  free_graph(st.om_graph);
  for (int& g : st.part_graphs) free_graph(g);
  free_image(st.base_image);
  free_image(st.panel_image);
  free_image(st.om_image);
  // Once the handles are released, the record returns to its defaults, with p = 1 and every handle
  // -1.
  st = BacklogScreenStateRecord();
}
