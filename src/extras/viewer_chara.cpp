// The character viewer (page type 4): characters dressed from sprite parts, backgrounds, the
// selection panels, the scroll of one tall sprite and the text-window sample (see viewer.h).
#include "extras/viewer_chara.h"

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "extras/message_file.h"
#include "extras/viewer.h"
#include "graphics/background.h"
#include "graphics/message_layout.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_loader.h"
#include "graphics/scene_objects.h"
#include "graphics/sprite_definitions.h"
#include "graphics/sprites.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "graphics/text_window.h"
#include "platform/graph.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "platform/string_list.h"
#include "script/script_cells.h"
#include "script/script_vars.h"

namespace {

// Slots of the images and graphs arrays in ViewerCharaState. The 26 entries match
// kViewerCharaPictures: the button pictures with their hover forms, the panel, the axis buttons,
// the dark overlay, the text-window pictures and the help button.
enum Pic {
  kLeft, kItem, kRight, kHide, kBack, kLeftOn, kItemOn, kRightOn, kHideOn, kBackOn, kPanel, kAxL, kAxC, kAxR,
  kAxLOn, kAxCOn, kAxROn, kDark, kText, kTextOn, kTextOnm, kTw, kTw2, kName, kHelp, kHelpOn
};

int W() { return EngineConfig.ScreenWidth; }
int H() { return EngineConfig.ScreenHeight; }

ViewerCharaState& cv() { return ViewerCharaView; }

// Axis 0 is the single-character mode. In three-character mode an axis outside 1..3 counts as the
// centre axis, 2.
int current_axis() { return cv().three ? (cv().axis >= 1 && cv().axis <= 3 ? cv().axis : 2) : 0; }

// Indices out of range and the entries named "なし" or "？？？" are placeholders: they get no sprite
// and no body or face labels.
bool is_placeholder(int c) {
  static const std::string none = utf8_to_sjis("なし"), unknown = utf8_to_sjis("？？？");
  if (c < 0 || c >= cv().chara_count) return true;
  return cv().charas[c].name == none || cv().charas[c].name == unknown;
}

// Deletes the handle when one is set and marks it -1, so it can be called again on an empty slot.
void drop_graph(int32_t& g) {
  if (g >= 0) delete_graph(g);
  g = -1;
}
void drop_image(int32_t& i) {
  if (i >= 0) delete_soft_image(i);
  i = -1;
}

// Replaces the slot's soft image with the named picture; its graph is made later, in
// MakeCharaGraphs.
void load(int slot, const char* name) {
  drop_image(cv().images[slot]);
  cv().images[slot] = LoadImageByName(name);
}

// A fixed row value (1-based) when it names an entry, else the selection.
int fixed_or(int row, int selection, int count) {
  int f = cv().fix[row];
  if (f >= 1 && f <= count) return f - 1;
  return selection;
}

int chara_of(int axis) { return fixed_or(0, cv().sel_char[axis], cv().chara_count); }

bool sprite_exists(const std::string& name) {
  if (name.empty()) return false;
  // A name starting with '#' is looked up among the sprite definitions; any other name must be a
  // picture file.
  if (name[0] == '#') return string_list_index_of(SpriteDefinitions, name) >= 0;
  return ImageExists(name) != 0;
}

// The text is written centred in the row's label image, assuming half the pitch per byte: width
// 200, pitch 20 and 8 bytes give x 60. The image is not cleared here, so callers clear it first.
void draw_label(int row, const std::string& text) {
  int image = cv().label_images[row];
  if (image < 0 || text.empty()) return;
  int w = 0, h = 0;
  get_soft_image_size(image, &w, &h);
  const int pitch = EngineConfig.TextWindowLayout[0];
  DrawTextToSoftImage(text, (w - static_cast<int>(text.size()) * pitch / 2) / 2, 0, pitch, image);
}

void clear_label(int row) {
  if (cv().label_images[row] >= 0) fill_soft_image(cv().label_images[row], 0, 0, 0, 0);
}

// Draws standing slot s (its picture and parts) at x, y.
void draw_slot(int s, int x, int y) {
  // Entry 0 of the part list is the base picture in the sprite graph cache. The rest are parts
  // from the part cache drawn at their offsets, at most kSpritePartEntries of them.
  if (s < 0 || s >= kSpriteSlots || SpritePartCount[s] <= 0) return;
  const int c = SpritePartList[s][0];
  if (c < 0 || c >= kSpriteGraphCacheSlots) return;
  draw_graph(x + ScreenOffsetX, y + ScreenOffsetY, SpriteGraphCache[c].graph, 1);
  const int count = SpritePartCount[s] < kSpritePartEntries ? SpritePartCount[s] : kSpritePartEntries;
  for (int k = 1; k < count; ++k) {
    const int q = SpritePartList[s][k];
    if (q < 0 || q >= kSpritePartCacheSlots) continue;
    draw_graph(x + SpritePartOffset[s][k].x + ScreenOffsetX, y + SpritePartOffset[s][k].y + ScreenOffsetY,
               SpritePartCache[q].graph, 1);
  }
}

void draw_pic(int slot, int x, int y) { draw_graph(x + ScreenOffsetX, y + ScreenOffsetY, cv().graphs[slot], 1); }

// The rectangle is half-open: x1 and y1 are inside, x1 + w and y1 + h are not.
bool inside(int x, int y, int x1, int y1, int w, int h) { return x >= x1 && x < x1 + w && y >= y1 && y < y1 + h; }

// Steps a body or face selection; while the composed sprite does not exist it steps on, at most
// count times; when none exists body and face go back to 0.
void step_part(bool body, int dir) {
  const int a = current_axis();
  const int c = chara_of(a);
  if (c < 0 || c >= cv().chara_count) return;
  const int count = body ? cv().charas[c].body_count : cv().charas[c].face_count;
  if (count <= 0) return;
  int32_t& sel = body ? cv().sel_body[a] : cv().sel_face[a];
  for (int k = 0; k < count; ++k) {
    // The double modulo keeps backward steps in range: sel 0, dir -1 and count 4 give 3.
    sel = ((sel + dir) % count + count) % count;
    if (UpdateCharaView(0) == 0) return;
  }
  // After count failed tries, body and face both go back to 0 and the view is updated once more,
  // whatever the result.
  cv().sel_body[a] = cv().sel_face[a] = 0;
  UpdateCharaView(0);
}

}  // namespace

// Rows 1 and 2 of fix override the body and the face. Example: prefix "ab", body part "_1" and
// face part "x" give "AB_1X".
std::string ComposeCharaSpriteName(int axis) {
  if (axis < 0 || axis > 3) return std::string();
  const int c = chara_of(axis);
  if (c < 0 || c >= cv().chara_count) return std::string();
  const ViewerCharacter& ch = cv().charas[c];
  std::string name = ch.prefix;
  const int b = fixed_or(1, cv().sel_body[axis], ch.body_count), f = fixed_or(2, cv().sel_face[axis], ch.face_count);
  if (b >= 0 && b < ch.body_count) name += ch.body_part[b];
  if (f >= 0 && f < ch.face_count) name += ch.face_part[f];
  sjis_upper_in_place(name);
  return name;
}

// Mode 0 shows the sprites, then redraws the current axis's labels; mode 1 sets the background and
// its label; any other mode rebuilds the four label graphs. Only mode 0 can return 1, and it
// returns before touching the sprites.
int UpdateCharaView(int mode) {
  ViewerCharaState& s = cv();
  if (mode == 0) {
    if (s.three) {
      std::string names[3];
      for (int a = 1; a <= 3; ++a) {
        // Placeholder axes keep an empty name. The other axes must each name a sprite definition;
        // a plain picture file is not enough here.
        if (is_placeholder(chara_of(a))) continue;
        names[a - 1] = ComposeCharaSpriteName(a);
        if (string_list_index_of(SpriteDefinitions, names[a - 1]) < 0) return 1;
      }
      // All three slots are set, with empty names for the placeholders.
      SpriteCount = 3;
      for (int a = 0; a < 3; ++a) SpriteNames[a] = names[a];
    } else {
      std::string name = ComposeCharaSpriteName(0);
      if (!sprite_exists(name)) return 1;
      SpriteCount = 1;
      SpriteNames[0] = name;
    }
    SetSprites(-1);
    // The first sprite's height is kept for the scroll limits.
    s.sprite_h = SpriteGeometry[0].height;
    for (int r = 0; r < 3; ++r) clear_label(r);
    const int a = current_axis();
    const int c = chara_of(a);
    if (c >= 0 && c < s.chara_count) {
      const ViewerCharacter& ch = s.charas[c];
      // The name label is drawn even for a placeholder; the body and face labels only for real
      // characters.
      draw_label(0, ch.name);
      if (!is_placeholder(c)) {
        const int b = fixed_or(1, s.sel_body[a], ch.body_count), f = fixed_or(2, s.sel_face[a], ch.face_count);
        if (b >= 0 && b < ch.body_count) draw_label(1, ch.body_name[b]);
        if (f >= 0 && f < ch.face_count) draw_label(2, ch.face_name[f]);
      }
    }
    return 0;
  }
  if (mode == 1) {
    clear_label(3);
    if (s.bg_choice >= 0 && s.bg_choice < s.bg_count) {
      draw_label(3, s.bg_label[s.bg_choice]);
      SetBackground(s.bg_picture[s.bg_choice], -1);
    }
    return 0;
  }
  // Labels are drawn into soft images and turned into graphs only here, which is why CharaClick
  // ends with mode 2.
  for (int r = 0; r < 4; ++r) {
    drop_graph(s.label_graphs[r]);
    if (s.label_images[r] >= 0) s.label_graphs[r] = make_graph_from_soft_image(s.label_images[r]);
  }
  return 0;
}

// Resets every selection. In three-character mode the "none" entry goes to the side axes, the
// first character to the centre, and the centre axis is selected. Pictures are loaded only on a
// type-4 page, and their graphs are made later by MakeCharaGraphs.
void OpenCharaView() {
  ViewerCharaState& s = cv();
  for (int a = 0; a < 4; ++a) s.sel_body[a] = s.sel_face[a] = 0;
  s.sel_char[0] = 0;
  s.bg_choice = 0;
  s.slide = s.hidden = 0;
  if (s.three) {
    // Without a "none" entry the side axes also show character 0.
    s.sel_char[1] = s.sel_char[3] = s.none_entry >= 0 ? s.none_entry : 0;
    s.sel_char[2] = 0;
    s.axis = 2;
  }
  if (Viewer.type != ViewerChara) return;
  const char* names[] = {"charview_left", "charview_item", "charview_right", "charview_hide", "charview_back",
                         "charview_left_on", "charview_item_on", "charview_right_on", "charview_hide_on",
                         "charview_back_on"};
  for (int k = 0; k < 10; ++k) load(k, names[k]);
  // The scrolling form prefers its own panel picture, if it exists.
  if (s.scroll)
    load(kPanel, ImageExists("bigcv_panel") ? "bigcv_panel" : "charview_panel");
  else if (ImageExists("charview_panel"))
    load(kPanel, "charview_panel");
  // The axis buttons load only when the centre axis picture exists, and the text-window pictures
  // only when the text button picture exists.
  if (ImageExists("charview_ax_c")) {
    const char* ax[] = {"charview_ax_l", "charview_ax_c", "charview_ax_r", "charview_ax_l_on", "charview_ax_c_on",
                        "charview_ax_r_on"};
    for (int k = 0; k < 6; ++k) load(kAxL + k, ax[k]);
  }
  if (ImageExists("charview_text")) {
    load(kText, "charview_text");
    load(kTextOn, "charview_text_on");
    load(kTextOnm, "charview_text_onm");
    load(kTw, "charview_TW");
    load(kTw2, "charview_TW2");
    load(kHelp, "charview_help");
    load(kHelpOn, "charview_help_on");
  }
  drop_image(s.images[kDark]);
  // The dark overlay is a screen-sized image filled with the four dark values. It is drawn just
  // before the selected character.
  if (s.has_dark) {
    s.images[kDark] = make_soft_image_argb(W() > 0 ? W() : 1, H() > 0 ? H() : 1);
    fill_soft_image(s.images[kDark], s.dark[0], s.dark[1], s.dark[2], s.dark[3]);
  }
  // Label images take the size of the item picture. Without one they stay unset and every label is
  // skipped.
  int iw = 0, ih = 0;
  get_soft_image_size(s.images[kItem], &iw, &ih);
  for (int r = 0; r < 4; ++r) {
    drop_image(s.label_images[r]);
    if (iw > 0 && ih > 0) {
      s.label_images[r] = make_soft_image_argb(iw, ih);
      fill_soft_image(s.label_images[r], 0, 0, 0, 0);
    }
  }
  // The name picture is cleared before the first sprites and background are shown. The lines are
  // emptied so that the mode-0 poll shows the file, or the explanation, from scratch.
  ShowCharaViewName("", -1);
  UpdateCharaView(0);
  UpdateCharaView(1);
  MessageFile.lines.clear();
  PollMessageFile(0);
}

// Returns 120+2k or 121+2k for the left or right arrow of row k (character, body, face,
// background) and 128..130 for an unselected axis button. It returns 131 for the text button, and
// on a scrolling page 132 for the top 100 pixels, 135 for the bottom 100 and 136 elsewhere;
// otherwise 0. Fixed rows are skipped, and while the panel is hidden so are the arrows and the
// text button.
int CharaHitTest(int x, int y) {
  ViewerCharaState& s = cv();
  if (Viewer.type != ViewerChara) return 0;
  if (!s.hidden) {
    for (int k = 0; k < 4; ++k) {
      if (s.fix[k] != 0 || y < s.sel_y[k] || y >= s.sel_y[k] + s.sel_h) continue;
      // Example: the face row's left arrow (k 2) gives 124.
      if (x >= s.sel_xl && x < s.sel_xl + s.sel_w) return 120 + 2 * k;
      if (x >= s.sel_xr && x < s.sel_xr + s.sel_w) return 121 + 2 * k;
    }
  }
  if (s.three)
    for (int k = 0; k < 3; ++k)
      if (k + 1 != s.axis && inside(x, y, s.axis_x[k], s.axis_y, s.axis_w, s.axis_h)) return 128 + k;
  if (s.textwin.x1 >= 0 && !s.hidden && x >= s.textwin.x1 && x < s.textwin.x2 && y >= s.textwin.y1 &&
      y < s.textwin.y2)
    return 131;
  if (s.scroll) return y < 100 ? 132 : (y > H() - 100 ? 135 : 136);
  return 0;
}

// Handles an id from CharaHitTest; every id, known or not, ends with the label graphs being
// rebuilt.
void CharaClick(int id) {
  ViewerCharaState& s = cv();
  const int a = current_axis();
  switch (id) {
    case 120:
    case 121: {
      if (s.chara_count <= 0) break;
      int& c = s.sel_char[a];
      // Wraps around: going left from 0 gives chara_count - 1.
      c = ((c + (id == 121 ? 1 : -1)) % s.chara_count + s.chara_count) % s.chara_count;
      // If the new character's current body and face compose no sprite, both go back to 0 and the
      // view is tried again.
      if (UpdateCharaView(0) != 0) {
        s.sel_body[a] = s.sel_face[a] = 0;
        UpdateCharaView(0);
      }
      break;
    }
    case 122:
    case 123: step_part(true, id == 123 ? 1 : -1); break;
    case 124:
    case 125: step_part(false, id == 125 ? 1 : -1); break;
    case 126:
    case 127:
      if (s.bg_count <= 0) break;
      s.bg_choice = ((s.bg_choice + (id == 127 ? 1 : -1)) % s.bg_count + s.bg_count) % s.bg_count;
      UpdateCharaView(1);
      break;
    case 128:
    case 129:
    case 130:
      // Ids 128..130 select axes 1..3.
      s.axis = id - 127;
      UpdateCharaView(0);
      break;
    case 131: s.text_on = !s.text_on; break;
    // 132 shows the top of the tall sprite and 135 lines its bottom up with the screen's bottom.
    // 136 marks a possible drag that starts at the current pointer y.
    case 132: s.scroll_offset = 0; break;
    case 135: s.scroll_offset = H() - s.sprite_h; break;
    case 136:
      s.scroll_mode = 5;
      s.drag_y = MouseY;
      break;
    default: break;
  }
  UpdateCharaView(2);
}

// A press in the middle (scroll_mode 5) becomes a drag (6) once the pointer moves more than 5
// pixels. During a drag the clamped y maps linearly: the screen's bottom shows the sprite's top
// and the screen's top shows its bottom. Example: H 600, sprite 1800, y 150 gives 750, then 750 *
// -1200 / 1000 = -900.
bool CharaHoverDrag() {
  ViewerCharaState& s = cv();
  if (Viewer.type != ViewerChara) return false;
  if (s.scroll_mode == 5) {
    const int d = MouseY - s.drag_y;
    if (d > 5 || d < -5) s.scroll_mode = 6;
  }
  if (s.scroll_mode != 6) return false;
  int y = MouseY < 0 ? 0 : (MouseY > H() ? H() : MouseY);
  // The clamped y is written back to the pointer position.
  MouseY = y;
  if (H() > 0) s.scroll_offset = ((H() - y) * 1000 / H()) * (H() - s.sprite_h) / 1000;
  return true;
}

// Moves 100 pixels per call whatever the wheel amount, keeping the offset between H - sprite_h and
// 0.
bool CharaWheel() {
  ViewerCharaState& s = cv();
  if (Viewer.type != ViewerChara || !s.scroll) return false;
  if (MouseWheel > 0) {
    s.scroll_offset += 100;
    if (s.scroll_offset > 0) s.scroll_offset = 0;
  } else if (MouseWheel < 0) {
    s.scroll_offset -= 100;
    const int low = H() - s.sprite_h;
    // A sprite no taller than the screen is held at 0.
    if (s.scroll_offset < low) s.scroll_offset = low < 0 ? low : 0;
  }
  return true;
}

// The slide value moves 20 per frame toward 100 while hidden and toward 0 while shown, so the
// panel fades over 5 frames. The order is background, sprites, the optional text-window sample,
// then the panel and buttons.
void DrawCharaView() {
  ViewerCharaState& s = cv();
  const int hover = ViewerScreen.hover;
  s.slide += s.hidden ? 20 : -20;
  if (s.slide > 100) s.slide = 100;
  if (s.slide < 0) s.slide = 0;
  set_blend_mode(1, 255);
  if (BgGraph >= 0) draw_graph(ScreenOffsetX, ScreenOffsetY, BgGraph, 0);
  if (s.scroll) {
    draw_slot(0, SpritePosition[0].x, s.scroll_offset);
  } else if (s.three) {
    // The selected axis's slot is drawn last, right after the dark overlay, so the other two stay
    // behind it. Axis 1 draws slots 2, 1, then 0.
    static const int order[3][3] = {{2, 1, 0}, {0, 2, 1}, {0, 1, 2}};
    const int* o = order[(s.axis >= 1 && s.axis <= 3 ? s.axis : 2) - 1];
    for (int i = 0; i < 3; ++i) {
      const int slot = o[i];
      if (i == 2 && s.graphs[kDark] >= 0) {
        // The overlay fades away as the panel hides.
        set_blend_mode(1, (100 - s.slide) * 255 / 100);
        draw_pic(kDark, 0, 0);
        set_blend_mode(1, 255);
      }
      if (is_placeholder(chara_of(slot + 1))) continue;
      // At slide 100 the sprites stand at their own x. At slide 0 their distance from the centre
      // is halved and all shift left by a quarter of the screen. Example: W 800, x 600, slide 0
      // gives 100 + 400 - 200 = 300.
      const int x = (SpritePosition[slot].x - W() / 2) * (s.slide + 100) / 200 + W() / 2 - W() * (100 - s.slide) / 400;
      draw_slot(slot, x, SpritePosition[slot].y);
    }
  } else {
    draw_slot(0, SpritePosition[0].x, SpritePosition[0].y);
  }
  if (s.text_on) {
    // The file is polled every frame while the sample is on, so a newer file is picked up at once.
    PollMessageFile(1);
    const int alpha = VarG[G_WindowAlpha];
    const int wx = SysVar[184], wy = SysVar[185];
    set_blend_mode(1, alpha);
    draw_pic(kTw, wx, wy);
    set_blend_mode(1, 255);
    DrawMessageGlyphs(255);
    // The speaker's name: alone at the window plus the text offset, or over the plate picture,
    // which is drawn with the window's opacity at the plate offset.
    const int tx = EngineConfig.NamePlateTextOffset[0], ty = EngineConfig.NamePlateTextOffset[1];
    if (EngineConfig.NamePlateTextOnly != 0) {
      if (MessageFile.name_graph >= 0)
        draw_graph(wx + tx + ScreenOffsetX, wy + ty + ScreenOffsetY, MessageFile.name_graph, 1);
    } else {
      const int px = wx + SysVar[194], py = wy + SysVar[195];
      set_blend_mode(1, alpha);
      if (NamePlateGraphs[0] >= 0) draw_graph(px + ScreenOffsetX, py + ScreenOffsetY, NamePlateGraphs[0], 1);
      set_blend_mode(1, 255);
      if (MessageFile.name_graph >= 0)
        draw_graph(px + tx + ScreenOffsetX, py + ty + ScreenOffsetY, MessageFile.name_graph, 1);
    }
    set_blend_mode(1, alpha);
    draw_pic(kTw2, wx, wy);
  }
  // The panel and buttons fade with slide: 255 when shown, 0 when hidden.
  set_blend_mode(1, (100 - s.slide) * 255 / 100);
  draw_pic(kPanel, s.panel_x, s.panel_y);
  for (int k = 0; k < 4; ++k) {
    if (s.fix[k] != 0) continue;
    draw_pic(kItem, s.sel_xlabel, s.sel_y[k]);
    if (s.label_graphs[k] >= 0)
      draw_graph(s.sel_xlabel + ScreenOffsetX, s.sel_y[k] + s.text_offset + ScreenOffsetY, s.label_graphs[k], 1);
    const int c = chara_of(current_axis());
    const ViewerCharacter* ch = c >= 0 && c < s.chara_count ? &s.charas[c] : nullptr;
    // The body and face arrows are left out when the current character has at most one of them;
    // their labels are still drawn.
    if (k == 1 && (!ch || ch->body_count <= 1)) continue;
    if (k == 2 && (!ch || ch->face_count <= 1)) continue;
    draw_pic(hover == 120 + 2 * k ? kLeftOn : kLeft, s.sel_xl, s.sel_y[k]);
    draw_pic(hover == 121 + 2 * k ? kRightOn : kRight, s.sel_xr, s.sel_y[k]);
  }
  const ViewerRect* b = Viewer.buttons;
  // The hover id is 51 plus the button index: buttons 5, 2 and 10 take the hide, back and help
  // pictures.
  if (b[5].x1 >= 0) draw_pic(hover == 56 ? kHideOn : kHide, b[5].x1, b[5].y1);
  if (b[2].x1 >= 0) draw_pic(hover == 53 ? kBackOn : kBack, b[2].x1, b[2].y1);
  if (b[10].x1 >= 0) draw_pic(hover == 61 ? kHelpOn : kHelp, b[10].x1, b[10].y1);
  // The selected axis button stays in its lit form.
  if (s.three && !s.scroll)
    for (int k = 0; k < 3; ++k)
      draw_pic((hover == 128 + k || s.axis == k + 1) ? kAxLOn + k : kAxL + k, s.axis_x[k], s.axis_y);
  // The hover form comes first, then the on form while the sample is shown.
  if (s.textwin.x1 >= 0) draw_pic(hover == 131 ? kTextOnm : (s.text_on ? kTextOn : kText), s.textwin.x1, s.textwin.y1);
  set_blend_mode(1, 255);
}

// Frees every picture and label, removes the sprites, restores the background saved in return_bg
// and empties the text page.
void CloseCharaView() {
  ViewerCharaState& s = cv();
  for (int k = 0; k < kViewerCharaPictures; ++k) {
    drop_graph(s.graphs[k]);
    drop_image(s.images[k]);
  }
  for (int r = 0; r < 4; ++r) {
    drop_graph(s.label_graphs[r]);
    drop_image(s.label_images[r]);
  }
  ClearSprites(-1);
  SetBackground(Viewer.return_bg, 1);
  MessageFile.lines.clear();
  ShowTextPageInstant(-1, MessageFile.lines);
  // The sample's name plate and the name's picture go with the viewer: the story's next page
  // has no speaker yet.
  ShowNamePlate(std::string(), -1);
  ResetMessageFileState();
  s.text_on = 0;
  s.scroll_mode = 0;
}

// Makes every graph again from its soft image, then rebuilds the label graphs, reloads the current
// background by name and shows the sprites again.
void MakeCharaGraphs() {
  ViewerCharaState& s = cv();
  for (int k = 0; k < kViewerCharaPictures; ++k) {
    drop_graph(s.graphs[k]);
    if (s.images[k] >= 0) s.graphs[k] = make_graph_from_soft_image(s.images[k]);
  }
  UpdateCharaView(2);
  // The name is copied before the background is released, so the reload still has it.
  const std::string bg = BgName;
  if (!bg.empty()) {
    ReleaseBackground();
    SetBackground(bg, -1);
  }
  SetSprites(-1);
}
