#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/vro_image.h"
#include "support/test_support.h"
#include "vro_image_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string header(uint8_t flags, uint8_t bpp, uint32_t packed, uint32_t stage, uint16_t w, uint16_t h) {
  std::string s(16, '\0');
  s[2] = static_cast<char>(flags);
  s[3] = static_cast<char>(bpp);
  for (int i = 0; i < 4; ++i) {
    s[4 + i] = static_cast<char>(packed >> (8 * i));
    s[8 + i] = static_cast<char>(stage >> (8 * i));
  }
  s[12] = static_cast<char>(w);
  s[13] = static_cast<char>(w >> 8);
  s[14] = static_cast<char>(h);
  s[15] = static_cast<char>(h >> 8);
  return s;
}

std::string picture(uint8_t flags, uint32_t stage, uint16_t w, uint16_t h, const Bytes& packed) {
  return header(flags, 4, static_cast<uint32_t>(packed.size()), stage, w, h) +
         std::string(packed.begin(), packed.end());
}

bool decode(const std::string& file, int& w, int& h, Bytes& px) {
  return DecodeVroImagePixels(reinterpret_cast<const uint8_t*>(file.data()), file.size(), w, h, px);
}

Bytes lz(const Bytes& packed, size_t out_size, bool* ok = nullptr) {
  Bytes out(out_size, 0xEE);
  const bool r = DecodeVroLz(packed.data(), packed.size(), out.data(), out.size());
  if (ok) *ok = r;
  return out;
}

// Generated pictures of the kinds the round trips cover.
Bytes make_picture(const std::string& kind, int w, int h) {
  Bytes px(static_cast<size_t>(w) * h * 4);
  std::mt19937 rng(1234);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      if (kind == "flat") {
        p[0] = 0x20; p[1] = 0x80; p[2] = 0xF0; p[3] = 0xFF;
      } else if (kind == "gradient") {
        p[0] = static_cast<uint8_t>(x * 3); p[1] = static_cast<uint8_t>(y * 5);
        p[2] = static_cast<uint8_t>(x + y); p[3] = 0xFF;
      } else if (kind == "noise") {
        for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(rng());
      } else {  // alpha edges: an opaque disc on a transparent ground
        const int dx = x - w / 2, dy = y - h / 2;
        const bool in = dx * dx + dy * dy < (w * w) / 9;
        p[0] = 10; p[1] = 200; p[2] = 30; p[3] = in ? 0xFF : (dx * dx + dy * dy < (w * w) / 7 ? 0x80 : 0);
      }
    }
  }
  return px;
}

}  // namespace

TEST(VroImage, RoundTripsEveryKindAndStageCombination) {
  struct Case { const char* kind; int w, h; };
  const Case cases[] = {{"flat", 64, 48},     {"gradient", 97, 31}, {"noise", 33, 17},
                        {"alpha", 40, 40},    {"flat", 0, 0},       {"noise", 1, 1},
                        {"gradient", 7, 5},   {"flat", 0, 12},      {"noise", 301, 3}};
  for (const Case& c : cases) {
    const Bytes px = make_picture(c.kind, c.w, c.h);
    for (uint8_t flags : {0x00, 0x40, 0x80, 0xC0}) {
      SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                   " flags " + std::to_string(flags));
      const std::string file = vtool::encode_vro_image(px.data(), c.w, c.h, flags);
      ASSERT_GE(file.size(), 16u);
      EXPECT_EQ(static_cast<uint8_t>(file[2]), flags);
      int w = -1, h = -1;
      Bytes out;
      ASSERT_TRUE(decode(file, w, h, out));
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
      EXPECT_EQ(out, px);
    }
    const std::string best = vtool::encode_vro_image_best(px.data(), c.w, c.h);
    EXPECT_EQ(best, vtool::encode_vro_image_best(px.data(), c.w, c.h));  // same bytes every run
    int w, h;
    Bytes out;
    ASSERT_TRUE(decode(best, w, h, out));
    EXPECT_EQ(out, px);
  }
}

TEST(VroImage, LongRunsAndLongMatchesRoundTrip) {
  // Long repeats exercise the 256/1024/4096 lengths and the run-length counts up to 8192.
  Bytes data(70000, 7);
  for (size_t i = 30000; i < 30100; ++i) data[i] = static_cast<uint8_t>(i);
  for (size_t i = 40000; i < 70000; ++i) data[i] = data[i - 10000];
  const std::string z = vtool::vro_lz_encode(data.data(), data.size());
  EXPECT_LT(z.size(), 2000u);
  bool ok = false;
  EXPECT_EQ(lz(Bytes(z.begin(), z.end()), data.size(), &ok), data);
  EXPECT_TRUE(ok);
  const std::string r = vtool::vro_run_length_encode(data.data(), data.size());
  Bytes back(data.size());
  ASSERT_TRUE(DecodeVroRunLength(reinterpret_cast<const uint8_t*>(r.data()), r.size(), back.data(), back.size()));
  EXPECT_EQ(back, data);
}

TEST(VroImage, LzTokens) {
  struct Case { const char* what; Bytes packed; Bytes expect; };
  Bytes lit_run = {0x80, (31 << 2) | 3};  // a literal run of 40 bytes
  Bytes forty;
  for (int i = 0; i < 40; ++i) { lit_run.push_back(static_cast<uint8_t>(i)); forty.push_back(static_cast<uint8_t>(i)); }
  const Case cases[] = {
      // literal x, then a short match of distance 1 and length 4
      {"short match repeats", {0x40, 'x', 0x02}, {'x', 'x', 'x', 'x', 'x'}},
      {"literal run of 9", {0x80, 0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"literal run of 40", lit_run, forty},
      // "ab", medium match distance 2 length 3 + (c & 15) = 5
      {"medium match", {0x20, 'a', 'b', 0x80, 0x12}, {'a', 'b', 'a', 'b', 'a', 'b', 'a'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool ok = false;
    EXPECT_EQ(lz(c.packed, c.expect.size(), &ok), c.expect);
    EXPECT_TRUE(ok);
  }
  // Long match lengths from n: 253 copies 256, 252 copies 255, 254 copies 1024, 255 copies 4096.
  const struct { uint8_t n; size_t len; } longs[] = {{253, 256}, {252, 255}, {254, 1024}, {255, 4096}, {0, 3}};
  for (const auto& l : longs) {
    SCOPED_TRACE(static_cast<int>(l.n));
    bool ok = false;
    const Bytes out = lz({0x40, 'z', 0xC0, 0x00, l.n}, 1 + l.len, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, Bytes(1 + l.len, 'z'));
    // One byte less in the output: the final token's extra byte is discarded.
    const Bytes cut = lz({0x40, 'z', 0xC0, 0x00, l.n}, l.len, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(cut, Bytes(l.len, 'z'));
    // One byte more: the input ends early.
    lz({0x40, 'z', 0xC0, 0x00, l.n}, l.len + 2, &ok);
    EXPECT_FALSE(ok);
  }
}

TEST(VroImage, RunLengthStage) {
  struct Case { const char* what; Bytes in; size_t out_size; bool ok; Bytes expect; };
  const Case cases[] = {
      {"literal", {0x02, 1, 2, 3}, 3, true, {1, 2, 3}},
      {"unit 1", {0x80, 0x04, 9}, 5, true, {9, 9, 9, 9, 9}},
      {"unit 3", {0xC0, 0x01, 1, 2, 3}, 6, true, {1, 2, 3, 1, 2, 3}},
      {"unit 4", {0xE0, 0x01, 1, 2, 3, 4}, 8, true, {1, 2, 3, 4, 1, 2, 3, 4}},
      // 5 bytes left with unit 4: one repetition, then a literal ends it
      {"cut to whole units", {0xE0, 0x05, 1, 2, 3, 4, 0x00, 7}, 5, true, {1, 2, 3, 4, 7}},
      // 2 bytes left with unit 4: no whole repetition fits, so none is written
      {"run with no whole unit left", {0x01, 5, 6, 0xE0, 0x00, 1, 2, 3, 4, 0x01, 7, 8}, 4, true, {5, 6, 7, 8}},
      {"literal cut at the end", {0x03, 1, 2, 3, 4}, 2, true, {1, 2}},
      {"input ends early", {0x80, 0x04, 9}, 6, false, {}},
      {"value missing", {0xE0, 0x01, 1, 2}, 8, false, {}},
      {"literal missing", {0x05, 1, 2}, 6, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out(c.out_size);
    EXPECT_EQ(DecodeVroRunLength(c.in.data(), c.in.size(), out.data(), out.size()), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.expect);
    }
  }
}

TEST(VroImage, DeltaOfAFlatPictureIsTheFirstPixelThenZeros) {
  const Bytes px = make_picture("flat", 5, 3);
  const std::string d = vtool::vro_delta_encode(px.data(), px.size());
  for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(static_cast<uint8_t>(d[i]), i < 4 ? px[i] : 0) << i;
  Bytes back(d.begin(), d.end());
  DecodeVroDelta(back.data(), back.size());
  EXPECT_EQ(back, px);
}

TEST(VroImage, HeaderFieldsNotUsedAreIgnored) {
  // Flags 0: the u32 at offset 8 does not matter; bytes 0..1 are not interpreted.
  std::string f = picture(0x00, 0xDEADBEEF, 1, 1, {0x00, 1, 2, 3, 4});
  f[0] = 'Q';
  f[1] = 'Z';
  int w, h;
  Bytes px;
  ASSERT_TRUE(decode(f, w, h, px));
  EXPECT_EQ(px, (Bytes{1, 2, 3, 4}));
  // An empty picture reads no LZ data at all.
  ASSERT_TRUE(decode(picture(0x40, 999, 0, 5, {}), w, h, px));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 5);
  EXPECT_TRUE(px.empty());
}

TEST(VroImage, MalformedPicturesAreMissing) {
  struct Case { const char* what; std::string file; };
  const Case cases[] = {
      {"three bytes per pixel", header(0, 3, 5, 0, 1, 1) + std::string("\x00\x01\x02\x03\x04", 5)},
      {"distance before the start", picture(0, 0, 1, 1, {0x80, 0x01})},
      {"packed size beyond the data", header(0, 4, 100, 0, 1, 1) + std::string("\x00\x01\x02\x03\x04", 5)},
      {"truncated header", std::string(10, '\0')},
      {"wider than the limit", picture(0, 0, 16385, 1, {0x00, 1, 2, 3, 4})},
      {"larger than the limit", picture(0, 0, 16384, 16384, {0x00, 1, 2, 3, 4})},
      {"stage size far beyond the picture", picture(0x40, 0xFFFFFFF0u, 2, 2, {0x00, 1})},
      {"stage shorter than the run-length needs", picture(0x40, 2, 2, 1, {0x00, 0x00, 1})},
      {"lz input ends early", picture(0, 0, 2, 1, {0x00, 1, 2, 3})},
      {"empty packed data", picture(0, 0, 1, 1, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int w = 7, h = 7;
    Bytes px;
    EXPECT_FALSE(decode(c.file, w, h, px));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
  }
}

TEST(VroImage, ReadsFromAPositionedFileWithinItsLimit) {
  const Bytes px = make_picture("gradient", 9, 4);
  const std::string pic = vtool::encode_vro_image_best(px.data(), 9, 4);
  const std::string dir = testsupport::make_temp_dir("vro");
  ASSERT_TRUE(testsupport::write_file(dir + "/a.bin", "PREFIX" + pic + "TAIL"));
  std::FILE* f = std::fopen((dir + "/a.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 6, SEEK_SET);
  int w, h;
  Bytes out;
  EXPECT_TRUE(ReadVroImagePixels(f, pic.size(), w, h, out));
  EXPECT_EQ(out, px);
  std::fseek(f, 6, SEEK_SET);
  EXPECT_FALSE(ReadVroImagePixels(f, pic.size() - 1, w, h, out));  // packed size beyond the limit
  std::fclose(f);
}

#if defined(__SANITIZE_ADDRESS__)
#define VARO_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARO_TEST_SANITIZED 1
#endif
#endif
#ifndef VARO_TEST_SANITIZED
#define VARO_TEST_SANITIZED 0
#endif

namespace {

// Resident memory now, in KiB (0 when /proc cannot be read).
long rss_kib() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmRSS: %ld", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

long peak_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A picture whose run-length stage is 3 x D bytes of one-byte runs of count 1 (80 00 00), made
// by LZ long matches: a small body with the largest stage its size can claim.
std::string largest_stage_picture(uint16_t w, uint16_t h) {
  const uint32_t d = static_cast<uint32_t>(w) * h * 4;
  const uint32_t stage = 3 * d;
  Bytes body = {0x1F, 0x80, 0x00, 0x00};  // three literals, then commands
  uint64_t made = 3;
  int commands_left = 5;
  while (made < stage) {
    if (commands_left == 0) {
      body.push_back(0xFF);
      commands_left = 8;
    }
    body.insert(body.end(), {0xC0, 0x02, 0xFF});  // distance 3, 4096 bytes
    made += 4096;
    --commands_left;
  }
  return picture(kVroFlagRunLength, stage, w, h, body);
}

}  // namespace

// The run-length stage runs through a window of fixed size, so a stage larger than the window
// gives the same pixels as one decoded whole.
TEST(VroImage, StagesLargerThanTheWindowDecodeAlike) {
  for (const char* kind : {"noise", "gradient", "alpha"}) {
    SCOPED_TRACE(kind);
    const int w = 640, h = 480;
    const Bytes px = make_picture(kind, w, h);
    for (uint8_t flags : {0x40, 0xC0}) {
      const std::string file = vtool::encode_vro_image(px.data(), w, h, flags);
      uint32_t stage = 0;
      for (int i = 0; i < 4; ++i) stage |= static_cast<uint32_t>(static_cast<uint8_t>(file[8 + i])) << (8 * i);
      if (std::string(kind) == "noise") {
        EXPECT_GT(stage, 1u << 20);  // larger than the window
      }
      int dw, dh;
      Bytes out;
      ASSERT_TRUE(decode(file, dw, dh, out));
      EXPECT_EQ(out, px);
      // Cut anywhere in the body: the stage ends early, so the picture is missing.
      for (size_t cut : {file.size() / 2, file.size() - 1}) {
        std::string short_file = file.substr(0, cut);
        const uint32_t p = static_cast<uint32_t>(cut - 16);
        for (int i = 0; i < 4; ++i) short_file[4 + i] = static_cast<char>(p >> (8 * i));
        EXPECT_FALSE(decode(short_file, dw, dh, out)) << cut;
      }
    }
  }
  // A stage that goes on after the pixels are made must still decode to its end.
  std::string big = largest_stage_picture(256, 256);
  int dw, dh;
  Bytes out;
  ASSERT_TRUE(decode(big, dw, dh, out));
  EXPECT_EQ(out, Bytes(256 * 256 * 4, 0));
  big.resize(big.size() - 3);
  const uint32_t p = static_cast<uint32_t>(big.size() - 16);
  for (int i = 0; i < 4; ++i) big[4 + i] = static_cast<char>(p >> (8 * i));
  EXPECT_FALSE(decode(big, dw, dh, out));
}

// A small body may claim a stage three times the picture: the decoder allocates the picture and
// a window, never the stage, and keeps nothing after the decode.
TEST(VroImage, TheStageIsNotSizedByTheHeader) {
  const uint16_t w = 1024, h = 2048;  // 8 MiB of pixels, a 24 MiB stage, an 18 KB body
  const std::string file = largest_stage_picture(w, h);
  ASSERT_LT(file.size(), 20000u);
  const long before = peak_rss_kib();
  [[maybe_unused]] const long resident = rss_kib();
  {
    int dw, dh;
    Bytes out;
    ASSERT_TRUE(decode(file, dw, dh, out));
    EXPECT_EQ(out.size(), size_t{w} * h * 4);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), static_cast<long>(out.size()));
  }
  EXPECT_LT(peak_rss_kib() - before, 12 * 1024);  // KiB: the pixels and a window, no stage
#if !VARO_TEST_SANITIZED
  // Nothing is kept once the pixels are gone (free memory handed back first; the sanitizers keep
  // freed blocks in quarantine, so there the figure means nothing).
  malloc_trim(0);
  EXPECT_LT(rss_kib() - resident, 4 * 1024);
#endif
}
