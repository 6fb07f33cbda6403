#pragma once
// Temporary stand-ins for what the text units need from neighbouring units that have not
// landed yet: the settings-file fields, the engine state cells, CPU-side images and graphs,
// and the per-game settings store. Every use in the text units goes through these accessors,
// so that switching to the owners' versions touches only text_pending.cpp.
#include <cstdint>
#include <string>

// ---- settings file ("_CONFIG.VRO") fields the text units read
struct TextConfigFields {
  int MessageFontKind = 1;          // byte 516: 0 mincho, 1 gothic
  int PreferMeiryo = 0;             // byte 517
  int MessageFontBaseSize = 24;     // byte 518
  int TextIndentMode = 0;           // byte 522
  int DeriveTextGrid = 0;           // byte 523
  int AutoWaitFromPageLength = 0;   // byte 524
  int NamePlateCentred = 0;         // byte 525
  int RubyBaseSize = 0;             // byte 584 (0 means 10)
  int RubyLift = 0;                 // byte 585 (0 means 7)
  int ClickWaitFrames = 0;          // byte 589
  int NamePlateTextOnly = 0;        // byte 591
  int HeartGlyph = 0;               // byte 612
  int PreWrapMode = 0;              // byte 615
};
TextConfigFields& text_config();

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
