#pragma once
// The kit: window, display modes, frame presentation, message pump, input and the window menu
// strip of the platform layer. Two hosts implement it: the SDL2 host (a real window) and the
// headless host (a modelled window, a fake display and clock, scripted input) used by tests and by
// varo-headless. The engine never calls SDL itself; it calls the operations below.
//
// Conventions: handles and results are int, 0 = done, -1 = failed unless an operation says
// otherwise. Every text is Shift-JIS (CP932) bytes in a std::string; the layer converts at the
// edge (window title, dropped file names). Positions are back-buffer pixels: the back buffer is
// DisplayWidth x DisplayHeight (set_graphics_mode) and is drawn by the compositor (graph.h).
// All calls come from the engine's one thread.
#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Host selection and life cycle
// ---------------------------------------------------------------------------------------------
enum class KitHost { sdl, headless };

// Chooses the host before kit_init (default: sdl). varo-headless and the tests pick headless;
// choosing headless installs its fake clock (clock.h) at once, so that everything the engine does
// before kit_init (the random seed from the date) is already on the fake clock.
void kit_select_host(KitHost host);
KitHost kit_current_host();

// Opens the window (SDL) or its model (headless) with the options set so far, allocates the back
// buffer of the graphics-mode size (cleared black) and starts the clock at 0.
// Returns 0, or -1 when the host cannot start (no display, injected failure).
int kit_init();
// Closes the window and releases everything of the kit. Options set before kit_init survive
// (the next kit_init uses them again). Returns 0.
int kit_end();
// 1 between a successful kit_init and kit_end.
int kit_is_running();
// Shows the text (Shift-JIS) to the player in a box of the window system's own, with an OK
// button, and returns when the player closes it. It needs no kit_init: it serves for what stops
// the engine before its window exists. 0 shown, -1 when the host shows no box (headless, or no
// display).
int show_message_box(const std::string& sjis_title, const std::string& sjis_text);
// Program start for the kit: ended, the window system's connection closed, every option at its
// default, the SDL host selected, the headless host's state cleared and the system clock in use.
void reset_kit();

// ---------------------------------------------------------------------------------------------
// Options. Each may be set before kit_init (kit_init uses it) or while the kit runs (it applies at
// once); the kit keeps them across kit_end.
// ---------------------------------------------------------------------------------------------
int set_log_output_enabled(int on);            // recorded; the layer writes no log file
int set_archive_extension(const std::string& ext);  // recorded for the kit-format file layer
const std::string& get_archive_extension();     // "" until set
int set_allow_double_start(int allow);          // recorded (the single-instance lock is separate)
int set_always_run(int on);                     // the game keeps running while inactive (always)
int set_gdi_dialog_mode(int on);                // recorded only
int set_auto_menu_display(int on);              // recorded only: the strip shows whenever it has items
int set_window_icon_id(int id);                 // the window always carries the engine's own icon
// Before init: -1 (refused, no effect). After init: -2 (the back screen) gives 0, others -1.
int set_draw_target(int target);

// Size of the back buffer. Before init: the game size used by kit_init. After init: a new back
// buffer of that size (cleared black); the window keeps its extend rate; while full screen the
// display mode changes to the nearest mode of that size. depth 32 and 16 both succeed (the back
// buffer is always 32-bit); refresh is ignored. Returns 0, or -1 for a size outside 1..16384 or
// an injected failure (headless).
int set_graphics_mode(int width, int height, int depth, int refresh);
// Current back-buffer size.
void get_graphics_mode(int* width, int* height);

// resizable 0/1: the user may resize the window; fit (always 1 in use): the picture is scaled to
// the client area, letterboxed to keep its aspect.
int set_window_resizable(int resizable, int fit);
// Window title, Shift-JIS.
int set_main_window_text(const std::string& sjis_title);
const std::string& get_main_window_text();
// 0 framed window, 2 borderless. Borderless + position (0, 0) + the rate desktop / back buffer
// gives the pseudo full screen (a window covering the display).
int set_window_style_mode(int mode);
// Top-left of the window on the desktop.
int set_window_position(int x, int y);
// Client area (below the menu strip) = back buffer x rate. y_rate -1.0 (or any negative) follows x.
// The rate is kept exactly as given and get_window_extend_rate returns it unchanged until the
// player resizes the window; a resize sets it to min(client w / back w, picture h / back h).
int set_window_extend_rate(double x_rate, double y_rate);
double get_window_extend_rate();
// 1 windowed, 0 full screen (exclusive: a real display-mode change of the back-buffer size where
// the display allows it, otherwise a full-screen window of the desktop size showing the picture
// letterboxed). 0 = done, -1 = refused. The engine's spelling of it is ChangeWindowMode.
int change_window_mode(int windowed);
inline int ChangeWindowMode(int windowed) { return change_window_mode(windowed); }
int set_mouse_cursor_visible(int visible);
// Called on the engine's thread after the graphics were lost and every graph became invalid.
int set_graphics_restore_callback(void (*callback)());

// ---------------------------------------------------------------------------------------------
// Display
// ---------------------------------------------------------------------------------------------
struct DisplayModeInfo {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 32;  // 32 for every 24-bit-colour mode
  int refresh = 0;
};
// Desktop size of the display that shows the window (the primary display before init).
int get_display_size(int* width, int* height);
// Desktop area without panels and task bars.
int get_work_area(int* x, int* y, int* width, int* height);
// Refresh rate in Hz of the window's display; 60 when the display does not say.
int get_refresh_rate();
// The display's modes by index 0, 1, ...; -1 past the end.
int get_display_mode(int index, DisplayModeInfo* out);
int get_display_mode_count();

// ---------------------------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------------------------
// The message pump: drains the window's events into the layer's state. -1 once the window was
// closed (then and on every later call), else 0.
int process_messages();
// 1 once the window was closed (by the player, the window system or headless_close_after_frames),
// else 0. Reads pending events first like every poll: blocking loops that do not pump messages
// use it to notice a close and leave.
int is_window_closed();
// Takes the window's close as seen: the window stays (a minimised one is shown again, so that what
// is drawn next is seen), and process_messages, is_window_closed and wait_any_input answer as if
// it had not been closed, until it is closed again. The engine takes it on the way out to tell
// the player something that waits for a key or a click; a second close then ends that wait. 1
// when the window had been closed, else 0.
int take_window_close();
// Shows the back buffer (scaled to the window, menu strip above it). When the display's vertical
// sync does not block (hidden window, virtual display), waits so that presents are at least one
// refresh period apart: the game never runs faster than the display. The back buffer keeps its
// content. While the window is minimised nothing is shown, at the same pace. Returns 0.
int present_frame();

// Graphics device state for the compositor: 1 while a loss is pending (every draw then returns
// -1). The software renderer never loses anything by itself; only the headless switch sets it.
int kit_graphics_lost();
// 1 while the window is minimised (or hidden) by the window system. Nobody sees the picture then:
// the compositor's draws into the back buffer check their arguments and keep movies going but
// write no pixel, and present_frame shows nothing; the game runs on at the display's pace. The
// headless host is never minimised.
int kit_window_minimised();

// ---------------------------------------------------------------------------------------------
// Input. Every poll first reads pending window events itself (blocking animations poll without
// the message pump). A press and release that both fall between two polls are still reported as
// held by the next poll.
// ---------------------------------------------------------------------------------------------
// Nonzero while the main window has the input focus.
int is_window_active();
// Pointer in back-buffer coordinates; negative y over the menu strip. Returns 0.
int get_mouse_position(int* x, int* y);
// Moves the pointer to a back-buffer position. Returns 0.
int set_mouse_position(int x, int y);
// Held buttons: 1 left, 2 right, 4 middle.
int get_mouse_buttons();
// Whole wheel notches since the last consuming call, positive away from the player.
// consume 1: the notches returned are taken away (a fraction stays); 0: they stay.
int get_mouse_wheel(int consume);
// Fills 256 bytes, one per key code (PC scan codes, extended keys + 0x80: 1 Esc, 28 Enter,
// 29 left Ctrl, 42 left Shift, 54 right Shift, 57 Space, 156 keypad Enter, 157 right Ctrl,
// 200 Up, 201 Page Up, 208 Down, 209 Page Down, ...); 1 = held, 0 = not. Returns 0.
int get_all_key_states(uint8_t* states256);
// 1 when the key of that code is held, or was pressed since the last is_key_down of it (a tap
// between two reads counts once, whatever get_all_key_states saw meanwhile), else 0.
int is_key_down(int code);
// Waits until no key and no button is held, then until any key or button is pressed, then until
// that press is released. The press, its release and the wheel turned meanwhile belong to the
// wait: the buttons, keys and wheel read afterwards report none of them (a press the game saw
// before the wait and released during it reads as released). Meanwhile the window keeps showing
// the frame presented last, drawn anew when the window is shown again, uncovered or resized. Also
// returns (with -1) when the window is closed. 0 otherwise.
int wait_any_input();
// Dropped files: count of paths not yet forgotten.
int get_dropped_file_count();
// The most recently dropped path (Shift-JIS) is removed into out: 0. -1 when none is left or the
// path cannot be written in Shift-JIS (it is removed anyway).
int take_dropped_file(std::string& out);
int clear_dropped_files();
// Committed text typed by the player (Shift-JIS), in order, for the text-entry unit; 0 = got one.
int take_text_input(std::string& out);
// The text the input method is composing now (Shift-JIS; characters Shift-JIS cannot hold are
// left out): 1 while something is being composed, else 0 (out empty). Committed text ends it.
int get_text_composition(std::string& out);
// Where the text being typed sits (back-buffer pixels): the input method places its candidate
// window beside it. Returns 0.
int set_text_input_rect(int x, int y, int w, int h);

// ---------------------------------------------------------------------------------------------
// Window menu strip: a bar above the game picture in windowed mode, hidden while it has no item.
// Items are addressed by their Shift-JIS text; a child item lives in a one-level drop-down under
// its parent's text (a parent that does not exist yet is created at the top level, and goes again
// with its last child unless it was added as an item of its own meanwhile). What the menu takes
// never reaches the game's buttons and keys: a press on the strip or on an open drop-down, any
// press that closes an open drop-down (outside it, or a button other than the left one), and
// Escape while a drop-down is open (which closes it); nor do their releases.
// ---------------------------------------------------------------------------------------------
int clear_menu();
// Adds an item, enabled, at the end of the top level (parent "") or of the parent's drop-down.
// Adding a text that exists already does nothing. 0 = done.
int add_menu_item(const std::string& text, const std::string& parent = std::string());
// Removes the item (and its drop-down; and the parent the menu made for it when it was the last
// child there). -1 when there is no such item.
int delete_menu_item(const std::string& text);
// Greys (0) or enables (1) the item. Items start enabled when added; a text not present now is
// ignored (-1). A greyed item cannot be chosen. Returns 0.
int set_menu_item_enabled(const std::string& text, int enabled);
// 1 when the item was chosen since the last call for that text (the choice is consumed), else 0.
int menu_item_selected(const std::string& text);
// Height in window pixels of the strip as shown now (0 when hidden or full screen).
int get_menu_strip_height();

// ---------------------------------------------------------------------------------------------
// Headless host: fake display, fake clock, scripted input, readable frames. Call the headless_*
// setters after kit_select_host(KitHost::headless); the display, failures and script may be set
// before or after kit_init.
// ---------------------------------------------------------------------------------------------
struct HeadlessDisplay {
  int desktop_width = 1920;
  int desktop_height = 1080;
  int work_x = 0, work_y = 0;
  int work_width = 1920;
  int work_height = 1040;  // a 40-pixel panel
  int refresh = 60;        // also the fake clock's present step: 1000 / refresh ms
  std::vector<DisplayModeInfo> modes;  // empty: a common list of 32- and 16-bit modes
};
void headless_set_display(const HeadlessDisplay& display);
const HeadlessDisplay& headless_display();

// Injected failures: the next `count` calls fail (-1 for set_graphics_mode, `result` for
// change_window_mode). depth 0 = any depth.
void headless_fail_set_graphics_mode(int count, int depth = 0);
void headless_fail_change_window_mode(int count, int windowed_arg, int result = -1);
void headless_fail_kit_init(int fail);

// Fake clock (installed by kit_select_host(KitHost::headless) and kept after kit_end): get_now_ms
// restarts at 0 at kit_init; the clock advances only on sleep, on present_frame (to the next
// refresh period boundary, at least one period after the last present), by query_step_ms on every
// get_now_ms and by headless_advance_ms. The date is the start date plus the elapsed time.
void headless_set_start_date(int year, int month, int day, int hour, int minute, int second);
void headless_set_query_step_ms(int ms);
void headless_advance_ms(int64_t ms);
int64_t headless_now_ms();

// Scripted input, one event per line "FRAME EVENT ARGS" (blank lines and lines starting with '#'
// are skipped). FRAME counts presented frames: events of frame N are applied at the first input
// read after N frames were presented (frame 0 = before the first present). Events:
//   move X Y | down B | up B | click X Y | rclick X Y      (B = left|right|middle; click = move and
//                                                         press in frame N, release in N + 1)
//   wheel N                                                (notches, positive away from the player)
//   key NAME down|up | press NAME                          (NAME an SDL scancode name: Return,
//                                                         Escape, Space, Left Ctrl, Left Shift, S)
//   text UTF8 | drop PATH | menu TEXT                      (UTF-8, converted to Shift-JIS)
//   compose UTF8 | compose                                 (input-method composition; none)
//   focus on|off | close | resize W H                      (the player resizes the window: W x H
//                                                         is the client area below the strip)
// X, Y are game-area pixels: the game origin (see headless_set_game_origin_source) is added.
// Returns 0, or the 1-based number of the first bad line (nothing is taken then); *error gets a
// message.
int headless_set_script_input(const std::vector<std::string>& lines, std::string* error = nullptr);
// The events above, one line each: "  FRAME EVENT ARGS   what it does".
std::string headless_input_events_usage();
// Called with a line (UTF-8) when a scripted event does nothing the input asked for: a "menu"
// event for an item the menu does not hold or holds greyed out ("line N (frame F): ...").
void headless_set_input_report(void (*report)(const std::string& utf8_text));
// Game-area origin inside the back buffer for script coordinates (the engine's letterbox offsets).
void headless_set_game_origin_source(void (*source)(int* x, int* y));
// The window is closed (as by the player) once n frames were presented (every present counts);
// n <= 0: never.
void headless_close_after_frames(int n);
// Called after every present with the number of frames presented so far (1 for the first).
void headless_set_present_callback(void (*callback)(int frames_presented));
int headless_frames_presented();

// The frame last presented (a copy taken at present_frame), B G R A bytes, pitch width x 4.
const std::vector<uint8_t>& headless_presented_pixels(int* width, int* height);
// 64-bit hash of the last presented frame; 0 before the first present. FNV-1a over 64-bit words
// (offset basis 0xcbf29ce484222325, prime 0x100000001b3): the width, the height, then every row's
// bytes (B G R A) as little-endian 8-byte words, a row's last bytes one by one.
uint64_t headless_frame_hash();
// Same hash over the back buffer as it is now.
uint64_t headless_back_buffer_hash();
// Writes the last presented frame (or, with back_buffer 1, the back buffer now) as an RGB PNG.
// 0 = written.
int headless_save_png(const std::string& utf8_path, int back_buffer = 0);

// Lost device: the next draw returns -1; at the next process_messages or present_frame every
// graph becomes invalid (delete_all_graphs) and the restore callback runs.
void headless_simulate_device_loss();

// The window as a model.
struct HeadlessMenuItem {
  std::string text;    // Shift-JIS
  std::string parent;  // "" at the top level
  bool enabled = true;
};
struct HeadlessWindow {
  bool open = false;
  std::string title;        // Shift-JIS as set
  int style = 0;            // 0 framed, 2 borderless
  int x = 0, y = 0;         // position on the desktop
  int client_width = 0, client_height = 0;  // including the menu strip
  bool full_screen = false; // exclusive full screen
  bool resizable = true;
  bool cursor_visible = true;
  double extend_rate = 1.0;
  int menu_strip_height = 0;
  int icon_id = 0;
  std::vector<HeadlessMenuItem> menu;  // in display order: each parent followed by its children
};
HeadlessWindow headless_window();
// A player choice of a menu item by text, as the script's "menu" event does.
void headless_select_menu_item(const std::string& sjis_text);
