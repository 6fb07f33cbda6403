// Temporary stand-ins (see text_pending.h).
#include "graphics/text_pending.h"

#include <map>
#include <vector>

#include "core/arg_fields.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/background.h"
#include "graphics/graphics_stubs.h"
#include "graphics/picture_loader.h"
#include "platform/graph.h"
#include "platform/settings_store.h"
#include "platform/soft_image.h"
#include "script/script_vars.h"

namespace {
// Out-of-range indexes get this cell, reset to 0 on each such call. A write through it is kept
// only until the next out-of-range call.
int32_t g_dummy;
std::map<std::string, std::string> g_settings;
}  // namespace


int32_t& text_sys(int index) {
  // For example, text_sys(-1) and text_sys(kSysVarCount) both return the dummy holding 0.
  if (index < 0 || index >= kSysVarCount) return g_dummy = 0;
  return SysVar[index];
}
int32_t& text_g(int index) {
  if (index < 0 || index >= kVarGCount) return g_dummy = 0;
  return VarG[index];
}

std::string text_setting_string(const char* key, const std::string& fallback) {
  // All four settings accessors use the same key and section, so they read and write one shared
  // store.
  return settings_read_string(GameRegistryKey(), GameRegistrySection(), key, fallback);
}
int text_setting_int(const char* key, int fallback) {
  return settings_read_int(GameRegistryKey(), GameRegistrySection(), key, fallback);
}
void text_store_setting_string(const char* key, const std::string& value) {
  settings_write_string(GameRegistryKey(), GameRegistrySection(), key, value);
}
void text_store_setting_int(const char* key, int value) {
  settings_write_int(GameRegistryKey(), GameRegistrySection(), key, value);
}

int text_make_soft_image(int w, int h) {
  return make_soft_image_argb(w, h);
}
void text_delete_soft_image(int image) {
  if (image < 0) return;
  delete_soft_image(image);
}
uint32_t* text_soft_image_pixels(int image, int* w, int* h) {
  int iw = 0, ih = 0;
  // A negative handle, a failed size query, or a palette image all give null and sizes of 0, since
  // the pixels are handed out as 32-bit words.
  if (image < 0 || get_soft_image_size(image, &iw, &ih) != 0 || get_soft_image_format(image) == kSoftImagePalette) {
    if (w) *w = 0;
    if (h) *h = 0;
    return nullptr;
  }
  if (w) *w = iw;
  if (h) *h = ih;
  return reinterpret_cast<uint32_t*>(get_soft_image_pixels(image));
}
int text_make_graph(int image) {
  // A negative image gives -1 without asking for a graph.
  if (image < 0) return -1;
  return make_graph_from_soft_image(image);
}
void text_delete_graph(int graph) {
  if (graph < 0) return;
  delete_graph(graph);
}

namespace {
std::string g_dummy_string;
}  // namespace

int32_t& text_system_screen_id() { return SystemScreenId; }
int32_t& text_game_mode() { return GameMode; }
int32_t& text_wait_state() { return WaitState; }
int32_t& text_click_wait() { return TextClickWait; }
int32_t& text_effect_object_wait() { return EffectObjectWait; }
std::string& text_player_name(int n) {
  // n outside 0..3 returns the shared dummy string, emptied on each such call.
  if (n < 0 || n > 3) return g_dummy_string = "";
  return EngineConfig.EngineConfigNames[n];
}
std::string& text_bg_name() { return BgName; }
int32_t& text_screen_offset_x() { return ScreenOffsetX; }
int32_t& text_screen_offset_y() { return ScreenOffsetY; }

uint32_t text_parse_hex_color3(const std::string& digits) { return ParseHexColor3(digits); }

std::string text_get_param(const std::string& args, int n) { return GetParam(args, n); }
int text_parse_int(const std::string& s) { return ParseInt(s); }
int text_get_param_int(const std::string& args, int n) { return GetParamInt(args, n); }

namespace {
// When set, this source replaces both LoadImageByName and ImageExists.
int (*g_image_source)(const std::string&) = nullptr;
}
int text_load_image_by_name(const std::string& name) {
  return g_image_source ? g_image_source(name) : LoadImageByName(name);
}
bool text_image_exists(const std::string& name) {
  if (!g_image_source) return ImageExists(name) != 0;
  // With a source set, existence means loading the picture and freeing it at once; a negative
  // handle counts as missing.
  int im = g_image_source(name);
  if (im < 0) return false;
  text_delete_soft_image(im);
  return true;
}
void text_set_image_source(int (*source)(const std::string& name)) { g_image_source = source; }
void text_blit(int src, int x1, int y1, int x2, int y2, int dst, int dx, int dy) {
  blit_soft_image(src, x1, y1, x2, y2, dst, dx, dy);
}

namespace {
// Callers fill the std::function fields through text_hooks(); ResetTextStandIns empties them.
TextHooks g_hooks;
}  // namespace

void text_set_draw_brightness(int r, int g, int b) { set_draw_brightness(r, g, b); }
void text_set_blend_mode(int mode, int param) { set_blend_mode(mode, param); }
void text_draw_graph(int x, int y, int graph) {
  draw_graph(x, y, graph, 1);
}
void text_draw_graph_part(int x, int y, int sx, int sy, int w, int h, int graph) {
  draw_graph_part(x, y, sx, sy, w, h, graph, 1);
}
void text_draw_graph_stretched(int x1, int y1, int x2, int y2, int graph) {
  draw_graph_stretched(x1, y1, x2, y2, graph, 1);
}
TextHooks& text_hooks() { return g_hooks; }

// Returns the settings map, the dummy string, the picture source and the hooks to their start
// state.
void ResetTextStandIns() {
  g_settings.clear();
  g_dummy_string.clear();
  g_image_source = nullptr;
  g_hooks = TextHooks{};
}
