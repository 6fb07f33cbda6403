// The kit's operations, common to both hosts: options, window model, input state and the menu
// model. The hosts feed events in through host::on_* and show what the state says.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/clock.h"
#include "platform/host_internal.h"
#include "platform/movie_internal.h"
#include "platform/sjis.h"
#include "platform/sound.h"
#include "platform/sound_internal.h"

namespace host {

namespace {
// The one kit state both hosts read and write; reset_kit replaces it whole, options included,
// while kit_end leaves it in place.
KitState g_state;
// Chooses the host backend() returns; kit_select_host changes it only while the kit is not
// running.
KitHost g_host = KitHost::sdl;
}  // namespace

KitState& state() { return g_state; }

// Decided on each call, so every operation talks to whichever host g_host names at that moment.
Backend& backend() { return g_host == KitHost::sdl ? sdl_backend() : headless_backend(); }

// --- Geometry --------------------------------------------------------------------------------

int strip_height() {
  const KitState& s = g_state;
  // Full screen hides the strip, and an empty menu has none, so neither takes any client rows.
  if (!s.windowed || s.menu.empty()) return 0;
  return kMenuStripHeight;
}

// Example: a 640 x 480 back buffer at rate 1.5 with rate_y negative gives 960 x 720, plus 20 strip
// rows when a menu exists, so 960 x 740.
void wanted_client_size(int* w, int* h) {
  const KitState& s = g_state;
  // A negative rate_y means y uses the x rate.
  double ry = s.rate_y < 0 ? s.rate_x : s.rate_y;
  long cw = std::lround(s.bb_w * s.rate_x);
  long ch = std::lround(s.bb_h * ry);
  if (s.style == 2) {
    // A borderless window never grows past its display (1067 x 1.8 = 1920.6).
    int dw = 0, dh = 0;
    backend().display_size(&dw, &dh);
    if (dw > 0) cw = std::min<long>(cw, dw);
    if (dh > 0) ch = std::min<long>(ch, dh);
  }
  // Each side is kept within 1..32768 before the strip is added, so the height can reach 32768
  // plus the strip.
  cw = std::clamp<long>(cw, 1, 32768);
  ch = std::clamp<long>(ch, 1, 32768);
  *w = static_cast<int>(cw);
  *h = static_cast<int>(ch) + strip_height();
}

Rect picture_rect() {
  const KitState& s = g_state;
  Rect r;
  int top = strip_height();
  int aw = s.client_w, ah = s.client_h - top;
  // With no usable client area yet, the picture is taken at back-buffer size just under the strip.
  if (aw <= 0 || ah <= 0 || s.bb_w <= 0 || s.bb_h <= 0) return Rect{0, top, s.bb_w, s.bb_h};
  // Scale to fit, keeping the aspect; the picture is centred with bars.
  if (static_cast<int64_t>(aw) * s.bb_h <= static_cast<int64_t>(ah) * s.bb_w) {
    r.w = aw;
    // Adding bb_w / 2 before dividing rounds to nearest: (800 * 480 + 320) / 640 = 600.
    r.h = static_cast<int>((static_cast<int64_t>(aw) * s.bb_h + s.bb_w / 2) / s.bb_w);
  } else {
    r.h = ah;
    // Example: a 1000 x 600 area gives 600 x 640 / 480 = 800 wide, so r.x = (1000 - 800) / 2 = 100
    // with bars on both sides.
    r.w = static_cast<int>((static_cast<int64_t>(ah) * s.bb_w + s.bb_h / 2) / s.bb_h);
  }
  r.w = std::max(r.w, 1);
  r.h = std::max(r.h, 1);
  r.x = (aw - r.w) / 2;
  r.y = top + (ah - r.h) / 2;
  return r;
}

namespace {
// C++ division truncates toward zero; this rounds down instead, so -3 / 2 gives -2 rather than -1
// and points left of or above the picture map to negative pixels.
int floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int>(q);
}
}  // namespace

void window_to_back_buffer(int wx, int wy, int* bx, int* by) {
  // Example: with r.x = 100, r.w = 800 and bb_w = 640, wx = 99 gives floor(-640 / 800) = -1, and
  // wx = 100 gives 0.
  Rect r = picture_rect();
  *bx = floor_div(static_cast<int64_t>(wx - r.x) * g_state.bb_w, r.w);
  *by = floor_div(static_cast<int64_t>(wy - r.y) * g_state.bb_h, r.h);
}

void back_buffer_to_window(int bx, int by, int* wx, int* wy) {
  Rect r = picture_rect();
  // The centre of the back-buffer pixel, so that the way back gives the same pixel.
  *wx = r.x + floor_div((2 * static_cast<int64_t>(bx) + 1) * r.w, 2 * static_cast<int64_t>(g_state.bb_w));
  *wy = r.y + floor_div((2 * static_cast<int64_t>(by) + 1) * r.h, 2 * static_cast<int64_t>(g_state.bb_h));
}

// --- Events ----------------------------------------------------------------------------------

void on_mouse_move(int wx, int wy) {
  // A host move supersedes any scripted back-buffer position, so get_mouse_position maps window
  // pixels again.
  g_state.mouse_wx = wx;
  g_state.mouse_wy = wy;
  g_state.mouse_direct = false;
}

void on_mouse_move_direct(int bx, int by) {
  KitState& s = g_state;
  s.mouse_direct = true;
  s.mouse_bx = bx;
  s.mouse_by = by;
  // The window position is kept as well, so menu hit tests, which work in window pixels, see the
  // scripted pointer.
  back_buffer_to_window(bx, by, &s.mouse_wx, &s.mouse_wy);
}

void on_mouse_button(int button, bool down) {
  KitState& s = g_state;
  if (down) {
    // A left press the menu takes is neither held nor latched, so the game never sees it.
    if (button == 1 && menu_press(s.mouse_wx, s.mouse_wy)) return;
    // Any other button while a drop-down is open only closes the drop-down.
    if (button != 1 && s.open_dropdown >= 0) {
      s.open_dropdown = -1;
      return;
    }
    s.buttons_held |= button;
    // The latch keeps a click shorter than a frame visible to the next get_mouse_buttons.
    s.buttons_latched |= button;
  } else {
    // A release clears only the held bit; a latched press stays until it is read.
    s.buttons_held &= ~button;
  }
}

// Fractional notches add up until get_mouse_wheel takes whole ones.
void on_wheel(double notches) { g_state.wheel += notches; }

void on_key(int code, bool down) {
  // Codes outside 1..255 are ignored: 0 means no key, and the arrays have 256 entries.
  if (code <= 0 || code > 255) return;
  if (down && code == kEscapeKey && g_state.open_dropdown >= 0) {
    // Escape closes the open drop-down and goes no further: the key was never held for the
    // game, so its release changes nothing either.
    g_state.open_dropdown = -1;
    return;
  }
  if (down) {
    g_state.keys_held[code] = 1;
    g_state.keys_latched[code] = 1;
    // Both latches are set so the frame poll and is_key_down each see this press once.
    g_state.keys_latched_single[code] = 1;
  } else {
    g_state.keys_held[code] = 0;
  }
}

void on_focus(bool focused) {
  KitState& s = g_state;
  s.focus = focused;
  if (!focused) {
    // Keys and buttons released while another window has the focus never reach us.
    std::memset(s.keys_held, 0, sizeof s.keys_held);
    s.buttons_held = 0;
    // The drop-down is closed too, so a press after focus returns starts with no menu open.
    s.open_dropdown = -1;
  }
}

// Stays set until take_window_close clears it; kit_init clears it too.
void on_close() { g_state.closed = true; }

// Nobody may read drops or typed text for a long time; the oldest are forgotten past these.
constexpr size_t kMaxDrops = 256;
constexpr size_t kMaxTextInput = 1024;

void on_drop(const std::string& utf8_path) {
  g_state.drops.push_back(utf8_path);
  // Only one beyond the limit can exist at a time, so erasing the front drops exactly the oldest
  // path.
  if (g_state.drops.size() > kMaxDrops) g_state.drops.erase(g_state.drops.begin());
}

void on_text(const std::string& utf8_text) {
  // Committed text ends any composition shown so far.
  g_state.composition.clear();
  std::string sjis;
  // Text with any character lacking a CP932 form is dropped whole, as is text that converts to
  // nothing.
  if (!utf8_to_sjis(utf8_text, sjis) || sjis.empty()) return;
  g_state.text_input.push_back(sjis);
  if (g_state.text_input.size() > kMaxTextInput) g_state.text_input.pop_front();
}

void on_composition(const std::string& utf8_text) {
  // A composition is short; a longer one is cut, never kept whole.
  g_state.composition = ::utf8_to_sjis(std::string_view(utf8_text), 1024);
}

void on_client_size_kept(int w, int h) {
  // With no requests on record, the kept size can never count as the kit's own, so on_client_size
  // treats it as a player resize.
  g_state.requested.clear();
  on_client_size(w, h);
}

void note_requested_size(int w, int h) {
  KitState& s = g_state;
  s.client_w = w;
  s.client_h = h;
  auto it = std::find(s.requested.begin(), s.requested.end(), std::make_pair(w, h));
  // A repeated size moves to the newest place instead of appearing twice.
  if (it != s.requested.end()) s.requested.erase(it);
  s.requested.emplace_back(w, h);
  // At most 8 sizes are kept; the oldest goes first.
  if (s.requested.size() > 8) s.requested.erase(s.requested.begin());
}

double rate_of_client_size(int w, int h) {
  const KitState& s = g_state;
  if (s.bb_w <= 0 || s.bb_h <= 0) return 0;
  double rx = static_cast<double>(w) / s.bb_w;
  double ry = static_cast<double>(h - strip_height()) / s.bb_h;
  // The smaller ratio makes the whole picture fit: a 960 x 740 client with a 20-row strip over 640
  // x 480 gives min(1.5, 1.5) = 1.5. A client shorter than the strip gives 0, never a negative
  // rate.
  return std::max(std::min(rx, ry), 0.0);
}

void on_client_size(int w, int h) {
  KitState& s = g_state;
  s.client_w = w;
  s.client_h = h;
  // A size on the request list is the kit's own doing or an intermediate step; the rate stays.
  if (std::find(s.requested.begin(), s.requested.end(), std::make_pair(w, h)) != s.requested.end())
    return;
  // In full screen the client size says nothing about the windowed rate.
  if (!s.windowed) return;
  // A player resize: the rate follows the new client area.
  double r = rate_of_client_size(w, h);
  if (r <= 0) return;
  s.rate_x = r;
  // Negative so that y follows x from now on.
  s.rate_y = -1.0;
  s.reported_rate = r;
  // The player's size is now the one to keep; older requests no longer explain a report.
  s.requested.clear();
  s.requested.emplace_back(w, h);
}

void select_menu_item(const std::string& sjis) {
  for (MenuEntry& e : g_state.menu) {
    if (e.text == sjis) {
      // Only the first entry with this text is looked at; add_menu_item keeps texts unique. A
      // disabled one is left unselected.
      if (e.enabled) e.selected = true;
      return;
    }
  }
}

namespace {

// Reads pending events; every poll does this first.
void refresh_input() {
  // Before kit_init or after kit_end nothing is pumped, and the state reads as it was left.
  if (g_state.running) backend().pump();
}

void apply_window() {
  if (g_state.running) backend().apply_window();
}

int find_menu(const std::string& text) {
  for (size_t i = 0; i < g_state.menu.size(); ++i)
    if (g_state.menu[i].text == text) return static_cast<int>(i);
  return -1;
}

// The window's strip may have appeared or gone: the client size follows.
void menu_shape_changed(int old_strip) {
  // Only a change in strip height alters the wanted client size; a menu change that leaves the
  // height alone needs no window update.
  if (strip_height() != old_strip) apply_window();
}

void lost_device_check() {
  KitState& s = g_state;
  if (!s.graphics_lost) return;
  // Graphs are invalidated before the callback runs, so the callback can rebuild them from
  // scratch.
  invalidate_all_graphs();
  // Cleared before the callback, so a loss reported while it runs is seen at the next check.
  s.graphics_lost = false;
  if (s.restore_callback) s.restore_callback();
}

}  // namespace
}  // namespace host

using namespace host;

// --- Life cycle ------------------------------------------------------------------------------

void kit_select_host(KitHost h) {
  // Switching host under a live window would leave the other host's window orphaned.
  if (g_state.running) return;
  g_host = h;
  use_headless_clock(h == KitHost::headless);
}
KitHost kit_current_host() { return g_host; }

int show_message_box(const std::string& sjis_title, const std::string& sjis_text) {
  // Titles and texts are kept in Shift-JIS; the host's box takes UTF-8.
  return backend().message_box(sjis_to_utf8(sjis_title), sjis_to_utf8(sjis_text));
}

void reset_kit() {
  // kit_end first, so the movie and audio are closed while the host still exists; then both hosts
  // drop their window-system connection.
  kit_end();
  sdl_backend().shut_down();
  headless_backend().shut_down();
  // Unlike kit_end, the options go back to their defaults too.
  g_state = KitState{};
  g_host = KitHost::sdl;
  use_headless_clock(false);
  reset_headless_host();
}

int kit_init() {
  KitState& s = g_state;
  // A second init keeps the running session and its input untouched.
  if (s.running) return 0;
  s.closed = false;
  s.focus = true;
  s.minimised = false;
  s.graphics_lost = false;
  s.buttons_held = s.buttons_latched = 0;
  s.mouse_wx = s.mouse_wy = s.mouse_bx = s.mouse_by = 0;
  s.mouse_direct = false;
  s.wheel = 0;
  std::memset(s.keys_held, 0, sizeof s.keys_held);
  std::memset(s.keys_latched, 0, sizeof s.keys_latched);
  std::memset(s.keys_latched_single, 0, sizeof s.keys_latched_single);
  s.drops.clear();
  s.text_input.clear();
  s.composition.clear();
  s.requested.clear();
  s.open_dropdown = -1;
  // The back buffer exists before the window opens; on any failure running stays false.
  if (resize_back_buffer(s.bb_w, s.bb_h) != 0) return -1;
  if (backend().init() != 0) return -1;
  // The clock restarts only after the window opened, just before the kit counts as running.
  restart_now_ms();
  s.running = true;
  return 0;
}

int kit_end() {
  KitState& s = g_state;
  // Ending twice, or before init, is harmless.
  if (!s.running) return 0;
  // A movie still open (the game ended while it played) ends with the kit: left to the program's
  // end, it would take its sound out of a mixer that is already gone.
  movie_all_graphs_deleted();
  // Movie first, since it takes its sound out of the mixer, then audio, then the window.
  close_audio_output();
  backend().end();
  s.running = false;
  return 0;
}

int kit_is_running() { return g_state.running ? 1 : 0; }

// --- Options ---------------------------------------------------------------------------------

int set_log_output_enabled(int on) {
  g_state.log_output = on;
  return 0;
}
int set_archive_extension(const std::string& ext) {
  g_state.archive_ext = ext;
  return 0;
}
const std::string& get_archive_extension() { return g_state.archive_ext; }
int set_allow_double_start(int allow) {
  g_state.allow_double_start = allow;
  return 0;
}
int set_always_run(int on) {
  g_state.always_run = on;
  return 0;
}
int set_gdi_dialog_mode(int on) {
  g_state.gdi_dialog = on;
  return 0;
}
int set_auto_menu_display(int on) {
  g_state.auto_menu = on;
  return 0;
}
int set_window_icon_id(int id) {
  g_state.icon_id = id;
  return 0;
}
int set_draw_target(int target) {
  // Only target -2 is accepted, and only while running.
  if (!g_state.running) return -1;
  return target == -2 ? 0 : -1;
}

int set_graphics_mode(int width, int height, int depth, int) {
  KitState& s = g_state;
  if (width < 1 || height < 1 || width > 16384 || height > 16384) return -1;
  // Depth 0 is accepted along with 16, 24 and 32.
  if (depth != 32 && depth != 16 && depth != 24 && depth != 0) return -1;
  // Before init only the size is recorded; kit_init makes the buffer.
  if (!s.running) {
    s.bb_w = width;
    s.bb_h = height;
    return 0;
  }
  int old_w = s.bb_w, old_h = s.bb_h;
  s.bb_w = width;
  s.bb_h = height;
  // The host hears of the change before the buffer is resized; if either fails, the old size is
  // put back, buffer included.
  if (backend().graphics_mode_changed(depth) != 0 || resize_back_buffer(width, height) != 0) {
    s.bb_w = old_w;
    s.bb_h = old_h;
    resize_back_buffer(old_w, old_h);
    return -1;
  }
  // The client size follows the new back buffer and the current rate.
  apply_window();
  return 0;
}

void get_graphics_mode(int* width, int* height) {
  if (width) *width = g_state.bb_w;
  if (height) *height = g_state.bb_h;
}

int set_window_resizable(int resizable, int fit) {
  g_state.resizable = resizable ? 1 : 0;
  g_state.fit = fit ? 1 : 0;
  // Flags are recorded first; apply_window does nothing before init, so they take effect at init.
  apply_window();
  return 0;
}

int set_main_window_text(const std::string& sjis_title) {
  g_state.title = sjis_title;
  if (g_state.running) backend().set_title(sjis_title);
  return 0;
}
const std::string& get_main_window_text() { return g_state.title; }

namespace {
// The framed window's place, kept as it leaves the framed state (for borderless or full screen).
void save_framed_place() {
  KitState& s = g_state;
  int x = 0, y = 0;
  // The place is saved only when a host runs and can report it; otherwise any earlier saved place
  // stays.
  if (s.running && backend().window_place(&x, &y) == 0) {
    s.framed_place_saved = true;
    s.framed_x = x;
    s.framed_y = y;
  }
}
// Back in the framed state: the window returns to that place.
void restore_framed_place() {
  KitState& s = g_state;
  if (!s.framed_place_saved) return;
  // One use only: the saved place is cleared as it is applied.
  s.framed_place_saved = false;
  s.position_set = true;
  s.win_x = s.framed_x;
  s.win_y = s.framed_y;
}
}  // namespace

int set_window_style_mode(int mode) {
  KitState& s = g_state;
  // Any mode other than 2 counts as framed.
  const int style = (mode == 2) ? 2 : 0;
  // Only windowed changes here; leaving or entering full screen is handled by change_window_mode.
  if (s.windowed && s.style == 0 && style == 2) save_framed_place();
  if (s.windowed && s.style == 2 && style == 0) restore_framed_place();
  s.style = style;
  apply_window();
  return 0;
}

int set_window_position(int x, int y) {
  g_state.position_set = true;
  g_state.win_x = x;
  g_state.win_y = y;
  apply_window();
  return 0;
}

int set_window_extend_rate(double x_rate, double y_rate) {
  KitState& s = g_state;
  // The negated comparison also rejects NaN; the accepted range is above 0 up to 64.
  if (!(x_rate > 0) || !std::isfinite(x_rate) || x_rate > 64) return -1;
  // A negative y rate is allowed and means y follows x; zero is rejected.
  if (y_rate >= 0 && (!(y_rate > 0) || !std::isfinite(y_rate) || y_rate > 64)) return -1;
  s.rate_x = x_rate;
  s.rate_y = y_rate;
  // The answer of get_window_extend_rate is the x rate until a player resize replaces it.
  s.reported_rate = x_rate;
  apply_window();
  return 0;
}

double get_window_extend_rate() {
  // Pumping first lets a pending player resize update the rate before it is read.
  refresh_input();
  return g_state.reported_rate;
}

int change_window_mode(int windowed) {
  KitState& s = g_state;
  bool w = windowed != 0;
  if (!s.running) {
    s.windowed = w;
    return 0;
  }
  const bool was_framed = s.windowed && s.style == 0;
  // The framed place is saved before the host leaves it.
  if (!w && was_framed) save_framed_place();
  int r = backend().change_window_mode(w ? 1 : 0);
  if (r == 0) {
    // The place is restored only on the way back from full screen into the framed style.
    if (w && !s.windowed && s.style == 0) restore_framed_place();
    s.windowed = w;
    // The strip goes away in full screen, so no drop-down may stay open.
    s.open_dropdown = -1;
    apply_window();
  }
  // On a host failure windowed stays as it was and the host's code is returned.
  return r;
}

int set_mouse_cursor_visible(int visible) {
  g_state.cursor_visible = visible ? 1 : 0;
  if (g_state.running) backend().set_cursor_visible(g_state.cursor_visible);
  return 0;
}

int set_graphics_restore_callback(void (*callback)()) {
  g_state.restore_callback = callback;
  return 0;
}

// --- Display ---------------------------------------------------------------------------------

int get_display_size(int* width, int* height) {
  int w = 0, h = 0;
  int r = backend().display_size(&w, &h);
  // Outputs get the host's values, left at 0 when it gives none; null pointers are skipped.
  if (width) *width = w;
  if (height) *height = h;
  return r;
}

int get_work_area(int* x, int* y, int* width, int* height) {
  int a = 0, b = 0, c = 0, d = 0;
  int r = backend().work_area(&a, &b, &c, &d);
  if (x) *x = a;
  if (y) *y = b;
  if (width) *width = c;
  if (height) *height = d;
  return r;
}

int get_refresh_rate() { return backend().refresh_rate(); }

int get_display_mode(int index, DisplayModeInfo* out) {
  std::vector<DisplayModeInfo> modes = backend().display_modes();
  // The list is fetched again on each call, so an index counts only against the list as it is now.
  if (index < 0 || index >= static_cast<int>(modes.size())) return -1;
  if (out) *out = modes[index];
  return 0;
}

int get_display_mode_count() { return static_cast<int>(backend().display_modes().size()); }

// --- Frame -----------------------------------------------------------------------------------

int process_messages() {
  KitState& s = g_state;
  if (!s.running) return -1;
  backend().pump();
  // Checked after pumping, so a loss reported by this pump is handled in the same frame.
  lost_device_check();
  return s.closed ? -1 : 0;
}

int is_window_closed() {
  refresh_input();
  return (g_state.running && g_state.closed) ? 1 : 0;
}

int take_window_close() {
  // Nothing is pumped here: a close still waiting in the window system's queue is a second one.
  KitState& s = g_state;
  // Reading clears the flag: a second call gives 0 until another close arrives.
  const bool closed = s.running && s.closed;
  s.closed = false;
  // The window is shown again if minimised, so what comes next, such as a confirmation, can be
  // seen.
  if (s.running) backend().show_minimised();
  return closed ? 1 : 0;
}

int present_frame() {
  KitState& s = g_state;
  if (!s.running) return -1;
  lost_device_check();
  // Fed before presenting, so pacing in present does not starve the audio.
  sound_internal::feed_streams();  // streamed sounds stay decoded ahead of the audio device
  return backend().present();
}

int kit_graphics_lost() { return g_state.graphics_lost ? 1 : 0; }

int kit_window_minimised() { return g_state.running && g_state.minimised ? 1 : 0; }

// --- Input -----------------------------------------------------------------------------------

int is_window_active() {
  refresh_input();
  return g_state.focus ? 1 : 0;
}

int get_mouse_position(int* x, int* y) {
  refresh_input();
  int bx = g_state.mouse_bx, by = g_state.mouse_by;
  // Scripted positions are already in back-buffer pixels; host positions are mapped through the
  // current picture rect.
  if (!g_state.mouse_direct) window_to_back_buffer(g_state.mouse_wx, g_state.mouse_wy, &bx, &by);
  if (x) *x = bx;
  if (y) *y = by;
  return 0;
}

int set_mouse_position(int x, int y) {
  int wx = 0, wy = 0;
  back_buffer_to_window(x, y, &wx, &wy);
  on_mouse_move(wx, wy);
  // The headless host also keeps the exact back-buffer position, so it reads back unchanged.
  if (kit_current_host() == KitHost::headless) on_mouse_move_direct(x, y);
  if (g_state.running) backend().warp_mouse(wx, wy);
  return 0;
}

int get_mouse_buttons() {
  refresh_input();
  KitState& s = g_state;
  // A button pressed and released since the last read still shows as down once.
  int b = s.buttons_held | s.buttons_latched;
  s.buttons_latched = 0;
  return b;
}

int get_mouse_wheel(int consume) {
  refresh_input();
  KitState& s = g_state;
  // Truncation toward zero: 2.7 gives 2 and leaves 0.7; -1.5 gives -1 and leaves -0.5.
  int whole = static_cast<int>(std::trunc(s.wheel));
  if (consume) s.wheel -= whole;
  return whole;
}

int get_all_key_states(uint8_t* states256) {
  refresh_input();
  KitState& s = g_state;
  for (int i = 0; i < 256; ++i) {
    states256[i] = (s.keys_held[i] || s.keys_latched[i]) ? 1 : 0;
    // Only this reader's latch is cleared; is_key_down keeps its own.
    s.keys_latched[i] = 0;
  }
  return 0;
}

int is_key_down(int code) {
  refresh_input();
  if (code < 0 || code > 255) return 0;
  KitState& s = g_state;
  int held = (s.keys_held[code] || s.keys_latched_single[code]) ? 1 : 0;
  // Reading a key clears only its single-reader latch.
  s.keys_latched_single[code] = 0;
  return held;
}

int wait_any_input() {
  KitState& s = g_state;
  if (!s.running) return -1;
  auto anything_held = [&s]() {
    if (s.buttons_held) return true;
    for (int i = 0; i < 256; ++i)
      if (s.keys_held[i]) return true;
    return false;
  };
  // Pumps until nothing is held (or no input can ever come); false when the window is closed.
  auto until_released = [&]() {
    for (;;) {
      backend().pump();
      if (s.closed) return false;
      if (!anything_held() || backend().input_exhausted()) return true;
      backend().idle_wait();
    }
  };
  // What came while waiting is the wait's.
  auto forget_presses = [&s]() {
    s.buttons_latched = 0;
    std::memset(s.keys_latched, 0, sizeof s.keys_latched);
    std::memset(s.keys_latched_single, 0, sizeof s.keys_latched_single);
    s.wheel = 0.0;
  };
  // First until nothing is held, then until a press, then until it is released again.
  if (!until_released()) return -1;
  forget_presses();
  for (;;) {
    backend().pump();
    if (s.closed) return -1;
    bool pressed = s.buttons_latched != 0;
    // The frame poll's latch is checked; forget_presses cleared it, so only new presses count.
    for (int i = 0; i < 256 && !pressed; ++i) pressed = s.keys_latched[i] != 0;
    if (pressed) break;
    if (backend().input_exhausted()) {
      // No player will ever press anything: the window is as good as closed.
      s.closed = true;
      return -1;
    }
    backend().idle_wait();
  }
  if (!until_released()) return -1;
  // Clears the waited-for press, so the game's next poll does not see it as well.
  forget_presses();
  return 0;
}

int get_dropped_file_count() {
  refresh_input();
  return static_cast<int>(g_state.drops.size());
}

int take_dropped_file(std::string& out) {
  refresh_input();
  KitState& s = g_state;
  if (s.drops.empty()) return -1;
  // The newest drop is taken first; it is removed before conversion, so a path without a CP932
  // form is lost and -1 returned.
  std::string path = s.drops.back();
  s.drops.pop_back();
  std::string sjis;
  if (!utf8_to_sjis(path, sjis)) return -1;
  out = sjis;
  return 0;
}

int clear_dropped_files() {
  // No pump: drops still waiting in the window system arrive later.
  g_state.drops.clear();
  return 0;
}

int take_text_input(std::string& out) {
  refresh_input();
  KitState& s = g_state;
  if (s.text_input.empty()) return -1;
  // Oldest text first, in typing order.
  out = s.text_input.front();
  s.text_input.pop_front();
  return 0;
}

int get_text_composition(std::string& out) {
  refresh_input();
  out = g_state.composition;
  // Returns 1 while something is being composed, 0 otherwise, with out emptied.
  return out.empty() ? 0 : 1;
}

int set_text_input_rect(int x, int y, int w, int h) {
  int wx1 = 0, wy1 = 0, wx2 = 0, wy2 = 0;
  back_buffer_to_window(x, y, &wx1, &wy1);
  // Both corners are mapped separately, so the rect's size follows the current scale.
  back_buffer_to_window(x + w, y + h, &wx2, &wy2);
  if (g_state.running) backend().text_input_rect(wx1, wy1, wx2 - wx1, wy2 - wy1);
  return 0;
}

// --- Menu ------------------------------------------------------------------------------------

int clear_menu() {
  // The old strip height is read before clearing, so the window shrinks if the strip goes.
  int old = strip_height();
  g_state.menu.clear();
  g_state.open_dropdown = -1;
  menu_shape_changed(old);
  return 0;
}

int add_menu_item(const std::string& text, const std::string& parent) {
  KitState& s = g_state;
  // An empty text, or an item that names itself as parent, is refused.
  if (text.empty() || text == parent) return -1;
  const int existing = find_menu(text);
  if (existing >= 0) {
    // A parent made for a child becomes an item of its own when it is added by its text.
    if (parent.empty() && s.menu[existing].parent.empty()) s.menu[existing].made_for_child = false;
    return 0;
  }
  int old = strip_height();
  if (parent.empty()) {
    s.menu.push_back(MenuEntry{text, std::string(), true, false});
  } else {
    int p = find_menu(parent);
    if (p < 0) {
      // A missing parent is made at the end, top level, marked so it can leave with its last
      // child.
      s.menu.push_back(MenuEntry{parent, std::string(), true, false, true});
      p = static_cast<int>(s.menu.size()) - 1;
    } else if (!s.menu[p].parent.empty()) {
      // A parent that is itself a child is refused.
      return -1;  // one level of drop-down only
    }
    // After the parent's last child.
    size_t at = p + 1;
    while (at < s.menu.size() && s.menu[at].parent == parent) ++at;
    // Example: with File, Open, Save in order, adding Quit under File places it after Save,
    // keeping children together after their parent.
    s.menu.insert(s.menu.begin() + at, MenuEntry{text, parent, true, false});
  }
  // Indices shift on insertion, so an open drop-down index could point elsewhere; it is closed.
  s.open_dropdown = -1;
  menu_shape_changed(old);
  return 0;
}

int delete_menu_item(const std::string& text) {
  KitState& s = g_state;
  int i = find_menu(text);
  if (i < 0) return -1;
  int old = strip_height();
  // A child's parent that the menu made for it goes with its last child.
  const std::string parent = s.menu[i].parent;
  int siblings = 0;
  for (const MenuEntry& e : s.menu)
    if (!parent.empty() && e.parent == parent) ++siblings;
  const int p = parent.empty() ? -1 : find_menu(parent);
  // The made parent goes only when the item being deleted is its sole child.
  const bool drop_parent = p >= 0 && s.menu[p].made_for_child && siblings == 1;
  std::vector<MenuEntry> kept;
  for (size_t k = 0; k < s.menu.size(); ++k) {
    if (static_cast<int>(k) == i || (drop_parent && static_cast<int>(k) == p)) continue;
    // Deleting a top-level item also deletes its children.
    if (parent.empty() && s.menu[k].parent == text) continue;
    kept.push_back(s.menu[k]);
  }
  s.menu.swap(kept);
  s.open_dropdown = -1;
  menu_shape_changed(old);
  return 0;
}

int set_menu_item_enabled(const std::string& text, int enabled) {
  int i = find_menu(text);
  if (i < 0) return -1;
  MenuEntry& e = g_state.menu[i];
  e.enabled = enabled != 0;
  // A disabled item loses a pending selection, so it is never reported later.
  if (!e.enabled) e.selected = false;
  return 0;
}

int menu_item_selected(const std::string& text) {
  refresh_input();
  int i = find_menu(text);
  if (i < 0) return 0;
  MenuEntry& e = g_state.menu[i];
  int r = e.selected ? 1 : 0;
  // Reading clears the selection: each choice is reported once.
  e.selected = false;
  return r;
}

// Before init or after kit_end no strip is reported, even with menu items present.
int get_menu_strip_height() { return g_state.running ? strip_height() : 0; }
