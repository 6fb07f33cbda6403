// Fuzz target: the slot save file reader: the header block (114 texts, the backlog entries with
// their count and the free sprites' places at its end), the size check and the seven variable
// blocks, with the check of the whole file that a save with the free-sprite block carries.
//
// The input is a thumbnail width and height (two little-endian int16 values) followed by the
// file. The header parser also runs on the first 32768 bytes of every input, padded with zeros,
// so that inputs of any length reach it. What the reader takes must compose again within the
// block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/save_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int w = static_cast<int16_t>(data[0] | data[1] << 8);
  const int h = static_cast<int16_t>(data[2] | data[3] << 8);
  data += 4;
  size -= 4;

  std::string block(kSlotHeaderSize, '\0');
  std::memcpy(block.data(), data, size < block.size() ? size : block.size());
  SlotHeaderRecord header;
  ParseSlotHeader(reinterpret_cast<const uint8_t*>(block.data()), header, 300);
  if (header.backlog.size() > 300) std::abort();
  std::string again(kSlotHeaderSize, '\0');
  ComposeSlotHeader(header, reinterpret_cast<uint8_t*>(again.data()));
  // The free sprites' places read back as they were written.
  SlotHeaderRecord back;
  ParseSlotHeader(reinterpret_cast<const uint8_t*>(again.data()), back, 300);
  if (back.free_sprites_stored != header.free_sprites_stored) std::abort();
  for (int s = 0; header.free_sprites_stored && s < 40; ++s) {
    const SlotFreeSprite &a = header.free_sprites[s], &b = back.free_sprites[s];
    if (a.placed != b.placed || a.char_x != b.char_x || a.char_y != b.char_y || a.x != b.x || a.y != b.y ||
        a.alpha != b.alpha || a.zoom != b.zoom)
      std::abort();
  }

  // The whole file, at the size the thumbnail asks for (kept small) or as given.
  std::unique_ptr<SlotVariables> vars(new SlotVariables);
  int tw = 0, th = 0;
  SlotThumbnailSize(w, h, &tw, &th);
  if (static_cast<int64_t>(tw) * th > 4096) return 0;
  std::string file(static_cast<size_t>(SlotFileSize(tw, th)), '\0');
  std::memcpy(file.data(), data, size < file.size() ? size : file.size());
  const size_t len = size == file.size() + 1 ? file.size() - 1 : file.size();  // a wrong size too
  const SlotReadResult r = ParseSlotFile(reinterpret_cast<const uint8_t*>(file.data()), len, tw, th, header,
                                         vars->view(), 300);
  if ((r == SlotReadWrongSize) != (len != file.size())) std::abort();
  // A file read whole composes into one that carries its check again (when it has the free
  // sprites' block), and that reads back.
  if (r == SlotReadOk && header.free_sprites_stored) {
    const std::string sealed = ComposeSlotFile(header, reinterpret_cast<const uint8_t*>(file.data()) + kSlotHeaderSize,
                                               tw, th, vars->view());
    SlotHeaderRecord again_header;
    std::unique_ptr<SlotVariables> again_vars(new SlotVariables);
    if (ParseSlotFile(reinterpret_cast<const uint8_t*>(sealed.data()), sealed.size(), tw, th, again_header,
                      again_vars->view(), 300) != SlotReadOk)
      std::abort();
  }
  if (r == SlotReadOk) {
    const std::string out = ComposeSlotFile(header, reinterpret_cast<const uint8_t*>(file.data()) + kSlotHeaderSize,
                                            tw, th, vars->view());
    if (out.size() != file.size()) std::abort();
    // The variable blocks and the thumbnail come back byte for byte.
    if (std::memcmp(out.data() + kSlotHeaderSize, file.data() + kSlotHeaderSize, file.size() - kSlotHeaderSize - 4000 - 2000) != 0)
      std::abort();
    if (std::memcmp(out.data() + out.size() - 4000, file.data() + file.size() - 4000, 4000) != 0) std::abort();
  }
  return 0;
}
