#pragma once
// Temporary stand-ins for what the text units need from neighbouring units that have not
// landed yet: the settings-file fields, the engine state cells, CPU-side images and graphs,
// and the per-game settings store. Every use in the text units goes through these accessors,
// so that switching to the owners' versions touches only text_pending.cpp.
#include <cstdint>
#include <string>
#include <vector>

// ---- engine state cells S0..S999 and player settings G0..G99 (out-of-range reads give 0)
int32_t& text_sys(int index);
int32_t& text_g(int index);

// ---- per-game settings store
std::string text_setting_string(const char* key, const std::string& fallback);
int text_setting_int(const char* key, int fallback);
void text_store_setting_string(const char* key, const std::string& value);
void text_store_setting_int(const char* key, int value);

// ---- CPU-side images (B, G, R, A, pitch width x 4) and graphs
int text_make_soft_image(int w, int h);                 // cleared to 0; -1 on failure
void text_delete_soft_image(int image);                 // -1 ignored
uint32_t* text_soft_image_pixels(int image, int* w, int* h);  // null for -1 / unknown
int text_make_graph(int image);                         // -1 on failure
void text_delete_graph(int graph);                      // -1 ignored
int text_live_graph_count();                            // for tests
int text_live_soft_image_count();                       // for tests

// ---- mode words and cells of the game step and other units
int32_t& text_system_screen_id();   // SystemScreenId
int32_t& text_game_mode();          // GameMode
int32_t& text_wait_state();         // WaitState
int32_t& text_click_wait();         // TextClickWait
int32_t& text_effect_object_wait(); // EffectObjectWait
std::string& text_player_name(int n);     // EngineConfigNames 1..4 (n = 0..3)
std::string& text_bg_name();              // BgName
// Screen offsets of the letterbox (ScreenOffsetX / ScreenOffsetY).
int32_t& text_screen_offset_x();
int32_t& text_screen_offset_y();

// ---- helpers of other units
uint32_t text_parse_hex_color3(const std::string& digits);  // ParseHexColor3
std::string text_get_param(const std::string& args, int n);  // GetParam
int text_get_param_int(const std::string& args, int n);      // GetParamInt
int text_parse_int(const std::string& s);                    // ParseInt

// ---- pictures by name and CPU-side copies
int text_load_image_by_name(const std::string& name);  // LoadImageByName: soft image or -1
bool text_image_exists(const std::string& name);       // ImageExists
// Picture source for tests: name -> soft image (or -1).
void text_set_image_source(int (*source)(const std::string& name));
// BlitSoftImageRect: plain copy of [x1, x2) x [y1, y2) of src to (dx, dy) of dst, clipped.
void text_blit(int src, int x1, int y1, int x2, int y2, int dst, int dx, int dy);

// ---- drawing on the back buffer (graph.h of the compositor)
void text_set_draw_brightness(int r, int g, int b);
void text_set_blend_mode(int mode, int param);
void text_draw_graph(int x, int y, int graph);
void text_draw_graph_part(int x, int y, int sx, int sy, int w, int h, int graph);
void text_draw_graph_stretched(int x1, int y1, int x2, int y2, int graph);
// Recorded draws, for tests.
struct TextDrawRecord {
  int op;  // 0 draw, 1 part, 2 stretched
  int graph;
  int x, y, a, b, c, d;
  int brightness_r, brightness_g, brightness_b;
  int blend;
};
std::vector<TextDrawRecord>& text_draw_log();

// ---- calls into scene units
#include <functional>
struct TextHooks {
  std::function<void(int)> set_sprites;
  std::function<void(const std::string&, int)> set_background;
  std::function<void(const std::string&, int)> set_face;
  std::function<void(const std::string&, int, int)> start_manpu;
};
TextHooks& text_hooks();
