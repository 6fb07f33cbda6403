/*
 * Composes and takes apart in-memory images of the system save file and the slot save files, using
 * byte-wise little-endian helpers so the layout does not depend on the host. The system image
 * carries a CRC over its first 68625 bytes. In a slot header, NUL-terminated texts run up to a
 * limit that shrinks when the free-sprite block and the whole-file check block are present.
 * Parsing validates sizes and checksums before writing into the caller's views.
 */
#include "core/save_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/arg_fields.h"
#include "platform/clock.h"
#include "platform/soft_image.h"

namespace {

// Writes byte by byte, low byte first, so the result is little-endian on any host and needs no
// alignment (G sits at an odd offset).
void put_le32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t get_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void put_le16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t get_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void put_i16s(uint8_t* p, const int16_t* v, int n) {
  for (int i = 0; i < n; ++i) put_le16(p + 2 * i, static_cast<uint16_t>(v[i]));
}
void put_i32s(uint8_t* p, const int32_t* v, int n) {
  for (int i = 0; i < n; ++i) put_le32(p + 4 * i, static_cast<uint32_t>(v[i]));
}
void get_i16s(const uint8_t* p, int16_t* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = static_cast<int16_t>(get_le16(p + 2 * i));
}
void get_i32s(const uint8_t* p, int32_t* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = static_cast<int32_t>(get_le32(p + 4 * i));
}

}  // namespace

// ---- System file ---------------------------------------------------------------------------

uint32_t SystemFileChecksum(const uint8_t* image) { return Crc32Update(image, kSysOffCrc, 0); }

std::string ComposeSystemFileImage(const std::string& previous, const SystemFileView& s, bool merge) {
  std::string image(kSystemFileSize, '\0');
  uint8_t* p = reinterpret_cast<uint8_t*>(image.data());
  // A previous file shorter than the checksummed part is ignored and bytes 0..68628 stay zero;
  // otherwise up to 78629 of its bytes are kept, including the carried first four.
  if (previous.size() >= static_cast<size_t>(kSysOffVarB))
    std::memcpy(p, previous.data(), std::min(previous.size(), static_cast<size_t>(kSystemFileSize)));
  struct Block {
    int offset;
    const uint8_t* from;
    int size;
  };
  const Block blocks[] = {{kSysOffReadText, s.read_text, kSysReadTextSize},
                          {kSysOffSeenCg, s.seen_cg, kSysSeenCgSize},
                          {kSysOffReserved, s.reserved, kSysReservedSize},
                          {kSysOffFlagE, s.flag_e, kSysFlagESize}};
  for (const Block& b : blocks) {
    // Merging ORs each mark block into what the previous file had, so a mark set in either
    // survives; without merge the block replaces it.
    if (merge)
      for (int i = 0; i < b.size; ++i) p[b.offset + i] |= b.from[i];
    else
      std::memcpy(p + b.offset, b.from, static_cast<size_t>(b.size));
  }
  put_i32s(p + kSysOffVarG, s.var_g, kSysVarGCount);
  // The CRC is taken after the mark blocks and G are written, since it covers them; B is copied
  // afterwards because it lies outside the checksummed bytes.
  put_le32(p + kSysOffCrc, SystemFileChecksum(p));
  std::memcpy(p + kSysOffVarB, s.var_b_system, kSysVarBSize);
  return image;
}

bool SystemFileImageUsable(const std::string& bytes) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  return bytes.size() >= static_cast<size_t>(kSysOffVarB) && get_le32(p + kSysOffCrc) == SystemFileChecksum(p);
}

SystemFileReadResult ApplySystemFileImage(const std::string& bytes, const SystemFileView& s) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  if (!SystemFileImageUsable(bytes)) return SystemFileUnusable;
  for (int i = 0; i < kSysReadTextSize; ++i) s.read_text[i] |= p[kSysOffReadText + i];
  for (int i = 0; i < kSysSeenCgSize; ++i) s.seen_cg[i] |= p[kSysOffSeenCg + i];
  for (int i = 0; i < kSysReservedSize; ++i) s.reserved[i] |= p[kSysOffReserved + i];
  for (int i = 0; i < kSysFlagESize; ++i) s.flag_e[i] |= p[kSysOffFlagE + i];
  get_i32s(p + kSysOffVarG, s.var_g, kSysVarGCount);
  // SystemFileImageUsable guaranteed at least 68629 bytes, so the subtraction cannot wrap. A
  // 70000-byte file gives min(1371, 10000) = 1371 B bytes, and the rest of var_b_system keeps its
  // value.
  const size_t b_there = std::min(bytes.size() - kSysOffVarB, static_cast<size_t>(kSysVarBSize));
  std::memcpy(s.var_b_system, p + kSysOffVarB, b_there);
  return SystemFileApplied;
}

// ---- Slot files ----------------------------------------------------------------------------

void SlotThumbnailSize(int w, int h, int* out_w, int* out_h) {
  // The product is taken in 64 bits, so a large W times H cannot overflow int before the cap test.
  if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxImagePixels) w = h = 0;
  *out_w = w;
  *out_h = h;
}

int64_t SlotFileSize(int thumb_w, int thumb_h) {
  int w = 0, h = 0;
  SlotThumbnailSize(thumb_w, thumb_h, &w, &h);
  // Example: 160 x 120 gives 100018 + 4 · 19200 = 176818 bytes; a rejected size gives 100018.
  return kSlotFixedSize + INT64_C(4) * w * h;
}

std::string SlotFileName(int slot) {
  char name[32];
  // %02d only pads: slot 5 gives save05.sav and slot 123 gives save123.sav.
  std::snprintf(name, sizeof name, "save%02d.sav", slot);
  return name;
}

std::string FormatSlotLine(const DateTime& t, const std::string& chapter_title) {
  char head[96];
  std::snprintf(head, sizeof head, "%d/%02d/%02d %02d:%02d:%02d\n", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return std::string(head) + (chapter_title == "0" ? std::string() : chapter_title);
}

int PutCString(uint8_t* block, int block_size, int pos, const std::string& text) {
  const int used = static_cast<int>(text.size()) + 1;
  // Out of range, nothing is written but the full length is still returned, so callers keep
  // advancing pos and detect overflow by comparing it with the limit.
  if (pos < 0 || pos >= block_size) return used;
  const int room = block_size - pos;
  const int n = std::min(static_cast<int>(text.size()), room);
  std::memcpy(block + pos, text.data(), static_cast<size_t>(n));
  // The NUL is written only when room remains. With block_size 10, pos 7 and text abcd, room is 3:
  // abc is stored without a NUL, and 5 is returned.
  if (n < room) block[pos + n] = 0;
  return used;
}

std::string GetCString(const uint8_t* block, int block_size, int& pos) {
  if (pos < 0 || pos >= block_size) {
    pos = std::max(pos, block_size);
    return std::string();
  }
  const uint8_t* start = block + pos;
  const void* nul = std::memchr(start, 0, static_cast<size_t>(block_size - pos));
  if (!nul) {
    std::string text(reinterpret_cast<const char*>(start), static_cast<size_t>(block_size - pos));
    pos = block_size;
    return text;
  }
  const int len = static_cast<int>(static_cast<const uint8_t*>(nul) - start);
  pos += len + 1;
  return std::string(reinterpret_cast<const char*>(start), static_cast<size_t>(len));
}

namespace {

constexpr uint8_t kFreeSpriteTag[4] = {'V', 'F', 'S', '1'};
constexpr int kFreeSpriteSlots = 40;
constexpr int kFreeSpriteCrcAt = kSlotFreeSpriteBlockSize - 4;

void put_free_sprites(const SlotHeaderRecord& h, uint8_t* p) {
  std::memcpy(p, kFreeSpriteTag, 4);
  uint64_t placed = 0;
  for (int s = 0; s < kFreeSpriteSlots; ++s) {
    const SlotFreeSprite& f = h.free_sprites[s];
    // Bit s of a 64-bit mask marks slot s; the mask is stored as two little-endian halves, low
    // word first.
    if (f.placed) placed |= UINT64_C(1) << s;
    const int32_t v[6] = {f.char_x, f.char_y, f.x, f.y, f.alpha, f.zoom};
    put_i32s(p + 12 + 24 * s, v, 6);
  }
  put_le32(p + 4, static_cast<uint32_t>(placed));
  put_le32(p + 8, static_cast<uint32_t>(placed >> 32));
  put_le32(p + kFreeSpriteCrcAt, Crc32Update(p, kFreeSpriteCrcAt, 0));
}

constexpr uint8_t kCheckTag[4] = {'V', 'C', 'K', '1'};
constexpr int kCheckCrcAt = kSlotCheckBlockOffset + 4;

bool has_check_block(const uint8_t* file) { return std::memcmp(file + kSlotCheckBlockOffset, kCheckTag, 4) == 0; }

// The CRC-32 of a whole slot file with the four bytes of its stored check read as zeros.
uint32_t whole_file_check(const uint8_t* file, size_t size) {
  // The CRC runs in three pieces: the bytes before the stored check, four zero bytes in its place,
  // and the bytes after it. This lets the check live inside the bytes it covers.
  static const uint8_t zeros[4] = {};
  uint32_t crc = Crc32Update(file, kCheckCrcAt, 0);
  crc = Crc32Update(zeros, 4, crc);
  return Crc32Update(file + kCheckCrcAt + 4, size - (kCheckCrcAt + 4), crc);
}

// False (and nothing read) unless the tag and the checksum match.
bool get_free_sprites(const uint8_t* p, SlotHeaderRecord& h) {
  if (std::memcmp(p, kFreeSpriteTag, 4) != 0 || get_le32(p + kFreeSpriteCrcAt) != Crc32Update(p, kFreeSpriteCrcAt, 0))
    return false;
  const uint64_t placed = get_le32(p + 4) | static_cast<uint64_t>(get_le32(p + 8)) << 32;
  for (int s = 0; s < kFreeSpriteSlots; ++s) {
    SlotFreeSprite& f = h.free_sprites[s];
    int32_t v[6];
    get_i32s(p + 12 + 24 * s, v, 6);
    f.placed = (placed >> s & 1) != 0;
    f.char_x = v[0];
    f.char_y = v[1];
    f.x = v[2];
    f.y = v[3];
    f.alpha = v[4];
    f.zoom = v[5];
  }
  return true;
}

}  // namespace

void ComposeSlotHeader(const SlotHeaderRecord& header, uint8_t* block) {
  // Zeroing first leaves every unwritten text byte, the check block and the free-sprite area
  // blank, so no leftover tag is read back.
  std::memset(block, 0, kSlotHeaderSize);
  const int end = header.free_sprites_stored ? kSlotCheckBlockOffset : kSlotHeaderSize;
  int pos = 2;
  // Every fixed string is offered; any that pass end are dropped by PutCString, while pos keeps
  // growing.
  for (const std::string& s : header.fixed) pos += PutCString(block, end, pos, s);
  int count = 0;
  for (const SlotBacklogEntry& e : header.backlog) {
    if (pos >= end) break;
    for (const std::string* s : {&e.sprite, &e.scene, &e.voice, &e.text}) pos += PutCString(block, end, pos, *s);
    // An entry is counted only when all four of its texts ended before end; a cut-off entry's
    // bytes stay, but N leaves it out.
    if (pos >= end) break;
    ++count;
  }
  put_le16(block, static_cast<uint16_t>(count));
  if (header.free_sprites_stored) put_free_sprites(header, block + kSlotFreeSpriteBlockOffset);
}

void ParseSlotHeader(const uint8_t* block, SlotHeaderRecord& header, int max_entries) {
  header.free_sprites_stored = get_free_sprites(block + kSlotFreeSpriteBlockOffset, header);
  if (!header.free_sprites_stored)
    for (SlotFreeSprite& f : header.free_sprites) f = SlotFreeSprite();
  // The limit is 32768 without the block, 31784 with the block and the check tag, and 31792 with
  // the block alone.
  const int end = !header.free_sprites_stored ? kSlotHeaderSize
                  : has_check_block(block)    ? kSlotCheckBlockOffset
                                              : kSlotFreeSpriteBlockOffset;
  // N is read as signed 16-bit, so a stored 0xFFFF is -1 and no entry is read.
  const int n = static_cast<int16_t>(get_le16(block));
  int pos = 2;
  for (std::string& s : header.fixed) s = GetCString(block, end, pos);
  header.backlog.clear();
  while (static_cast<int>(header.backlog.size()) < n && static_cast<int>(header.backlog.size()) < max_entries &&
         pos < end) {
    SlotBacklogEntry e;
    e.sprite = GetCString(block, end, pos);
    e.scene = GetCString(block, end, pos);
    e.voice = GetCString(block, end, pos);
    e.text = GetCString(block, end, pos);
    header.backlog.push_back(std::move(e));
  }
}

std::string ComposeSlotFile(const SlotHeaderRecord& header, const uint8_t* thumb, int thumb_w, int thumb_h,
                            const SlotVariableView& v) {
  int w = 0, h = 0;
  SlotThumbnailSize(thumb_w, thumb_h, &w, &h);
  const size_t thumb_bytes = static_cast<size_t>(4) * static_cast<size_t>(w) * static_cast<size_t>(h);
  std::string file(static_cast<size_t>(kSlotFixedSize) + thumb_bytes, '\0');
  uint8_t* p = reinterpret_cast<uint8_t*>(file.data());
  ComposeSlotHeader(header, p);
  p += kSlotHeaderSize;
  if (thumb && thumb_bytes) std::memcpy(p, thumb, thumb_bytes);
  p += thumb_bytes;
  put_i16s(p, v.var_v, 10000);
  p += 20000;
  std::memcpy(p, v.var_b, 30000);
  p += 30000;
  std::memcpy(p, v.flag_f, 1250);
  p += 1250;
  put_i32s(p, v.var_d, 1000);
  p += 4000;
  put_i32s(p, v.var_r, 1000);
  p += 4000;
  put_i16s(p, v.var_l, 1000);
  // The L block is 4000 bytes: the 1000 int16 L values fill its first 2000, and S0..S499 as int32
  // fill the rest, before the full S block follows.
  put_i32s(p + 2000, v.sys_var, 500);
  p += 4000;
  put_i32s(p, v.sys_var, 1000);
  if (header.free_sprites_stored) {
    uint8_t* f = reinterpret_cast<uint8_t*>(file.data());
    std::memcpy(f + kSlotCheckBlockOffset, kCheckTag, 4);
    // The tag is written before the checksum so the check covers it. This comes after every other
    // byte is in place, since any later write would no longer match.
    put_le32(f + kCheckCrcAt, whole_file_check(f, file.size()));
  }
  return file;
}

SlotReadResult ParseSlotFile(const uint8_t* data, size_t size, int thumb_w, int thumb_h, SlotHeaderRecord& header,
                             const SlotVariableView& v, int max_backlog_entries) {
  // The exact size is required, so a file written with another thumbnail size is rejected.
  if (static_cast<int64_t>(size) != SlotFileSize(thumb_w, thumb_h)) return SlotReadWrongSize;
  if (has_check_block(data) && get_le32(data + kCheckCrcAt) != whole_file_check(data, size)) return SlotReadBadCheck;
  ParseSlotHeader(data, header, max_backlog_entries);
  // The variable blocks are found from the end at size − 67250, which skips the header and the
  // thumbnail without reading the thumbnail.
  const uint8_t* p = data + (size - kSlotVariableSize);
  get_i16s(p, v.var_v, 10000);
  p += 20000;
  std::memcpy(v.var_b, p, 30000);
  p += 30000;
  std::memcpy(v.flag_f, p, 1250);
  p += 1250;
  get_i32s(p, v.var_d, 1000);
  p += 4000;
  get_i32s(p, v.var_r, 1000);
  p += 4000;
  get_i16s(p, v.var_l, 1000);
  get_i32s(p + 2000, v.sys_var, 500);  // the first copy, overwritten by the S block below
  p += 4000;
  get_i32s(p, v.sys_var, 1000);
  return SlotReadOk;
}

void SampleThumbnail(const uint8_t* src, int src_w, int src_h, int src_pitch, int frac_bits, uint8_t* dst, int w,
                     int h) {
  if (w <= 0 || h <= 0) return;
  if (!src || src_w <= 0 || src_h <= 0 || src_pitch < src_w * 4) {
    std::memset(dst, 0, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    return;
  }
  // Fixed-point steps: src_w 640, w 160 and 8 fraction bits give step 1024, so target x 3 reads
  // source column (3 · 1024) >> 8 = 12.
  const int64_t step_x = (static_cast<int64_t>(src_w) << frac_bits) / w;
  const int64_t step_y = (static_cast<int64_t>(src_h) << frac_bits) / h;
  for (int y = 0; y < h; ++y) {
    // The clamp keeps rounding from reaching one row or column past the source.
    const int64_t sy = std::min<int64_t>((y * step_y) >> frac_bits, src_h - 1);
    const uint8_t* row = src + sy * src_pitch;
    uint8_t* out = dst + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
    for (int x = 0; x < w; ++x) {
      const int64_t sx = std::min<int64_t>((x * step_x) >> frac_bits, src_w - 1);
      std::memcpy(out + 4 * x, row + 4 * sx, 4);
    }
  }
}
