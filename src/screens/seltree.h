#pragma once
// The choice tree (GameMode 9): a scene selector in three levels from the data file "seltree":
// chapters, the entries of a chapter in pages, and the scenes of an entry. A node shows once its
// E flag is set; choosing a scene replays it (S1 = 2) and SELTREE CONTINUE comes back to the page
// it was chosen from.
#include <cstdint>
#include <string>
#include <vector>

constexpr int kSeltreeMaxNodes = 700;
constexpr int kSeltreePageNodes = 50;

struct SelTreeNode {
  int32_t type = 0;  // 1 chapter, 2 page break, 3 entry, 4 scene
  int32_t flag = -1;  // E flag number (-1: outside 0..999, never seen)
  int32_t x = 0, y = 0;
  std::string text, name, picture;
  int32_t px = 0, py = 0;
  int32_t seen = 0;
  int32_t total = 0, seen_count = 0;  // scenes under a node of type 1..3
  int32_t source_line = -1;  // 0-based line of the node in the source of "seltree", -1 unknown
};

struct SelTreeStateRecord {
  std::vector<SelTreeNode> nodes;
  int32_t desc[3][5][3] = {};  // [level][line]: x offset, y offset, size
  int32_t exit_rect[4] = {};
  int32_t arrows[4] = {};       // back x, y, forward x, y
  int32_t page_buttons[10][2] = {};
  int32_t level = 0, chapter = 0, entry = 0, page = 0, page_count = 0;
  std::vector<int> listed;  // node indices of the page shown (at most 50)
  // The part set of the page: name, _ONM, _CLICK, _MASK.
  int part_images[4] = {-1, -1, -1, -1};
  int part_graphs[4] = {-1, -1, -1, -1};
  int32_t hit_w = 0, hit_h = 0;
  std::vector<int> picture_images, picture_graphs;  // per listed node (level 2)
  // ST_EXIT, _ONM, _CLICK; PG_L, PG_L_ONM, PG_R, PG_R_ONM; PG_P1..10 and their _ONM.
  int fixed_images[27];
  int fixed_graphs[27];
  int32_t arrow_w = 0, arrow_h = 0, button_w = 0, button_h = 0;
  int32_t hovered = 0;
  // The return point of the first open and the tree position of the last scene chosen.
  int32_t has_return = 0;
  std::string return_script;
  int32_t return_block_depth = 0, return_offset = 0, return_call_depth = 0;
  int32_t saved_level = 0, saved_chapter = 0, saved_entry = 0, saved_page = 0;
  SelTreeStateRecord() {
    for (int i = 0; i < 27; ++i) fixed_images[i] = fixed_graphs[i] = -1;
  }
};
extern SelTreeStateRecord SelTreeState;

// Reads the lines of "seltree" into the state (each upper-cased first). full sets every node's
// E flag. Node lines past 700 are left out; flag numbers outside 0..999 are never seen. Positions
// are kept within +-kDefinitionCoordLimit and text sizes within +-kDefinitionTextSizeLimit.
// line_numbers (when given) are the source lines of the lines (DataFileLineNumbers), kept with
// each node.
void ParseSeltree(const std::vector<std::string>& lines, bool full, const std::vector<int>* line_numbers = nullptr);
// Scene totals and seen counts of every chapter, page break and entry.
void CountSeltreeScenes();

void OpenSeltree(const std::string& argument);
void CloseSeltree();
void BuildSeltreePage(int make_graphs);
void RenderSeltreeTexts();
void LoadSeltreeNodeParts(const std::string& name);
// The exit button, the page arrows and the page buttons (soft images) with their sizes.
void LoadSeltreeFixedPictures();
void DrawSeltree();
void MakeSeltreeGraphs();
int UpdateSeltreeHover();
int HandleSeltreeClick(int buttons);
int HandleSeltreeMouseUp(int buttons);

void ResetSeltree();
