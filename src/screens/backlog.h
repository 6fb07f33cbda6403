#pragma once
// Looking back at finished pages (the four backlog lists of the text page): the wheel replay
// (SystemScreenId 3) shows older pages one by one in the text window with their background,
// sprites, name plate and voice; the backlog screen (SystemScreenId 2) shows every page as
// wrapped text lines with the speakers and a replay button per voice.
#include <cstdint>
#include <string>
#include <vector>

constexpr int kBacklogVoiceSlots = 20;

// One line of the backlog screen's list: a header (the speaker and the page's voices) or text.
struct BacklogLine {
  std::string text;  // a header: "name,voice1,voice2..."
  bool header = false;
};

struct BacklogScreenStateRecord {
  int32_t p = 1;  // 1 = the newest
  // Wheel replay: what comes back when it ends.
  uint32_t saved_colour = 0;
  int32_t saved_script_line = 0;
  int32_t saved_sprite_count = 0;
  std::string saved_bg, saved_speaker, saved_face;
  std::string saved_sprites[5];
  int32_t saved_zoom[4] = {0, 0, 0, 0};  // S150, S151, S153, S154
  // Backlog screen.
  int base_image = -1, base_graph = -1;
  int panel_image = -1, panel_graph = -1;
  int om_image = -1, om_graph = -1;
  int part_graphs[11] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::vector<BacklogLine> lines;
  int32_t visible = 0;
  int32_t hovered = 0;
  int32_t thumb_offset = 0;
  int32_t dragging = 0;
  int32_t arrow_w = 0, arrow_h = 0, thumb_w = 0, thumb_h = 0, voice_w = 0, voice_h = 0;
  std::string voices[kBacklogVoiceSlots];
};
extern BacklogScreenStateRecord BacklogScreenState;

// ---- wheel replay
void EnterWheelReplay();
// 0 shows the entry at the position p, 1 restores the present page.
void ShowBacklogEntry(int restore);
void LeaveWheelReplay();
int HandleWheelReplayWheel(int notches);
int HandleWheelReplayClick(int buttons);

// ---- backlog screen
void OpenBacklogScreen();
void CloseBacklogScreen();
void RenderBacklogPage();
void DrawBacklogScreen();
void MakeBacklogGraphs();
int HandleBacklogWheel(int notches);
int HandleBacklogClick(int buttons);
int HandleBacklogMouseUp(int buttons);
int UpdateBacklogHover();
void StepBacklogHoldScroll();

// The line list of the backlog lists: blank lines before each entry, a header when the entry has
// a speaker or voices, and the text wrapped at w bytes (at least 2; never inside a character).
std::vector<BacklogLine> BuildBacklogLines(const std::vector<std::string>& texts,
                                           const std::vector<std::string>& voices, int w, int blank_lines);
// The position p of a drag: d from the track's top, clamped; 1 when the track has no length.
int BacklogDragPosition(int lines, int visible, int track_bottom, int d);

void ResetBacklogScreen();
