// The staff roll (see staff_roll.h).
#include "extras/staff_roll.h"

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/picture_cache.h"
#include "graphics/text_renderers.h"
#include "graphics/window_menu.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "script/script_cells.h"
#include "script/script_vars.h"
#include "sound/sound.h"

StaffRollState StaffRoll;
// Set when the roll starts and each time the timer passes the interval; cleared when a line is
// added, while ending, on abort and on reset.
int32_t StaffRollLineRequest = 0;

namespace {

// Frames of lateness caught up in one frame at most, so that a long stall cannot hold the loop.
constexpr int kMaxCatchUpSteps = 300;

// Frees a slot's graph and image and returns the slot to its empty form, with both handles at -1.
void free_line(StaffRollLine& l) {
  if (l.graph >= 0) delete_graph(l.graph);
  if (l.image >= 0) delete_soft_image(l.image);
  l = StaffRollLine();
}

// The background's soft image belongs to the picture cache, so only the graph is deleted and the
// image handle is just forgotten.
void free_background(int k) {
  StaffRollState& r = StaffRoll;
  if (r.bg_graph[k] >= 0) delete_graph(r.bg_graph[k]);
  r.bg_graph[k] = -1;
  r.bg_image[k] = -1;  // owned by the picture cache
  r.bg_alpha[k] = 0;
}

int text_pitch() { return EngineConfig.TextWindowLayout[0]; }

// One tick of the roll. The timer grows by 166 per tick, and once it passes interval (speed times
// 10) a line is requested. Example: speed 50 gives interval 500, so the timer runs 166, 332, 498,
// 664 and every fourth tick asks for a line.
void one_step() {
  StaffRollState& r = StaffRoll;
  r.timer += 166;
  for (int i = 0; i < r.slot_count; ++i) {
    StaffRollLine& l = r.lines[i];
    if (l.graph < 0 && l.image < 0) continue;
    if (!r.frozen) --l.y;
    // Lines fade in by 2 per tick up to 255. In the top 128 pixels alpha follows the height
    // instead (y 50 gives 100), so they fade out as they rise, and below y 1 the slot is freed.
    // Frozen lines still fade in.
    if (l.alpha < 255) l.alpha += 2;
    if (l.alpha > 255) l.alpha = 255;
    if (l.y < 128) l.alpha = 2 * l.y;
    if (l.y < 1) free_line(l);
  }
  // The current background fades in and the other fades out by 1 per tick, so a full cross-fade
  // takes 255 ticks.
  const int cur = r.bg_current, other = 1 - r.bg_current;
  if (r.bg_alpha[cur] < 255) ++r.bg_alpha[cur];
  if (r.bg_alpha[other] > 0) --r.bg_alpha[other];
  if (r.timer > r.interval) {
    StaffRollLineRequest = 1;
    r.timer = 0;
  }
}

}  // namespace

void StartStaffRoll(int x, int speed, int h) {
  StaffRollState& r = StaffRoll;
  for (StaffRollLine& l : r.lines) free_line(l);
  free_background(0);
  free_background(1);
  SysVar[S_TextWindowShown] = 0;
  // A line height of 0 would divide by zero: it counts as 1.
  r.line_height = h < 1 ? 1 : h;
  r.column_x = x;
  r.interval = speed * 10;
  // A first line is requested at once.
  StaffRollLineRequest = 1;
  r.next_slot = 0;
  r.bg_current = 0;
  r.timer = 0;
  // Slots cover one screen of lines plus 10, clamped to 1..kStaffRollMaxSlots. Example: a
  // 600-pixel screen with 20-pixel lines gives 40 slots.
  int slots = EngineConfig.ScreenHeight / r.line_height + 10;
  r.slot_count = slots < 1 ? 1 : (slots > kStaffRollMaxSlots ? kStaffRollMaxSlots : slots);
  GameMode = 7;
  SysVar[S_BgmPlayOnce] = 1;
  r.fast = r.ending = r.frozen = 0;
  r.running = 1;
  ShowStaffRollMenu(true);
}

void AddStaffRollLine(const std::string& text) {
  StaffRollState& r = StaffRoll;
  // Adding answers the request even when the text is empty or the roll is ending.
  StaffRollLineRequest = 0;
  if (r.ending || r.slot_count <= 0) return;
  // Slots are used round-robin, starting at slot 1, and whatever line still holds the slot is
  // dropped. Empty text leaves the slot empty, which makes a gap in the roll.
  r.next_slot = r.next_slot + 1;
  if (r.next_slot >= r.slot_count) r.next_slot = 0;
  StaffRollLine& l = r.lines[r.next_slot];
  free_line(l);
  if (text.empty()) return;
  const int pitch = text_pitch();
  // The width assumes half the pitch per byte plus 20: 10 bytes at pitch 24 give 140, and the line
  // is centred on column_x.
  const int width = static_cast<int>(text.size()) * pitch / 2 + 20;
  l.image = make_soft_image_argb(width, r.line_height + 4);
  if (l.image < 0) return;
  fill_soft_image(l.image, 0, 0, 0, 0);
  DrawTextToSoftImage(text, 0, 0, pitch - 2, l.image);
  l.graph = make_graph_from_soft_image(l.image);
  // New lines enter at y 600 whatever the screen height, with alpha starting from 1.
  l.y = 600;
  l.x = r.column_x - width / 2;
  l.alpha = 1;
}

void SetStaffRollPicture(const std::string& name) {
  StaffRollState& r = StaffRoll;
  // The picture goes into the other of the two background slots. That slot becomes current and
  // fades in from 0 while the old one fades out.
  r.bg_current = 1 - r.bg_current;
  const int k = r.bg_current;
  if (r.bg_graph[k] >= 0) delete_graph(r.bg_graph[k]);
  r.bg_image[k] = LoadImageCached(name);
  // A picture that fails to load leaves the slot without a graph, so only the old background
  // fades.
  r.bg_graph[k] = r.bg_image[k] >= 0 ? make_graph_from_soft_image(r.bg_image[k]) : -1;
  r.bg_alpha[k] = 0;
}

void StopStaffRollScroll() { StaffRoll.frozen = 1; }

int StaffRollWantsLine() { return StaffRollLineRequest; }

// Fast mode runs 30 ticks per frame. Otherwise it runs one tick plus the frames skipped since the
// last step, at most 300 extra, and FrameSkipTicks is used up.
void StepStaffRoll() {
  StaffRollState& r = StaffRoll;
  int steps = 1;
  if (r.fast && !r.ending) {
    steps = 30;
  } else {
    int skip = FrameSkipTicks;
    FrameSkipTicks = 0;
    if (skip > 0) steps += skip < kMaxCatchUpSteps ? skip : kMaxCatchUpSteps;
  }
  for (int i = 0; i < steps; ++i) one_step();
  // While ending, no more lines are asked for.
  if (r.ending) StaffRollLineRequest = 0;
}

int DrawStaffRoll() {
  StaffRollState& r = StaffRoll;
  const int ox = ScreenOffsetX, oy = ScreenOffsetY;
  // f is the overall fade out of 256. After EndStaffRoll, ending starts at 1 and f drops by 1 per
  // drawn frame (255, 254, and so on), so the end branch runs on the 256th drawing, when f reaches
  // 0.
  int f = 256;
  if (r.ending) {
    f = 256 - r.ending;
    ++r.ending;
  }
  const int cur = r.bg_current, other = 1 - r.bg_current;
  set_blend_mode(1, 255);
  // The previous background is drawn opaque under the current one. The current one is blended by
  // its own alpha scaled by f, so alpha 128 at f 256 draws at 128.
  if (r.bg_graph[other] >= 0) draw_graph(ox, oy, r.bg_graph[other], 0);
  if (r.bg_graph[cur] >= 0) {
    set_blend_mode(1, f * r.bg_alpha[cur] / 256);
    draw_graph(ox, oy, r.bg_graph[cur], 0);
  }
  for (int i = 0; i < r.slot_count; ++i) {
    const StaffRollLine& l = r.lines[i];
    if (l.graph < 0) continue;
    set_blend_mode(1, f * l.alpha / 256);
    draw_graph(l.x + ox, l.y + oy, l.graph, 1);
  }
  set_blend_mode(1, 255);
  if (f <= 0) {
    // The fade is over: every line and picture of the roll is released here.
    for (int i = 0; i < kStaffRollMaxSlots; ++i) free_line(r.lines[i]);
    free_background(0);
    free_background(1);
    ReleaseSceneResources(0);
    GameMode = 1;
    SysVar[S_BgmPlayOnce] = 0;
    r.ending = 0;
    r.running = 0;
    // The mode goes back to 1 and the wait is cleared before 1 is returned.
    WaitState = 0;
    return 1;
  }
  return 0;
}

void EndStaffRoll() {
  StaffRollState& r = StaffRoll;
  // The lines keep their graphs until the fade ends; their soft images go now.
  for (int i = 0; i < r.slot_count; ++i) {
    StaffRollLine& l = r.lines[i];
    if (l.image >= 0) delete_soft_image(l.image);
    l.image = -1;
  }
  // The faded-out background is freed now, while the current one stays to be drawn during the
  // fade. Both image handles are only forgotten, because the cache owns them.
  const int other = 1 - r.bg_current;
  if (r.bg_graph[other] >= 0) delete_graph(r.bg_graph[other]);
  r.bg_graph[other] = -1;
  r.bg_image[0] = r.bg_image[1] = -1;
  r.ending = 1;
  // The music fades and the menu is hidden; the lines and the picture fade out over the frames
  // that follow.
  FadeOutBGM(4);
  ShowStaffRollMenu(false);
}

// Ends at once without a fade: every slot and both pictures are freed and the mode goes straight
// back to 1.
void AbortStaffRoll() {
  StaffRollState& r = StaffRoll;
  for (int i = 0; i < kStaffRollMaxSlots; ++i) free_line(r.lines[i]);
  free_background(0);
  free_background(1);
  r.ending = r.running = 0;
  StaffRollLineRequest = 0;
  GameMode = 1;
  FadeOutBGM(4);
  ShowStaffRollMenu(false);
}

// Speeding up is allowed only while EFlag 999 is set; the return of 1 says the click was taken.
int HandleStaffRollClick(int) {
  if (!TestEFlag(999)) return 0;
  StaffRoll.fast = 1;
  return 1;
}

// Everything is freed before the state is reset, so no graph or image handle is lost.
void ResetStaffRollState() {
  for (StaffRollLine& l : StaffRoll.lines) free_line(l);
  free_background(0);
  free_background(1);
  StaffRoll = StaffRollState();
  StaffRollLineRequest = 0;
}
