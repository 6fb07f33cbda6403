// Seeds of the fontset target: "_FONTSET.VRO" headers written by the engine's own atlas writer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz/seeds/seed_writers.h"
#include "graphics/glyph_atlas.h"
#include "tool_common.h"

std::vector<Seed> make_fontset_seeds() {
  std::vector<Seed> seeds;
  char dir[] = "/tmp/varo-seeds-XXXXXX";
  if (!mkdtemp(dir)) return seeds;
  struct Case {
    const char* name;
    int size;
    std::string face;
  };
  const Case cases[] = {
      {"mincho-8", 8, MinchoFaceName()},
      {"gothic-24", 24, GothicFaceName()},
      {"long-name-64", 64, std::string(FontAtlasNameSize, 'A')},
  };
  for (const Case& c : cases) {
    FontMetrics.size = c.size;
    FontMetrics.cell_width = c.size + 12;
    FontMetrics.cell_height = c.size + 22;
    FontMetrics.bytes_per_cell = 2 * FontMetrics.cell_width * FontMetrics.cell_height;
    FontName = c.face;
    FontAtlas.assign(static_cast<size_t>(GlyphCellCount) * FontMetrics.bytes_per_cell, 0);
    for (size_t i = 0; i < FontAtlas.size(); i += 7) FontAtlas[i] = static_cast<uint8_t>(i);
    FontAtlasFilePath = std::string(dir) + "/_FONTSET.VRO";
    if (WriteFontAtlasFile() != 0) continue;
    std::string file;
    if (!vtool::read_whole_file(FontAtlasFilePath, file)) continue;
    std::remove(FontAtlasFilePath.c_str());
    // The whole atlas is megabytes: the seed keeps the header and the first cells, and sets
    // the target's padding bit (byte 122) so that it is read as a complete file.
    std::string head = file.substr(0, FontAtlasHeaderSize + 64);
    std::string padded = file.substr(0, FontAtlasHeaderSize + 2 * FontMetrics.bytes_per_cell);
    padded[122] = 1;
    padded[123] = '\x82';  // the codes whose cells are copied out
    padded[124] = '\xA0';
    padded[125] = 0;
    padded[126] = 'A';
    seeds.push_back({std::string(c.name) + "-short", head});
    if (c.size <= MessageFontSizeMin + 2) seeds.push_back({std::string(c.name) + "-padded", padded});
  }
  FontAtlas.clear();
  rmdir(dir);
  return seeds;
}
