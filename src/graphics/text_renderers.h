#pragma once
// String drawers into soft images for every text other than messages (choices, name plate,
// slots, backlog, panels, menus, viewer, staff roll). Text is Shift-JIS on a grid of
// half-width columns; inline tags are skipped where a drawer says so.
#include <cstdint>
#include <string>
#include <vector>

constexpr int SmallGlyphSide = 16;
extern std::vector<uint8_t> SmallGlyphCache;  // 9264 cells of 16 x 16 coverage bytes

void DrawTextToSoftImage(const std::string& text, int x, int y, int pitch, int image);
void DrawColorTextToSoftImage(const std::string& text, int x, int y, int pitch, int image, uint32_t colour);
void DrawCenteredTextToSoftImage(const std::string& text, int y, int pitch, uint32_t colour, int image);
void DrawLargeTextToSoftImage(const std::string& text, int x, int y, int pitch, int size, uint32_t colour,
                              int image);
void DrawSmallTextToSoftImage(const std::string& text, int x, int y, int max_width, uint32_t colour, int image);
void DrawSizedTextToSoftImage(const std::string& text, int x, int y, uint32_t colour, int image, int size);

// Draws a small glyph (16 x 16, the Gothic face at 12 points) from SmallGlyphCache.
void DrawGlyph(int code, uint32_t colour, int x, int y, int image);
// Prepares the small glyph cache: every cell clear, each row rendered at its first draw. A cache
// filled by other means (tests) is drawn as it is.
void BuildSmallGlyphCache();
// Renders one cell with the canvas font as it is set now.
void RenderGlyphToCache(int code);
// Drops the small glyph cache (engine reset).
void ResetSmallGlyphCache();
void DrawCharSized(int code, uint32_t colour, int x, int size, int image, int y);

void ResetTextRenderers();
