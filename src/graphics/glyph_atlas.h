#pragma once
// The glyph atlas: every Shift-JIS character the engine shows, rendered once with the
// player's face into 8-bit cells (a grey plane and a blurred edge plane each), cached in the
// file "_FONTSET.VRO" in the game folder. Also renders glyphs of other sizes on the fly, keeps
// the 83 pre-made hiragana graphs and puts glyphs into caller images.
#include <cstdint>
#include <string>
#include <vector>

struct FontMetricsRecord {
  int32_t size = 0;            // message font size
  int32_t cell_width = 0;      // size + 12
  int32_t cell_height = 0;     // size + 22
  int32_t bytes_per_cell = 0;  // 2 x cell width x cell height
};
extern FontMetricsRecord FontMetrics;
// The face of the atlas (registry FONT_NAME or the default face), Shift-JIS.
extern std::string FontName;
struct FontSettingsRecord {
  int32_t adj = 0;    // FONT_ADJ, size offset
  int32_t y_adj = 0;  // FONT_Y_ADJ, vertical offset in pixels
  int32_t bold = 0;   // FONT_BOLD
};
extern FontSettingsRecord FontSettings;
extern int32_t FontPrimitive;  // FONT_PRIMITIVE: render through the canvas text output
extern std::vector<uint8_t> FontAtlas;

constexpr int GlyphCellCount = 9264;
constexpr int FontAtlasHeaderSize = 128;
constexpr int FontAtlasNameSize = 120;
// The message font size is kept inside these bounds, whatever the settings say, so that the
// atlas and the on-the-fly planes stay a sane size.
constexpr int MessageFontSizeMin = 8;
constexpr int MessageFontSizeMax = 64;
constexpr int FontAdjMin = -32;
constexpr int FontAdjMax = 40;
// Largest on-the-fly glyph size (pixels).
constexpr int LargeGlyphSizeMax = 240;

// The atlas cache file (relative to the game folder).
extern std::string FontAtlasFilePath;

// The pre-made hiragana (codes 0x829F..0x82F1).
constexpr int HiraganaCount = 83;
extern int HiraganaImages[HiraganaCount];
extern int HiraganaGraphs[HiraganaCount];

// Cell of a code, -1 when the code has none.
int GlyphCellIndex(int code);
// The Shift-JIS names of the default faces.
const std::string& MinchoFaceName();
const std::string& GothicFaceName();
const std::string& MeiryoFaceName();
// Installed faces usable for messages (Shift-JIS names with a double-byte character, no "@").
extern std::vector<std::string> FontNameList;
void BuildFontNameList();

// Reads FONT_ADJ, FONT_Y_ADJ, FONT_BOLD, FONT_PRIMITIVE and FONT_NAME from the settings store,
// then sets FontMetrics and FontName.
void LoadFontSettings();
// FontMetrics from the settings file's base size plus FONT_ADJ (bounded).
void ComputeFontMetrics();
// FontName: FONT_NAME, or the default face of the settings file.
void ChooseFontName(const std::string& registry_name);

// Boot: reads the font settings (LoadFontSettings), then loads "_FONTSET.VRO" when it matches
// (header and full length) or builds the atlas. Boot makes the hiragana graphs afterwards
// (ResetGlyphGraphs(0)). Returns 1 when the file was used, 0 when the atlas was built.
int LoadOrBuildFontAtlas();
// 0 when the file matched and was read into FontAtlas; 1 otherwise (FontAtlas untouched).
int LoadFontAtlasFile();
// Renders the whole atlas and writes the file (atomically; a failed write removes the file).
void BuildFontAtlas();
// The same rebuild in slices, so that a screen can keep drawing while it runs: Begin clears the
// atlas; each Step renders up to `rows` glyph rows (row 0 the single-byte codes, then one row per
// lead byte) and, after the last, writes the file, stores the settings and returns 1. The
// atlas is whole only once Step has returned 1; the result is the same bytes as BuildFontAtlas.
constexpr int FontAtlasRebuildRows = 1 + 31 + 16;
struct FontAtlasRebuildRecord {
  int32_t active = 0;    // a rebuild is under way
  int32_t next_row = 0;  // the next row to render
};
extern FontAtlasRebuildRecord FontAtlasRebuild;
void BeginFontAtlasRebuild();
int StepFontAtlasRebuild(int rows);
// 0..100; 100 when no rebuild is under way.
int FontAtlasRebuildPercent();
// 0 when written.
int WriteFontAtlasFile();

// Renders one glyph: size 0 into its atlas cell, size > 0 into the large-glyph plane
// ((size + 12) x (size + 20), see LargeGlyphPlane).
void RasterizeGlyph(int code, int size);
// The grey plane of the last on-the-fly glyph (the edge plane follows it).
const uint8_t* LargeGlyphPlane();
void BlurEdgePlane(const uint8_t* source, uint8_t* target, int width, int height, int gain);

// Hiragana graphs: 0 boot, 1 after a device loss, 2 after a font change.
void ResetGlyphGraphs(int mode);

// Fills B, G, R, A pixels (pitch in pixels) from a code's atlas cell: B = G = R = grey,
// A = edge. Returns false when the code has no cell.
bool CopyAtlasCellToPixels(int code, uint32_t* pixels, int pitch);
// Same from the large-glyph plane after RasterizeGlyph(code, size).
void CopyLargeGlyphToPixels(int size, uint32_t* pixels, int pitch);

// Puts a glyph into a soft image, OR-ing its pixels; clipped to the image.
void DrawAtlasGlyphTo(int code, uint32_t colour, int x, int soft_image, int y);
void DrawLargeGlyphTo(int code, uint32_t colour, int x, int size, int soft_image, int y);
// The pixel value both drawers OR into the destination.
uint32_t GlyphPixelValue(int grey, int edge, uint32_t colour);

// Font size for the canvas: size x 96 / the screen's dpi.
int DpiScaledFontSize(int size);
// The screen dpi the scaling assumes (96 on this platform; tests may change it).
extern int ScreenDpi;

// The atlas, font settings and metrics, the hiragana pictures and the scratch buffers back to
// program start.
void ResetGlyphAtlas();

// Picture characters of "_system" ("GAIJI"): the two-byte characters in order, and one soft
// image per character (-1 when its picture is missing). At most kMaxGaiji characters. The
// system definition unit fills them; the glyph drawing reads them.
constexpr int kMaxGaiji = 100;
extern std::string GaijiChars;
extern int GaijiImages[kMaxGaiji];
// The soft image of picture character n, or -1.
int GetGaijiImage(int n);
