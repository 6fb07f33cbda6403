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
