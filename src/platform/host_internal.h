#pragma once
// Shared state of the kit and the interface between the kit's operations (host_kit.cpp) and the
// two hosts (host_sdl.cpp, host_headless.cpp). Internal to the platform layer.
#include <cstdint>
#include <deque>
#include <utility>
#include <string>
#include <vector>

#include "platform/kit.h"

namespace host {

// One item of the menu strip.
struct MenuEntry {
  std::string text;    // Shift-JIS
  std::string parent;  // "" at the top level
  bool enabled = true;
  bool selected = false;  // chosen and not yet read
  // A parent the menu made itself for a child whose parent did not exist: it goes with its
  // last child. Adding the text as an item of its own keeps it.
  bool made_for_child = false;
};

// A rectangle in window pixels.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// Height of the menu strip in window pixels while it is shown.
constexpr int kMenuStripHeight = 20;

// Everything the kit keeps, common to both hosts. Reset by kit_end except the options.
struct KitState {
  // Options.
  int log_output = 0;
  int allow_double_start = 0;
  int always_run = 0;
  int gdi_dialog = 0;
  int auto_menu = 0;
  int icon_id = 0;
  std::string archive_ext;
  std::string title;  // Shift-JIS
  int bb_w = 640, bb_h = 480;
  int resizable = 1, fit = 1;
  int style = 0;  // 0 framed, 2 borderless
  bool position_set = false;
  int win_x = 0, win_y = 0;
  // Where the framed window stood when it became borderless or full screen; it goes back there.
  bool framed_place_saved = false;
  int framed_x = 0, framed_y = 0;
  double rate_x = 1.0, rate_y = 1.0;  // as set (y follows x when given negative)
  double reported_rate = 1.0;          // what get_window_extend_rate answers
  bool windowed = true;
  int cursor_visible = 1;
  void (*restore_callback)() = nullptr;

  // Run state.
  bool running = false;
  bool closed = false;
  bool focus = true;
  bool minimised = false;  // the window is minimised (or hidden) by the window system
  int client_w = 0, client_h = 0;        // the window's client area now (window pixels)
  // Client sizes the kit asked for lately, newest last. The window system reports sizes late and
  // in between (a full-screen exit restores an older size first): a reported size that is one of
  // these is the kit's own doing, any other is the player's resize.
  std::vector<std::pair<int, int>> requested;
  bool graphics_lost = false;

  // Input. Mouse in window pixels, or (headless) directly in back-buffer pixels.
  int mouse_wx = 0, mouse_wy = 0;
  bool mouse_direct = false;
  int mouse_bx = 0, mouse_by = 0;
  int buttons_held = 0;
  int buttons_latched = 0;  // pressed since the last get_mouse_buttons
  double wheel = 0.0;       // notches not yet consumed
  uint8_t keys_held[256] = {};
  // Pressed since the last read, one latch per reader: get_all_key_states (the frame's poll) and
  // is_key_down (a key asked for by itself), so that a tap between two reads reaches each.
  uint8_t keys_latched[256] = {};
  uint8_t keys_latched_single[256] = {};
  std::vector<std::string> drops;  // UTF-8 paths, oldest first
  std::deque<std::string> text_input;  // Shift-JIS
  std::string composition;             // Shift-JIS, the input method's text being composed

  // Menu.
  std::vector<MenuEntry> menu;  // parents before their children, in adding order
  int open_dropdown = -1;       // index of the top-level entry whose drop-down is open
};

KitState& state();

// The interface of a host.
struct Backend {
  virtual ~Backend() = default;
  // Opens the window of the state's size; 0 or -1.
  virtual int init() = 0;
  virtual void end() = 0;
  // Reads pending events of the window system into the state (through the on_* functions).
  virtual void pump() = 0;
  // Applies the window's wanted client size, title, style, position and full-screen flag.
  virtual void apply_window() = 0;
  // Shows the back buffer; paces.
  virtual int present() = 0;
  virtual int change_window_mode(int windowed) = 0;
  // Called after the back buffer changed its size.
  virtual int graphics_mode_changed(int depth) = 0;
  virtual void warp_mouse(int wx, int wy) = 0;
  virtual void set_cursor_visible(int visible) = 0;
  virtual void set_title(const std::string& sjis) = 0;
  virtual int display_size(int* w, int* h) = 0;
  virtual int work_area(int* x, int* y, int* w, int* h) = 0;
  // The window's place on the screen as the window system has it now (moved by the player
  // too); 0, or -1 when there is none.
  virtual int window_place(int* x, int* y) = 0;
  virtual int refresh_rate() = 0;
  virtual std::vector<DisplayModeInfo> display_modes() = 0;
  // A short wait inside wait_any_input.
  virtual void idle_wait() = 0;
  // Shows a minimised window again, raised: what is drawn next must be seen.
  virtual void show_minimised() {}
  // Tells the input method where the text being typed sits (window pixels).
  virtual void text_input_rect(int /*wx*/, int /*wy*/, int /*ww*/, int /*wh*/) {}
  // A box of the window system's own with the text and an OK button; returns when the player
  // closes it. 0, or -1 when no box can be shown (the headless host shows none).
  virtual int message_box(const std::string& /*utf8_title*/, const std::string& /*utf8_text*/) { return -1; }
  // Headless only: true when no scripted input can ever come (wait_any_input stops waiting).
  virtual bool input_exhausted() { return false; }
  // Back to program start: ended, and the connection to the window system closed too (the kit's
  // reset; kit_end keeps it).
  virtual void shut_down() { end(); }
};

Backend& sdl_backend();
Backend& headless_backend();
// Installs (or removes) the headless host's fake clock as the platform clock.
void use_headless_clock(bool on);
// The headless host's display, fake clock, script, frames and injected failures back to their
// defaults.
void reset_headless_host();
Backend& backend();

// --- Events fed by the hosts ---------------------------------------------------------------
void on_mouse_move(int wx, int wy);
// The pointer at a back-buffer position (the headless script).
void on_mouse_move_direct(int bx, int by);
// button: 1 left, 2 right, 4 middle.
void on_mouse_button(int button, bool down);
void on_wheel(double notches);
void on_key(int code, bool down);
void on_focus(bool focused);
void on_close();
void on_drop(const std::string& utf8_path);
void on_text(const std::string& utf8_text);
void on_composition(const std::string& utf8_text);
// The client area became w x h (window pixels). A size other than the one the kit asked for is
// a player resize: the extend rate follows it.
void on_client_size(int w, int h);
// The window system keeps the client area at w x h whatever the kit asked for last: the size is
// the window's, and the extend rate follows it as after a player resize.
void on_client_size_kept(int w, int h);
// The extend rate a client area of w x h shows the back buffer at (the picture fits it whole,
// below the strip); 0 when none.
double rate_of_client_size(int w, int h);
// The kit asks the window system for a client size of w x h (and takes it as the size now).
void note_requested_size(int w, int h);
// Selects a menu item by text (enabled items only).
void select_menu_item(const std::string& sjis);

// --- Geometry -------------------------------------------------------------------------------
// Strip height now (0 when the menu is empty or the window is full screen).
int strip_height();
// The client size wanted for the current back buffer, rate and strip.
void wanted_client_size(int* w, int* h);
// Where the back buffer lies inside the client area (letterboxed, keeping its aspect).
Rect picture_rect();
// Window pixels -> back-buffer pixels (floor; negative above the picture).
void window_to_back_buffer(int wx, int wy, int* bx, int* by);
void back_buffer_to_window(int bx, int by, int* wx, int* wy);

// --- Menu layout ----------------------------------------------------------------------------
struct MenuBox {
  int index;   // into state().menu
  Rect rect;   // window pixels
};
// Boxes of the top-level items on the strip, then of the open drop-down's rows.
std::vector<MenuBox> menu_layout();
// Width in pixels of a menu text.
int menu_text_width(const std::string& sjis);
// Index of the strip or drop-down item under the pointer, -1 for none.
int menu_hover_index();
// Handles a left press at a window position over the strip or an open drop-down.
// True when the menu took the press (the game does not see it).
bool menu_press(int wx, int wy);
// Draws the strip and the open drop-down into a B G R A buffer of the client size (pitch w).
// Only the strip rows and the drop-down's boxes are written.
void render_menu(uint32_t* pixels, int w, int h);

// --- Keys -----------------------------------------------------------------------------------
// Key code of Escape, which also closes an open drop-down of the menu strip.
constexpr int kEscapeKey = 0x01;
// Key code (PC scan code, extended + 0x80) of an SDL scancode; 0 for none.
int key_code_from_scancode(int sdl_scancode);

// --- Text -----------------------------------------------------------------------------------
// False when a character has no CP932 form.
bool utf8_to_sjis(const std::string& utf8, std::string& out);

// --- Back buffer (the compositor's) ---------------------------------------------------------
int resize_back_buffer(int w, int h);
void invalidate_all_graphs();

// The engine's own window icon: 32 x 32, B G R A.
const uint32_t* window_icon_pixels(int* w, int* h);

// The SDL host's window (an SDL_Window*), null when none; for tests that look at the real window.
void* sdl_window();

// Key codes of the modifier keys (Shift, Ctrl, Alt) the window system has down now (SDL host).
std::vector<int> sdl_held_modifier_keys(void* sdl_window);
// Whether the window manager keeps the window maximised (in either direction), and the request
// that ends it (SDL host).
bool sdl_window_maximised(void* sdl_window);
void sdl_leave_maximised(void* sdl_window);
// The client size of a window system message (an SDL_SysWMmsg) that tells the window's size, as
// the window manager gives or keeps it: false for any other message.
bool sdl_configured_size(const void* syswm_msg, void* sdl_window, int* w, int* h);

// Real-time milliseconds (monotonic), for the SDL host's pacing.
int64_t monotonic_us();

}  // namespace host
