// The save file formats: sizes and offsets, the slot header with its backlog, the system file's
// checksum (against zlib's) and its merge write, reading damaged images, thumbnail sampling.
#include "core/save_format.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace {

uint32_t le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
int16_t le16(const std::string& b, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// The CRC of the format (start 0, no final inversion) in zlib's convention.
uint32_t zlib_raw_crc(const uint8_t* p, size_t n) {
  return ~static_cast<uint32_t>(crc32(0xFFFFFFFFul, p, static_cast<uInt>(n)));
}

struct SystemState {
  uint8_t read_text[kSysReadTextSize] = {};
  uint8_t seen[kSysSeenCgSize] = {};
  uint8_t reserved[kSysReservedSize] = {};
  uint8_t flag_e[kSysFlagESize] = {};
  int32_t var_g[kSysVarGCount] = {};
  uint8_t var_b[kSysVarBSize] = {};
  SystemFileView view() { return {read_text, seen, reserved, flag_e, var_g, var_b}; }
};

}  // namespace

TEST(SaveFormat, SizesAndNames) {
  EXPECT_EQ(SlotFileSize(160, 120), 176818);
  EXPECT_EQ(SlotFileSize(0, 120), 100018);
  EXPECT_EQ(SlotFileSize(160, -1), 100018);
  EXPECT_EQ(SlotFileSize(-160, -120), 100018);  // no thumbnail, not a size from two negatives
  EXPECT_EQ(SlotFileSize(32767, 32767), 100018);  // past the picture cap: no thumbnail block
  EXPECT_EQ(SlotFileName(0), "save00.sav");
  EXPECT_EQ(SlotFileName(7), "save07.sav");
  EXPECT_EQ(SlotFileName(99), "save99.sav");
  EXPECT_EQ(SlotFileName(100), "save100.sav");
  EXPECT_EQ(SlotFileName(200), "save200.sav");
}

TEST(SaveFormat, SlotLineCarriesDateTimeAndTitle) {
  DateTime t;
  t.year = 2026, t.month = 3, t.day = 4, t.hour = 5, t.minute = 6, t.second = 7;
  EXPECT_EQ(FormatSlotLine(t, "Chapter"), "2026/03/04 05:06:07\nChapter");
  EXPECT_EQ(FormatSlotLine(t, "0"), "2026/03/04 05:06:07\n");
  EXPECT_EQ(FormatSlotLine(t, "00"), "2026/03/04 05:06:07\n00");
}

TEST(SaveFormat, ChecksumIsZlibsCrcWithoutInversion) {
  const char* digits = "123456789";
  std::vector<uint8_t> image(kSysOffCrc);
  std::memcpy(image.data(), digits, 9);
  EXPECT_EQ(zlib_raw_crc(reinterpret_cast<const uint8_t*>(digits), 9), 0x2DFD2D88u);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  EXPECT_EQ(SystemFileChecksum(image.data()), zlib_raw_crc(image.data(), image.size()));
}

TEST(SaveFormat, PutAndGetCStringStayInsideTheBlock) {
  uint8_t block[8];
  std::memset(block, 0xAA, sizeof block);
  EXPECT_EQ(PutCString(block, 8, 0, "abc"), 4);
  EXPECT_EQ(PutCString(block, 8, 4, "defgh"), 6);  // 'd' 'e' 'f' 'g' fit, the rest is left out
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 8), std::string("abc\0defg", 8));
  EXPECT_EQ(PutCString(block, 8, 8, "x"), 2);  // past the end: nothing written
  int pos = 0;
  EXPECT_EQ(GetCString(block, 8, pos), "abc");
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(GetCString(block, 8, pos), "defg");  // no NUL before the end
  EXPECT_EQ(pos, 8);
  EXPECT_EQ(GetCString(block, 8, pos), "");
  EXPECT_EQ(pos, 8);
}

TEST(SaveFormat, HeaderRoundTripWithEmptyBacklogEndsAfterTheLastFixedString) {
  SlotHeaderRecord h;
  for (int i = 0; i < kSlotFixedStringCount; ++i) h.fixed[i] = "s" + std::to_string(i);
  h.fixed[SsPageText] = "line one\nline two";
  std::vector<uint8_t> block(kSlotHeaderSize, 0xEE);
  ComposeSlotHeader(h, block.data());
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[1], 0);
  size_t end = 2;
  for (const auto& s : h.fixed) end += s.size() + 1;
  for (size_t i = end; i < block.size(); ++i) ASSERT_EQ(block[i], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data()) + 2), "s0");

  SlotHeaderRecord back;
  ParseSlotHeader(block.data(), back, 300);
  for (int i = 0; i < kSlotFixedStringCount; ++i) EXPECT_EQ(back.fixed[i], h.fixed[i]) << i;
  EXPECT_TRUE(back.backlog.empty());
}

TEST(SaveFormat, BacklogKeepsOnlyEntriesEndingInsideTheBlock) {
  SlotHeaderRecord h;
  h.fixed[SsScriptName] = "MAIN";
  // Newest first: two short entries, then long ones until the block is full.
  h.backlog.push_back({"spr0", "scene0", "v0", "newest"});
  h.backlog.push_back({"spr1", "scene1", "v1", "older"});
  for (int i = 0; i < 10; ++i) h.backlog.push_back({"", "", "", std::string(5000, static_cast<char>('a' + i))});
  std::vector<uint8_t> block(kSlotHeaderSize);
  ComposeSlotHeader(h, block.data());
  // Fixed strings: 112 empty ones + "MAIN" = 114 + 4 bytes, from offset 2.
  int pos = 2 + 114 + 4;
  int expect_n = 0;
  for (const auto& e : h.backlog) {
    pos += static_cast<int>(e.sprite.size() + e.scene.size() + e.voice.size() + e.text.size()) + 4;
    if (pos >= kSlotHeaderSize) break;
    ++expect_n;
  }
  EXPECT_EQ(expect_n, 8);  // 2 short + 6 of 5004 bytes end below 32768; the 7th would not
  EXPECT_EQ(block[0] | block[1] << 8, expect_n);
  SlotHeaderRecord back;
  ParseSlotHeader(block.data(), back, 300);
  ASSERT_EQ(static_cast<int>(back.backlog.size()), expect_n);
  EXPECT_EQ(back.backlog[0].text, "newest");
  EXPECT_EQ(back.backlog[1].voice, "v1");
  EXPECT_EQ(back.backlog[7].text, h.backlog[7].text);
  // The reader keeps at most the number asked for, newest first.
  ParseSlotHeader(block.data(), back, 1);
  ASSERT_EQ(back.backlog.size(), 1u);
  EXPECT_EQ(back.backlog[0].scene, "scene0");
}

TEST(SaveFormat, DamagedHeadersAreReadInsideTheBlock) {
  // No NUL anywhere and a count of 32767: the first string takes the whole block, the rest are
  // empty, and no entry is read past the end.
  std::vector<uint8_t> block(kSlotHeaderSize, 'x');
  block[0] = 0xFF;
  block[1] = 0x7F;
  SlotHeaderRecord h;
  ParseSlotHeader(block.data(), h, 300);
  EXPECT_EQ(h.fixed[0].size(), static_cast<size_t>(kSlotHeaderSize - 2));
  EXPECT_EQ(h.fixed[113], "");
  EXPECT_TRUE(h.backlog.empty());
  // All NULs and N = 32767: entries are read while the position is inside the block, capped.
  std::fill(block.begin() + 2, block.end(), 0);
  ParseSlotHeader(block.data(), h, 300);
  EXPECT_EQ(h.backlog.size(), 300u);
  ParseSlotHeader(block.data(), h, 100000);
  EXPECT_EQ(h.backlog.size(), static_cast<size_t>((kSlotHeaderSize - 2 - 114 + 3) / 4));
  // A negative count reads none.
  block[0] = 0x00;
  block[1] = 0x80;
  ParseSlotHeader(block.data(), h, 300);
  EXPECT_TRUE(h.backlog.empty());
}

TEST(SaveFormat, FreeSpritePlacesRideAtTheEndOfTheHeader) {
  SlotHeaderRecord h;
  h.fixed[SsScriptName] = "MAIN";
  h.fixed[SsSpriteNames + 20] = "TACHI";
  for (int i = 0; i < 10; ++i) h.backlog.push_back({"", "", "", std::string(5000, static_cast<char>('a' + i))});
  h.free_sprites_stored = true;
  h.free_sprites[3] = {true, 200, 0, 150, 260, 160, 0};
  h.free_sprites[20] = {true, 600, 60, 580, 320, 255, 70};
  h.free_sprites[39] = {false, -7, 8, -2147483647 - 1, 2147483647, 0, -32768};
  std::vector<uint8_t> block(kSlotHeaderSize, 0xEE);
  ComposeSlotHeader(h, block.data());
  // The block: tag, the placed bits (slots 3 and 20), slot 20's six values, the checksum.
  const uint8_t* b = block.data() + kSlotFreeSpriteBlockOffset;
  EXPECT_EQ(kSlotFreeSpriteBlockOffset, 31792);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 4), "VFS1");
  EXPECT_EQ(b[4], 1u << 3);
  EXPECT_EQ(b[6], 1u << 4);
  const std::string bytes(reinterpret_cast<const char*>(block.data()), block.size());
  EXPECT_EQ(le32(bytes, kSlotFreeSpriteBlockOffset + 12 + 24 * 20), 600u);
  EXPECT_EQ(le32(bytes, kSlotFreeSpriteBlockOffset + 12 + 24 * 20 + 20), 70u);
  EXPECT_EQ(le32(bytes, kSlotHeaderSize - 4), zlib_raw_crc(b, kSlotFreeSpriteBlockSize - 4));
  // The texts end below it: six entries of 5004 bytes end below 31792, the seventh would not.
  EXPECT_EQ(block[0] | block[1] << 8, 6);

  SlotHeaderRecord back;
  ParseSlotHeader(block.data(), back, 300);
  ASSERT_TRUE(back.free_sprites_stored);
  EXPECT_EQ(back.backlog.size(), 6u);
  EXPECT_EQ(back.fixed[SsSpriteNames + 20], "TACHI");
  for (int s : {3, 20, 39}) {
    const SlotFreeSprite &a = back.free_sprites[s], &e = h.free_sprites[s];
    EXPECT_EQ(a.placed, e.placed) << s;
    EXPECT_EQ(a.char_x, e.char_x) << s;
    EXPECT_EQ(a.char_y, e.char_y) << s;
    EXPECT_EQ(a.x, e.x) << s;
    EXPECT_EQ(a.y, e.y) << s;
    EXPECT_EQ(a.alpha, e.alpha) << s;
    EXPECT_EQ(a.zoom, e.zoom) << s;
  }
  EXPECT_FALSE(back.free_sprites[4].placed);
}

TEST(SaveFormat, AHeaderWithoutAWholeFreeSpriteBlockReadsAsBefore) {
  SlotHeaderRecord h;
  h.fixed[SsScriptName] = "MAIN";
  h.free_sprites_stored = true;
  h.free_sprites[3] = {true, 200, 0, 150, 260, 160, 0};
  std::vector<uint8_t> block(kSlotHeaderSize);
  ComposeSlotHeader(h, block.data());
  struct Case {
    const char* what;
    int at;  // a byte of the block that is changed
  };
  for (const Case& c : {Case{"tag", 0}, Case{"placed bits", 4}, Case{"a value", 12 + 24 * 3}, Case{"checksum", 972}}) {
    std::vector<uint8_t> damaged = block;
    damaged[static_cast<size_t>(kSlotFreeSpriteBlockOffset + c.at)] ^= 0x10;
    SlotHeaderRecord back;
    back.free_sprites[3].placed = true;  // left over from an earlier read
    ParseSlotHeader(damaged.data(), back, 300);
    EXPECT_FALSE(back.free_sprites_stored) << c.what;
    EXPECT_FALSE(back.free_sprites[3].placed) << c.what;
    EXPECT_EQ(back.fixed[SsScriptName], "MAIN") << c.what;
  }
  // A file written before the block existed: a backlog text that runs over the block's bytes is
  // read whole, up to the end of the header.
  SlotHeaderRecord old;
  old.backlog.push_back({"", "", "", std::string(kSlotHeaderSize - 200, 'x')});
  ComposeSlotHeader(old, block.data());
  SlotHeaderRecord back;
  ParseSlotHeader(block.data(), back, 300);
  EXPECT_FALSE(back.free_sprites_stored);
  ASSERT_EQ(back.backlog.size(), 1u);
  EXPECT_EQ(back.backlog[0].text.size(), static_cast<size_t>(kSlotHeaderSize - 200));
}

TEST(SaveFormat, SlotFileBlocksLieAtTheirOffsets) {
  auto vars = std::make_unique<SlotVariables>();
  std::memset(vars.get(), 0, sizeof(SlotVariables));
  vars->var_v[0] = -2;
  vars->var_v[9999] = 0x1234;
  vars->var_b[0] = 7;
  vars->var_b[29999] = 9;
  vars->flag_f[1249] = 0x80;
  vars->var_d[0] = -100000;
  vars->var_r[999] = 0x7FFFFFFF;
  vars->var_l[0] = -5;
  vars->var_l[999] = 600;
  for (int i = 0; i < 1000; ++i) vars->sys_var[i] = i * 3 - 1;
  SlotHeaderRecord h;
  h.fixed[SsSlotLine] = "2026/01/01 00:00:00\n";
  const int w = 160, ht = 120;
  std::vector<uint8_t> thumb(static_cast<size_t>(w) * ht * 4);
  for (size_t i = 0; i < thumb.size(); ++i) thumb[i] = static_cast<uint8_t>(i * 13);
  const std::string f = ComposeSlotFile(h, thumb.data(), w, ht, vars->view());
  ASSERT_EQ(f.size(), 176818u);
  const size_t t = 32768, v = t + 76800;
  EXPECT_EQ(std::memcmp(f.data() + t, thumb.data(), thumb.size()), 0);
  EXPECT_EQ(le16(f, v), -2);
  EXPECT_EQ(le16(f, v + 19998), 0x1234);
  EXPECT_EQ(f[v + 20000], 7);
  EXPECT_EQ(f[v + 49999], 9);
  EXPECT_EQ(static_cast<uint8_t>(f[v + 50000 + 1249]), 0x80);
  EXPECT_EQ(static_cast<int32_t>(le32(f, v + 51250)), -100000);
  EXPECT_EQ(le32(f, v + 55250 + 3996), 0x7FFFFFFFu);
  EXPECT_EQ(le16(f, v + 59250), -5);
  EXPECT_EQ(le16(f, v + 59250 + 1998), 600);
  EXPECT_EQ(static_cast<int32_t>(le32(f, v + 61250)), -1);          // the first copy of S0..S499
  EXPECT_EQ(static_cast<int32_t>(le32(f, v + 61250 + 1996)), 1496);  // S499
  EXPECT_EQ(static_cast<int32_t>(le32(f, v + 63250 + 3996)), 2996);  // S999

  auto back = std::make_unique<SlotVariables>();
  SlotHeaderRecord hb;
  // The first S copy is overwritten by the S block: make them differ in the file.
  std::string g = f;
  g[v + 61250] = 0x55;
  ASSERT_EQ(ParseSlotFile(reinterpret_cast<const uint8_t*>(g.data()), g.size(), w, ht, hb, back->view(), 300),
            SlotReadOk);
  EXPECT_EQ(std::memcmp(back.get(), vars.get(), sizeof(SlotVariables)), 0);
  EXPECT_EQ(hb.fixed[SsSlotLine], h.fixed[SsSlotLine]);
}

// A save written with the free-sprite block carries the check of the whole file before that
// block: any byte changed anywhere (the texts, the thumbnail, each variable block, the check
// itself) makes the file damaged, and nothing is read from it. A file without the tag (written
// before the check existed) is read unchecked.
TEST(SaveFormat, ASlotFileCarriesTheCheckOfItsWholeBytes) {
  auto vars = std::make_unique<SlotVariables>();
  std::memset(vars.get(), 0, sizeof(SlotVariables));
  vars->var_v[3] = 77;
  SlotHeaderRecord h;
  h.fixed[SsScriptName] = "MAIN";
  h.free_sprites_stored = true;
  const std::string f = ComposeSlotFile(h, nullptr, 160, 120, vars->view());
  ASSERT_EQ(f.size(), 176818u);
  EXPECT_EQ(kSlotCheckBlockOffset, 31784);
  EXPECT_EQ(f.substr(kSlotCheckBlockOffset, 4), "VCK1");
  std::string zeroed = f;
  std::memset(&zeroed[kSlotCheckBlockOffset + 4], 0, 4);
  EXPECT_EQ(le32(f, kSlotCheckBlockOffset + 4),
            zlib_raw_crc(reinterpret_cast<const uint8_t*>(zeroed.data()), zeroed.size()));
  auto read = [](const std::string& bytes, SlotVariables* out) {
    SlotHeaderRecord back;
    return ParseSlotFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 160, 120, back, out->view(),
                         300);
  };
  auto out = std::make_unique<SlotVariables>();
  ASSERT_EQ(read(f, out.get()), SlotReadOk);
  EXPECT_EQ(out->var_v[3], 77);
  const struct {
    const char* what;
    size_t at;
  } cases[] = {{"the backlog count", 0},
               {"the slot line", 2},
               {"the script name", 4},
               {"the free-sprite block", kSlotFreeSpriteBlockOffset + 20},
               {"the thumbnail", 32768 + 1000},
               {"V", 32768 + 76800 + 6},
               {"F", 32768 + 76800 + 50000},
               {"S", f.size() - 4000},
               {"the last byte", f.size() - 1},
               {"the stored check", kSlotCheckBlockOffset + 5}};
  for (const auto& c : cases) {
    std::string damaged = f;
    damaged[c.at] ^= 0x01;
    std::memset(out.get(), 0x5A, sizeof(SlotVariables));
    EXPECT_EQ(read(damaged, out.get()), SlotReadBadCheck) << c.what;
    EXPECT_EQ(out->var_v[3], 0x5A5A) << c.what;
  }
  // Without the block (a file of an older engine, or with its tag gone): read as it stands.
  SlotHeaderRecord old = h;
  old.free_sprites_stored = false;
  std::string unchecked = ComposeSlotFile(old, nullptr, 160, 120, vars->view());
  EXPECT_EQ(unchecked.substr(kSlotCheckBlockOffset, 8), std::string(8, '\0'));
  unchecked[32768 + 76800 + 6] = 12;
  ASSERT_EQ(read(unchecked, out.get()), SlotReadOk);
  EXPECT_EQ(out->var_v[3], 12);
}

TEST(SaveFormat, SlotOfAnotherSizeIsRefusedUntouched) {
  auto vars = std::make_unique<SlotVariables>();
  std::memset(vars.get(), 0, sizeof(SlotVariables));
  const std::string f = ComposeSlotFile(SlotHeaderRecord(), nullptr, 160, 120, vars->view());
  auto out = std::make_unique<SlotVariables>();
  std::memset(out.get(), 0x5A, sizeof(SlotVariables));
  SlotHeaderRecord h;
  h.fixed[1] = "kept";
  const std::string longer = f + std::string(1, '\0');
  const auto* p = reinterpret_cast<const uint8_t*>(longer.data());
  for (size_t size : {f.size() - 1, f.size() + 1, size_t{100018}, size_t{0}})
    EXPECT_EQ(ParseSlotFile(p, size, 160, 120, h, out->view(), 300), SlotReadWrongSize) << size;
  EXPECT_EQ(ParseSlotFile(p, f.size(), 200, 120, h, out->view(), 300), SlotReadWrongSize);  // thumbnail size changed
  EXPECT_EQ(h.fixed[1], "kept");
  EXPECT_EQ(out->var_v[0], 0x5A5A);
}

TEST(SaveFormat, SystemFileWriteKeepsCarriedBytesAndMergesOrCopiesMarks) {
  SystemState s;
  s.read_text[0] = 0x01;
  s.seen[2047] = 0x10;
  s.reserved[5] = 0x22;
  s.flag_e[124] = 0x01;
  s.var_g[0] = -7;
  s.var_g[99] = 0x01020304;
  s.var_b[9999] = 0xAB;
  // A previous file: carried bytes, an E flag that memory has cleared, other marks.
  SystemState old;
  old.flag_e[0] = 0x80;
  old.read_text[0] = 0x02;
  std::string previous = ComposeSystemFileImage("", old.view(), false);
  previous[0] = 'V', previous[1] = 'A', previous[2] = 'R', previous[3] = 'O';

  for (bool merge : {true, false}) {
    SCOPED_TRACE(merge);
    const std::string img = ComposeSystemFileImage(previous, s.view(), merge);
    ASSERT_EQ(img.size(), static_cast<size_t>(kSystemFileSize));
    EXPECT_EQ(img.substr(0, 4), "VARO");
    EXPECT_EQ(static_cast<uint8_t>(img[kSysOffReadText]), merge ? 0x03 : 0x01);
    EXPECT_EQ(static_cast<uint8_t>(img[kSysOffFlagE]), merge ? 0x80 : 0x00);
    EXPECT_EQ(static_cast<uint8_t>(img[kSysOffFlagE + 124]), 0x01);
    EXPECT_EQ(static_cast<uint8_t>(img[kSysOffSeenCg + 2047]), 0x10);
    EXPECT_EQ(static_cast<uint8_t>(img[kSysOffReserved + 5]), 0x22);
    EXPECT_EQ(static_cast<int32_t>(le32(img, kSysOffVarG)), -7);  // at the odd offset 68225
    EXPECT_EQ(le32(img, kSysOffVarG + 396), 0x01020304u);
    EXPECT_EQ(le32(img, kSysOffCrc),
              zlib_raw_crc(reinterpret_cast<const uint8_t*>(img.data()), kSysOffCrc));
    EXPECT_EQ(static_cast<uint8_t>(img[kSystemFileSize - 1]), 0xAB);
  }
  // The B block is outside the checksum.
  std::string a = ComposeSystemFileImage(previous, s.view(), false);
  s.var_b[0] = 0x99;
  std::string b = ComposeSystemFileImage(previous, s.view(), false);
  EXPECT_EQ(le32(a, kSysOffCrc), le32(b, kSysOffCrc));
  EXPECT_NE(a, b);
  // A previous file too short to hold the checksummed part counts as none.
  std::string short_prev = previous.substr(0, kSysOffVarB - 1);
  EXPECT_EQ(ComposeSystemFileImage(short_prev, s.view(), true).substr(0, 4), std::string(4, '\0'));
}

TEST(SaveFormat, SystemFileReadOrsMarksOrLeavesMemoryAsItWasForAFileItCannotUse) {
  SystemState file;
  file.read_text[10] = 0x0F;
  file.flag_e[3] = 0x01;
  file.var_g[58] = 42;
  file.var_b[1] = 5;
  const std::string img = ComposeSystemFileImage("", file.view(), false);

  SystemState mem;
  mem.read_text[10] = 0xF0;
  mem.var_g[1] = 9;
  EXPECT_EQ(ApplySystemFileImage(img, mem.view()), SystemFileApplied);
  EXPECT_EQ(mem.read_text[10], 0xFF);  // ORed
  EXPECT_EQ(mem.flag_e[3], 0x01);
  EXPECT_EQ(mem.var_g[58], 42);
  EXPECT_EQ(mem.var_g[1], 0);  // copied
  EXPECT_EQ(mem.var_b[1], 5);

  // A file cut inside the B block: the B bytes that are there are taken.
  SystemState cut;
  cut.var_b[9999] = 77;
  EXPECT_EQ(ApplySystemFileImage(img.substr(0, kSysOffVarB + 2), cut.view()), SystemFileApplied);
  EXPECT_EQ(cut.var_b[1], 5);
  EXPECT_EQ(cut.var_b[9999], 77);

  // Every other file (a bad checksum, too short to hold the checksummed part) touches nothing:
  // the caller starts as with a missing file. Bytes past the format are never read.
  std::string flipped = img;
  flipped[100] ^= 1;
  const std::string tail(2 << 20, '\x5A');
  struct Case {
    const char* what;
    std::string bytes;
    SystemFileReadResult result;
  };
  const Case cases[] = {
      {"bad checksum", flipped, SystemFileUnusable},
      {"bad checksum, bytes past the format", flipped + tail, SystemFileUnusable},
      {"good checksum, bytes past the format", img + tail, SystemFileApplied},
      {"cut before the B block", img.substr(0, kSysOffVarB - 1), SystemFileUnusable},
      {"cut inside the B block, bad checksum", flipped.substr(0, kSysOffVarB + 2), SystemFileUnusable},
      {"empty", std::string(), SystemFileUnusable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemState m;
    m.read_text[0] = 1;
    m.var_g[5] = 3;
    m.var_b[0] = 4;
    m.reserved[0] = 1;
    EXPECT_EQ(SystemFileImageUsable(c.bytes), c.result == SystemFileApplied);
    EXPECT_EQ(ApplySystemFileImage(c.bytes, m.view()), c.result);
    switch (c.result) {
      case SystemFileApplied:
        EXPECT_EQ(m.var_g[58], 42);
        EXPECT_EQ(m.var_g[5], 0);
        EXPECT_EQ(m.var_b[0], 0);
        EXPECT_EQ(m.var_b[1], 5);
        EXPECT_EQ(m.read_text[10], 0x0F);
        break;
      case SystemFileUnusable:
        EXPECT_EQ(m.read_text[0], 1);
        EXPECT_EQ(m.var_g[5], 3);
        EXPECT_EQ(m.var_b[0], 4);
        EXPECT_EQ(m.reserved[0], 1);
        break;
    }
  }
}

TEST(SaveFormat, ThumbnailSamplingTakesTheExactSourcePixels) {
  // A gradient whose every pixel names its own position.
  struct Case {
    int sw, sh, bits;
  };
  for (const Case& c : {Case{320, 240, 8}, Case{320, 240, 4}, Case{333, 250, 8}, Case{333, 250, 4},
                        Case{100, 50, 8}}) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " bits " + std::to_string(c.bits));
    const int pitch = c.sw * 4 + 8;  // rows with padding
    std::vector<uint8_t> src(static_cast<size_t>(pitch) * c.sh, 0);
    for (int y = 0; y < c.sh; ++y)
      for (int x = 0; x < c.sw; ++x) {
        uint8_t* p = &src[static_cast<size_t>(y) * pitch + x * 4];
        p[0] = static_cast<uint8_t>(x);
        p[1] = static_cast<uint8_t>(x >> 8);
        p[2] = static_cast<uint8_t>(y);
        p[3] = static_cast<uint8_t>(0x40 + (x + y) % 7);  // alpha copied as it is
      }
    const int w = 160, h = 120;
    std::vector<uint8_t> dst(static_cast<size_t>(w) * h * 4);
    SampleThumbnail(src.data(), c.sw, c.sh, pitch, c.bits, dst.data(), w, h);
    const int step_x = (c.sw << c.bits) / w, step_y = (c.sh << c.bits) / h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int sx = (x * step_x) >> c.bits, sy = (y * step_y) >> c.bits;
        const uint8_t* p = &dst[(static_cast<size_t>(y) * w + x) * 4];
        ASSERT_EQ(p[0] | p[1] << 8, sx) << x << "," << y;
        ASSERT_EQ(p[2], sy) << x << "," << y;
        ASSERT_EQ(p[3], 0x40 + (sx + sy) % 7);
      }
  }
  // The two step widths differ where the ratio is not a whole number of sixteenths.
  EXPECT_NE((159 * ((333 << 8) / 160)) >> 8, (159 * ((333 << 4) / 160)) >> 4);
}
