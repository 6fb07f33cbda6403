// The extras viewer's definition file, pages, CG index and page pictures (see viewer.h).
#include <cstdio>

#include "core/arg_fields.h"
#include "core/mode_cells.h"
#include "extras/viewer.h"
#include "extras/viewer_chara.h"
#include "graphics/background.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_loader.h"
#include "graphics/scene_objects.h"
#include "graphics/soft_image_ops.h"
#include "graphics/text_renderers.h"
#include "graphics/transitions.h"
#include "platform/graph.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "script/script_context.h"
#include "script/script_state.h"
#include "script/script_vars.h"
#include "sound/sound.h"

// Global state of the open page. ReadViewerPage refills most of it for each page, but some fields
// are kept from one page to the next. These include last_page and last_set, and also music, loop,
// fade_type, plate, plate2, thumb sizes and sabun positions, which only a later entry overwrites.
// ResetViewerState clears all of them.
ViewerState Viewer;
ViewerCharaState ViewerCharaView;

// A handle of -1 means no picture. free_image and the >= 0 checks rely on this.
ViewerCharaState::ViewerCharaState() {
  for (int i = 0; i < kViewerCharaPictures; ++i) images[i] = graphs[i] = -1;
}
ViewerScreenState ViewerScreen;
// A track_limit_flag of -1 means no flag limits the track. ReadViewerPage only tests flags that
// are >= 0.
ViewerState::ViewerState() {
  for (int i = 0; i < kViewerItems; ++i) item_x[i] = item_y[i] = -1;
  for (int i = 0; i < kViewerTracks; ++i) track_images[i] = track_graphs[i] = -1, track_limit_flag[i] = -1;
}

namespace {

// The seven markers are converted to Shift-JIS once and kept. StripViewerMarkers depends on their
// order: indexes 0..3 give pan 1..4, index 5 gives zoom 2, index 6 gives zoom 1, and index 4 is
// only removed.
const std::vector<std::string>& markers() {
  static const std::vector<std::string> m = {utf8_to_sjis("↑"), utf8_to_sjis("↓"), utf8_to_sjis("→"),
                                             utf8_to_sjis("←"), utf8_to_sjis("○"), utf8_to_sjis("◎"),
                                             utf8_to_sjis("□")};
  return m;
}

// Position of a whole character sequence in s, walking by characters (never inside one).
size_t find_chars(const std::string& s, const std::string& what) {
  for (size_t i = 0; i < s.size(); i = sjis_next(s, i))
    if (s.compare(i, what.size(), what) == 0) return i;
  return std::string::npos;
}

bool is_header(const std::string& line) { return !line.empty() && line[0] == ':'; }

// Key and arguments of an entry line; the key is empty without a colon.
void split_entry(const std::string& line, std::string& key, std::string& args) {
  // The line is split at the first colon found by sjis_find. For "NEXT:..." the key is "NEXT" and
  // args is the rest. A header line such as ":VIEW_2" gives an empty key, which read_sets treats
  // as the end of the set blocks.
  size_t colon = sjis_find(line, ':');
  if (colon == std::string::npos) {
    key.clear();
    args.clear();
    return;
  }
  key = line.substr(0, colon);
  args = line.substr(colon + 1);
}

// At most nine digits are allowed, so the value always fits in an int (999999999 < 2147483647). An
// empty string is false.
bool all_digits(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The page a VIEWER n opens: n, else the last page used, else 1.
int viewer_page_number(int n) {
  // Worked cases: n=0 with last_page 3 gives 3; n=0 on the first open gives 1; a negative n or one
  // at or above kViewerPages gives 1. The result is never 0, so the common section ":VIEW_0" can't
  // be opened as a page.
  const int page = n != 0 ? n : (Viewer.last_page != 0 ? Viewer.last_page : 1);
  return page < 0 || page >= kViewerPages ? 1 : page;
}

// For page 3 this is ":VIEW_3". find_line compares whole lines, so the header must match exactly.
std::string page_header(int page) { return ":VIEW_" + std::to_string(page); }

// Returns the index of the first line that equals text exactly, or -1 when none does.
int find_line(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return static_cast<int>(i);
  return -1;
}

// The block after a header line: its entry lines up to "}" (or, for a block left open, up to the
// next header). Returns the index after the block.
size_t read_block(const std::vector<std::string>& lines, size_t at, std::vector<std::string>& out) {
  // Lines before "{" are skipped. If a header comes first, its index is returned with out empty.
  // If there is no "{" at all, lines.size() is returned.
  out.clear();
  while (at < lines.size() && lines[at] != "{") {
    if (is_header(lines[at])) return at;
    ++at;
  }
  if (at >= lines.size()) return at;
  for (++at; at < lines.size(); ++at) {
    // The returned index is the line after "}", which is where read_sets starts looking for set
    // blocks.
    if (lines[at] == "}") return at + 1;
    if (is_header(lines[at])) return at;
    out.push_back(lines[at]);
  }
  return at;
}

ViewerRect rect_of(const std::string& args) {
  ViewerRect r;
  r.x1 = GetParamCoord(args, 0);
  r.y1 = GetParamCoord(args, 1);
  r.x2 = GetParamCoord(args, 2);
  r.y2 = GetParamCoord(args, 3);
  return r;
}

// The arguments are kept as they are. BuildViewerPanels later picks fields 0, 1 and 2 from them
// with GetParam.
std::string triple_of(const std::string& args) { return args; }

// Handles keys of ":VIEW_0", and also page-block keys that read_page_entry doesn't know. A page
// can therefore override the common ones, because the common block is read first. Slot 7 of
// buttons is shared by TR_PREV and BTN_SP2, so the entry read last wins.
void read_common_entry(const std::string& key, const std::string& args) {
  ViewerState& v = Viewer;
  // M0..M9 go to page_buttons, indexed by their single digit.
  if (key.size() == 2 && key[0] == 'M' && key[1] >= '0' && key[1] <= '9') {
    v.page_buttons[key[1] - '0'] = rect_of(args);
  } else if (key == "TRACKS") {
    v.track_x = GetParamCoord(args, 0);
    v.track_y = GetParamCoord(args, 1);
    v.track_count = 0;
    // Track names start at field 2. The count stops at the first empty name and never exceeds
    // kViewerTracks.
    for (int k = 0; k < kViewerTracks; ++k) {
      std::string name = GetParam(args, 2 + k);
      if (name.empty()) break;
      v.track_names[k] = name;
      v.track_count = k + 1;
    }
  } else if (key == "TR_LIMITED") {
    int n = GetParamInt(args, 0);
    // n is a 1-based track number. Numbers outside 1..kViewerTracks are ignored.
    if (n >= 1 && n <= kViewerTracks) v.track_limit_flag[n - 1] = GetParamInt(args, 1);
  } else if (key == "TR_PREV") {
    v.buttons[7] = rect_of(args);
  } else if (key == "TR_NEXT") {
    v.buttons[8] = rect_of(args);
  } else if (key == "STOP") {
    v.buttons[9] = rect_of(args);
  } else if (key == "PAUSE") {
    v.buttons[3] = rect_of(args);
  } else if (key == "PLAY") {
    v.buttons[4] = rect_of(args);
  }
}

void read_page_entry(const std::string& key, const std::string& args) {
  ViewerState& v = Viewer;
  if (key.empty()) return;
  // A purely numeric key is a 1-based item position. item_count is the highest number seen, not
  // the number of lines. For example, "12:..." fills slot 11 and raises item_count to at least 12.
  if (all_digits(key)) {
    int n = GetParamInt(key, 0);
    if (n < 1 || n > kViewerItems) return;
    v.item_x[n - 1] = GetParamCoord(args, 0);
    v.item_y[n - 1] = GetParamCoord(args, 1);
    if (n > v.item_count) v.item_count = n;
    return;
  }
  if (key == "TYPE") {
    v.type = GetParamInt(args, 0);
  } else if (key == "SET") {
    int n = GetParamInt(args, 0);
    // SET is clamped to 0..kViewerSets. read_sets uses it to know how many set blocks to read.
    v.set_count = n < 0 ? 0 : (n > kViewerSets ? kViewerSets : n);
  } else if (key == "GRA") {
    v.page_triple = triple_of(args);
    // has_gra makes field 0 of every item a thumbnail, not a variant, and also turns on thumbnails
    // in BuildViewerPanels.
    v.has_gra = 1;
  } else if (key == "MUSIC") {
    v.music = GetParamInt(args, 0);
  } else if (key == "THM_SIZE") {
    v.thumb_w = GetParamCoord(args, 0);
    v.thumb_h = GetParamCoord(args, 1);
  } else if (key == "NEXT") {
    v.buttons[0] = rect_of(args);
  } else if (key == "PREV") {
    v.buttons[1] = rect_of(args);
  } else if (key == "EXIT") {
    v.buttons[2] = rect_of(args);
  } else if (key == "PAUSE") {
    v.buttons[3] = rect_of(args);
  } else if (key == "PLAY") {
    v.buttons[4] = rect_of(args);
  } else if (key == "STOP") {
    v.buttons[9] = rect_of(args);
  } else if (key == "HIDE") {
    v.buttons[5] = rect_of(args);
  } else if (key == "BTN_SP1") {
    v.buttons[6] = rect_of(args);
  } else if (key == "BTN_SP2") {
    v.buttons[7] = rect_of(args);
  } else if (key == "HELP") {
    v.buttons[10] = rect_of(args);
  } else if (key.size() >= 2 && key.size() <= 3 && key[0] == 'P' && all_digits(key.substr(1))) {
    int n = GetParamInt(key.substr(1), 0);
    if (n >= 1 && n <= kViewerSets) v.set_buttons[n - 1] = rect_of(args);
  } else if (key == "CAPTION") {
    v.caption_x = GetParamCoord(args, 0);
    v.caption_y = GetParamCoord(args, 1);
  } else if (key == "CAP_FONTSIZE") {
    v.caption_size = GetParamTextSize(args, 0);
  } else if (key == "PER_NUM") {
    std::string a = GetParam(args, 0);
    // "100" selects percent pictures (mode 1). Any other non-empty value names the digit strip
    // (mode 2). An empty value leaves the mode unchanged.
    if (a == "100") {
      v.per_mode = 1;
    } else if (!a.empty()) {
      v.per_mode = 2;
      v.per_strip = a;
    }
  } else if (key == "PER_POS") {
    v.per_x = GetParamCoord(args, 0);
    v.per_y = GetParamCoord(args, 1);
  } else if (key == "PER_MPOS") {
    v.per_mx = GetParamCoord(args, 0);
    v.per_my = GetParamCoord(args, 1);
  } else if (key == "SABUN_TYPE") {
    v.sabun_type = GetParamInt(args, 0);
    // This resets the size, so a SABUN_FONTSIZE only takes effect when it comes after SABUN_TYPE
    // in the block.
    v.sabun_size = 0;
  } else if (key == "SABUN_FONTSIZE") {
    v.sabun_size = GetParamTextSize(args, 0);
  } else if (key == "SABUN_FONT") {
    v.sabun_font = GetParam(args, 0);
  } else if (key == "SABUN_POS") {
    v.sabun_x = GetParamCoord(args, 0);
    v.sabun_y = GetParamCoord(args, 1);
  } else if (key == "PLATE") {
    v.plate = GetParam(args, 0);
  } else if (key == "PLATE2") {
    std::string p = GetParam(args, 0);
    if (!p.empty()) v.plate2 = p;
  } else if (key == "LOOP") {
    v.loop = GetParamInt(args, 0);
  } else if (key == "FADETYPE") {
    v.fade_type = GetParamInt(args, 0);
  } else if (key == "CHARA") {
    ViewerCharaState& cv = ViewerCharaView;
    cv.chara_count = 0;
    // Name and prefix pairs are read, at most kViewerCharas - 1 of them, so one slot always stays
    // free for the "none" entry.
    for (int k = 0; k < kViewerCharas - 1; ++k) {
      std::string name = GetParam(args, 2 * k);
      if (name.empty()) break;
      cv.charas[k] = ViewerCharacter();
      cv.charas[k].name = name;
      cv.charas[k].prefix = GetParam(args, 2 * k + 1);
      cv.chara_count = k + 1;
    }
    cv.none_entry = -1;
    // three is cleared for each page and only AXIS_BTN sets it, so the "none" entry is only added
    // when AXIS_BTN comes before CHARA. Example: two named characters with three set give
    // chara_count 3 and none_entry 2.
    if (cv.three) {
      cv.none_entry = cv.chara_count;
      cv.charas[cv.none_entry] = ViewerCharacter();
      cv.charas[cv.none_entry].name = utf8_to_sjis("なし");
      ++cv.chara_count;
    }
  } else if (key == "CHR_PANEL") {
    ViewerCharaView.panel_x = GetParamCoord(args, 0);
    ViewerCharaView.panel_y = GetParamCoord(args, 1);
  } else if (key == "CHR_TXT_OFS") {
    ViewerCharaView.text_offset = GetParamCoord(args, 0);
  } else if (key == "CHR_DARK") {
    ViewerCharaView.has_dark = 1;
    for (int k = 0; k < 4; ++k) ViewerCharaView.dark[k] = GetParamInt(args, k);
  } else if (key == "AXIS_BTN") {
    ViewerCharaState& cv = ViewerCharaView;
    cv.three = 1;
    for (int k = 0; k < 3; ++k) cv.axis_x[k] = GetParamCoord(args, k);
    cv.axis_y = GetParamCoord(args, 3);
    cv.axis_w = GetParamCoord(args, 4);
    cv.axis_h = GetParamCoord(args, 5);
  } else if (key == "SCROLL") {
    ViewerCharaView.scroll = GetParamInt(args, 0);
  } else if (key == "CHR_FIX") {
    for (int k = 0; k < 4; ++k) ViewerCharaView.fix[k] = GetParamInt(args, k);
  } else if (key == "TEXTWIN") {
    ViewerCharaView.textwin = rect_of(args);
  } else if (key == "SEL_Y") {
    for (int k = 0; k < 4; ++k) ViewerCharaView.sel_y[k] = GetParamCoord(args, k);
    ViewerCharaView.sel_h = GetParamCoord(args, 4);
  } else if (key == "SEL_X") {
    ViewerCharaView.sel_xl = GetParamCoord(args, 0);
    ViewerCharaView.sel_xlabel = GetParamCoord(args, 1);
    ViewerCharaView.sel_xr = GetParamCoord(args, 2);
    ViewerCharaView.sel_w = GetParamCoord(args, 3);
  } else {
    read_common_entry(key, args);
  }
}

// Empties one set's GRA and all of its item slots. ReadViewerPage runs this for every set before
// reading, so items left over from the previous page never show.
void clear_set(int s) {
  Viewer.set_triple[s].clear();
  for (ViewerItem& it : Viewer.items[s]) it = ViewerItem();
}

// One item line of a set block; source_line is its line in the source of "_view" (-1 unknown).
void read_set_item(int s, int n, const std::string& args, int32_t source_line) {
  ViewerState& v = Viewer;
  if (n < 1 || n > kViewerItems) return;
  ViewerItem& it = v.items[s][n - 1];
  if (v.type == ViewerCg) {
    it = ViewerItem();
    it.text = args;
    it.thumb = StripViewerMarkers(GetParam(args, 0));
    std::vector<std::string> vars = ViewerItemVariants(args, v.has_gra);
    it.count = static_cast<int32_t>(vars.size());
    for (const std::string& name : vars) {
      ++v.total;
      if (IsViewerCgSeen(name)) {
        ++it.seen;
        ++v.seen_total;
      }
    }
    // State 1 means none seen, 3 means all seen and 2 means some seen. Example: 3 variants with 1
    // seen gives 2. An item with no variants has count 0 and seen 0, so it is state 1.
    it.state = it.seen == 0 ? 1 : (it.seen == it.count ? 3 : 2);
  } else if (v.type == ViewerScene) {
    it = ViewerItem();
    // Scene lines are made of flag number, text, caption and thumbnail. The item is state 3 only
    // when that flag is set.
    it.text = GetParam(args, 1);
    it.caption = GetParam(args, 2);
    it.thumb = GetParam(args, 3);
    ++v.total;
    it.state = 1;
    if (TestEFlag(GetParamInt(args, 0))) {
      it.state = 3;
      ++v.seen_total;
    }
  } else if (v.type == ViewerList) {
    it = ViewerItem();
    it.text = GetParam(args, 0);
    it.state = 2;
  }
  // For item types other than the three above, the slot keeps the cleared ViewerItem from
  // clear_set and only gets its source line.
  it.source_line = source_line;
}

// The set blocks after the page block, from line index at.
void read_sets(const std::vector<std::string>& lines, size_t at, const std::vector<int>* line_numbers) {
  ViewerState& v = Viewer;
  int s = -1;
  int counter = 1;
  bool in_block = false;
  std::string key, args;
  for (; at < lines.size(); ++at) {
    const std::string& line = lines[at];
    if (line.empty()) continue;
    if (line == "{") {
      if (s + 1 >= v.set_count) return;
      ++s;
      in_block = true;
      counter = 1;
      continue;
    }
    if (line == "}") {
      in_block = false;
      if (s + 1 >= v.set_count) return;
      continue;
    }
    split_entry(line, key, args);
    if (key.empty()) return;
    // Entry lines outside a block are skipped. Music pages read no items at all.
    if (!in_block || s < 0) continue;
    if (v.type == ViewerMusic) continue;
    if (v.type == ViewerChara) {
      ViewerCharaState& cv = ViewerCharaView;
      // Set s configures character s. Extra blocks and the "none" entry are skipped.
      if (s >= cv.chara_count || s == cv.none_entry) continue;
      ViewerCharacter& ch = cv.charas[s];
      if (key == "CONDITION") {
        ch.condition = GetParamInt(args, 0);
      } else if (key == "BODY" || key == "FACE") {
        const bool body = key == "BODY";
        int n = 0;
        // BODY and FACE are name and part pairs, at most kViewerCharaParts of them, stopping at
        // the first empty name.
        for (; n < kViewerCharaParts; ++n) {
          std::string name = GetParam(args, 2 * n);
          if (name.empty()) break;
          (body ? ch.body_name : ch.face_name)[n] = name;
          (body ? ch.body_part : ch.face_part)[n] = GetParam(args, 2 * n + 1);
        }
        (body ? ch.body_count : ch.face_count) = n;
      }
      continue;
    }
    if (key == "GRA") {
      v.set_triple[s] = triple_of(args);
    } else if (all_digits(key)) {
      // A key starting with '0' takes the next number of a running counter, which restarts at 1 in
      // each set. So three "0:" lines fill items 1, 2 and 3.
      int n = key[0] == '0' ? counter++ : GetParamInt(key, 0);
      read_set_item(s, n, args, line_numbers != nullptr && at < line_numbers->size() ? (*line_numbers)[at] : -1);
    }
  }
}

// The reader shared by the index and FULLOPEN: calls variant(name) for each type-0 variant and
// flag(e) for each type-1 flag number, in file order. A page header (":VIEW_n", n not 0) opens a
// page block of type 0, which a TYPE line in it changes.
template <typename V, typename F>
void walk_view_file(const std::vector<std::string>& lines, V variant, F flag) {
  int type = -1;
  bool page_block = false;
  int sets_left = 0;
  int thumb = 0;
  std::string key, args;
  for (const std::string& line : lines) {
    if (line.empty() || line == "{") continue;
    if (line == "}") {
      if (page_block) {
        page_block = false;
      } else {
        --sets_left;
        if (sets_left <= 0) type = -1;
      }
      continue;
    }
    if (line[0] == ':' || line[0] == '#') {
      // A page header starts a page block; a page without TYPE is a gallery.
      if (line.compare(0, 6, ":VIEW_") == 0 && line != ":VIEW_0") {
        type = ViewerCg;
        page_block = true;
        sets_left = 0;
        thumb = 0;
      }
      continue;
    }
    split_entry(line, key, args);
    if (key.empty()) continue;
    if (key == "SET") {
      sets_left = GetParamInt(args, 0);
    } else if (key == "TYPE") {
      type = GetParamInt(args, 0);
      page_block = true;
      thumb = 0;
    } else if (key == "GRA") {
      // With GRA on a type-0 page, field 0 is a thumbnail and not a variant, which matches
      // read_set_item.
      if (page_block && type == 0) thumb = 1;
    } else if (key[0] >= '0' && key[0] <= '9' && !page_block) {
      if (type == 0) {
        for (const std::string& name : ViewerItemVariants(args, thumb)) variant(name);
      } else if (type == 1) {
        flag(GetParamInt(args, 0));
      }
    }
  }
}

// Deletes only real handles and always leaves -1, so calling it twice deletes once.
void free_image(int32_t& image) {
  if (image >= 0) delete_soft_image(image);
  image = -1;
}

}  // namespace

// Each marker is removed at its first occurrence only, in marker order. If several pan markers are
// present, the later one in the list sets pan. If both zoom markers are present, zoom ends at 1.
// Null pan or zoom pointers skip those outputs, and the outputs are untouched when no marker is
// found.
std::string StripViewerMarkers(const std::string& field, int* pan, int* zoom) {
  std::string out = field;
  const std::vector<std::string>& m = markers();
  for (size_t k = 0; k < m.size(); ++k) {
    size_t at = find_chars(out, m[k]);
    if (at == std::string::npos) continue;
    out.erase(at, m[k].size());
    if (k < 4 && pan) *pan = static_cast<int>(k) + 1;
    if (k == 5 && zoom) *zoom = 2;
    if (k == 6 && zoom) *zoom = 1;
  }
  return out;
}

// Fields are read from 0, or from 1 when has_gra is set, up to kViewerMaxVariantField, stopping at
// the first empty one. Example: has_gra 1 with fields thumb, a, b gives {a, b} with markers
// stripped.
std::vector<std::string> ViewerItemVariants(const std::string& args, int has_gra) {
  std::vector<std::string> out;
  for (int f = has_gra ? 1 : 0; f <= kViewerMaxVariantField; ++f) {
    std::string field = GetParam(args, f);
    if (field.empty()) break;
    out.push_back(StripViewerMarkers(field));
  }
  return out;
}

// Lists every gallery variant name in file order, keeping duplicates. Scene flags are ignored.
void BuildViewerIndexFromLines(const std::vector<std::string>& lines) {
  ViewerCgIndex.clear();
  walk_view_file(lines, [](const std::string& name) { ViewerCgIndex.push_back(name); }, [](int) {});
}

void BuildViewerIndex() {
  // The index is cleared before the file is read, so a failed read leaves it empty.
  ViewerCgIndex.clear();
  std::vector<std::string> lines;
  if (ReadDefinitionFile("_VIEW", lines) != 0) return;
  BuildViewerIndexFromLines(lines);
}

// Marks every listed CG variant as seen and sets every scene flag named in the file.
void UnlockAllViewerItemsFromLines(const std::vector<std::string>& lines) {
  walk_view_file(lines, [](const std::string& name) { MarkCgSeen(name); }, [](int e) { SetEFlag(e); });
}

void UnlockAllViewerItems() {
  std::vector<std::string> lines;
  if (ReadDefinitionFile("_VIEW", lines) != 0) return;
  UnlockAllViewerItemsFromLines(lines);
}

// Returns 1 when ":VIEW_0" or the page header is missing. In that case the page state is already
// reset, and page and last_page already point at the requested page. Otherwise it reads the common
// block, then the page block, then the set blocks, and returns 0.
int ReadViewerPage(const std::vector<std::string>& lines, int n, const std::vector<int>* line_numbers) {
  ViewerState& v = Viewer;
  const int page = viewer_page_number(n);
  v.page = page;
  v.last_page = page;
  // Reset (the kept values stay).
  for (ViewerRect& r : v.page_buttons) r = ViewerRect();
  for (ViewerRect& r : v.set_buttons) r = ViewerRect();
  for (ViewerRect& r : v.buttons) r = ViewerRect();
  for (int i = 0; i < kViewerItems; ++i) v.item_x[i] = v.item_y[i] = -1;
  v.track_count = 0;
  for (int k = 0; k < kViewerTracks; ++k) v.track_limited[k] = 0, v.track_limit_flag[k] = -1;
  v.item_count = v.set_count = v.type = 0;
  v.sabun_type = v.per_mode = 0;
  v.caption_x = v.caption_y = v.caption_size = 0;
  v.per_x = v.per_y = 0;
  v.per_mx = v.per_my = -1;
  v.per_strip.clear();
  v.sabun_font.clear();
  v.has_gra = 0;
  v.page_triple.clear();
  {
    ViewerCharaState& cv = ViewerCharaView;
    for (int32_t& f : cv.fix) f = 0;
    cv.scroll_mode = cv.scroll_offset = 0;
    cv.scroll = 0;
    cv.textwin = ViewerRect();
    cv.text_on = 0;
    cv.has_dark = 0;
    cv.three = 0;
    cv.chara_count = 0;
    cv.none_entry = -1;
    cv.bg_count = 0;
  }
  v.total = v.seen_total = 0;

  int common = find_line(lines, ":VIEW_0");
  if (common < 0) return 1;
  std::vector<std::string> block;
  std::string key, args;
  read_block(lines, common + 1, block);
  for (const std::string& line : block) {
    split_entry(line, key, args);
    read_common_entry(key, args);
  }
  int at = find_line(lines, page_header(page));
  if (at < 0) return 1;
  size_t after = read_block(lines, at + 1, block);
  for (const std::string& line : block) {
    split_entry(line, key, args);
    read_page_entry(key, args);
  }
  // The sets are cleared after the page block, so SET and TYPE are already known when read_sets
  // runs.
  for (int s = 0; s < kViewerSets; ++s) clear_set(s);
  read_sets(lines, after, line_numbers);
  if (v.type == ViewerChara) {
    ViewerCharaState& cv = ViewerCharaView;
    // GRA of a character viewer: label and background picture pairs.
    for (int k = 0; k < kViewerCharaParts; ++k) {
      std::string label = GetParam(v.page_triple, 2 * k);
      if (label.empty()) break;
      cv.bg_label[k] = label;
      cv.bg_picture[k] = GetParam(v.page_triple, 2 * k + 1);
      cv.bg_count = k + 1;
    }
    // A character whose flag is not set shows as "？？？" without bodies and faces.
    for (int k = 0; k < cv.chara_count; ++k) {
      ViewerCharacter& ch = cv.charas[k];
      // A negative condition means the character is always shown.
      if (ch.condition >= 0 && !TestEFlag(ch.condition)) {
        ch.name = utf8_to_sjis("？？？");
        ch.body_count = ch.face_count = 0;
      }
    }
  }
  for (int k = 0; k < kViewerTracks; ++k)
    if (v.track_limit_flag[k] >= 0 && !TestEFlag(v.track_limit_flag[k])) v.track_limited[k] = 1;
  // The page returns to the set last shown, as stored by BuildViewerPanels. A stored set that no
  // longer exists falls back to set 0.
  int last = v.last_set[page];
  v.current_set = last >= 0 && last < v.set_count ? last : 0;
  return 0;
}

void OpenViewerPage(int n) {
  ViewerState& v = Viewer;
  // The current script name, offset and background are saved before the file is read, so they hold
  // the place to go back to even when the read fails.
  v.return_script = ScriptNames[0];
  v.return_offset = ScriptOffset[0];
  v.return_bg = BgName;
  std::vector<std::string> lines;
  std::vector<int> line_numbers;
  // Error codes other than 1 return without a report.
  if (const int rc = ReadDefinitionFile("_view", lines, &line_numbers); rc != 0) {
    // A file that lies past the end of its archive was said as that.
    if (rc == 1)
      ReportMissingDefinitionFile("_view", "extras viewer page " + page_header(viewer_page_number(n)) +
                                               " (no definition file _view)");
    return;
  }
  ShowViewerPage(lines, n, &line_numbers);
}

void ShowViewerPage(const std::vector<std::string>& lines, int n, const std::vector<int>* line_numbers) {
  ViewerState& v = Viewer;
  // Sprites are cleared and transition 2 is started before the read. This also happens when the
  // read then fails.
  ClearSprites(-1);
  StartTransition(2);
  if (ReadViewerPage(lines, n, line_numbers) != 0) {
    // The common section or the page the script asked for is not in the file.
    const std::string missing = find_line(lines, ":VIEW_0") < 0 ? std::string(":VIEW_0") : page_header(v.page);
    ReportScriptError(1, "no " + missing + " in _view");
    return;
  }
  // The digit strip of a drawn completion count and the track titles.
  free_image(v.digit_image);
  // In percent mode 1, BuildViewerPanels loads a separate picture for each percentage. Only mode 2
  // keeps a digit strip loaded.
  if (v.per_mode == 2) v.digit_image = LoadImageByName(v.per_strip);
  for (int k = 0; k < kViewerTracks; ++k) {
    free_image(v.track_images[k]);
    if (k < v.track_count) v.track_images[k] = LoadImageByName(v.track_names[k]);
  }
  // music isn't reset for each page, so a page without MUSIC plays the value of the last page that
  // set one.
  if (v.type != ViewerMusic && v.track_count == 0) PlayBGM(v.music);
  // OpenCharaView runs before BuildViewerPanels, which on a character page goes straight to
  // MakeViewerGraphs.
  OpenCharaView();
  BuildViewerPanels();
  free_image(v.caption_image);
  // The caption canvas is a 700x40 ARGB image filled with zero, and its graph is dropped so that
  // it is built again.
  v.caption_image = make_soft_image_argb(700, 40);
  if (v.caption_image >= 0) fill_soft_image(v.caption_image, 0, 0, 0, 0);
  delete_graph(v.caption_graph);
  v.caption_graph = -1;
  ViewerScreenState& sc = ViewerScreen;
  delete_graph(sc.cg_graph);
  // The screen state is reset after its CG graph is deleted. Resetting first would lose the
  // handle.
  sc = ViewerScreenState();
  v.current_track = 0;
  v.open = 1;
  // The viewer is marked open and game mode 5 is set before the first hover update.
  GameMode = 5;
  UpdateViewerHover();
}

void BuildViewerPanels() {
  ViewerState& v = Viewer;
  if (v.type == ViewerChara) {
    MakeViewerGraphs();
    return;
  }
  // Music pages always use the page GRA. GRA pages use the set's own GRA, falling back to the page
  // GRA. Other pages use only the set's GRA.
  const int s = v.current_set >= 0 && v.current_set < kViewerSets ? v.current_set : 0;
  std::string triple;
  if (v.type == ViewerMusic)
    triple = v.page_triple;
  else if (v.has_gra)
    triple = v.set_triple[s].empty() ? v.page_triple : v.set_triple[s];
  else
    triple = v.set_triple[s];
  free_image(v.base_image);
  free_image(v.hover_image);
  free_image(v.extra_image);
  v.base_image = LoadImageByName(GetParam(triple, 0));
  v.hover_image = LoadImageByName(GetParam(triple, 1));
  std::string extra = GetParam(triple, 2);
  if (!extra.empty()) v.extra_image = LoadImageByName(extra);
  // The set is remembered for this page, so ReadViewerPage can reopen it later.
  v.last_set[v.page] = s;

  if (v.per_mode == 1) {
    // A page without counted entries shows 0 %.
    int pct = v.total > 0 ? static_cast<int>(static_cast<int64_t>(v.seen_total) * 100 / v.total) : 0;
    char name[32];
    std::snprintf(name, sizeof name, "percent%03d", pct);
    int pic = LoadImageByName(name);
    BlendSoftImage(v.base_image, v.per_x, v.per_y, pic);
    free_image(pic);
  }
  // Thumbnails are on for pages of types 0..2 that name GRA.
  if (v.has_gra && v.type <= ViewerList) {
    for (int i = 0; i < kViewerItems; ++i) {
      const ViewerItem& it = v.items[s][i];
      // Only items with some or all variants seen show a thumbnail. It is blended onto the hover
      // and extra pictures and copied in grey onto the base picture.
      if ((it.state != 2 && it.state != 3) || it.thumb.empty()) continue;
      int thumb = LoadImageCached(it.thumb);
      if (thumb < 0) continue;
      BlendSoftImage(v.hover_image, v.item_x[i], v.item_y[i], thumb);
      if (v.extra_image >= 0) BlendSoftImage(v.extra_image, v.item_x[i], v.item_y[i], thumb);
      CopySoftImageAsGrey(v.base_image, v.item_x[i], v.item_y[i], thumb, 0);
    }
  }
  if (v.type == ViewerMusic) {
    for (ViewerItem& it : v.items[0]) it.state = 2;
  } else {
    int plate = v.plate.empty() ? -1 : LoadImageByName(v.plate);
    int plate2 = v.plate2.empty() ? -1 : LoadImageByName(v.plate2);
    for (int i = 0; i < kViewerItems; ++i) {
      const ViewerItem& it = v.items[s][i];
      // State 1 gets plate on the base only. State 2 gets plate2 on every picture. State 3 gets no
      // plate.
      if (it.state == 1) {
        BlendSoftImage(v.base_image, v.item_x[i], v.item_y[i], plate);
      } else if (it.state == 2) {
        BlendSoftImage(v.base_image, v.item_x[i], v.item_y[i], plate2);
        BlendSoftImage(v.hover_image, v.item_x[i], v.item_y[i], plate2);
        if (v.extra_image >= 0) BlendSoftImage(v.extra_image, v.item_x[i], v.item_y[i], plate2);
      }
    }
    free_image(plate);
    free_image(plate2);
  }
  if (v.sabun_type != 0) {
    int strip = v.sabun_font.empty() ? -1 : LoadImageByName(v.sabun_font);
    int gw = 0, gh = 0;
    if (strip >= 0) {
      get_soft_image_size(strip, &gw, &gh);
      // The strip holds 11 rows of equal height: digits 0..9, then ':' at row 10.
      gh /= 11;
    }
    for (int i = 0; i < kViewerItems; ++i) {
      const ViewerItem& it = v.items[s][i];
      if (it.state == 0) continue;
      char text[32];
      // With a strip the text is "seen:count", without one it is "seen/count". Example: seen 2 of
      // 5 gives "2:5" with length 3. When sabun_type isn't 1, the text is right-aligned at item_x
      // + sabun_x - 3 * cell.
      std::snprintf(text, sizeof text, strip >= 0 ? "%d:%d" : "%d/%d", it.seen, it.count);
      const int len = static_cast<int>(std::string(text).size());
      const int cell = strip >= 0 ? gw : 8;
      int x = v.sabun_type == 1 ? v.item_x[i] : v.item_x[i] + v.sabun_x - cell * len;
      int y = v.item_y[i] + v.sabun_y;
      if (strip < 0) {
        // The count is drawn in white when the item is complete and in grey otherwise, on the base
        // and hover pictures.
        uint32_t colour = it.seen == it.count ? 0xFFFFFF : 0xC0C0C0;
        for (int img : {v.base_image, v.hover_image}) {
          if (img < 0) continue;
          if (v.sabun_size != 0)
            DrawSizedTextToSoftImage(text, x, y, colour, img, v.sabun_size);
          else
            DrawSmallTextToSoftImage(text, x, y, 8 * len + 16, colour, img);
        }
      } else if (gh > 0) {
        // Strip glyphs are drawn on the base picture only. A strip shorter than 11 rows gives gh 0
        // and draws nothing.
        for (int c = 0; c < len; ++c) {
          int glyph = text[c] == ':' ? 10 : text[c] - '0';
          BlendSoftImageRect(v.base_image, x, y, strip, 0, glyph * gh, gw, gh);
          x += gw;
        }
      }
    }
    free_image(strip);
  }
  MakeViewerGraphs();
}

// Every picture and graph is released before the states are rebuilt. Assigning first would lose
// the handles. The rebuilt states get -1 handles from their constructors.
void ResetViewerState() {
  ViewerState& v = Viewer;
  for (int32_t* img : {&v.base_image, &v.hover_image, &v.extra_image, &v.digit_image, &v.caption_image})
    free_image(*img);
  for (int32_t* g : {&v.base_graph, &v.hover_graph, &v.extra_graph, &v.digit_graph, &v.caption_graph}) {
    delete_graph(*g);
    *g = -1;
  }
  for (int k = 0; k < kViewerTracks; ++k) {
    free_image(v.track_images[k]);
    delete_graph(v.track_graphs[k]);
  }
  delete_graph(ViewerScreen.cg_graph);
  {
    ViewerCharaState& cv = ViewerCharaView;
    for (int k = 0; k < kViewerCharaPictures; ++k) {
      delete_graph(cv.graphs[k]);
      free_image(cv.images[k]);
    }
    for (int r = 0; r < 4; ++r) {
      delete_graph(cv.label_graphs[r]);
      free_image(cv.label_images[r]);
    }
    cv = ViewerCharaState();
  }
  Viewer = ViewerState();
  ViewerScreen = ViewerScreenState();
  ViewerCgIndex.clear();
}
