// Temporary stand-ins (see text_pending.h).
#include "graphics/text_pending.h"

#include <map>
#include <vector>

namespace {
TextConfigFields g_config;
int32_t g_sys[1000];
int32_t g_g[100];
int32_t g_dummy;
std::map<std::string, std::string> g_settings;

struct Image {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
};
std::map<int, Image> g_images;
std::map<int, Image> g_graphs;
int g_next_handle = 1;
}  // namespace

TextConfigFields& text_config() { return g_config; }

int32_t& text_sys(int index) {
  if (index < 0 || index >= 1000) return g_dummy = 0;
  return g_sys[index];
}
int32_t& text_g(int index) {
  if (index < 0 || index >= 100) return g_dummy = 0;
  return g_g[index];
}

std::string text_setting_string(const char* key, const std::string& fallback) {
  auto it = g_settings.find(key);
  return it == g_settings.end() ? fallback : it->second;
}
int text_setting_int(const char* key, int fallback) {
  auto it = g_settings.find(key);
  if (it == g_settings.end()) return fallback;
  char* end = nullptr;
  long v = strtol(it->second.c_str(), &end, 10);
  return end && *end == 0 && !it->second.empty() ? static_cast<int>(v) : fallback;
}
void text_store_setting_string(const char* key, const std::string& value) { g_settings[key] = value; }
void text_store_setting_int(const char* key, int value) { g_settings[key] = std::to_string(value); }

int text_make_soft_image(int w, int h) {
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return -1;
  Image im;
  im.w = w;
  im.h = h;
  im.px.assign(static_cast<size_t>(w) * h, 0);
  int id = g_next_handle++;
  g_images[id] = std::move(im);
  return id;
}
void text_delete_soft_image(int image) { g_images.erase(image); }
uint32_t* text_soft_image_pixels(int image, int* w, int* h) {
  auto it = g_images.find(image);
  if (it == g_images.end()) {
    if (w) *w = 0;
    if (h) *h = 0;
    return nullptr;
  }
  if (w) *w = it->second.w;
  if (h) *h = it->second.h;
  return it->second.px.data();
}
int text_make_graph(int image) {
  auto it = g_images.find(image);
  if (it == g_images.end()) return -1;
  int id = g_next_handle++;
  g_graphs[id] = it->second;
  return id;
}
void text_delete_graph(int graph) { g_graphs.erase(graph); }
int text_live_graph_count() { return static_cast<int>(g_graphs.size()); }
int text_live_soft_image_count() { return static_cast<int>(g_images.size()); }

namespace {
int32_t g_system_screen, g_game_mode, g_wait_state, g_click_wait, g_effect_wait, g_text_speed = 180,
    g_sprite_count, g_offx, g_offy;
std::string g_names[4];
std::string g_bg;
std::string g_sprites[40];
std::string g_dummy_string;
int g_face_indent;
}  // namespace

int32_t& text_system_screen_id() { return g_system_screen; }
int32_t& text_game_mode() { return g_game_mode; }
int32_t& text_wait_state() { return g_wait_state; }
int32_t& text_click_wait() { return g_click_wait; }
int32_t& text_effect_object_wait() { return g_effect_wait; }
int32_t& text_speed() { return g_text_speed; }
int32_t& text_sprite_count() { return g_sprite_count; }
std::string& text_player_name(int n) {
  if (n < 0 || n > 3) return g_dummy_string = "";
  return g_names[n];
}
std::string& text_bg_name() { return g_bg; }
std::string& text_sprite_name(int slot) {
  if (slot < 0 || slot >= 40) return g_dummy_string = "";
  return g_sprites[slot];
}
int& text_face_indent_width() { return g_face_indent; }
int32_t& text_screen_offset_x() { return g_offx; }
int32_t& text_screen_offset_y() { return g_offy; }

uint32_t text_parse_hex_color3(const std::string& digits) {
  uint32_t c = 0;
  for (int i = 0; i < 3; ++i) {
    int v = 0;
    char ch = i < static_cast<int>(digits.size()) ? digits[i] : '0';
    if (ch >= '0' && ch <= '9') v = ch - '0';
    else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    c = c << 8 | static_cast<uint32_t>(v * 16);
  }
  return c;
}

std::string text_get_param(const std::string& args, int n) {
  size_t i = 0;
  while (i < args.size() && (args[i] == ' ' || args[i] == '\t')) ++i;
  int field = 0;
  std::string cur;
  for (; i < args.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(args[i]);
    if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < args.size()) {
      cur += args.substr(i, 2);
      ++i;
      continue;
    }
    if (b == ',' || b == ':') {
      if (field == n) return cur;
      ++field;
      cur.clear();
      continue;
    }
    cur.push_back(static_cast<char>(b));
  }
  return field == n ? cur : std::string();
}

int text_parse_int(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false, hex = false;
  if (i < s.size() && s[i] == '-') neg = true, ++i;
  if (i < s.size() && s[i] == '$') hex = true, ++i;
  long long v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else break;
    v = v * (hex ? 16 : 10) + d;
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  }
  return static_cast<int>(neg ? -v : v);
}

int text_get_param_int(const std::string& args, int n) { return text_parse_int(text_get_param(args, n)); }

namespace {
int (*g_image_source)(const std::string&) = nullptr;
}
int text_load_image_by_name(const std::string& name) { return g_image_source ? g_image_source(name) : -1; }
bool text_image_exists(const std::string& name) {
  int im = text_load_image_by_name(name);
  if (im < 0) return false;
  text_delete_soft_image(im);
  return true;
}
void text_set_image_source(int (*source)(const std::string& name)) { g_image_source = source; }
void text_blit(int src, int x1, int y1, int x2, int y2, int dst, int dx, int dy) {
  int sw, sh, dw, dh;
  uint32_t* s = text_soft_image_pixels(src, &sw, &sh);
  uint32_t* d = text_soft_image_pixels(dst, &dw, &dh);
  if (!s || !d || x2 < x1 || y2 < y1) return;
  for (int y = y1; y < y2; ++y) {
    int ty = dy + (y - y1);
    if (y < 0 || y >= sh || ty < 0 || ty >= dh) continue;
    for (int x = x1; x < x2; ++x) {
      int tx = dx + (x - x1);
      if (x < 0 || x >= sw || tx < 0 || tx >= dw) continue;
      d[static_cast<size_t>(ty) * dw + tx] = s[static_cast<size_t>(y) * sw + x];
    }
  }
}

namespace {
int g_br = 255, g_bg_ = 255, g_bb = 255, g_blend = 255;
std::vector<TextDrawRecord> g_draw_log;
TextHooks g_hooks;
void log_draw(int op, int graph, int x, int y, int a, int b, int c, int d) {
  if (g_draw_log.size() < 100000)
    g_draw_log.push_back(TextDrawRecord{op, graph, x, y, a, b, c, d, g_br, g_bg_, g_bb, g_blend});
}
}  // namespace

void text_set_draw_brightness(int r, int g, int b) { g_br = r, g_bg_ = g, g_bb = b; }
void text_set_blend_mode(int, int param) { g_blend = param; }
void text_draw_graph(int x, int y, int graph) { log_draw(0, graph, x, y, 0, 0, 0, 0); }
void text_draw_graph_part(int x, int y, int sx, int sy, int w, int h, int graph) {
  log_draw(1, graph, x, y, sx, sy, w, h);
}
void text_draw_graph_stretched(int x1, int y1, int x2, int y2, int graph) { log_draw(2, graph, x1, y1, x2, y2, 0, 0); }
std::vector<TextDrawRecord>& text_draw_log() { return g_draw_log; }
TextHooks& text_hooks() { return g_hooks; }
