#pragma once
// The background of the scene (plain, solid colour or "#NAME" composite with up to nine layer
// parts), the background zoom (S150..S161) and the overlay picture (S18 selects its slot).
#include <cstdint>
#include <string>

inline constexpr int kBgLayerPartsMax = 9;

extern std::string BgName;
extern int BgSoftImage;
extern int BgGraph;
extern int SolidBgImage;
struct BgLayerPartsRecord {
  int count = 0;
  int slots[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // slots of BgPartCache, -1 none
  // Each part's own position (a part used twice at different offsets keeps both).
  int x[10] = {};
  int y[10] = {};
};
extern BgLayerPartsRecord BgLayerParts;
struct ZoomBgImageRecord {
  int image = -1;
  int graph = -1;
};
extern ZoomBgImageRecord ZoomBgImage;
struct BgLayerBuffer {
  int image = -1;
  int width = 0;
  int height = 0;
  std::string name;
};
extern BgLayerBuffer BgLayerBuffers[4];
extern std::string OverlayName;
extern int OverlayGraph;

// BG / GRA / BGKEEP: shows a background; transition < 0 starts none.
void SetBackground(const std::string& name, int transition);
// Leaves the zoomed view (zoom picture and graph, the four base buffers, S150..S154 := 0).
void ReleaseBackground();
// The scene reset's part: leaves the zoomed view and removes the overlay.
void ReleaseZoomAndOverlay();
// BGZOOM: zoom in thousandths, frames in 1/16 units, x, y the picture point for the centre.
void StartBgZoom(int zoom, int frames, int x, int y);
// OVR: "" or "OFF" removes the overlay; "S" + 3 or 4 digits is a colour with alpha.
void SetOverlay(const std::string& name, int transition);
// Draws the background by S150 and the overlay of slot 1 (called by the composer).
void DrawBackground();
// 0xRRGGBB from the first three characters: hex digits 0-9 and A-F times 16, others 0xFF.
uint32_t ParseHexColor3(const std::string& text);
// The colour digit rule for one character.
int ColourDigit(char c);

// Background, overlay, zoom picture and layer buffers back to program start (no handle is
// deleted: the platform reset drops every graph and soft image).
void ResetBackgroundState();
