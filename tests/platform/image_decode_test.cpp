// Picture decoders: PNG, JPEG and BMP, good and damaged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "platform/image_decode.h"
#include "platform/soft_image.h"

namespace {
// Splits v into its n lowest bytes, least significant first, as BMP headers store them; le(0x0102,
// 2) gives {0x02, 0x01}.
std::vector<uint8_t> le(uint32_t v, int n) {
  std::vector<uint8_t> out;
  for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}
void append(std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { a.insert(a.end(), b.begin(), b.end()); }

// A bitmap with a 40-byte header; rows given bottom-up already padded.
std::vector<uint8_t> make_bmp(int w, int h, int bpp, const std::vector<uint8_t>& palette,
                              const std::vector<uint8_t>& rows, uint32_t compression = 0) {
  std::vector<uint8_t> out = {'B', 'M'};
  // Pixel data starts after the 14-byte file header, the 40-byte info header and the palette; with
  // no palette that is byte 54.
  uint32_t offset = 54 + uint32_t(palette.size());
  // The file-size field counts headers, palette and rows.
  append(out, le(offset + uint32_t(rows.size()), 4));
  append(out, le(0, 4));
  append(out, le(offset, 4));
  append(out, le(40, 4));
  append(out, le(uint32_t(w), 4));
  append(out, le(uint32_t(h), 4));
  append(out, le(1, 2));
  append(out, le(uint32_t(bpp), 2));
  append(out, le(compression, 4));
  // The image-size field is the byte count of the rows as given, padding included.
  append(out, le(uint32_t(rows.size()), 4));
  append(out, le(0, 4));
  append(out, le(0, 4));
  // Palette entries are 4 bytes each (blue, green, red, unused), so 8 palette bytes declare 2
  // colours.
  append(out, le(palette.empty() ? 0 : uint32_t(palette.size() / 4), 4));
  append(out, le(0, 4));
  append(out, palette);
  append(out, rows);
  return out;
}

// A PNG written with libpng directly (grey, palette and 16-bit forms the encoder does not write).
std::vector<uint8_t> libpng_write(int w, int h, int colour, int depth, const std::vector<uint8_t>& raw,
                                  const std::vector<png_color>& palette = {},
                                  const std::vector<uint8_t>& trns = {}) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The write callback appends each block libpng emits to the vector passed as the I/O pointer; no
  // flush callback is given.
  png_set_write_fn(png, &out, [](png_structp p, png_bytep d, png_size_t n) {
    auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
    v->insert(v->end(), d, d + n);
  }, nullptr);
  png_set_IHDR(png, info, w, h, depth, colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  // For a palette image the tRNS values are per-entry alphas, in palette order.
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
  png_write_info(png, info);
  // The rows are assumed to be of equal length, so each row is raw.size() / h bytes.
  size_t row = raw.size() / h;
  for (int y = 0; y < h; ++y) png_write_row(png, const_cast<uint8_t*>(raw.data() + y * row));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Writes a flat picture: one row filled with the given colour is written h times; in grey form
// only r is used, as the grey level.
std::vector<uint8_t> jpeg_write(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool grey) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(w) * c.input_components);
  for (int x = 0; x < w; ++x) {
    if (grey) row[x] = r;
    else { row[x * 3] = r; row[x * 3 + 1] = g; row[x * 3 + 2] = b; }
  }
  while (c.next_scanline < c.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  // The encoded bytes are copied out of the buffer that jpeg_mem_dest allocated before that buffer
  // is freed.
  std::vector<uint8_t> out(mem, mem + size);
  free(mem);
  jpeg_destroy_compress(&c);
  return out;
}
}  // namespace

TEST(ImageDecode, PngRoundTripWithAndWithoutAlpha) {
  const uint8_t px[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (bool alpha : {true, false}) {
    std::vector<uint8_t> png;
    // The fourth argument is the row stride in bytes, 2 pixels × 4 bytes = 8.
    ASSERT_TRUE(encode_png(px, 2, 2, 8, alpha, &png));
    EXPECT_EQ(detect_image_kind(png.data(), png.size()), ImageKind::png);
    DecodedImage img;
    ASSERT_TRUE(decode_image(png.data(), png.size(), &img));
    ASSERT_EQ(img.width, 2);
    ASSERT_EQ(img.height, 2);
    // Bytes at i % 4 == 3 are alpha: they read back as 255 when the picture was encoded without
    // alpha, and as the given value otherwise.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(img.bgra[i], (i % 4 == 3 && !alpha) ? 255 : px[i]) << i;
  }
}

TEST(ImageDecode, PngFormsExpandToBgra) {
  DecodedImage img;
  // Grey 8-bit.
  auto grey = libpng_write(2, 1, PNG_COLOR_TYPE_GRAY, 8, {10, 200});
  ASSERT_TRUE(decode_png(grey.data(), grey.size(), &img));
  // A grey level becomes equal blue, green and red with alpha 255.
  EXPECT_EQ((std::vector<uint8_t>(img.bgra.begin(), img.bgra.end())),
            (std::vector<uint8_t>{10, 10, 10, 255, 200, 200, 200, 255}));
  // Palette with tRNS: entry 1 half transparent.
  auto pal = libpng_write(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{255, 0, 0}, {0, 0, 255}}, {255, 128});
  ASSERT_TRUE(decode_png(pal.data(), pal.size(), &img));
  // Index 0 is opaque red, giving {0, 0, 255, 255} in blue-green-red-alpha order; index 1 is blue
  // with tRNS 128, giving {255, 0, 0, 128}.
  EXPECT_EQ((std::vector<uint8_t>(img.bgra.begin(), img.bgra.end())),
            (std::vector<uint8_t>{0, 0, 255, 255, 255, 0, 0, 128}));
  // 16-bit RGB: the high bytes.
  auto deep = libpng_write(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc});
  ASSERT_TRUE(decode_png(deep.data(), deep.size(), &img));
  // The samples are R 0x1234, G 0x5678, B 0x9abc; keeping each high byte and writing blue first
  // gives 0x9a, 0x56, 0x12.
  EXPECT_EQ((std::vector<uint8_t>(img.bgra.begin(), img.bgra.end())),
            (std::vector<uint8_t>{0x9a, 0x56, 0x12, 255}));
}

TEST(ImageDecode, DamagedPngFailsCleanly) {
  const uint8_t px[4 * 4 * 4] = {};
  std::vector<uint8_t> png;
  // An all-zero 4 × 4 picture with a 16-byte stride.
  ASSERT_TRUE(encode_png(px, 4, 4, 16, true, &png));
  DecodedImage img;
  // Cuts: the 8-byte signature alone, inside the header chunk, halfway, and 13 bytes short of the
  // end, which removes the 12-byte end chunk and one byte more.
  for (size_t cut : {size_t(8), size_t(20), png.size() / 2, png.size() - 13}) {
    EXPECT_FALSE(decode_png(png.data(), cut, &img)) << cut;
    // A failed decode must leave the output empty, not a partial picture.
    EXPECT_TRUE(img.bgra.empty());
  }
  auto bad = png;
  bad[bad.size() / 2] ^= 0x55;  // damaged compressed data or checksum
  EXPECT_FALSE(decode_png(bad.data(), bad.size(), &img));
  // A header announcing a huge picture is refused before anything is allocated.
  auto huge = libpng_write(1, 1, PNG_COLOR_TYPE_GRAY, 8, {0});
  // The header chunk's width follows the 8-byte signature and the chunk's 4-byte length and 4-byte
  // type, so it occupies bytes 16 to 19, big-endian.
  huge[16] = 0x00; huge[17] = 0x01; huge[18] = 0x00; huge[19] = 0x00;  // width 65536
  EXPECT_FALSE(decode_png(huge.data(), huge.size(), &img));
}

TEST(ImageDecode, Jpeg) {
  DecodedImage img;
  auto colour = jpeg_write(16, 8, 200, 100, 50, false);
  EXPECT_EQ(detect_image_kind(colour.data(), colour.size()), ImageKind::jpeg);
  ASSERT_TRUE(decode_image(colour.data(), colour.size(), &img));
  ASSERT_EQ(img.width, 16);
  ASSERT_EQ(img.height, 8);
  // Output is in blue-green-red order, so blue 50 comes first; the tolerance covers JPEG loss.
  EXPECT_NEAR(img.bgra[0], 50, 4);
  EXPECT_NEAR(img.bgra[1], 100, 4);
  EXPECT_NEAR(img.bgra[2], 200, 4);
  EXPECT_EQ(img.bgra[3], 255);
  auto grey = jpeg_write(8, 8, 77, 0, 0, true);
  ASSERT_TRUE(decode_jpeg(grey.data(), grey.size(), &img));
  // Byte 4 × 9 + 1 is the green channel of pixel 9, row 1 column 1 of the 8-wide picture.
  EXPECT_NEAR(img.bgra[4 * 9 + 1], 77, 2);
  // A cut file decodes what is there (the decoder fills the rest) or fails; it never reads past the end.
  (void)decode_jpeg(colour.data(), colour.size() / 3, &img);
  // Begins with the JPEG start-of-image marker but ends after five bytes.
  std::vector<uint8_t> junk = {0xff, 0xd8, 0xff, 0x00, 0x01};
  EXPECT_FALSE(decode_jpeg(junk.data(), junk.size(), &img));
}

// Our JPEG writer (used by the demo and the fuzz seeds) in each of its forms reads back as the
// colour it was given, within the loss of the format; nonsense arguments write nothing.
TEST(ImageDecode, JpegWriterRoundTrips) {
  const int w = 24, h = 16;
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = 40;        // B
    px[i + 1] = 120;   // G
    px[i + 2] = 200;   // R
    px[i + 3] = 255;
  }
  struct Case {
    bool grey, progressive;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    // Quality 95 and a stride of w × 4 bytes.
    ASSERT_TRUE(encode_jpeg(px.data(), w, h, w * 4, 95, c.grey, c.progressive, &bytes));
    DecodedImage img;
    ASSERT_TRUE(decode_jpeg(bytes.data(), bytes.size(), &img)) << c.grey << c.progressive;
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    // The centre pixel: (8 × 24 + 12) × 4 = byte 816.
    const uint8_t* mid = &img.bgra[(size_t(h / 2) * w + w / 2) * 4];
    const int want_b = c.grey ? 120 : 40, want_r = c.grey ? 120 : 200;
    EXPECT_NEAR(mid[0], want_b, 4);
    EXPECT_NEAR(mid[1], 120, 4);
    EXPECT_NEAR(mid[2], want_r, 4);
    EXPECT_EQ(mid[3], 255);
  }
  std::vector<uint8_t> bytes;
  // Quality 0, width 0 and a stride one byte short of w × 4 are each refused.
  EXPECT_FALSE(encode_jpeg(px.data(), w, h, w * 4, 0, false, false, &bytes));
  EXPECT_FALSE(encode_jpeg(px.data(), 0, h, w * 4, 90, false, false, &bytes));
  EXPECT_FALSE(encode_jpeg(px.data(), w, h, w * 4 - 1, 90, false, false, &bytes));
  // None of the refused calls wrote anything into bytes.
  EXPECT_TRUE(bytes.empty());
}

TEST(ImageDecode, BmpForms) {
  DecodedImage img;
  // Palette entries are stored blue, green, red, unused. The 1-bit byte 0xa0 is bits 1, 0, 1 for
  // its three pixels, so white, black, white. In 4-bit data the high nibble is the first pixel, so
  // 0x21 gives indices 2 and 1. The 16-bit value 0x7c1f holds blue 31 in bits 0-4, green 0 and red
  // 31 in bits 10-14, which scale to 255, 0, 255.
  struct Case { const char* name; std::vector<uint8_t> file; std::vector<uint8_t> expected; } cases[] = {
      // 24-bit, 2 x 2, bottom-up, rows padded to 8 bytes.
      {"24", make_bmp(2, 2, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
       {7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}},
      // 8-bit palette.
      {"8", make_bmp(2, 1, 8, {9, 8, 7, 0, 1, 2, 3, 0}, {1, 0, 0, 0}), {1, 2, 3, 255, 9, 8, 7, 255}},
      // 1-bit.
      {"1", make_bmp(3, 1, 1, {0, 0, 0, 0, 255, 255, 255, 0}, {0xa0, 0, 0, 0}),
       {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
      // 4-bit.
      {"4", make_bmp(2, 1, 4, {0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 0}, {0x21, 0, 0, 0}),
       {5, 6, 7, 255, 0, 0, 0, 255}},
      // 32-bit with all fourth bytes zero: opaque.
      {"32", make_bmp(1, 1, 32, {}, {1, 2, 3, 0}), {1, 2, 3, 255}},
      // 16-bit 5-5-5.
      {"16", make_bmp(1, 1, 16, {}, {0x1f, 0x7c, 0, 0}), {255, 0, 255, 255}},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(decode_bmp(c.file.data(), c.file.size(), &img)) << c.name;
    EXPECT_EQ(img.bgra, c.expected) << c.name;
  }
  // Run-length 8-bit: bottom row "run of 2 x index 1", end of row, top row literal 0, 1 and end.
  {
    std::vector<uint8_t> pal = {0, 0, 0, 0, 50, 60, 70, 0};
    // Compression 1 is run-length 8-bit; the final pair 0, 1 ends the bitmap.
    auto rle8 = make_bmp(2, 2, 8, pal, {2, 1, 0, 0, 0, 3, 0, 1, 1, 0, 0, 1}, 1);
    // The literal of 3 bytes writes a third pixel beyond the row; it is dropped.
    ASSERT_TRUE(decode_bmp(rle8.data(), rle8.size(), &img));
    // Output rows run top to bottom: the top row has indices 0 and 1, and the bottom row is the
    // run of two index-1 pixels.
    EXPECT_EQ(img.bgra, (std::vector<uint8_t>{0, 0, 0, 255, 50, 60, 70, 255, 50, 60, 70, 255, 50, 60, 70, 255}));
    // Run-length 4-bit: one row of four pixels 1, 2, 1, 2 from one run, then a delta past the end.
    auto rle4 = make_bmp(4, 1, 4, {0, 0, 0, 0, 1, 1, 1, 0, 2, 2, 2, 0}, {4, 0x12, 0, 2, 5, 5, 0, 1}, 2);
    ASSERT_TRUE(decode_bmp(rle4.data(), rle4.size(), &img));
    // Palette entry 1 has blue 1 and entry 2 has blue 2, so each pixel's first byte shows which
    // nibble of 0x12 it received.
    EXPECT_EQ(img.bgra[0], 1);
    EXPECT_EQ(img.bgra[4], 2);
    EXPECT_EQ(img.bgra[8], 1);
    EXPECT_EQ(img.bgra[12], 2);
  }
  // Top-down (negative height).
  auto td = make_bmp(1, 2, 24, {}, {1, 1, 1, 0, 2, 2, 2, 0});
  // The height field (bytes 22 to 25, little-endian) becomes 0xfffffffe, which is -2 as a signed
  // 32-bit value, so the first stored row is the top one.
  td[22] = 0xfe; td[23] = 0xff; td[24] = 0xff; td[25] = 0xff;
  ASSERT_TRUE(decode_bmp(td.data(), td.size(), &img));
  EXPECT_EQ(img.bgra[0], 1);
}

TEST(ImageDecode, DamagedBmpFailsCleanly) {
  DecodedImage img;
  auto good = make_bmp(2, 2, 24, {}, std::vector<uint8_t>(16, 9));
  ASSERT_TRUE(decode_bmp(good.data(), good.size(), &img));
  // Every prefix shorter than the whole file, down to zero bytes, must be refused.
  for (size_t cut = 0; cut < good.size(); ++cut) EXPECT_FALSE(decode_bmp(good.data(), cut, &img)) << cut;
  auto huge = good;
  // The width field is bytes 18 to 21, little-endian, so 0, 0, 1, 0 is 65536.
  huge[18] = 0; huge[19] = 0; huge[20] = 1; huge[21] = 0;  // width 65536
  EXPECT_FALSE(decode_bmp(huge.data(), huge.size(), &img));
  // The escape 0, 5 starts a literal of 5 indices, but only two bytes follow.
  auto rle = make_bmp(2, 2, 8, std::vector<uint8_t>(8, 0), {0, 5, 1, 2}, 1);  // literal run cut short
  EXPECT_FALSE(decode_bmp(rle.data(), rle.size(), &img));
  auto rle24 = make_bmp(2, 2, 24, {}, std::vector<uint8_t>(16, 0), 1);  // RLE8 needs 8 bits
  EXPECT_FALSE(decode_bmp(rle24.data(), rle24.size(), &img));
  auto bpp = good;
  // Byte 28 is the bits-per-pixel field; 7 is not one of the depths the decoder reads.
  bpp[28] = 7;
  EXPECT_FALSE(decode_bmp(bpp.data(), bpp.size(), &img));
  auto offset = good;
  // The pixel-data offset becomes at least 65535, far past the 70-byte file.
  offset[10] = 0xff; offset[11] = 0xff;
  EXPECT_FALSE(decode_bmp(offset.data(), offset.size(), &img));
  const char* text = "not a picture";
  EXPECT_FALSE(decode_image(text, std::strlen(text), &img));
  EXPECT_FALSE(decode_image(nullptr, 0, &img));
  // The loader reports failure as -1.
  EXPECT_EQ(load_soft_image_from_memory(text, std::strlen(text)), -1);
}
