// The open extras viewer page: hit test, hover, clicks, wheel, the enlarged CG with its pan and
// zoom, the scene replay and its return, the music room and the drawing (see viewer.h).
#include <cstdio>

#include "core/arg_fields.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "extras/viewer.h"
#include "extras/viewer_chara.h"
#include "graphics/background.h"
#include "graphics/message_layout.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_loader.h"
#include "graphics/scene_objects.h"
#include "graphics/soft_image_ops.h"
#include "graphics/sprite_definitions.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "graphics/window_menu.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "script/script_cells.h"
#include "script/script_context.h"
#include "script/script_state.h"
#include "script/script_vars.h"
#include "sound/sound.h"

namespace {

int screen_w() { return EngineConfig.ScreenWidth; }
int screen_h() { return EngineConfig.ScreenHeight; }

const std::string& replay_end_item() {
  static const std::string s = utf8_to_sjis("回想終了");
  return s;
}
const std::string& quit_menu() {
  static const std::string s = utf8_to_sjis("終了");
  return s;
}

// A rectangle whose x1 is negative counts as absent and is never hit; the right and bottom edges
// are exclusive, so a point at x == x2 is outside.
bool inside(const ViewerRect& r, int x, int y) { return r.x1 >= 0 && x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2; }

// -1 marks "no handle", so calling this again on a dropped handle does nothing.
void drop_graph(int32_t& g) {
  if (g >= 0) delete_graph(g);
  g = -1;
}
void drop_image(int32_t& i) {
  if (i >= 0) delete_soft_image(i);
  i = -1;
}

// When has_gra is set, field 0 of an item's text is not a picture and the CG variants start at
// field 1; every reset of the variant walk goes through this.
int first_variant_field() { return Viewer.has_gra ? 1 : 0; }

// Ids are 1-based slots of the current set: id 3 reads items[set][2]. Id 0, ids above kViewerItems
// and an invalid current set all give null, which callers treat as "no item".
const ViewerItem* current_item(int id) {
  if (id < 1 || id > kViewerItems) return nullptr;
  int s = Viewer.current_set;
  if (s < 0 || s >= kViewerSets) return nullptr;
  return &Viewer.items[s][id - 1];
}

void end_enlargement() {
  ViewerScreenState& sc = ViewerScreen;
  drop_graph(sc.cg_graph);
  sc.enlarged = 0;
  sc.panning = 0;
  sc.keep_position = 0;
  sc.pan_marker = 0;
  sc.zoom_mode = 0;
}

// The caption image is cleared first, so an id with no item (0 when the pointer leaves every slot)
// leaves a blank caption. The graph is always rebuilt from the image afterwards. CG viewers show
// "seen / count"; other viewers show the item's caption. A nonzero caption_size selects the
// large-text renderer at y 4.
void redraw_caption(int id) {
  ViewerState& v = Viewer;
  if (v.caption_image < 0) return;
  fill_soft_image(v.caption_image, 0, 0, 0, 0);
  const ViewerItem* it = current_item(id);
  if (it) {
    std::string text;
    if (v.type == ViewerCg) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%d / %d", it->seen, it->count);
      text = buf;
    } else {
      text = it->caption;
    }
    if (v.caption_size != 0)
      DrawLargeTextToSoftImage(text, 0, 4, v.caption_size, v.caption_size, 0xFFFFFF, v.caption_image);
    else
      DrawTextToSoftImage(text, 0, 0, EngineConfig.TextWindowLayout[0], v.caption_image);
  }
  drop_graph(v.caption_graph);
  v.caption_graph = make_graph_from_soft_image(v.caption_image);
}

// The next (step 1) or previous (step -1) track that is not limited; the current one when every
// track is limited.
int step_track(int step) {
  // Example: five tracks, current 5, step 1 gives 6, which wraps to 1; if track 1 is limited, the
  // next pass gives 2. The loop makes at most n passes, so it always ends. With no tracks this
  // returns 0, which click_button takes as "change nothing".
  ViewerState& v = Viewer;
  int n = v.track_count;
  if (n <= 0) return 0;
  int t = v.current_track;
  for (int k = 0; k < n; ++k) {
    t += step;
    if (t > n) t = 1;
    if (t < 1) t = n;
    if (!v.track_limited[t - 1]) return t;
  }
  return v.current_track;
}

// Stream state 1 goes to PauseStreamAndStopLoopSE, state 2 goes to ResumeBgmAndLoopSE, and any
// other state leaves the stream alone.
void pause_toggle() {
  if (StreamPlayState == 1)
    PauseStreamAndStopLoopSE();
  else if (StreamPlayState == 2)
    ResumeBgmAndLoopSE();
}

// In state 0 the current track is started, and track 1 is used when none has been chosen yet. In
// state 1 the call is PlayBGM(0). Any other state resumes.
void play_button() {
  ViewerState& v = Viewer;
  if (StreamPlayState == 0) {
    if (v.current_track == 0) v.current_track = 1;
    PlayBGM(v.current_track);
  } else if (StreamPlayState == 1) {
    PlayBGM(0);
  } else {
    ResumeBgmAndLoopSE();
  }
}

void start_scene_replay(const ViewerItem& it) {
  // The text splits at its first '.': "a.b" gives script "a" and label "b"; text with no dot is
  // the script and the label stays empty.
  std::string script = it.text, label;
  size_t dot = sjis_find(it.text, '.');
  if (dot != std::string::npos) {
    script = it.text.substr(0, dot);
    label = it.text.substr(dot + 1);
  }
  // A scene whose script or label is missing is not started: the viewer stays open and the
  // error log names what is missing, after the place of the item in the source of "_view".
  if (CheckListedScene(script, label, "_view", it.source_line) != 0) return;
  ClearBacklog();
  PlayBGM(-500);
  // CloseViewer resets the play state to 0 and deletes the replay menu item. The play state and
  // the menu item are therefore set after it, or the close would undo them.
  CloseViewer();
  SysVar[S_PlayState] = 2;
  // The block and call depths are taken before RunScript enters the scene, so they record the
  // depth the replay has to return to.
  Viewer.return_block_depth = BlockDepth;
  ReplayCallDepth = CallDepth;
  SysVar[S_TextWindowShown] = 0;
  RunScript(script, 1);
  if (!label.empty()) JumpToLabel(label);
  SetBackground("S000", 3);
  // The end-of-replay menu item is added only in screen mode 0. CloseViewer deletes it again when
  // the viewer closes at the replay's end.
  if (ScreenMode == 0) add_menu_item(replay_end_item(), quit_menu());
  GameMode = 1;
}

// Music buttons by id: 51 and 52 step the track forward and back, 53 closes the viewer, 54 toggles
// pause, 55 is play, and 60 calls PlayBGM(0).
void click_music_button(int id) {
  ViewerState& v = Viewer;
  int n = v.item_count;
  switch (id) {
    case 51:
    case 52:
      if (n <= 0) break;
      // Steps over all item_count tracks and wraps: with n = 10, track 10 plus 1 becomes 1. Unlike
      // step_track, limited tracks are not skipped here.
      v.current_track += id == 51 ? 1 : -1;
      if (v.current_track > n) v.current_track = 1;
      if (v.current_track < 1) v.current_track = n;
      PlayBGM(v.current_track);
      break;
    case 53: PlayBGM(0); CloseViewer(); break;
    case 54: pause_toggle(); break;
    case 55: play_button(); break;
    case 60: PlayBGM(0); break;
    default: break;
  }
}

void click_button(int id) {
  ViewerState& v = Viewer;
  switch (id) {
    case 51:
    case 52:
      if (v.set_count <= 0) break;
      // The set index wraps: with 3 sets, set 2 plus 1 becomes 0 and set 0 minus 1 becomes 2. The
      // panels are then rebuilt for the new set.
      v.current_set += id == 51 ? 1 : -1;
      if (v.current_set >= v.set_count) v.current_set = 0;
      if (v.current_set < 0) v.current_set = v.set_count - 1;
      ViewerPageSlide(id == 51 ? 1 : -1);
      BuildViewerPanels();
      break;
    // Does the same as a right click on the open viewer in HandleViewerClick.
    case 53: PlayBGM(-500); CloseViewer(); break;
    case 54: pause_toggle(); break;
    case 55: play_button(); break;
    case 56: ViewerCharaView.hidden = 1; break;
    case 58:
    case 59: {
      // Id 59 steps forward and id 58 steps back over tracks that are not limited.
      int t = step_track(id == 59 ? 1 : -1);
      if (t != 0) {
        v.current_track = t;
        PlayBGM(t);
      }
      break;
    }
    case 60: PlayBGM(0); break;
    default: break;
  }
}

// The completion digits' cell size (strip width, strip height / 10).
void digit_cell(int* w, int* h) {
  *w = *h = 0;
  // Digits 0 to 9 are stacked in one vertical strip, so a 20 x 300 strip gives 20 x 30 cells. When
  // the size query fails, both values stay 0 and DrawDigits draws nothing.
  if (get_graph_size(Viewer.digit_graph, w, h) != 0) return;
  *h /= 10;
}

// Draws the w x h cell at (x, y) of a sheet with an opacity.
void draw_cell(int sheet, int x, int y, int w, int h, int opacity) {
  // The source and destination share (x, y), so the sheet has to be laid out like the screen
  // itself. A glow of 16 x 16 = 256 is clamped to 255.
  if (sheet < 0 || opacity <= 0) return;
  set_blend_mode(1, opacity > 255 ? 255 : opacity);
  draw_graph_part(x + ScreenOffsetX, y + ScreenOffsetY, x, y, w, h, sheet, 1);
}

void draw_enlarged() {
  ViewerScreenState& sc = ViewerScreen;
  ViewerState& v = Viewer;
  const int W = screen_w(), H = screen_h();
  const int ox = ScreenOffsetX, oy = ScreenOffsetY;
  set_blend_mode(1, 255);
  // pan_marker 6 draws the zoom view; any other nonzero marker draws the pan view; marker 0 draws
  // the grow animation from the thumbnail.
  if (sc.pan_marker == 6) {
    int l, t, r, b;
    AdjustViewerZoomCentre(&l, &t, &r, &b);
    draw_graph_stretched(l + ox, t + oy, r + ox, b + oy, sc.cg_graph, 0);
    return;
  }
  if (sc.pan_marker != 0) {
    if (!sc.panning) return;
    auto clamp = [](int value, int low) {
      if (low > 0) low = 0;  // a picture smaller than the screen stays at 0
      return value < low ? low : (value > 0 ? 0 : value);
    };
    // Keeps the picture's edges on screen: with W = 800 and cg_w = 1200, pan_x stays within -400
    // to 0.
    sc.pan_x = clamp(sc.pan_x + sc.speed_x, W - sc.cg_w);
    sc.pan_y = clamp(sc.pan_y + sc.speed_y, H - sc.cg_h);
    draw_graph(sc.pan_x + ox, sc.pan_y + oy, sc.cg_graph, 0);
    return;
  }
  // enlarged counts up to 16 once per drawn frame, so the grow animation takes 16 frames and then
  // holds the full-screen rectangle.
  if (sc.enlarged < 16) ++sc.enlarged;
  int i = sc.enlarged_item - 1;
  int x = i >= 0 && i < kViewerItems ? v.item_x[i] : 0, y = i >= 0 && i < kViewerItems ? v.item_y[i] : 0;
  int l, t, r, b;
  ViewerGrowRect(sc.enlarged, x, y, v.thumb_w, v.thumb_h, &l, &t, &r, &b);
  draw_graph_stretched(l + ox, t + oy, r + ox, b + oy, sc.cg_graph, 0);
}

// A counter above 0 drops by step per frame and stops at 0; a nonzero fade_type drops it to 0 at
// once. A glow of 16 with step 2 fades out in 8 frames.
void fade(int32_t& counter, int step) {
  if (counter <= 0) return;
  counter = Viewer.fade_type ? 0 : counter - step;
  if (counter < 0) counter = 0;
}

}  // namespace

// Maps the pointer's distance from the screen centre to a pan speed. Distances under 30 give a
// dead zone of 0, and the result keeps the sign of d: d = -95 gives -16 and d = 45 gives 2.
int ViewerPanSpeed(int d) {
  int a = d < 0 ? -d : d;
  int s = 0;
  if (a >= 110)
    s = 32;
  else if (a >= 90)
    s = 16;
  else if (a >= 70)
    s = 8;
  else if (a >= 50)
    s = 4;
  else if (a >= 30)
    s = 2;
  return d < 0 ? -s : s;
}

// Interpolates from the thumbnail rectangle at k = 0 to the full screen at k = 16. With W = 800, x
// = 100, w = 200 and k = 8: l = 8*100/16 = 50 and r = 500*8/16 + 300 = 550. At k = 16 the result
// is l = 0 and r = W.
void ViewerGrowRect(int k, int x, int y, int w, int h, int* l, int* t, int* r, int* b) {
  const int W = screen_w(), H = screen_h();
  *l = (16 - k) * x / 16;
  *t = (16 - k) * y / 16;
  *r = (W - x - w) * k / 16 + x + w;
  *b = (H - y - h) * k / 16 + y + h;
}

void AdjustViewerZoomCentre(int* l, int* t, int* r, int* b) {
  ViewerScreenState& sc = ViewerScreen;
  const int W = screen_w(), H = screen_h();
  // zoom is in thousandths, so 1000 is 1:1. The 64-bit product keeps the coordinate times zoom
  // from overflowing.
  const int64_t z = sc.zoom;
  for (int n = 0;; ++n) {
    *l = static_cast<int>(W / 2 - sc.centre_x * z / 1000);
    *r = static_cast<int>((sc.cg_w - sc.centre_x) * z / 1000 + W / 2);
    *t = static_cast<int>(H / 2 - sc.centre_y * z / 1000);
    *b = static_cast<int>((sc.cg_h - sc.centre_y) * z / 1000 + H / 2);
    // The centre moves one pixel per pass until the scaled picture leaves no gap at any screen
    // edge, or after 500 passes. Example: W = 800, cg_w = 1600, zoom 500, centre_x 800 gives l = 0
    // and r = 800, so nothing moves.
    if (n >= 500) break;
    if (*l >= 1)
      ++sc.centre_x;
    else if (*t >= 1)
      ++sc.centre_y;
    else if (*r < W)
      --sc.centre_x;
    else if (*b < H)
      --sc.centre_y;
    else
      break;
  }
}

// Ids are: items 1 to kViewerItems, buttons 51 upward, page buttons 70 upward, set buttons 80
// upward, and after those the chara hit test. Items are tested first, so an item wins where it
// overlaps a button.
int ViewerHitTest(int x, int y) {
  ViewerState& v = Viewer;
  for (int i = 0; i < kViewerItems; ++i) {
    const ViewerItem* it = current_item(i + 1);
    // Only items in state 2 or 3 that sit in a placed slot can be hit.
    if (!it || (it->state != 2 && it->state != 3) || v.item_x[i] < 0) continue;
    if (x >= v.item_x[i] && x < v.item_x[i] + v.thumb_w && y >= v.item_y[i] && y < v.item_y[i] + v.thumb_h)
      return i + 1;
  }
  const bool panels_gone = v.type == ViewerChara && ViewerCharaView.hidden && ViewerCharaView.scroll;
  for (int k = 0; k <= 10 && !panels_gone; ++k)
    if (inside(v.buttons[k], x, y)) return 51 + k;
  for (int k = 0; k < kViewerPageButtons; ++k)
    if (inside(v.page_buttons[k], x, y)) return 70 + k;
  for (int k = 0; k < kViewerSets; ++k)
    if (inside(v.set_buttons[k], x, y)) return 80 + k;
  return CharaHitTest(x, y);
}

int UpdateViewerHover() {
  ViewerScreenState& sc = ViewerScreen;
  ViewerState& v = Viewer;
  if (CharaHoverDrag()) return 0;
  // While a pan picture is moving, the pointer only steers the speeds and the hover stays as it
  // was. A pointer above the centre gives a positive speed_y, so pan_y grows toward 0.
  if (sc.enlarged && sc.pan_marker >= 1 && sc.pan_marker <= 4 && sc.panning) {
    sc.speed_y = ViewerPanSpeed(screen_h() / 2 - MouseY);
    sc.speed_x = ViewerPanSpeed(screen_w() / 2 - MouseX);
    return 0;
  }
  sc.pointer_x = MouseX;
  sc.pointer_y = MouseY;
  // While a CG is enlarged, the hover and the caption stay frozen.
  if (sc.enlarged) return 0;
  int id = ViewerHitTest(MouseX, MouseY);
  // Caption redraw and sound happen only on a change of target; the sound is played only when the
  // pointer lands on something.
  if (id == sc.hover) return 0;
  if (v.type == ViewerCg || v.type == ViewerScene) redraw_caption(id);
  sc.hover = id;
  if (id != 0) PlaySystemSE(4);
  return 0;
}

// Returns 1 when the click was used. The target comes from sc.hover, not from the pointer, so
// UpdateViewerHover must have run for the current pointer position first.
int HandleViewerClick(int flags) {
  ViewerScreenState& sc = ViewerScreen;
  ViewerState& v = Viewer;
  if (v.type == ViewerChara && ViewerCharaView.hidden) {
    // Hidden panels come back with a click (in scroll mode only with a right click).
    if (!ViewerCharaView.scroll || (flags & 2)) ViewerCharaView.hidden = 0;
    return 1;
  }
  if (sc.enlarged) {
    if (flags & 2) {
      // Does what end_enlargement does and also rewinds the variant field. A hover of -1 then
      // makes the hover pass take the pointer's current target as new and redraw the caption.
      drop_graph(sc.cg_graph);
      sc.field = first_variant_field();
      sc.enlarged = 0;
      sc.panning = 0;
      sc.keep_position = 0;
      sc.pan_marker = 0;
      sc.zoom_mode = 0;
      sc.hover = -1;
      UpdateViewerHover();
    } else if (flags & 1) {
      NextViewerCgVariant();
    }
    return 1;
  }
  if (flags & 2) {
    PlayBGM(-500);
    CloseViewer();
    return 1;
  }
  if (!(flags & 1)) return 0;
  int id = sc.hover;
  if (id >= 1 && id <= kViewerItems) {
    const ViewerItem* it = current_item(id);
    if (v.type == ViewerCg && it) {
      sc.zoom_mode = sc.zoom_started = 0;
      sc.pan_marker = sc.panning = sc.keep_position = 0;
      sc.enlarged = 1;
      sc.enlarged_item = id;
      // Without loop the variant walk always starts at the first field; with loop a field left
      // from before is kept unless it lies below the first field.
      if (!v.loop || sc.field < first_variant_field()) sc.field = first_variant_field();
      NextViewerCgVariant();
    } else if (v.type == ViewerScene && it) {
      // start_scene_replay receives a copy taken here, before the viewer closes. The hover is
      // cleared first, because start_scene_replay returns without closing when the scene check
      // fails.
      ViewerItem copy = *it;
      sc.hover = 0;
      start_scene_replay(copy);
      return 1;
    } else if (v.type == ViewerMusic) {
      PlayBGM(id);
      v.current_track = id;
    }
    sc.hover = 0;
    return 1;
  }
  if (id >= 51 && id <= 69) {
    if (v.type == ViewerMusic)
      click_music_button(id);
    else
      click_button(id);
    return 1;
  }
  if (id >= 70 && id <= 79) {
    // A page button reopens the viewer on page id - 70.
    CloseViewer();
    OpenViewerPage(id - 70);
    return 1;
  }
  if (id >= 80 && id <= 119) {
    int s = id - 80;
    // A set button beyond set_count uses up the click and changes nothing.
    if (s < v.set_count) {
      v.current_set = s;
      BuildViewerPanels();
    }
    return 1;
  }
  if (id >= 120 && id <= 136) {
    CharaClick(id);
    return 1;
  }
  return 0;
}

// Whatever the button, releasing it ends the chara scroll drag and lets the event pass on (returns
// 0).
int HandleViewerMouseUp(int) {
  ViewerCharaView.scroll_mode = 0;
  return 0;
}

void HandleViewerWheel() {
  ViewerScreenState& sc = ViewerScreen;
  // The chara view gets the wheel first. After that, zoom mode 2 is the only case that reacts.
  if (MouseWheel != 0 && CharaWheel()) return;
  if (MouseWheel == 0 || sc.zoom_mode != 2 || sc.cg_w <= 0) return;
  // fit is the zoom at which the picture's width equals the screen's: W = 800 and cg_w = 1600 give
  // 500. Each notch moves the zoom by 100, and the result stays between fit and 1000.
  const int fit = static_cast<int>(static_cast<int64_t>(screen_w()) * 1000 / sc.cg_w);
  if (MouseWheel > 0) {
    sc.zoom -= 100;
    if (sc.zoom < fit) sc.zoom = fit;
  } else {
    sc.zoom += 100;
    if (sc.zoom > 1000) sc.zoom = 1000;
  }
}

void StepViewerScroll() {}

void ViewerPageSlide(int) {}

// Returns 0 when a graph was made and 1 otherwise. The old CG graph is dropped first, so a failed
// call leaves no CG graph at all.
int ShowViewerCg(const std::string& name) {
  ViewerScreenState& sc = ViewerScreen;
  drop_graph(sc.cg_graph);
  if (name.empty() || !IsViewerCgSeen(name)) return 1;
  int image = -1;
  bool owned = false;
  // A '#' name is a composite: the name line is found case-insensitively, the next line is the
  // base, and up to six part lines follow. The walk stops at the list's end, at an empty line, or
  // at a line starting with '#'.
  if (name[0] == '#') {
    int idx = -1;
    for (size_t i = 0; i < BgDefinitions.size(); ++i)
      if (sjis_equal_nocase(BgDefinitions[i], name)) {
        idx = static_cast<int>(i);
        break;
      }
    if (idx < 0 || static_cast<size_t>(idx) + 1 >= BgDefinitions.size()) return 1;
    image = LoadImageByName(GetParam(BgDefinitions[idx + 1], 0));
    if (image < 0) return 1;
    owned = true;
    for (int k = 2; k <= 7; ++k) {
      size_t at = static_cast<size_t>(idx) + k;
      if (at >= BgDefinitions.size() || BgDefinitions[at].empty() || BgDefinitions[at][0] == '#') break;
      const std::string& line = BgDefinitions[at];
      int part = LoadImageByName(GetParam(line, 0));
      BlendSoftImageNoClip(image, GetParamCoord(line, 1), GetParamCoord(line, 2), part);
      if (part >= 0) delete_soft_image(part);
    }
  } else {
    image = LoadImageCached(name);
    if (image < 0) return 1;
  }
  get_soft_image_size(image, &sc.cg_w, &sc.cg_h);
  sc.cg_graph = make_graph_from_soft_image(image);
  // Only the composed image is deleted here; a picture from LoadImageCached is left to its cache.
  if (owned) delete_soft_image(image);
  return 0;
}

void NextViewerCgVariant() {
  ViewerScreenState& sc = ViewerScreen;
  ViewerState& v = Viewer;
  const ViewerItem* it = current_item(sc.enlarged_item);
  if (!it) {
    end_enlargement();
    return;
  }
  const int W = screen_w(), H = screen_h();
  // The variant fields come from the item's text, starting at sc.field. An empty field, or one
  // past kViewerMaxVariantField, ends the walk. In loop mode the walk rewinds to the first field;
  // otherwise the enlargement ends.
  if (sc.field < first_variant_field()) sc.field = first_variant_field();
  // Each pass advances the field, so the walk ends within the item's fields.
  for (int guard = 0; guard <= kViewerMaxVariantField + 1; ++guard) {
    std::string field = sc.field <= kViewerMaxVariantField ? GetParam(it->text, sc.field) : std::string();
    sc.pan_marker = 0;
    if (field.empty()) {
      if (v.loop) {
        sc.field = first_variant_field();
      } else {
        end_enlargement();
        sc.hover = -1;
        UpdateViewerHover();
      }
      return;
    }
    sc.zoom_mode = 0;
    int pan = 0, zoom = 0;
    std::string name = StripViewerMarkers(field, &pan, &zoom);
    sc.zoom_mode = zoom;
    if (pan != 0) {
      sc.pan_marker = pan;
      if (IsViewerCgSeen(name)) {
        // The first click on a pan field starts panning without advancing the field. The next
        // click finds panning set, stops it, keeps the position and moves on. An unseen pan
        // picture is skipped.
        if (!sc.panning) {
          ShowViewerCg(name);
          sc.panning = 1;
          if (!sc.keep_position) {
            int px = W / 2, py = H / 2;
            // The picture starts at the edge opposite its travel, and the pointer is put 50 px off
            // the centre so ViewerPanSpeed yields 4 at once. Marker 1, for example, sits
            // bottom-aligned with the pointer above the centre, so speed_y is +4 and the picture
            // scrolls toward its top.
            switch (pan) {
              case 1: sc.pan_x = 0, sc.pan_y = H - sc.cg_h, py = H / 2 - 50; break;
              case 2: sc.pan_x = 0, sc.pan_y = 0, py = H / 2 + 50; break;
              case 3: sc.pan_x = 0, sc.pan_y = 0, px = W / 2 + 50; break;
              default: sc.pan_x = W - sc.cg_w, sc.pan_y = 0, px = W / 2 - 50; break;
            }
            sc.speed_x = sc.speed_y = 0;
            set_mouse_position(px + ScreenOffsetX, py + ScreenOffsetY);
            MouseX = px;
            MouseY = py;
          }
          return;
        }
        sc.panning = 0;
        sc.keep_position = 1;
      }
      ++sc.field;
      continue;
    }
    if (zoom != 0) {
      ++sc.field;
      if (ShowViewerCg(name) == 0) {
        sc.pan_marker = 6;
        // Only the first zoom field of a run centres the picture and sets the zoom: fit width in
        // mode 2, capped at 1000, and otherwise 1000. Later zoom fields keep the centre and zoom,
        // except that mode 1 forces 1000 again.
        if (!sc.zoom_started) {
          sc.zoom_started = 1;
          sc.centre_x = sc.cg_w / 2;
          sc.centre_y = sc.cg_h / 2;
          sc.zoom = zoom == 2 && sc.cg_w > 0 ? static_cast<int>(static_cast<int64_t>(W) * 1000 / sc.cg_w) : 1000;
          if (sc.zoom > 1000) sc.zoom = 1000;
        }
        if (zoom == 1) sc.zoom = 1000;
        return;
      }
      continue;
    }
    ++sc.field;
    // A plain picture that fails to load is skipped and the next field is tried.
    if (ShowViewerCg(name) == 0) return;
  }
  // This point is reached only when every pass failed to show a picture.
  end_enlargement();
}

void DrawDigits(int value, int digits, int x, int y) {
  int w, h;
  digit_cell(&w, &h);
  if (w <= 0 || h <= 0) return;
  // Digit counts outside 1 to 4 become 3, and the value is held between 0 and 9999. The number is
  // right-aligned with leading spaces, which are skipped: 7 with 3 digits draws one cell at x +
  // 2w.
  if (digits < 1 || digits > 4) digits = 3;
  if (value < 0) value = 0;
  if (value > 9999) value = 9999;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%*d", digits, value);
  for (int i = 0; buf[i]; ++i) {
    if (buf[i] < '0' || buf[i] > '9') continue;
    draw_graph_part(x + i * w + ScreenOffsetX, y + ScreenOffsetY, 0, (buf[i] - '0') * h, w, h, Viewer.digit_graph, 1);
  }
}

void DrawViewer() {
  ViewerState& v = Viewer;
  ViewerScreenState& sc = ViewerScreen;
  if (!v.open) return;
  if (v.type == ViewerChara) {
    DrawCharaView();
    return;
  }
  const int ox = ScreenOffsetX, oy = ScreenOffsetY;
  ++sc.draw_counter;
  set_blend_mode(1, 255);
  if (v.base_graph >= 0) draw_graph(ox, oy, v.base_graph, 0);
  // When per_mx is negative, a percentage is drawn (seen_total * 100 / total, computed in 64 bits
  // so the product cannot overflow). Otherwise two numbers are drawn, both padded to the width of
  // total: a total of 250 gives 3 digits each.
  if ((v.type == ViewerCg || v.type == ViewerScene) && v.per_x > 0 && v.per_mode != 1) {
    if (v.per_mx < 0) {
      DrawDigits(v.total > 0 ? static_cast<int>(static_cast<int64_t>(v.seen_total) * 100 / v.total) : 0, 3, v.per_x,
                 v.per_y);
    } else {
      int n = v.total >= 1000 ? 4 : v.total >= 100 ? 3 : v.total >= 10 ? 2 : 1;
      DrawDigits(v.seen_total, n, v.per_x, v.per_y);
      DrawDigits(v.total, n, v.per_mx, v.per_my);
    }
  }
  if ((v.type == ViewerCg || v.type == ViewerScene) && v.caption_x != 0 && v.caption_graph >= 0)
    draw_graph(v.caption_x + ox, v.caption_y + oy, v.caption_graph, 1);
  // The enlarged CG is drawn over the base and caption, and the items and buttons are left out.
  if (sc.enlarged) {
    draw_enlarged();
    set_blend_mode(1, 255);
    return;
  }
  // Highlights come from the extra sheet when there is one, and from the hover sheet otherwise.
  const int sheet = v.extra_graph >= 0 ? v.extra_graph : v.hover_graph;
  if (v.track_count > 0 && v.current_track >= 1 && v.current_track <= v.track_count)
    draw_graph(v.track_x + ox, v.track_y + oy, v.track_graphs[v.current_track - 1], 1);
  for (int i = 0; i < kViewerItems; ++i) {
    if (v.item_x[i] < 0) continue;
    // A hovered slot glows at full strength (16 x 16, clamped to 255). Once left, an item fades by
    // 1 per frame over 16 frames; buttons fade by 2.
    if (sc.hover == i + 1) sc.item_glow[i] = 16;
    draw_cell(sheet, v.item_x[i], v.item_y[i], v.thumb_w, v.thumb_h, sc.item_glow[i] * 16);
    if (sc.hover != i + 1) fade(sc.item_glow[i], 1);
  }
  auto draw_rect = [&](const ViewerRect& r, int graph, int opacity) {
    if (r.x1 < 0) return;
    draw_cell(graph, r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1, opacity);
  };
  for (int k = 0; k < kViewerButtons; ++k) {
    if (v.buttons[k].x1 < 0) continue;
    if (sc.hover == 51 + k) sc.button_glow[k] = 16;
    draw_rect(v.buttons[k], sheet, sc.button_glow[k] * 16);
    if (sc.hover != 51 + k) fade(sc.button_glow[k], 2);
  }
  for (int k = 0; k < kViewerSets; ++k) {
    if (v.set_buttons[k].x1 < 0) continue;
    if (k == v.current_set) draw_rect(v.set_buttons[k], v.hover_graph, 255);
    if (sc.hover == 80 + k) sc.set_glow[k] = 16;
    draw_rect(v.set_buttons[k], sheet, sc.set_glow[k] * 16);
    if (sc.hover != 80 + k) fade(sc.set_glow[k], 2);
  }
  for (int k = 0; k < kViewerPageButtons; ++k) {
    if (v.page_buttons[k].x1 < 0) continue;
    if (k == v.page) draw_rect(v.page_buttons[k], sheet, 255);
    if (sc.hover == 70 + k) sc.page_glow[k] = 16;
    draw_rect(v.page_buttons[k], sheet, sc.page_glow[k] * 16);
    if (sc.hover != 70 + k) fade(sc.page_glow[k], 2);
  }
  if (v.type == ViewerMusic) {
    int n = SysVar[S_CurrentBgmNumber];
    if (n >= 1 && n <= kViewerItems && v.item_x[n - 1] >= 0) {
      // draw_counter & 63 runs as a triangle wave 0..31..0, so the playing track's cell pulses
      // between 0 and 248 opacity. The pulse also lights button 4 (id 55) in stream state 1 and
      // button 3 (id 54) in state 2.
      int p = sc.draw_counter & 63;
      if (p > 31) p = 63 - p;
      draw_cell(v.hover_graph, v.item_x[n - 1], v.item_y[n - 1], v.thumb_w, v.thumb_h, p * 8);
      if (StreamPlayState == 1) draw_rect(v.buttons[4], v.hover_graph, p * 8);
      if (StreamPlayState == 2) draw_rect(v.buttons[3], v.hover_graph, p * 8);
    }
  }
  set_blend_mode(1, 255);
}

void MakeViewerGraphs() {
  ViewerState& v = Viewer;
  if (v.type == ViewerChara) {
    MakeCharaGraphs();
    return;
  }
  // The enlarged CG graph is dropped here, so the enlargement has to end before every graph is
  // rebuilt from its soft image. A track without an image keeps -1.
  end_enlargement();
  for (int32_t* g : {&v.base_graph, &v.hover_graph, &v.extra_graph, &v.digit_graph}) drop_graph(*g);
  v.base_graph = v.base_image >= 0 ? make_graph_from_soft_image(v.base_image) : -1;
  v.hover_graph = v.hover_image >= 0 ? make_graph_from_soft_image(v.hover_image) : -1;
  v.extra_graph = v.extra_image >= 0 ? make_graph_from_soft_image(v.extra_image) : -1;
  v.digit_graph = v.digit_image >= 0 ? make_graph_from_soft_image(v.digit_image) : -1;
  for (int k = 0; k < kViewerTracks; ++k) {
    drop_graph(v.track_graphs[k]);
    if (v.track_images[k] >= 0) v.track_graphs[k] = make_graph_from_soft_image(v.track_images[k]);
  }
  if (v.caption_image >= 0) {
    drop_graph(v.caption_graph);
    v.caption_graph = make_graph_from_soft_image(v.caption_image);
  }
}

void CloseViewer() {
  ViewerState& v = Viewer;
  // The replay menu item is deleted even when the viewer is already closed, which is how it goes
  // away when a replay ends.
  delete_menu_item(replay_end_item());
  const bool was_open = v.open != 0;
  // Graphs and images are freed only on the first close, so a second call skips straight to the
  // state resets below.
  if (v.open) {
    v.open = 0;
    if (v.type == ViewerChara) CloseCharaView();
    for (int32_t* g : {&v.caption_graph, &v.digit_graph, &v.base_graph, &v.hover_graph, &v.extra_graph}) drop_graph(*g);
    for (int32_t* i : {&v.caption_image, &v.digit_image, &v.base_image, &v.hover_image, &v.extra_image}) drop_image(*i);
    for (int k = 0; k < kViewerTracks; ++k) {
      drop_graph(v.track_graphs[k]);
      drop_image(v.track_images[k]);
    }
    drop_graph(ViewerScreen.cg_graph);
    ViewerScreen.enlarged = 0;
  }
  SysVar[S_SaveLockLevel] = 2;
  UpdateMenuItemStates(2);
  SetBackground("S000", 1);
  // A viewer that is already closed (the end of a replay) leaves another mode to its own close.
  if (was_open || GameMode == 5) GameMode = 1;
  SysVar[S_PlayState] = 0;
}
