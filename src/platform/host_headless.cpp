// The headless host: the window is a model, the display is configurable, the clock is fake and
// input comes from a script addressed by frame. Frames are kept so that tests can read, hash and
// save them.
#include <png.h>

#include <SDL2/SDL_keyboard.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>

#include "platform/clock.h"
#include "platform/sound.h"
#include "platform/compositor.h"
#include "platform/files.h"
#include "platform/host_internal.h"
#include "platform/sjis.h"

namespace host {

namespace {

// --- Fake clock --------------------------------------------------------------------------------

struct StartDate {
  int year = 2026, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Counts days from day 0 (first of January, year 1970) with the year starting in March, so a
  // leap day falls at the end of a year. Trace for month 1, day 1, year 1970: y becomes 1969, era
  // 4, yoe 369, doy (153 * 10 + 2) / 5 + 0 = 306, doe 134685 + 92 - 3 + 306 = 135080, and 4 *
  // 146097 + 135080 - 719468 = 0. A day past the month's end carries into the next month, because
  // d is added without a check.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // For m <= 2 the unsigned sum wraps around, yet the result is exact, since m + 9 and m - 3 agree
  // modulo 2^32 with the signed values.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of days_from_civil: adding 719468 moves day 0 to a March-based count, then era, year
// of era, day of year and month are peeled off in turn.
void civil_from_days(int64_t z, int* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned dd = doy - (153 * mp + 2) / 5 + 1;
  // Months 0..9 of the March-based year are March..December (3..12), and 10..11 are January and
  // February, so the year is raised by one for them just below.
  const unsigned mm = mp + (mp < 10 ? 3 : -9);
  *y = static_cast<int>(yy + (mm <= 2));
  *m = static_cast<int>(mm);
  *d = static_cast<int>(dd);
}

// Time is kept only in us and moves only when something adds to it: sleep, the backend's present,
// headless_advance_ms, or the query step of now_ms. Every move is passed on to
// audio_clock_advanced_us.
class FakeClock : public ClockInterface {
 public:
  int64_t us = 0;
  int query_step_ms = 0;
  StartDate start;

  // Returns the time as it was before the step, so the first query after a reset reads the current
  // value.
  int64_t now_ms() override {
    int64_t r = us / 1000;
    // With a query step, each call moves the clock forward, so a loop that only polls now_ms still
    // sees time pass. With a step of 0, the clock stands still between presents.
    if (query_step_ms > 0) {
      us += static_cast<int64_t>(query_step_ms) * 1000;
      audio_clock_advanced_us(us);
    }
    return r;
  }
  DateTime date_time() override {
    int64_t ms = us / 1000;
    // The seconds since day 0 of the start date plus the whole seconds elapsed. Milliseconds are
    // added separately below.
    int64_t secs = days_from_civil(start.year, start.month, start.day) * 86400 +
                   start.hour * 3600 + start.minute * 60 + start.second + ms / 1000;
    // Floor division for negative seconds: secs = -1 gives days = -86400 / 86400 = -1 and rem =
    // 86399, that is 23:59:59 of the day before.
    int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    int64_t rem = secs - days * 86400;
    DateTime t;
    civil_from_days(days, &t.year, &t.month, &t.day);
    t.hour = static_cast<int>(rem / 3600);
    t.minute = static_cast<int>(rem / 60 % 60);
    t.second = static_cast<int>(rem % 60);
    t.milliseconds = static_cast<int>(ms % 1000);
    // In C++, days % 7 lies in -6..6, and adding 11 keeps the sum positive. Day 0 gives 11 % 7 =
    // 4, which counts Sunday as 0.
    t.day_of_week = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    return t;
  }
  void sleep(int ms) override {
    if (ms > 0) {
      us += static_cast<int64_t>(ms) * 1000;
      audio_clock_advanced_us(us);
    }
  }
};

// --- Script ------------------------------------------------------------------------------------

enum class Ev { move, down, up, wheel, key_down, key_up, text, compose, drop, menu, focus, close, resize };

// The meaning of a and b depends on kind: pointer X and Y for move, the button bits for down/up,
// the kit key code for key events, 1/0 for focus, and W and H for resize.
struct Event {
  int frame = 0;
  Ev kind = Ev::move;
  int a = 0, b = 0;
  double wheel = 0;
  std::string text;
  int line = 0;  // of the input, 1-based
};

// The events of the scripted input with their arguments and what they do.
struct EventForm {
  const char* name;
  const char* args;
  const char* meaning;
};
// The sides a "resize" event may give the client area, in pixels: 1 up to this.
constexpr int kLargestClientSide = 32768;

// known_events and headless_input_events_usage list from this table, while parse_line matches the
// names on its own, so a new event has to be added in both places.
const EventForm kEventForms[] = {
    {"move", "X Y", "the pointer to X, Y (game-area pixels)"},
    {"click", "X Y", "the pointer to X, Y and a left click (released a frame later)"},
    {"rclick", "X Y", "the same with the right button"},
    {"down", "left|right|middle", "a mouse button pressed"},
    {"up", "left|right|middle", "a mouse button released"},
    {"wheel", "N", "N wheel notches, positive away from the player"},
    {"key", "NAME down|up", "a key pressed or released (NAME: Return, Escape, Space, Left Ctrl, S, ...)"},
    {"press", "NAME", "a key pressed, released a frame later"},
    {"text", "TEXT", "text typed through the input method"},
    {"compose", "[TEXT]", "the input method's text being composed; without TEXT the composing ends"},
    {"drop", "PATH", "a file dropped on the window"},
    {"menu", "TEXT", "the window menu item TEXT chosen"},
    {"focus", "on|off", "the window gains or loses the focus"},
    {"close", "", "the player closes the window"},
    {"resize", "W H", "the player resizes the window to a client area of W x H"},
};

// Joins the table's names with ", " for the message about an unknown event.
std::string known_events() {
  std::string list;
  for (const EventForm& f : kEventForms) list += std::string(list.empty() ? "" : ", ") + f.name;
  return list;
}

// --- The host ----------------------------------------------------------------------------------

struct Headless {
  HeadlessDisplay display;
  void (*input_report)(const std::string&) = nullptr;
  FakeClock clock;
  std::vector<Event> events;
  size_t next_event = 0;
  // Set by idle_wait. The next pump then takes the next scripted frame's events early.
  bool skip_ahead = false;
  // When set, the offset it gives is added to every scripted move. This turns game-area
  // coordinates into window coordinates.
  void (*origin_source)(int*, int*) = nullptr;
  // After this many presents, the window is closed. 0 turns it off.
  int close_after = 0;
  void (*present_callback)(int) = nullptr;
  int frames = 0;
  // A tightly packed B, G, R, A copy (pitch width * 4) of the back buffer at the last present.
  std::vector<uint8_t> presented;
  int presented_w = 0, presented_h = 0;
  // Injected failures.
  int fail_init = 0;
  // The next fail_gm_count calls of graphics_mode_changed fail, but only for depth fail_gm_depth.
  // A depth of 0 fails every depth.
  int fail_gm_count = 0, fail_gm_depth = 0;
  // The next fail_cwm_count calls of change_window_mode with the argument fail_cwm_arg return
  // fail_cwm_result and leave the mode as it was.
  int fail_cwm_count = 0, fail_cwm_arg = 0, fail_cwm_result = -1;
  bool full_screen = false;
};

// One function-local instance holds all headless state. reset_headless_host replaces it whole.
Headless& hl() {
  static Headless h;
  return h;
}

// For each depth, the listed sizes that fit the desktop are added, and then the desktop size
// unless it is already there for that depth. For a 1440 x 900 desktop, the sizes from 640 x 480 up
// to 1366 x 768 fit (1280 x 1024, 1600 x 900 and 1920 x 1080 do not), and 1440 x 900 is added
// after them.
std::vector<DisplayModeInfo> default_modes(const HeadlessDisplay& d) {
  static const int sizes[][2] = {{640, 480},  {800, 600},   {1024, 768}, {1280, 720},
                                 {1280, 768}, {1280, 1024}, {1360, 768}, {1366, 768},
                                 {1600, 900}, {1920, 1080}};
  std::vector<DisplayModeInfo> modes;
  for (int bpp : {16, 32}) {
    for (auto& s : sizes) {
      if (s[0] > d.desktop_width || s[1] > d.desktop_height) continue;
      modes.push_back(DisplayModeInfo{s[0], s[1], bpp, d.refresh});
    }
    bool has_desktop = false;
    // The search runs over all modes, the 16-bit ones too, so the bpp test is what keeps each
    // depth apart.
    for (auto& m : modes)
      if (m.width == d.desktop_width && m.height == d.desktop_height && m.bits_per_pixel == bpp)
        has_desktop = true;
    if (!has_desktop) modes.push_back(DisplayModeInfo{d.desktop_width, d.desktop_height, bpp, d.refresh});
  }
  return modes;
}

// A menu event that selects nothing: the item is not in the menu, or it is greyed out.
void report_menu_choice(const Event& e, const std::string& sjis) {
  // This only reports and changes nothing. A match with an enabled item returns silently. An empty
  // sjis, from a failed conversion, never matches, so the full list of items is reported.
  if (!hl().input_report) return;
  const std::string where = "line " + std::to_string(e.line) + " (frame " + std::to_string(e.frame) + "): ";
  std::string items;
  for (const MenuEntry& m : state().menu) {
    if (!sjis.empty() && m.text == sjis) {
      if (!m.enabled) hl().input_report(where + "the window menu item \"" + e.text + "\" is greyed out: nothing happens");
      return;
    }
    items += (items.empty() ? "" : ", ") + ::sjis_to_utf8(m.text);
  }
  hl().input_report(where + "the window menu holds no item \"" + e.text + "\" (" +
                    (items.empty() ? std::string("it is empty") : "items: " + items) + ")");
}

// This turns a script event into the same kit calls that real input makes. It is called only from
// pump, in script order.
void apply_event(const Event& e) {
  switch (e.kind) {
    case Ev::move: {
      int ox = 0, oy = 0;
      if (hl().origin_source) hl().origin_source(&ox, &oy);
      // The origin is fetched for each move event, so a game area that moves between frames is
      // followed.
      on_mouse_move_direct(e.a + ox, e.b + oy);
      break;
    }
    case Ev::down: on_mouse_button(e.a, true); break;
    case Ev::up: on_mouse_button(e.a, false); break;
    case Ev::wheel: on_wheel(e.wheel); break;
    case Ev::key_down: on_key(e.a, true); break;
    case Ev::key_up: on_key(e.a, false); break;
    case Ev::text: on_text(e.text); break;
    case Ev::compose: on_composition(e.text); break;
    case Ev::drop: on_drop(e.text); break;
    case Ev::menu: {
      std::string sjis;
      // If the text has no Shift-JIS form, the name is cleared. The report then names the missing
      // item, and select_menu_item still gets the empty name.
      if (!utf8_to_sjis(e.text, sjis)) sjis.clear();
      report_menu_choice(e, sjis);
      select_menu_item(sjis);
      break;
    }
    case Ev::focus: on_focus(e.a != 0); break;
    case Ev::close: on_close(); break;
    // The menu strip's height is added to H before it reaches on_client_size.
    case Ev::resize: on_client_size(e.a, e.b + strip_height()); break;
  }
}

class HeadlessBackend : public Backend {
 public:
  // The frame count, the script cursor and the kept frame are reset, but the script itself is not,
  // so a script set before init plays from its start.
  int init() override {
    Headless& h = hl();
    if (h.fail_init) return -1;
    if (get_clock() != &h.clock) set_clock(&h.clock);
    restart_now_ms();
    h.frames = 0;
    h.next_event = 0;
    h.skip_ahead = false;
    h.presented.clear();
    h.presented_w = h.presented_h = 0;
    h.full_screen = !state().windowed;
    apply_window();
    return 0;
  }
  // The fake clock stays: the exit sequence after kit_end still reads the date.
  void end() override {}
  // The events whose frame is at most the number of presents so far are applied. After an
  // idle_wait, the whole group of the next pending frame is applied first, however far ahead it
  // lies. For example, with 3 frames presented and the next events at frame 10, those events come
  // now.
  void pump() override {
    Headless& h = hl();
    if (h.skip_ahead && h.next_event < h.events.size()) {
      // A wait with nothing to do takes the next scripted moment early.
      int frame = h.events[h.next_event].frame;
      while (h.next_event < h.events.size() && h.events[h.next_event].frame == frame)
        apply_event(h.events[h.next_event++]);
    }
    h.skip_ahead = false;
    while (h.next_event < h.events.size() && h.events[h.next_event].frame <= h.frames)
      apply_event(h.events[h.next_event++]);
  }
  // In full screen the requested size is the back buffer's size; in a window it is the size the
  // kit wants for the client area.
  void apply_window() override {
    KitState& s = state();
    int w = 0, h = 0;
    if (hl().full_screen) {
      w = s.bb_w;
      h = s.bb_h;
    } else {
      wanted_client_size(&w, &h);
    }
    note_requested_size(w, h);
  }
  // Rows are copied one by one, so the back buffer's pitch padding is dropped from the kept frame.
  int present() override {
    Headless& h = hl();
    BackBufferView v = get_back_buffer();
    h.presented_w = v.width;
    h.presented_h = v.height;
    h.presented.resize(static_cast<size_t>(v.width) * v.height * 4);
    for (int y = 0; y < v.height; ++y)
      std::memcpy(h.presented.data() + static_cast<size_t>(y) * v.width * 4,
                  v.pixels + static_cast<size_t>(y) * v.pitch, static_cast<size_t>(v.width) * 4);
    compositor_frame_presented();
    // The clock moves to the next refresh of the display.
    int rate = std::max(1, h.display.refresh);
    int64_t k = h.clock.us * rate / 1000000;
    // The clock jumps to the first refresh boundary strictly after the current time, rounded up to
    // a microsecond. At 60 Hz, from 0 it goes to (1000000 + 59) / 60 = 16667. From 16667, k = 1
    // and it goes to 33334.
    h.clock.us = ((k + 1) * 1000000 + rate - 1) / rate;
    audio_clock_advanced_us(h.clock.us);
    audio_frame_presented(rate);
    ++h.frames;
    // The close is raised after the frame is counted, so close_after = 1 closes after the first
    // present.
    if (h.close_after > 0 && h.frames >= h.close_after) on_close();
    if (h.present_callback) h.present_callback(h.frames);
    return 0;
  }
  int change_window_mode(int windowed) override {
    Headless& h = hl();
    // An injected failure returns before full_screen changes, so the mode stays as it was.
    if (h.fail_cwm_count > 0 && h.fail_cwm_arg == windowed) {
      --h.fail_cwm_count;
      return h.fail_cwm_result;
    }
    h.full_screen = windowed == 0;
    return 0;
  }
  int graphics_mode_changed(int depth) override {
    Headless& h = hl();
    // Each matching call uses up one of the counted failures.
    if (h.fail_gm_count > 0 && (h.fail_gm_depth == 0 || h.fail_gm_depth == depth)) {
      --h.fail_gm_count;
      return -1;
    }
    return 0;
  }
  void warp_mouse(int, int) override {}
  void set_cursor_visible(int) override {}
  void set_title(const std::string&) override {}
  int display_size(int* w, int* h) override {
    *w = hl().display.desktop_width;
    *h = hl().display.desktop_height;
    return 0;
  }
  int window_place(int* x, int* y) override {
    const KitState& s = state();
    // Reports no place until the kit has set a window position.
    if (!s.position_set) return -1;
    *x = s.win_x;
    *y = s.win_y;
    return 0;
  }
  int work_area(int* x, int* y, int* w, int* h) override {
    const HeadlessDisplay& d = hl().display;
    *x = d.work_x;
    *y = d.work_y;
    *w = d.work_width;
    *h = d.work_height;
    return 0;
  }
  int refresh_rate() override { return hl().display.refresh; }
  std::vector<DisplayModeInfo> display_modes() override {
    const HeadlessDisplay& d = hl().display;
    // A display given with an empty mode list gets the generated default list.
    return d.modes.empty() ? default_modes(d) : d.modes;
  }
  // Waiting advances the fake clock by 10 ms instead of sleeping, and lets the next pump jump
  // ahead in the script.
  void idle_wait() override {
    hl().clock.sleep(10);
    hl().skip_ahead = true;
  }
  bool input_exhausted() override { return hl().next_event >= hl().events.size(); }
};

// Splits off the first blank-separated word.
bool next_word(std::string& rest, std::string& word) {
  // rest keeps the blank that follows the word, so the callers trim or split it again. When no
  // word is left, rest is emptied.
  size_t a = rest.find_first_not_of(" \t");
  if (a == std::string::npos) {
    rest.clear();
    return false;
  }
  size_t b = rest.find_first_of(" \t", a);
  word = rest.substr(a, b == std::string::npos ? std::string::npos : b - a);
  rest = b == std::string::npos ? std::string() : rest.substr(b);
  return true;
}

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return std::string();
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Only a whole decimal word within ±1e9 is accepted: trailing characters, overflow (errno) and an
// empty word are rejected. A leading sign passes.
bool parse_int(const std::string& w, int* out) {
  if (w.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(w.c_str(), &end, 10);
  if (*end != 0 || errno != 0 || v < -1000000000L || v > 1000000000L) return false;
  *out = static_cast<int>(v);
  return true;
}

// Button bits 1, 2 and 4; 0 means the name is unknown, and the caller rejects it.
int button_of(const std::string& w) {
  if (w == "left") return 1;
  if (w == "right") return 2;
  if (w == "middle") return 4;
  return 0;
}

// A key name goes through SDL's scancode names to the kit's key code. 0 when SDL knows no such
// name.
int key_of(const std::string& name) {
  SDL_Scancode sc = SDL_GetScancodeFromName(name.c_str());
  if (sc == SDL_SCANCODE_UNKNOWN) return 0;
  return key_code_from_scancode(sc);
}

// Parses one line into events; false with a message when it is bad.
bool parse_line(const std::string& line, std::vector<Event>& out, std::string& error) {
  std::string rest = line, word, ev;
  int frame = 0;
  // The frame has to be a non-negative integer. Lines that are blank or start with # never reach
  // this point.
  if (!next_word(rest, word) || !parse_int(word, &frame) || frame < 0) {
    error = "bad frame number";
    return false;
  }
  if (!next_word(rest, ev)) {
    error = "missing event";
    return false;
  }
  Event e;
  e.frame = frame;
  std::string arg = trimmed(rest);
  // Exactly two integer words: a third word makes it fail.
  auto two_ints = [&](int* a, int* b) {
    std::string r = rest, w1, w2, extra;
    return next_word(r, w1) && next_word(r, w2) && !next_word(r, extra) && parse_int(w1, a) &&
           parse_int(w2, b);
  };
  if (ev == "move" || ev == "click" || ev == "rclick") {
    if (!two_ints(&e.a, &e.b)) {
      error = "expected X Y";
      return false;
    }
    e.kind = Ev::move;
    out.push_back(e);
    // A click gives three events: the move and the press at the frame, and the release at frame +
    // 1.
    if (ev != "move") {
      int button = ev == "click" ? 1 : 2;
      // Events made here leave line at 0. headless_set_script_input fills in the line for every
      // event the line produced.
      out.push_back(Event{frame, Ev::down, button, 0, 0, {}});
      out.push_back(Event{frame + 1, Ev::up, button, 0, 0, {}});
    }
  } else if (ev == "down" || ev == "up") {
    e.a = button_of(arg);
    if (!e.a) {
      error = "expected left, right or middle";
      return false;
    }
    e.kind = ev == "down" ? Ev::down : Ev::up;
    out.push_back(e);
  } else if (ev == "wheel") {
    char* end = nullptr;
    e.wheel = std::strtod(arg.c_str(), &end);
    if (arg.empty() || *end != 0 || !std::isfinite(e.wheel) || std::fabs(e.wheel) > 1e6) {
      error = "expected a number of notches";
      return false;
    }
    e.kind = Ev::wheel;
    out.push_back(e);
  } else if (ev == "key") {
    // The direction is the last word, and everything before it is the name, so names with blanks
    // such as "Left Ctrl" work.
    size_t sp = arg.find_last_of(" \t");
    std::string dir = sp == std::string::npos ? std::string() : arg.substr(sp + 1);
    std::string name = sp == std::string::npos ? std::string() : trimmed(arg.substr(0, sp));
    e.a = key_of(name);
    if (!e.a || (dir != "down" && dir != "up")) {
      error = "expected a key name and down or up";
      return false;
    }
    e.kind = dir == "down" ? Ev::key_down : Ev::key_up;
    out.push_back(e);
  } else if (ev == "press") {
    e.a = key_of(arg);
    if (!e.a) {
      error = "unknown key name";
      return false;
    }
    e.kind = Ev::key_down;
    out.push_back(e);
    out.push_back(Event{frame + 1, Ev::key_up, e.a, 0, 0, {}});
  } else if (ev == "text" || ev == "drop" || ev == "menu") {
    if (arg.empty()) {
      error = "missing text";
      return false;
    }
    e.kind = ev == "text" ? Ev::text : (ev == "drop" ? Ev::drop : Ev::menu);
    e.text = arg;
    out.push_back(e);
  } else if (ev == "compose") {
    // The input method's text being composed; without text the composition ends.
    e.kind = Ev::compose;
    // An empty text is allowed here and means the composition ends.
    e.text = arg;
    out.push_back(e);
  } else if (ev == "focus") {
    if (arg != "on" && arg != "off") {
      error = "expected on or off";
      return false;
    }
    e.kind = Ev::focus;
    e.a = arg == "on";
    out.push_back(e);
  } else if (ev == "close") {
    if (!arg.empty()) {
      error = "close takes no arguments";
      return false;
    }
    e.kind = Ev::close;
    out.push_back(e);
  } else if (ev == "resize") {
    if (!two_ints(&e.a, &e.b)) {
      error = "expected W H";
      return false;
    }
    // Both sides have to lie in 1..kLargestClientSide. The message says which limit was crossed.
    if (e.a < 1 || e.b < 1 || e.a > kLargestClientSide || e.b > kLargestClientSide) {
      error = "a client area of " + std::to_string(e.a) + " x " + std::to_string(e.b) + " is too " +
              (e.a < 1 || e.b < 1 ? std::string("small: the smallest is 1 x 1")
                                   : "large: the largest is " + std::to_string(kLargestClientSide) + " x " +
                                         std::to_string(kLargestClientSide));
      return false;
    }
    e.kind = Ev::resize;
    out.push_back(e);
  } else {
    error = "unknown event \"" + ev + "\" (the events: " + known_events() + ")";
    return false;
  }
  return true;
}

// FNV-1a over the width, the height and each row's w * 4 bytes, so pitch padding never counts.
// Whole 8-byte chunks are mixed in native byte order and the rest byte by byte: a width of 3 gives
// 12 bytes, one chunk and then 4 single bytes.
uint64_t fnv_hash(const uint8_t* px, int w, int h, size_t pitch) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  const uint64_t prime = 0x100000001b3ULL;
  auto mix = [&](uint64_t v) {
    hash ^= v;
    hash *= prime;
  };
  mix(static_cast<uint32_t>(w));
  mix(static_cast<uint32_t>(h));
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = px + static_cast<size_t>(y) * pitch;
    size_t n = static_cast<size_t>(w) * 4;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t v;
      std::memcpy(&v, row + i, 8);
      mix(v);
    }
    for (; i < n; ++i) mix(row[i]);
  }
  return hash;
}

void append_png_bytes(png_structp png, png_bytep data, png_size_t size) {
  // libpng's write callback: the bytes are appended to the string given as the io pointer.
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

// The picture as a PNG file, written by the file layer's writer (a link followed, a FIFO or a
// device written in place, a plain file replaced whole).
int write_png(const std::string& path, const uint8_t* px, int w, int h, size_t pitch) {
  // The whole PNG is built in memory first. Nothing reaches the path unless encoding succeeds.
  if (w <= 0 || h <= 0) return -1;
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  // libpng errors jump back here, and both structs are freed.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return -1;
  }
  png_set_write_fn(png, &bytes, append_png_bytes, nullptr);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = px + static_cast<size_t>(y) * pitch;
    for (int x = 0; x < w; ++x) {
      // B, G, R, A become R, G, B, and alpha is dropped, since the file is 8-bit RGB.
      row[x * 3 + 0] = src[x * 4 + 2];
      row[x * 3 + 1] = src[x * 4 + 1];
      row[x * 3 + 2] = src[x * 4 + 0];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Any non-zero result from the file writer becomes -1.
  return write_os_file_atomic(path, bytes.data(), bytes.size()) == 0 ? 0 : -1;
}

}  // namespace

// One backend instance, shared by every caller.
Backend& headless_backend() {
  static HeadlessBackend b;
  return b;
}

// Resets everything: display, script, clock, injected failures and kept frame.
void reset_headless_host() { hl() = Headless{}; }

// The clock is removed only when the fake one is installed, so a clock installed by someone else
// is not touched.
void use_headless_clock(bool on) {
  ClockInterface* fake = &hl().clock;
  if (on && get_clock() != fake) set_clock(fake);
  if (!on && get_clock() == fake) set_clock(nullptr);
}

}  // namespace host

using namespace host;

void headless_set_display(const HeadlessDisplay& display) {
  hl().display = display;
  // While the kit runs, the window is set up again for the new display.
  if (state().running) headless_backend().apply_window();
}
const HeadlessDisplay& headless_display() { return hl().display; }

void headless_fail_set_graphics_mode(int count, int depth) {
  // Negative counts become 0, which turns the failure off.
  hl().fail_gm_count = std::max(0, count);
  hl().fail_gm_depth = depth;
}
void headless_fail_change_window_mode(int count, int windowed_arg, int result) {
  hl().fail_cwm_count = std::max(0, count);
  // The argument is normalised to 0/1 before change_window_mode compares it with what it is called
  // with.
  hl().fail_cwm_arg = windowed_arg ? 1 : 0;
  hl().fail_cwm_result = result;
}
void headless_fail_kit_init(int fail) { hl().fail_init = fail; }

// Each field except the year is clamped on its own. The day is not checked against the month and
// carries over when the date is computed (31 in a 30-day month becomes the 1st of the next).
void headless_set_start_date(int year, int month, int day, int hour, int minute, int second) {
  StartDate& d = hl().clock.start;
  d.year = year;
  d.month = std::clamp(month, 1, 12);
  d.day = std::clamp(day, 1, 31);
  d.hour = std::clamp(hour, 0, 23);
  d.minute = std::clamp(minute, 0, 59);
  d.second = std::clamp(second, 0, 59);
}
// Negative steps become 0, which means no step.
void headless_set_query_step_ms(int ms) { hl().clock.query_step_ms = std::max(0, ms); }
void headless_advance_ms(int64_t ms) {
  // Zero or negative amounts are ignored, so the clock never goes back.
  if (ms > 0) {
    hl().clock.us += ms * 1000;
    audio_clock_advanced_us(hl().clock.us);
  }
}
// Reads the clock without stepping it, unlike now_ms.
int64_t headless_now_ms() { return hl().clock.us / 1000; }

// Returns 0, or the 1-based number of the first bad line. A bad line leaves the previous script in
// place. Blank lines and lines starting with # are skipped, but they still count in line numbers.
int headless_set_script_input(const std::vector<std::string>& lines, std::string* error) {
  std::vector<Event> events;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = trimmed(lines[i]);
    if (line.empty() || line[0] == '#') continue;
    std::string msg;
    const size_t first = events.size();
    if (!parse_line(line, events, msg)) {
      if (error) *error = "line " + std::to_string(i + 1) + ": " + msg;
      return static_cast<int>(i + 1);
    }
    for (size_t k = first; k < events.size(); ++k) events[k].line = static_cast<int>(i + 1);
  }
  // A stable sort orders by frame while keeping the file order within a frame, so a click's
  // release can come after later lines of the same frame.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.frame < b.frame; });
  hl().events = std::move(events);
  // Playing starts again at the first event, whatever the frame count is.
  hl().next_event = 0;
  return 0;
}

std::string headless_input_events_usage() {
  std::string text;
  for (const EventForm& f : kEventForms) {
    std::string form = std::string("FRAME ") + f.name + (f.args[0] ? " " : "") + f.args;
    // Forms shorter than 30 characters are padded so that the meanings line up. Longer ones are
    // followed by a single blank.
    if (form.size() < 30) form.resize(30, ' ');
    text += "  " + form + " " + f.meaning + "\n";
  }
  return text;
}

void headless_set_input_report(void (*report)(const std::string& utf8_text)) { hl().input_report = report; }

void headless_set_game_origin_source(void (*source)(int* x, int* y)) { hl().origin_source = source; }
void headless_close_after_frames(int n) { hl().close_after = n; }
void headless_set_present_callback(void (*callback)(int)) { hl().present_callback = callback; }
int headless_frames_presented() { return hl().frames; }

const std::vector<uint8_t>& headless_presented_pixels(int* width, int* height) {
  if (width) *width = hl().presented_w;
  if (height) *height = hl().presented_h;
  return hl().presented;
}

uint64_t headless_frame_hash() {
  const Headless& h = hl();
  // 0 when nothing has been presented since init or reset.
  if (h.presented.empty()) return 0;
  return fnv_hash(h.presented.data(), h.presented_w, h.presented_h,
                  static_cast<size_t>(h.presented_w) * 4);
}

uint64_t headless_back_buffer_hash() {
  BackBufferView v = get_back_buffer();
  if (!v.pixels) return 0;
  return fnv_hash(v.pixels, v.width, v.height, static_cast<size_t>(v.pitch));
}

// Saves either the current back buffer or the last presented frame. -1 when that frame is empty or
// the write fails.
int headless_save_png(const std::string& utf8_path, int back_buffer) {
  if (back_buffer) {
    BackBufferView v = get_back_buffer();
    if (!v.pixels) return -1;
    return write_png(utf8_path, v.pixels, v.width, v.height, static_cast<size_t>(v.pitch));
  }
  const Headless& h = hl();
  if (h.presented.empty()) return -1;
  return write_png(utf8_path, h.presented.data(), h.presented_w, h.presented_h,
                   static_cast<size_t>(h.presented_w) * 4);
}

// Only the flag is set, and no graph is deleted here.
void headless_simulate_device_loss() { state().graphics_lost = true; }

// A snapshot taken from the kit's state; the menu strip's height is 0 while the kit is not
// running.
HeadlessWindow headless_window() {
  const KitState& s = state();
  HeadlessWindow w;
  w.open = s.running;
  w.title = s.title;
  w.style = s.style;
  w.x = s.win_x;
  w.y = s.win_y;
  w.client_width = s.client_w;
  w.client_height = s.client_h;
  w.full_screen = !s.windowed;
  w.resizable = s.resizable != 0;
  w.cursor_visible = s.cursor_visible != 0;
  w.extend_rate = s.reported_rate;
  w.menu_strip_height = s.running ? strip_height() : 0;
  w.icon_id = s.icon_id;
  for (const MenuEntry& e : s.menu) w.menu.push_back(HeadlessMenuItem{e.text, e.parent, e.enabled});
  return w;
}

void headless_select_menu_item(const std::string& sjis_text) { select_menu_item(sjis_text); }
