// Fuzz target: the glyph atlas file "_FONTSET.VRO" (header check, full-length check, cells).
//
// The input is the file. The target sets the atlas metrics and face name the engine would have
// computed so that they match the input's header whenever they can (byte 0 cell width, byte 1
// cell height, bytes 2..121 the face name): otherwise nearly every input would only exercise
// the rejection of a foreign header. Bit 0 of byte 122 (an unused header byte) asks the target
// to pad the file with zeros to the full atlas length, so small inputs also reach the path
// that reads every cell; bytes 123..126 then name two codes whose cells are copied out. Only
// the smallest cell sizes are padded (a full atlas is 11 MB at the smallest size and over
// 100 MB at the largest); reading the cells is the same code for every size.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "graphics/glyph_atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  FontAtlas.clear();
  FontAtlas.shrink_to_fit();
  FontName.clear();
  FontMetrics = FontMetricsRecord{};
  if (size >= 2) {
    // cell width = size + 12 and cell height = size + 22, as the engine computes them.
    int font_size = std::clamp(static_cast<int>(data[0]) - 12, MessageFontSizeMin, MessageFontSizeMax);
    if (data[1] != ((font_size + 22) & 0xFF) && data[1] >= 22) font_size = data[1] - 22;
    font_size = std::clamp(font_size, MessageFontSizeMin, MessageFontSizeMax);
    FontMetrics.size = font_size;
    FontMetrics.cell_width = font_size + 12;
    FontMetrics.cell_height = font_size + 22;
    FontMetrics.bytes_per_cell = 2 * FontMetrics.cell_width * FontMetrics.cell_height;
  }
  if (size >= 2 + FontAtlasNameSize) {
    const char* name = reinterpret_cast<const char*>(data + 2);
    FontName.assign(name, strnlen(name, FontAtlasNameSize));
  }
  if (size > 122 && (data[122] & 1) && FontMetrics.size <= MessageFontSizeMin + 2) {
    size_t full = FontAtlasHeaderSize + static_cast<size_t>(GlyphCellCount) * FontMetrics.bytes_per_cell;
    file.resize(full, 0);
  }
  if (!fuzzsupport::write_file(FontAtlasFilePath.c_str(), file.data(), file.size())) return 0;
  if (LoadFontAtlasFile() == 0 && size >= 127) {
    std::vector<uint32_t> pixels(static_cast<size_t>(FontMetrics.cell_width) * FontMetrics.cell_height);
    for (int k = 0; k < 2; ++k) {
      int code = data[123 + 2 * k] * 256 + data[124 + 2 * k];
      CopyAtlasCellToPixels(code, pixels.data(), FontMetrics.cell_width);
    }
  }
  FontAtlas.clear();
  FontAtlas.shrink_to_fit();
  return 0;
}
