// The kit's operations: first compiling version, filled by the hosts.
#include "platform/kit.h"

namespace {
KitHost g_host = KitHost::sdl;
bool g_running = false;
std::string g_archive_ext;
std::string g_title;
int g_width = 640, g_height = 480;
double g_rate = 1.0;
HeadlessDisplay g_display;
std::vector<uint8_t> g_presented;
}  // namespace

void kit_select_host(KitHost host) { g_host = host; }
KitHost kit_current_host() { return g_host; }
int kit_init() { g_running = true; return 0; }
int kit_end() { g_running = false; return 0; }
int kit_is_running() { return g_running ? 1 : 0; }

int set_log_output_enabled(int) { return 0; }
int set_archive_extension(const std::string& ext) { g_archive_ext = ext; return 0; }
const std::string& get_archive_extension() { return g_archive_ext; }
int set_allow_double_start(int) { return 0; }
int set_always_run(int) { return 0; }
int set_gdi_dialog_mode(int) { return 0; }
int set_auto_menu_display(int) { return 0; }
int set_window_icon_id(int) { return 0; }
int set_draw_target(int target) { return (g_running && target == -2) ? 0 : -1; }
int set_graphics_mode(int width, int height, int, int) {
  if (width < 1 || height < 1 || width > 16384 || height > 16384) return -1;
  g_width = width;
  g_height = height;
  return 0;
}
void get_graphics_mode(int* width, int* height) {
  if (width) *width = g_width;
  if (height) *height = g_height;
}
int set_window_resizable(int, int) { return 0; }
int set_main_window_text(const std::string& t) { g_title = t; return 0; }
const std::string& get_main_window_text() { return g_title; }
int set_window_style_mode(int) { return 0; }
int set_window_position(int, int) { return 0; }
int set_window_extend_rate(double x, double) { g_rate = x; return 0; }
double get_window_extend_rate() { return g_rate; }
int change_window_mode(int) { return 0; }
int set_mouse_cursor_visible(int) { return 0; }
int set_graphics_restore_callback(void (*)()) { return 0; }

int get_display_size(int* w, int* h) { *w = g_display.desktop_width; *h = g_display.desktop_height; return 0; }
int get_work_area(int* x, int* y, int* w, int* h) {
  *x = g_display.work_x; *y = g_display.work_y; *w = g_display.work_width; *h = g_display.work_height;
  return 0;
}
int get_refresh_rate() { return g_display.refresh; }
int get_display_mode(int, DisplayModeInfo*) { return -1; }
int get_display_mode_count() { return 0; }

int process_messages() { return 0; }
int present_frame() { return 0; }
int kit_graphics_lost() { return 0; }

int is_window_active() { return 1; }
int get_mouse_position(int* x, int* y) { *x = 0; *y = 0; return 0; }
int set_mouse_position(int, int) { return 0; }
int get_mouse_buttons() { return 0; }
int get_mouse_wheel(int) { return 0; }
int get_all_key_states(uint8_t* s) { for (int i = 0; i < 256; ++i) s[i] = 0; return 0; }
int is_key_down(int) { return 0; }
int wait_any_input() { return 0; }
int get_dropped_file_count() { return 0; }
int take_dropped_file(std::string&) { return -1; }
int clear_dropped_files() { return 0; }
int take_text_input(std::string&) { return -1; }

int clear_menu() { return 0; }
int add_menu_item(const std::string&, const std::string&) { return 0; }
int delete_menu_item(const std::string&) { return -1; }
int set_menu_item_enabled(const std::string&, int) { return -1; }
int menu_item_selected(const std::string&) { return 0; }
int get_menu_strip_height() { return 0; }

void headless_set_display(const HeadlessDisplay& d) { g_display = d; }
const HeadlessDisplay& headless_display() { return g_display; }
void headless_fail_set_graphics_mode(int, int) {}
void headless_fail_change_window_mode(int, int, int) {}
void headless_fail_kit_init(int) {}
void headless_set_start_date(int, int, int, int, int, int) {}
void headless_set_query_step_ms(int) {}
void headless_advance_ms(int64_t) {}
int64_t headless_now_ms() { return 0; }
int headless_set_script_input(const std::vector<std::string>&, std::string*) { return 0; }
void headless_set_game_origin_source(void (*)(int*, int*)) {}
void headless_close_after_frames(int) {}
void headless_set_present_callback(void (*)(int)) {}
int headless_frames_presented() { return 0; }
const std::vector<uint8_t>& headless_presented_pixels(int* w, int* h) { *w = 0; *h = 0; return g_presented; }
uint64_t headless_frame_hash() { return 0; }
uint64_t headless_back_buffer_hash() { return 0; }
int headless_save_png(const std::string&, int) { return -1; }
void headless_simulate_device_loss() {}
HeadlessWindow headless_window() { return HeadlessWindow{}; }
void headless_select_menu_item(const std::string&) {}
