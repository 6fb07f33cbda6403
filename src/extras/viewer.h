#pragma once
// The extras viewer: the pages the definition file "_view" describes (CG gallery, scene replay,
// plain list, music room), the CG index with its seen marks, and the open page's input and
// drawing (GameMode 5).
//
// "_view" is outside data: every number read from it is checked against the fixed tables below
// (items 1..50, sets 0..39, tracks 1..20, page numbers 0..255); what fails a check is ignored.
// Positions and sizes are kept within +-kDefinitionCoordLimit and text sizes within
// +-kDefinitionTextSizeLimit (core/arg_fields.h).
#include <cstdint>
#include <string>
#include <vector>

#include "script/cg_index.h"

constexpr int kViewerSets = 40;
constexpr int kViewerItems = 50;
constexpr int kViewerButtons = 20;
constexpr int kViewerPageButtons = 10;
constexpr int kViewerTracks = 20;
constexpr int kViewerPages = 256;
constexpr int kViewerMaxVariantField = 499;

enum ViewerPageType : int32_t { ViewerCg = 0, ViewerScene = 1, ViewerList = 2, ViewerMusic = 3, ViewerChara = 4 };

struct ViewerItem {
  int32_t state = 0;  // 0 none, 1 locked, 2 partly seen or available, 3 complete
  std::string text;   // type 0: the whole argument text; type 1: the target; type 2: the text
  std::string caption;
  std::string thumb;
  int32_t seen = 0;
  int32_t count = 0;
  int32_t source_line = -1;  // 0-based line of its entry in the source of "_view", -1 unknown
};

struct ViewerRect {
  int32_t x1 = -1, y1 = -1, x2 = -1, y2 = -1;
};

constexpr int kViewerCharas = 41;  // 40 from CHARA and the "none" entry of three-character mode
constexpr int kViewerCharaParts = 30;
constexpr int kViewerCharaPictures = 26;

struct ViewerCharacter {
  std::string name, prefix;
  int32_t condition = -1;  // persistent flag that shows the character, -1 none
  int32_t body_count = 0, face_count = 0;
  std::string body_name[kViewerCharaParts], body_part[kViewerCharaParts];
  std::string face_name[kViewerCharaParts], face_part[kViewerCharaParts];
};

// The character viewer (page type 4): its tables from the definition file and its screen state.
struct ViewerCharaState {
  ViewerCharacter charas[kViewerCharas];
  int32_t chara_count = 0;
  int32_t none_entry = -1;  // index of the "none" entry (three-character mode)
  std::string bg_label[kViewerCharaParts], bg_picture[kViewerCharaParts];
  int32_t bg_count = 0;
  int32_t panel_x = 0, panel_y = 0, text_offset = 0;
  int32_t has_dark = 0, dark[4] = {};
  int32_t three = 0, axis_x[3] = {}, axis_y = 0, axis_w = 0, axis_h = 0;
  int32_t scroll = 0;
  int32_t fix[4] = {};
  ViewerRect textwin;
  int32_t sel_y[4] = {}, sel_h = 0, sel_xl = 0, sel_xlabel = 0, sel_xr = 0, sel_w = 0;
  // Screen state.
  int32_t sel_char[4] = {}, sel_body[4] = {}, sel_face[4] = {};
  int32_t axis = 0;  // selected axis 1..3 in three-character mode
  int32_t bg_choice = 0;
  int32_t hidden = 0, slide = 0;
  int32_t scroll_mode = 0, scroll_offset = 0, drag_y = 0;
  int32_t sprite_h = 0;
  int32_t text_on = 0;
  int32_t images[kViewerCharaPictures], graphs[kViewerCharaPictures];
  int32_t label_images[4] = {-1, -1, -1, -1}, label_graphs[4] = {-1, -1, -1, -1};
  ViewerCharaState();
};
extern ViewerCharaState ViewerCharaView;

struct ViewerState {
  int32_t open = 0;  // a page is open (GameMode 5)
  int32_t page = 0;
  int32_t last_page = 0;
  int32_t type = 0;
  int32_t set_count = 0;
  int32_t current_set = 0;
  int32_t last_set[kViewerPages] = {};
  int32_t item_x[kViewerItems], item_y[kViewerItems];
  int32_t item_count = 0;
  int32_t thumb_w = 0, thumb_h = 0;
  ViewerItem items[kViewerSets][kViewerItems];
  std::string set_triple[kViewerSets];
  std::string page_triple;
  int32_t has_gra = 0;  // the page block named GRA: thumbnails on, field 0 is a thumbnail
  int32_t total = 0, seen_total = 0;
  ViewerRect buttons[kViewerButtons];
  ViewerRect page_buttons[kViewerPageButtons];
  ViewerRect set_buttons[kViewerSets];
  int32_t caption_x = 0, caption_y = 0, caption_size = 0;
  int32_t per_mode = 0;  // 0 none, 1 "percent%03d" pictures, 2 a digit strip
  std::string per_strip;
  int32_t per_x = 0, per_y = 0, per_mx = -1, per_my = -1;
  int32_t sabun_type = 0, sabun_size = 0, sabun_x = 0, sabun_y = 0;
  std::string sabun_font;
  std::string plate, plate2;
  int32_t loop = 0, fade_type = 0;
  int32_t music = 0;
  int32_t track_x = 0, track_y = 0, track_count = 0;
  std::string track_names[kViewerTracks];
  int32_t track_limited[kViewerTracks] = {};
  int32_t track_limit_flag[kViewerTracks] = {};  // TR_LIMITED e of each track, -1 none
  int32_t current_track = 0;
  // Pictures of the page (-1 = none).
  int32_t base_image = -1, hover_image = -1, extra_image = -1;
  int32_t base_graph = -1, hover_graph = -1, extra_graph = -1;
  int32_t digit_image = -1, digit_graph = -1;
  int32_t caption_image = -1, caption_graph = -1;
  int32_t track_images[kViewerTracks], track_graphs[kViewerTracks];
  // Where a scene replay returns to.
  std::string return_script;
  int32_t return_offset = 0;
  std::string return_bg;
  int32_t return_block_depth = 0;
  ViewerState();
};
extern ViewerState Viewer;

// The open page's screen state: hover, highlights, the enlarged CG with its pan and zoom.
struct ViewerScreenState {
  int32_t hover = 0;
  int32_t item_glow[kViewerItems] = {};
  int32_t button_glow[kViewerButtons] = {};
  int32_t set_glow[kViewerSets] = {};
  int32_t page_glow[kViewerPageButtons] = {};
  int32_t enlarged = 0;  // 0 no, 1..16 growing, 16 full
  int32_t enlarged_item = 0;
  int32_t field = 0;     // the current variant field
  int32_t cg_image = -1, cg_graph = -1, cg_w = 0, cg_h = 0;
  int32_t pan_marker = 0;  // 0 none, 1 up, 2 down, 3 right, 4 left, 6 zoom drawing
  int32_t panning = 0, keep_position = 0;
  int32_t pan_x = 0, pan_y = 0, speed_x = 0, speed_y = 0;
  int32_t zoom_mode = 0;  // 0 none, 1 actual size, 2 fit to width
  int32_t zoom_started = 0;
  int32_t centre_x = 0, centre_y = 0, zoom = 1000;
  int32_t draw_counter = 0;
  int32_t pointer_x = 0, pointer_y = 0;
};
extern ViewerScreenState ViewerScreen;


// ---- Definition file and pages -------------------------------------------------------------
// The CG index from the lines of "_view" (also the walker of UnlockAllViewerItems).
void BuildViewerIndexFromLines(const std::vector<std::string>& lines);
void BuildViewerIndex();
void UnlockAllViewerItemsFromLines(const std::vector<std::string>& lines);
void UnlockAllViewerItems();
// Reads page n of the definition lines into Viewer (no pictures, no sound); line_numbers (when
// given) are the source lines of the lines (DataFileLineNumbers), kept with each item. 0 read,
// 1 the common section or the page is missing.
int ReadViewerPage(const std::vector<std::string>& lines, int page, const std::vector<int>* line_numbers = nullptr);
void OpenViewerPage(int n);
// The rest of OpenViewerPage once "_view" is read: page n of the lines read, its pictures and
// music, and the viewer open (GameMode 5). A missing common section or page is reported.
void ShowViewerPage(const std::vector<std::string>& lines, int n, const std::vector<int>* line_numbers = nullptr);
void BuildViewerPanels();
// Removes the markers from a CG field; the marker codes found go to pan (1..4) and zoom (1, 2).
std::string StripViewerMarkers(const std::string& field, int* pan = nullptr, int* zoom = nullptr);
// The variant names of a type-0 item line (its argument text) on a page with or without GRA.
std::vector<std::string> ViewerItemVariants(const std::string& args, int has_gra);

// ---- The open page -------------------------------------------------------------------------
int ViewerHitTest(int x, int y);
int UpdateViewerHover();
int HandleViewerClick(int flags);
int HandleViewerMouseUp(int flags);
void HandleViewerWheel();
void StepViewerScroll();
void DrawViewer();
void MakeViewerGraphs();
void CloseViewer();
int ShowViewerCg(const std::string& name);
void NextViewerCgVariant();
void DrawDigits(int value, int digits, int x, int y);
void ViewerPageSlide(int direction);
// Pan speed for a pointer distance d from the centre.
int ViewerPanSpeed(int d);
// The grow rectangle of the enlargement at step k (0..16) from the cell x, y, w, h.
void ViewerGrowRect(int k, int x, int y, int w, int h, int* l, int* t, int* r, int* b);
// Moves the zoom centre (at most 500 one-pixel steps) so that the picture covers the screen
// where it can; returns the rectangle it is drawn to.
void AdjustViewerZoomCentre(int* l, int* t, int* r, int* b);

// ---- Character viewer ------------------------------------------------------------------------
// The sprite name of an axis: the character's prefix, the body's part and the face's part, with
// the fixed rows of CHR_FIX, upper-cased ("" when the character has no such entries).
std::string ComposeCharaSpriteName(int axis);
// 0 the sprites, 1 the background, 2 the label graphs; 1 when the composed sprite does not exist.
int UpdateCharaView(int mode);

// Every table and picture back to the start state (pictures deleted).
void ResetViewerState();
