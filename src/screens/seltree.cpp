/*
 * Reads the "seltree" definition file into a flat list of nodes, each marked by a leading
 * double-byte character as a chapter, page break, entry or scene. The list is shown as a
 * three-level tree: chapters, then the entries of one page of a chapter, then the scenes of an
 * entry. BuildSeltreePage chooses the listed nodes for the current level, chapter, page and entry,
 * loads their parts and draws their texts into the base soft image, and MakeSeltreeGraphs turns
 * the images into graphs. UpdateSeltreeHover stores a hover id in SelTreeState that
 * HandleSeltreeClick and DrawSeltree read. Choosing a scene saves the tree position and runs the
 * scene's script, and OpenSeltree("CONTINUE") later reopens the tree at that position.
 */
#include "screens/seltree.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/arg_fields.h"
#include "core/debug_log.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "screens/graphics_restore.h"
#include "graphics/background.h"
#include "graphics/message_layout.h"
#include "graphics/picture_loader.h"
#include "graphics/soft_image_ops.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "graphics/text_window.h"
#include "graphics/transitions.h"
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

SelTreeStateRecord SelTreeState;

namespace {

SelTreeStateRecord& st = SelTreeState;

// A negative handle means none. Setting it back to -1 makes a repeated release do nothing.
void free_graph(int& g) {
  if (g >= 0) delete_graph(g);
  g = -1;
}
void free_image(int& i) {
  if (i >= 0) delete_soft_image(i);
  i = -1;
}

// Compares the first two bytes with the Shift-JIS form of each marker and returns 1 for a chapter,
// 2 for a page break, 3 for an entry, 4 for a scene and 0 for any other line.
int marker_type(const std::string& line) {
  static const std::string chapter = utf8_to_sjis("●"), brk = utf8_to_sjis("▲"), entry = utf8_to_sjis("○"),
                           scene = utf8_to_sjis("・");
  if (line.compare(0, 2, chapter) == 0) return 1;
  if (line.compare(0, 2, brk) == 0) return 2;
  if (line.compare(0, 2, entry) == 0) return 3;
  if (line.compare(0, 2, scene) == 0) return 4;
  return 0;
}

void release_pictures() {
  for (int& g : st.picture_graphs) free_graph(g);
  for (int& i : st.picture_images) free_image(i);
  st.picture_graphs.clear();
  st.picture_images.clear();
}

// The four parts are the base picture, its hover picture (_ONM), its click picture and its mask.
void release_parts() {
  for (int i = 0; i < 4; ++i) {
    free_graph(st.part_graphs[i]);
    free_image(st.part_images[i]);
  }
}

// The 27 fixed pictures are the exit button (0 to 2), the left arrow (3 and 4), the right arrow (5
// and 6), page buttons 1 to 10 (7 to 16) and their hover forms (17 to 26).
void release_fixed() {
  for (int i = 0; i < 27; ++i) {
    free_graph(st.fixed_graphs[i]);
    free_image(st.fixed_images[i]);
  }
}

// The index of the n-th node of a type in [from, to), or -1.
int nth_of_type(int type, int n, int from, int to) {
  // n counts down on each match, so n = 2 with type 1 returns the index of the third chapter in
  // the range.
  for (int i = from; i < to; ++i)
    if (st.nodes[i].type == type && n-- == 0) return i;
  return -1;
}

// A chapter runs until the next chapter node, or to the end of the list.
int end_of_chapter(int chapter_index) {
  const int count = static_cast<int>(st.nodes.size());
  for (int i = chapter_index + 1; i < count; ++i)
    if (st.nodes[i].type == 1) return i;
  return count;
}

// The start of page p of a chapter (right after the chapter, or after its p-th page break) and
// the page count (0 without page breaks).
int page_start(int chapter_index, int page, int* page_count) {
  // With a chapter at 0, breaks at 3 and 7 and an end of 10: page 0 starts at 1, page 1 at 4 and
  // page 2 at 8, and the count is 3. Page 3 gives -1.
  const int end = end_of_chapter(chapter_index);
  int breaks = 0, start = -1;
  if (page == 0) start = chapter_index + 1;
  for (int i = chapter_index + 1; i < end; ++i) {
    if (st.nodes[i].type == 2) {
      ++breaks;
      if (breaks == page) start = i + 1;
    }
  }
  *page_count = breaks > 0 ? breaks + 1 : 0;
  return start;
}

bool seen_at(int position) {
  if (position < 0 || position >= static_cast<int>(st.listed.size())) return false;
  return st.nodes[st.listed[position]].seen != 0;
}

// The old graph is freed first. A missing image leaves the graph at -1.
void rebuild_graph(int image, int& graph) {
  free_graph(graph);
  if (image >= 0) graph = make_graph_from_soft_image(image);
}

}  // namespace

// Every line is uppercased first, so keys, names and pictures compare in upper case. EXIT gives
// the exit rectangle as left, top, right and bottom. PAGE gives the two arrow positions and then
// ten page-button positions.
void ParseSeltree(const std::vector<std::string>& lines, bool full, const std::vector<int>* line_numbers) {
  st.nodes.clear();
  for (auto& level : st.desc)
    for (auto& line : level) line[0] = line[1] = line[2] = 0;
  for (size_t index = 0; index < lines.size(); ++index) {
    std::string line = lines[index];
    sjis_upper_in_place(line);
    if (line.empty()) continue;
    if (line.compare(0, 5, "EXIT:") == 0) {
      for (int i = 0; i < 4; ++i) st.exit_rect[i] = GetParamCoord(line, 1 + i);
    } else if (line.compare(0, 5, "PAGE:") == 0) {
      for (int i = 0; i < 4; ++i) st.arrows[i] = GetParamCoord(line, 1 + i);
      for (int b = 0; b < 10; ++b) {
        st.page_buttons[b][0] = GetParamCoord(line, 5 + 2 * b);
        st.page_buttons[b][1] = GetParamCoord(line, 6 + 2 * b);
      }
    } else if (line.compare(0, 4, "DESC") == 0) {
      // A DESC key without a digit from 1 to 3 fills level 1. Each level has five text lines, each
      // with an x offset, a y offset and a text size.
      const int level = line.size() > 4 && line[4] >= '1' && line[4] <= '3' ? line[4] - '1' : 0;
      for (int k = 0; k < 5; ++k) {
        st.desc[level][k][0] = GetParamCoord(line, 1 + 3 * k);
        st.desc[level][k][1] = GetParamCoord(line, 2 + 3 * k);
        st.desc[level][k][2] = GetParamTextSize(line, 3 + 3 * k);
      }
    } else if (const int type = marker_type(line); type != 0) {
      // Nodes past kSeltreeMaxNodes are dropped, but the key lines after them are still read.
      if (static_cast<int>(st.nodes.size()) >= kSeltreeMaxNodes) continue;
      // After the two-byte marker come the flag, x, y, text, name, picture, px and py.
      const std::string rest = line.substr(2);
      SelTreeNode node;
      node.type = type;
      const int32_t flag = GetParamInt(rest, 0);
      // A flag outside the E-flag range becomes -1, and such a node is never seen.
      node.flag = flag >= 0 && flag < kFlagECount ? flag : -1;
      node.x = GetParamCoord(rest, 1);
      node.y = GetParamCoord(rest, 2);
      node.text = GetParam(rest, 3);
      node.name = GetParam(rest, 4);
      node.picture = GetParam(rest, 5);
      node.px = GetParamCoord(rest, 6);
      node.py = GetParamCoord(rest, 7);
      if (line_numbers != nullptr && index < line_numbers->size()) node.source_line = (*line_numbers)[index];
      // In full mode every node's flag is set before it is tested, so the whole tree counts as
      // seen.
      if (full && node.flag >= 0) SetEFlag(node.flag);
      node.seen = node.flag >= 0 && TestEFlag(node.flag) ? 1 : 0;
      st.nodes.push_back(node);
    }
  }
}

// Each scene is counted toward the nearest chapter, break or entry node before it. For example, an
// entry followed by three scenes, two of them seen, gets total 3 and seen_count 2, which draws as
// "[02/03]". Scenes before any such node are counted nowhere.
void CountSeltreeScenes() {
  int owner = -1;
  for (size_t i = 0; i < st.nodes.size(); ++i) {
    SelTreeNode& n = st.nodes[i];
    if (n.type >= 1 && n.type <= 3) {
      n.total = n.seen_count = 0;
      owner = static_cast<int>(i);
    } else if (n.type == 4 && owner >= 0) {
      ++st.nodes[owner].total;
      if (n.seen) ++st.nodes[owner].seen_count;
    }
  }
}

namespace {

// A picture of the tree; a missing one is reported only when the tree draws it (shown false:
// loaded but never drawn, as the pressed pictures, or not drawn by this tree).
int load_tree_picture(const std::string& name, bool shown) {
  // The quiet guard exists only while a picture that is not drawn is loaded.
  std::optional<QuietFileReports> quiet;
  if (!shown) quiet.emplace();
  return LoadImageByName(name);
}

}  // namespace

void LoadSeltreeNodeParts(const std::string& name) {
  release_parts();
  static const char* suffix[4] = {"", "_ONM", "_CLICK", "_MASK"};
  // Only the click picture (index 2) loads quietly.
  for (int i = 0; i < 4; ++i) st.part_images[i] = load_tree_picture(name + suffix[i], i != 2);
  st.hit_w = st.hit_h = 0;
  // The hit size of every node comes from the mask picture. Without a mask it stays 0 by 0 and no
  // node can be hovered.
  if (st.part_images[3] >= 0) get_soft_image_size(st.part_images[3], &st.hit_w, &st.hit_h);
}

// Texts are drawn into the base part image itself, so they become part of the background picture.
// Only seen nodes get texts.
void RenderSeltreeTexts() {
  const int base = st.part_images[0];
  if (base < 0) return;
  const int level = std::clamp(st.level, 0, 2);
  const int pitch = TextPitch.x > 0 ? TextPitch.x : 24;
  for (size_t k = 0; k < st.listed.size(); ++k) {
    const SelTreeNode& n = st.nodes[st.listed[k]];
    if (n.seen) {
      std::vector<std::string> lines;
      std::string rest = n.text;
      // The text is split at each literal "\N". Only the first five lines are drawn, each with
      // that level's DESC offsets.
      for (;;) {
        const size_t mark = rest.find("\\N");
        if (mark == std::string::npos) {
          lines.push_back(rest);
          break;
        }
        lines.push_back(rest.substr(0, mark));
        rest = rest.substr(mark + 2);
      }
      for (size_t l = 0; l < lines.size() && l < 5; ++l) {
        const int32_t* d = st.desc[level][l];
        // A DESC size of 0 uses the small text at the text pitch, or at 24 when no pitch is set.
        if (d[2] != 0)
          DrawLargeTextToSoftImage(lines[l], n.x + d[0], n.y + d[1], d[2], d[2], 0xFFFFFFFFu, base);
        else
          DrawTextToSoftImage(lines[l], n.x + d[0], n.y + d[1], pitch, base);
      }
      // At level 2 a scene's picture is blitted into the base and its own image is freed.
      // MakeSeltreeGraphs then makes no separate graph for it.
      if (level == 2 && k < st.picture_images.size() && st.picture_images[k] >= 0) {
        BlitSoftImage(base, n.px, n.py, st.picture_images[k]);
        free_image(st.picture_images[k]);
      }
    }
    // At level 1 every listed entry, seen or not, gets its seen/total counter at a fixed offset of
    // (304, 14).
    if (level == 1) {
      char counter[32];
      std::snprintf(counter, sizeof counter, "[%02d/%02d]", n.seen_count, n.total);
      DrawLargeTextToSoftImage(counter, n.x + 304, n.y + 14, 20, 20, 0xFFFFFFFFu, base);
    }
  }
}

// Level 0 lists chapters in file order and has no pages. Level 1 lists the entries between the
// page's start and the next break. Level 2 lists the run of scene nodes right after the chosen
// entry. A missing chapter or page leaves the list empty.
void BuildSeltreePage(int make_graphs) {
  release_pictures();
  st.page_count = 0;
  st.listed.clear();
  const int count = static_cast<int>(st.nodes.size());
  if (st.level == 0) {
    LoadSeltreeNodeParts("CP01");
    for (int i = 0; i < count && st.listed.size() < kSeltreePageNodes; ++i)
      if (st.nodes[i].type == 1) st.listed.push_back(i);
    st.page = 0;
  } else {
    const int chapter = nth_of_type(1, st.chapter, 0, count);
    int start = -1;
    if (chapter >= 0) start = page_start(chapter, st.page, &st.page_count);
    const int end = chapter >= 0 ? end_of_chapter(chapter) : count;
    if (st.level == 1) {
      if (chapter >= 0) LoadSeltreeNodeParts(st.nodes[chapter].name);
      // The run stops at a page break, which is where the next page begins.
      for (int i = start; start >= 0 && i < end && st.nodes[i].type != 2 && st.listed.size() < kSeltreePageNodes; ++i)
        if (st.nodes[i].type == 3) st.listed.push_back(i);
    } else {
      int page_end = start;
      while (start >= 0 && page_end < end && st.nodes[page_end].type != 2) ++page_end;
      // st.entry is a listed position at level 1, so counting entries from the page start finds
      // the same node.
      const int entry = start >= 0 ? nth_of_type(3, st.entry, start, page_end) : -1;
      if (entry >= 0) {
        LoadSeltreeNodeParts(st.nodes[entry].name);
        for (int i = entry + 1; i < count && st.nodes[i].type == 4 && st.listed.size() < kSeltreePageNodes; ++i) {
          st.listed.push_back(i);
          st.picture_images.push_back(st.nodes[i].picture.empty() ? -1 : LoadImageByName(st.nodes[i].picture));
          st.picture_graphs.push_back(-1);
        }
      } else {
        // Without an entry the base is gone, so RenderSeltreeTexts returns at once and the parts
        // are not drawn.
        release_parts();
      }
    }
  }
  RenderSeltreeTexts();
  // OpenSeltree passes 0 because it loads the fixed pictures before it makes all the graphs.
  if (make_graphs == 1) MakeSeltreeGraphs();
}

void MakeSeltreeGraphs() {
  for (int i = 0; i < 4; ++i) rebuild_graph(st.part_images[i], st.part_graphs[i]);
  for (size_t i = 0; i < st.picture_images.size(); ++i) rebuild_graph(st.picture_images[i], st.picture_graphs[i]);
  for (int i = 0; i < 27; ++i) rebuild_graph(st.fixed_images[i], st.fixed_graphs[i]);
}

// The arrow size comes from PG_L and the button size from PG_P1. They set the hover rectangles of
// both arrows and all ten buttons.
void LoadSeltreeFixedPictures() {
  release_fixed();
  // The page controls are drawn only for a chapter with page breaks, a page button only up to
  // the most pages a chapter has.
  int most_pages = 0;
  for (int i = 0; i < static_cast<int>(st.nodes.size()); ++i) {
    if (st.nodes[i].type != 1) continue;
    int pages = 0;
    page_start(i, 0, &pages);
    most_pages = std::max(most_pages, pages);
  }
  const char* fixed[7] = {"ST_EXIT", "ST_EXIT_ONM", "ST_EXIT_CLICK", "PG_L", "PG_L_ONM", "PG_R", "PG_R_ONM"};
  // The exit click picture always loads quietly. The arrows load quietly when no chapter has page
  // breaks.
  for (int i = 0; i < 7; ++i) st.fixed_images[i] = load_tree_picture(fixed[i], i < 2 || (i > 2 && most_pages > 0));
  for (int b = 0; b < 10; ++b) {
    const std::string name = "PG_P" + std::to_string(b + 1);
    st.fixed_images[7 + b] = load_tree_picture(name, b < most_pages);
    st.fixed_images[17 + b] = load_tree_picture(name + "_ONM", b < most_pages);
  }
  st.arrow_w = st.arrow_h = st.button_w = st.button_h = 0;
  if (st.fixed_images[3] >= 0) get_soft_image_size(st.fixed_images[3], &st.arrow_w, &st.arrow_h);
  if (st.fixed_images[7] >= 0) get_soft_image_size(st.fixed_images[7], &st.button_w, &st.button_h);
}

// An empty argument remembers the current script position as the return point. "FULL" only parses
// the file with every flag set, and then returns without opening the tree. "CONTINUE" comes after
// a scene has ended.
void OpenSeltree(const std::string& argument) {
  const std::string arg = sjis_upper(argument);
  const bool full = arg == "FULL";
  bool resume = false;
  if (arg.empty()) {
    st.has_return = 1;
    st.return_script = ScriptNames[0];
    st.return_block_depth = BlockDepth;
    st.return_offset = ScriptOffset[0];
    st.return_call_depth = CallDepth;
  } else if (arg == "CONTINUE") {
    // The scene chosen in the tree has ended: its window-menu item to end it goes (and with it
    // the parent the menu made for it), and the bar is what it was before the scene.
    delete_menu_item(MenuTexts().replay_end);
    // Without a remembered return point this is the plain open; a script that cannot be run
    // again keeps the position it has. The script goes on at its own call level, so that a scene
    // that opened the tree from a CALL still returns to its caller.
    if (st.has_return &&
        ResumeScript(st.return_script, st.return_offset, st.return_block_depth, st.return_call_depth) == 0)
      resume = true;
  }
  std::vector<std::string> lines;
  std::vector<int> line_numbers;
  // Any failure returns with the tree unopened. Only code 1 is reported.
  if (const int rc = ReadDefinitionFile("seltree", lines, &line_numbers); rc != 0) {
    // A file that lies past the end of its archive was said as that.
    if (rc == 1) ReportMissingDefinitionFile("seltree", "choice tree (no definition file seltree)");
    return;
  }
  release_pictures();
  release_parts();
  ParseSeltree(lines, full, &line_numbers);
  if (full) return;
  CountSeltreeScenes();
  st.level = 0;
  // The tree is built at level 0 first. The fixed pictures need the parsed nodes to count pages.
  // On a resume the saved position is rebuilt afterwards, with graphs.
  BuildSeltreePage(0);
  LoadSeltreeFixedPictures();
  MakeSeltreeGraphs();
  if (resume) {
    st.level = st.saved_level;
    st.chapter = st.saved_chapter;
    st.entry = st.saved_entry;
    st.page = st.saved_page;
    BuildSeltreePage(1);
  }
  // The save lock and menu states are 1 while the tree is open and 2 while a scene from it runs.
  SysVar[S_SaveLockLevel] = 1;
  UpdateMenuItemStates(1);
  UpdateSeltreeHover();
  ClearTextPage();
  st.hovered = 0;
  // GameMode 9 is the mode that ResetScene closes with CloseSeltree.
  GameMode = 9;
  {
    // The tree's own music by its fixed number: a game may have none.
    const QuietFileReports quiet;
    PlayBGM(35);
  }
  StartTransition(2);
}

void CloseSeltree() {
  RestoreAllGraphics(0);
  // Skipping stops on close unless the G_KeepSkipAfterChoice cell is set.
  if (VarG[G_KeepSkipAfterChoice] == 0) SkipActive = 0;
  StopLoopSE(0);
  set_mouse_cursor_visible(1);
  release_parts();
  release_pictures();
  release_fixed();
  GameMode = 1;
  st.hovered = 0;
  UpdateMenuItemStates(0);
  StartTransition(2);
}

// The id is a listed position plus one for a seen node, 100 for the exit, 101 and 102 for the
// arrows, and 103 to 112 for page buttons 1 to 10. Nodes are tested first. Page controls count
// only when the chapter has pages.
int UpdateSeltreeHover() {
  const int mx = MouseX, my = MouseY;
  st.hovered = 0;
  if (mx < 0 || my < 0 || mx >= EngineConfig.ScreenWidth || my >= EngineConfig.ScreenHeight) return 0;
  for (size_t k = 0; k < st.listed.size(); ++k) {
    const SelTreeNode& n = st.nodes[st.listed[k]];
    if (n.seen && mx >= n.x && mx < n.x + st.hit_w && my >= n.y && my < n.y + st.hit_h) {
      st.hovered = static_cast<int>(k) + 1;
      return st.hovered;
    }
  }
  const int32_t* e = st.exit_rect;
  // Unlike the other controls, the exit rectangle uses its right and bottom values as exclusive
  // ends, not as a width and height.
  if (mx >= e[0] && mx < e[2] && my >= e[1] && my < e[3]) return st.hovered = 100;
  if (st.page_count != 0) {
    auto in = [&](int x, int y, int w, int h) { return mx >= x && mx < x + w && my >= y && my < y + h; };
    if (in(st.arrows[0], st.arrows[1], st.arrow_w, st.arrow_h)) return st.hovered = 101;
    if (in(st.arrows[2], st.arrows[3], st.arrow_w, st.arrow_h)) return st.hovered = 102;
    for (int b = 0; b < 10; ++b)
      if (in(st.page_buttons[b][0], st.page_buttons[b][1], st.button_w, st.button_h)) return st.hovered = 103 + b;
  }
  return 0;
}

int HandleSeltreeMouseUp(int) { return 0; }

// The right button, or a left click on the exit, goes up one level, and closes the tree at level
// 0. Every path returns 1.
int HandleSeltreeClick(int buttons) {
  const int id = st.hovered;
  if ((buttons & 2) || ((buttons & 1) && id == 100)) {
    if (st.level == 0) {
      CloseSeltree();
    } else {
      --st.level;
      BuildSeltreePage(1);
    }
    return 1;
  }
  if (!(buttons & 1) || id == 0) return 1;
  const int pages = std::max(1, st.page_count);
  if (id == 101 || id == 102 || (id >= 103 && id <= 112)) {
    // The arrows wrap around. With 3 pages, left from page 0 goes to page 2, and right from page 2
    // goes to page 0. A page button picks its own page.
    if (id == 101) st.page = st.page <= 0 ? pages - 1 : st.page - 1;
    else if (id == 102) st.page = st.page >= pages - 1 ? 0 : st.page + 1;
    else st.page = id - 103;
    BuildSeltreePage(1);
    return 1;
  }
  // Clicks on an empty id, on a position past the list or on an unseen node do nothing.
  if (id < 1 || id > static_cast<int>(st.listed.size()) || !seen_at(id - 1)) return 1;
  if (st.level == 0 || st.level == 1) {
    if (st.level == 0) {
      st.chapter = id - 1;
      st.page = 0;
    } else {
      st.entry = id - 1;
    }
    ++st.level;
    BuildSeltreePage(1);
    return 1;
  }
  // This is the position that a CONTINUE open restores. The level is 2, so the tree reopens at the
  // scene list.
  st.saved_level = 2;
  st.saved_chapter = st.chapter;
  st.saved_entry = st.entry;
  st.saved_page = st.page;
  const SelTreeNode& scene = st.nodes[st.listed[id - 1]];
  const std::string name = scene.name;
  // The name is split at its first dot: "S01.A" gives script "S01" and label "A". A name without a
  // dot runs the whole script with no label.
  const size_t dot = name.find('.');
  const std::string script = name.substr(0, dot);
  const std::string label = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  // A scene whose script or label is missing is not started: the tree stays open, and the error
  // names the scene's line in the source of "seltree".
  if (CheckListedScene(script, label, "seltree", scene.source_line) != 0) return 1;
  ReplayCallDepth = CallDepth;
  // If the script does not start, the tree stays open.
  if (RunScript(script, 1) != 0) return 1;
  CloseSeltree();
  ClearBacklog();
  PlayBGM(-500);
  SysVar[S_PlayState] = 2;
  SysVar[S_TextWindowShown] = 0;
  if (!label.empty()) JumpToLabel(label);
  SetBackground("S000", 3);
  // The window-menu item added here for ending the replay is the one that OpenSeltree("CONTINUE")
  // deletes.
  if (ScreenMode == 0) add_menu_item(MenuTexts().replay_end, MenuTexts().quit);
  SysVar[S_SaveLockLevel] = 2;
  UpdateMenuItemStates(2);
  return 1;
}

// Unseen nodes get the mask picture and the hovered node gets its _ONM picture. Other seen nodes
// show only what is already drawn in the base. A page button is lit when it is hovered or when it
// is the current page.
void DrawSeltree() {
  const int ox = ScreenOffsetX, oy = ScreenOffsetY;
  set_blend_mode(1, 255);
  if (st.part_graphs[0] >= 0) draw_graph(ox, oy, st.part_graphs[0], 0);
  for (size_t k = 0; k < st.listed.size(); ++k) {
    const SelTreeNode& n = st.nodes[st.listed[k]];
    int g = -1;
    if (!n.seen) g = st.part_graphs[3];
    else if (st.hovered == static_cast<int>(k) + 1) g = st.part_graphs[1];
    if (g >= 0) draw_graph(ox + n.x, oy + n.y, g, 1);
  }
  const int exit = st.fixed_graphs[st.hovered == 100 ? 1 : 0];
  if (exit >= 0) draw_graph(ox + st.exit_rect[0], oy + st.exit_rect[1], exit, 1);
  if (st.page_count != 0) {
    const int back = st.fixed_graphs[st.hovered == 101 ? 4 : 3];
    const int fwd = st.fixed_graphs[st.hovered == 102 ? 6 : 5];
    if (back >= 0) draw_graph(ox + st.arrows[0], oy + st.arrows[1], back, 1);
    if (fwd >= 0) draw_graph(ox + st.arrows[2], oy + st.arrows[3], fwd, 1);
    for (int b = 0; b < 10; ++b) {
      const bool lit = st.hovered == 103 + b || st.page == b;
      const int g = st.fixed_graphs[(lit ? 17 : 7) + b];
      if (g >= 0) draw_graph(ox + st.page_buttons[b][0], oy + st.page_buttons[b][1], g, 1);
    }
  }
}

// The handles are freed before the record is set back to its defaults, since the defaults reset
// them to -1.
void ResetSeltree() {
  release_pictures();
  release_parts();
  release_fixed();
  st = SelTreeStateRecord();
}
