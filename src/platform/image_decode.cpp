// Picture decoders (PNG, JPEG, BMP), the PNG writer and the picture file reader.
#include "platform/image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "platform/files.h"
#include "platform/image_store.h"

namespace {

// ---- PNG ---------------------------------------------------------------------------------------
struct PngSource {
  // The whole file in memory and the offset of the next unread byte; png_read_from_memory keeps
  // pos at or below size.
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// Called by libpng for each read. The test compares count with the bytes left (size - pos) rather
// than adding to pos, so it cannot overflow. A request past the end calls png_error, which reaches
// png_fail and jumps back to the setjmp in decode_png_into, so nothing is ever copied from beyond
// the buffer.
void png_read_from_memory(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > src->size - src->pos) png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, count);
  src->pos += count;
}

// Warnings are dropped. Errors leave through png_longjmp to the jump buffer set in decode_png_into
// or encode_png, so libpng's error handler never returns.
void png_quiet_warning(png_structp, png_const_charp) {}
void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

bool decode_png_into(const void* data, size_t size, DecodedImage* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail,
                                           png_quiet_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  PngSource src{static_cast<const uint8_t*>(data), size, 0};
  std::vector<png_bytep> rows;
  // A nonzero return means png_fail jumped back from a libpng error or from a png_error raised
  // below. Both structs are freed, and decode_png then resets out.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &src, png_read_from_memory);
  // libpng refuses any side over kMaxImageSide while reading the header; image_size_ok then
  // applies the engine's own check to the declared size.
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (!image_size_ok(int(w), int(h))) png_error(png, "size");
  int colour = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  // These transforms bring every colour type to 8-bit B, G, R, A per pixel. For example, 1-bit
  // grey is widened to 8 bits and copied into three channels, then swapped to BGR and given a 0xff
  // filler byte. A palette image instead becomes RGB, or RGBA when it has a tRNS chunk.
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  // Interlaced pictures are decoded pass by pass inside png_read_image, so the rows below still
  // receive whole, final rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // After the transforms a row must be exactly four bytes per pixel (400 bytes for w = 100). Any
  // other layout fails here, so png_read_image can never write past the w*h*4 buffer.
  if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "layout");
  out->width = int(w);
  out->height = int(h);
  out->bgra.assign(size_t(w) * h * 4, 0);
  rows.resize(h);
  // Row pointers go straight into out->bgra, top row first, so libpng decodes in place with no
  // extra copy.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = out->bgra.data() + size_t(y) * w * 4;
  png_read_image(png, rows.data());
  // Reads the chunks after the image data; an error there still fails the whole decode.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// ---- JPEG --------------------------------------------------------------------------------------
struct JpegError {
  // mgr must stay the first member: cinfo->err points at it, and jpeg_fail casts that pointer back
  // to the whole JpegError to find jump.
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// Replaces libjpeg's exiting error handler. It jumps back to the setjmp in decode_jpeg_into or
// encode_jpeg, so control never returns into the library.
void jpeg_fail(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
// Messages are not printed; a warning of corrupt data (level -1) is counted, as the library's own
// printer counts it.
void jpeg_quiet(j_common_ptr cinfo, int level) {
  // The count is kept in the library's num_warnings, which decode_jpeg_into copies into
  // damage_warnings.
  if (level < 0) ++cinfo->err->num_warnings;
}

// Without out, only the frame header is read: the size it declares goes to declared_w and
// declared_h (when given) in either case.
bool decode_jpeg_into(const void* data, size_t size, DecodedImage* out, int64_t* declared_w = nullptr,
                      int64_t* declared_h = nullptr) {
  // Empty input is refused, and so is any size that does not fit in 32 bits, so the cast to
  // unsigned long for jpeg_mem_src loses nothing.
  if (size == 0 || size > 0xffffffffu) return false;
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.emit_message = jpeg_quiet;
  // Every later failure, whether from libjpeg or from the explicit longjmp checks below, lands
  // here. The decompressor is destroyed and false returned.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
  // With TRUE, libjpeg requires an image; a header-only stream or any other result is treated as a
  // failure.
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) longjmp(err.jump, 1);
  // The declared size is stored before any size check, so read_image_header_size also learns the
  // size of pictures too large to decode.
  if (declared_w && declared_h) *declared_w = cinfo.image_width, *declared_h = cinfo.image_height;
  if (!out) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  // The same size rule the PNG and BMP decoders use.
  if (!image_size_ok(int(cinfo.image_width), int(cinfo.image_height))) longjmp(err.jump, 1);
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
    longjmp(err.jump, 1);  // print-only colour spaces are not pictures of a game
  // A libjpeg-turbo colour space: it produces four bytes per pixel in B, G, R, A order, with the
  // fourth byte opaque, which matches the DecodedImage layout.
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  // Checks that the output has four components and no scaling, so each scanline is exactly
  // out->width*4 bytes of the buffer allocated below.
  if (cinfo.output_components != 4 || int(cinfo.output_width) != int(cinfo.image_width))
    longjmp(err.jump, 1);
  out->width = int(cinfo.output_width);
  out->height = int(cinfo.output_height);
  out->bgra.assign(size_t(out->width) * out->height * 4, 0);
  // Each scanline is decoded straight into its row of out->bgra. Getting anything other than one
  // line back from the in-memory source means the data ran short, and that fails the decode.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out->bgra.data() + size_t(cinfo.output_scanline) * out->width * 4;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) longjmp(err.jump, 1);
  }
  jpeg_finish_decompress(&cinfo);
  // num_warnings is a long; the value is clamped so it fits the int field.
  out->damage_warnings = static_cast<int>(std::min<long>(err.mgr.num_warnings, INT32_MAX));
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// ---- BMP ---------------------------------------------------------------------------------------
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
// Little-endian readers for the BMP header and pixel fields.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Value of a masked channel scaled to 0..255.
uint8_t mask_channel(uint32_t v, uint32_t mask) {
  // A zero mask means the channel is absent. The check also keeps the shift loop below from
  // running forever.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  uint32_t m = mask >> shift;
  uint32_t x = (v >> shift) & m;
  // shift is the lowest set bit and m the mask moved down to bit 0. The field is scaled to 0..255
  // with rounding: mask 0x7c00 gives shift 10 and m 31, so a field of 16 becomes (16*255+15)/31 =
  // 132 and 31 becomes 255.
  return uint8_t((uint64_t(x) * 255 + m / 2) / m);
}

// Run-length compressed 8-bit (RLE8) and 4-bit (RLE4) pixel data into palette indices, rows
// top-down. Pixels the data skips keep index 0. false for data that runs out or is malformed.
bool decode_bmp_rle(const uint8_t* d, size_t size, int w, int h, int bpp, std::vector<uint8_t>* index) {
  // Every pixel starts at index 0, so any pixel the data skips or never reaches keeps palette
  // entry 0.
  index->assign(size_t(w) * h, 0);
  // y indexes the top-down output, so drawing starts at its last row and each end-of-row mark
  // moves up one row.
  int64_t x = 0, y = h - 1;  // rows are stored bottom-up
  size_t at = 0;
  // Pixels beyond the right edge or above the top are dropped, but x still advances so that later
  // pixels stay in place.
  auto put = [&](uint8_t v) {
    if (x < w && y >= 0) (*index)[size_t(y) * w + size_t(x)] = v;
    ++x;
  };
  // Every command is a two-byte pair; fewer than two remaining bytes ends the data.
  while (at + 2 <= size) {
    uint8_t count = d[at], value = d[at + 1];
    at += 2;
    if (count > 0) {  // a run of one value (RLE4: two alternating nibbles)
      // In RLE4 the two nibbles alternate, high one first: count 5 with value 0x3A gives 3, A, 3,
      // A, 3.
      for (int i = 0; i < count; ++i) put(bpp == 8 ? value : uint8_t((i & 1) ? (value & 15) : (value >> 4)));
      continue;
    }
    switch (value) {
      case 0: x = 0; --y; break;      // end of row
      case 1: return true;            // end of picture
      // The next two bytes are a right offset and a row offset; rows go up the picture, so y
      // decreases.
      case 2:                         // move right and up
        if (at + 2 > size) return false;
        x += d[at];
        y -= d[at + 1];
        at += 2;
        break;
      default: {                      // literal pixels, padded to an even byte count
        // RLE4 packs two pixels per byte, so 5 literal pixels take (5+1)/2 = 3 bytes.
        size_t bytes = bpp == 8 ? value : (size_t(value) + 1) / 2;
        if (at + bytes > size) return false;
        for (int i = 0; i < value; ++i)
          put(bpp == 8 ? d[at + i] : uint8_t((i & 1) ? (d[at + i / 2] & 15) : (d[at + i / 2] >> 4)));
        // Literal data is padded to an even length: 3 bytes advance at by 4, and 4 bytes by 4.
        at += bytes + (bytes & 1);
      }
    }
    // After the top row's end-of-row mark y is -1, which draws nothing; any further move upward
    // stops the decode with what has already been drawn.
    if (y < -1) return true;  // moved past the top: nothing more can be drawn
  }
  return true;  // data ended without an end mark: keep what was drawn
}

bool decode_bmp_into(const uint8_t* p, size_t size, DecodedImage* out) {
  // 26 bytes covers the 14-byte file header plus the fields every info header has up to bits per
  // pixel.
  if (size < 26 || p[0] != 'B' || p[1] != 'M') return false;
  // The pixel data offset comes from the file header. The info header's own size, at offset 14,
  // selects its layout.
  uint32_t data_offset = le32(p + 10);
  uint32_t header = le32(p + 14);
  int64_t w, h;
  int bpp;
  uint32_t compression = 0, colours_used = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  bool has_alpha_mask = false;
  // A 12-byte core header has a 16-bit width, a signed 16-bit height, no compression field and
  // 3-byte palette entries.
  if (header == 12) {  // core header
    w = le16(p + 18);
    h = int16_t(le16(p + 20));
    bpp = le16(p + 24);
  } else if (header >= 40 && header <= 124 && size >= 14 + size_t(header)) {
    w = int32_t(le32(p + 18));
    h = int32_t(le32(p + 22));
    bpp = le16(p + 28);
    compression = le32(p + 30);
    colours_used = le32(p + 46);
    // Bit fields (3) hold red, green and blue masks, and alpha bit fields (6) add an alpha mask.
    // They are read from offset 54, right after a 40-byte header. A header of 56 bytes or more
    // supplies the alpha mask at offset 66.
    if (compression == 3 || compression == 6) {  // bit fields (after the header when it is 40)
      size_t at = 14 + 40;
      int count = compression == 6 ? 4 : 3;
      if (size < at + 4 * size_t(count)) return false;
      for (int i = 0; i < count; ++i) masks[i] = le32(p + at + 4 * i);
      if (header >= 56) {
        masks[3] = le32(p + 14 + 52);
      }
      has_alpha_mask = masks[3] != 0;
    }
  } else {
    return false;
  }
  // A negative height means the rows are stored top row first; only its magnitude is the height.
  bool top_down = h < 0;
  if (top_down) h = -h;
  if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide || !image_size_ok(int(w), int(h)))
    return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  // RLE8 counts only at 8 bits per pixel and RLE4 only at 4; any other pairing is refused just
  // below.
  bool rle = (compression == 1 && bpp == 8) || (compression == 2 && bpp == 4);
  if (rle && top_down) return false;  // run-length bitmaps are stored bottom-up only
  // Only uncompressed data, the two run-length forms, and bit fields at 16 or 32 bits get past
  // this test.
  if (compression != 0 && !rle && !((compression == 3 || compression == 6) && (bpp == 16 || bpp == 32)))
    return false;
  // Palette.
  uint32_t palette[256] = {};
  // The table holds colours_used entries, or 2^bpp when that is 0 (for example 16 entries at 4
  // bits). Entries are stored B, G, R and packed here as 0xAARRGGBB with full alpha. Because the
  // table starts zeroed, an index past the stored entries gives 0.
  if (bpp <= 8) {
    size_t entry = header == 12 ? 3 : 4;
    size_t count = colours_used ? colours_used : (1u << bpp);
    if (count > 256) return false;
    size_t at = 14 + size_t(header);
    if (size < at + count * entry) return false;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* e = p + at + i * entry;
      palette[i] = 0xff000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
    }
  }
  // Uncompressed 16-bit pixels are five bits per channel, and their top bit is ignored.
  if (bpp == 16 && compression == 0) {
    masks[0] = 0x7c00;
    masks[1] = 0x03e0;
    masks[2] = 0x001f;
  }
  // The decoded indices are mapped through the palette. Each packed entry is copied as a uint32_t,
  // which gives the bytes B, G, R, A on a little-endian host.
  if (rle) {
    if (data_offset > size) return false;
    std::vector<uint8_t> index;
    if (!decode_bmp_rle(p + data_offset, size - data_offset, int(w), int(h), bpp, &index)) return false;
    out->width = int(w);
    out->height = int(h);
    out->bgra.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < index.size(); ++i) {
      uint32_t c = palette[index[i]];
      std::memcpy(out->bgra.data() + i * 4, &c, 4);
    }
    return true;
  }
  // Stored rows are padded to a multiple of four bytes: w = 3 at 24 bits is 72 bits, rounded up to
  // 96 bits, so the pitch is 12 bytes.
  size_t pitch = ((size_t(w) * bpp + 31) / 32) * 4;
  // The division checks that all h rows fit after data_offset without computing pitch*h, which
  // could overflow.
  if (data_offset > size || (size - data_offset) / pitch < size_t(h)) return false;
  out->width = int(w);
  out->height = int(h);
  out->bgra.assign(size_t(w) * h * 4, 0);
  bool any_alpha = false;
  for (int64_t y = 0; y < h; ++y) {
    // For bottom-up files, output row y comes from stored row h-1-y.
    const uint8_t* row = p + data_offset + size_t(top_down ? y : h - 1 - y) * pitch;
    uint8_t* o = out->bgra.data() + size_t(y) * w * 4;
    for (int64_t x = 0; x < w; ++x, o += 4) {
      uint32_t c = 0;
      switch (bpp) {
        // At 1 bit the most significant bit is the leftmost pixel; at 4 bits the high nibble comes
        // first.
        case 1: c = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: c = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
        case 8: c = palette[row[x]]; break;
        // 24-bit pixels are stored B, G, R, and alpha is set opaque.
        case 24: c = 0xff000000u | (uint32_t(row[x * 3 + 2]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) | row[x * 3]; break;
        case 16: {
          uint32_t v = le16(row + x * 2);
          c = (uint32_t(has_alpha_mask ? mask_channel(v, masks[3]) : 255) << 24) |
              (uint32_t(mask_channel(v, masks[0])) << 16) | (uint32_t(mask_channel(v, masks[1])) << 8) |
              mask_channel(v, masks[2]);
          break;
        }
        case 32: {
          uint32_t v = le32(row + x * 4);
          if (compression == 0) {
            c = v;  // B G R and a fourth byte, alpha decided below
            if (c >> 24) any_alpha = true;
          } else {
            c = (uint32_t(has_alpha_mask ? mask_channel(v, masks[3]) : 255) << 24) |
                (uint32_t(mask_channel(v, masks[0])) << 16) |
                (uint32_t(mask_channel(v, masks[1])) << 8) | mask_channel(v, masks[2]);
          }
          break;
        }
      }
      // c holds 0xAARRGGBB, and its bytes are written B, G, R, A in that order whatever the host's
      // byte order.
      o[0] = uint8_t(c);
      o[1] = uint8_t(c >> 8);
      o[2] = uint8_t(c >> 16);
      o[3] = uint8_t(c >> 24);
    }
  }
  // A plain 32-bit bitmap whose fourth bytes are all zero is opaque; otherwise they are alpha.
  if (bpp == 32 && compression == 0 && !any_alpha)
    for (size_t i = 3; i < out->bgra.size(); i += 4) out->bgra[i] = 255;
  return true;
}

// ---- PNG writer --------------------------------------------------------------------------------
void png_write_to_vector(png_structp png, png_bytep data, png_size_t length) {
  // Appends each block libpng produces to the vector passed to png_set_write_fn.
  auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  v->insert(v->end(), data, data + length);
}
// Output goes to memory, so there is nothing to flush.
void png_flush_nothing(png_structp) {}

// The reader installed by set_picture_file_reader; while it is null, default_picture_reader is
// used.
PictureFileReader g_reader = nullptr;

int default_picture_reader(const std::string& kit_path, std::vector<uint8_t>& out) {
  std::string bytes;
  // Any nonzero result from read_whole_file becomes -1. On success the bytes are copied into out
  // and 0 is returned.
  if (read_whole_file(kit_path, bytes, PATH_FROM_DATA, int64_t(kMaxImagePixels) * 8) != 0) return -1;
  out.assign(bytes.begin(), bytes.end());
  return 0;
}

}  // namespace

// Only the leading bytes are examined: the eight-byte PNG signature, the JPEG start-of-image
// marker followed by another marker byte, or "BM". Null data is unknown.
ImageKind detect_image_kind(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (!p) return ImageKind::unknown;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  if (size >= 8 && std::memcmp(p, kPng, 8) == 0) return ImageKind::png;
  if (size >= 3 && p[0] == 0xff && p[1] == 0xd8 && p[2] == 0xff) return ImageKind::jpeg;
  if (size >= 2 && p[0] == 'B' && p[1] == 'M') return ImageKind::bmp;
  return ImageKind::unknown;
}

// out is reset first and again on failure, so every false return leaves an empty DecodedImage. The
// signature check keeps other data away from libpng.
bool decode_png(const void* data, size_t size, DecodedImage* out) {
  *out = DecodedImage();
  if (!data || detect_image_kind(data, size) != ImageKind::png) return false;
  if (!decode_png_into(data, size, out)) {
    *out = DecodedImage();
    return false;
  }
  return true;
}

// The same contract as decode_png, with the JPEG signature checked first.
bool decode_jpeg(const void* data, size_t size, DecodedImage* out) {
  *out = DecodedImage();
  if (!data || detect_image_kind(data, size) != ImageKind::jpeg) return false;
  if (!decode_jpeg_into(data, size, out)) {
    *out = DecodedImage();
    return false;
  }
  return true;
}

// There is no separate signature check here, because decode_bmp_into tests for "BM" itself.
bool decode_bmp(const void* data, size_t size, DecodedImage* out) {
  *out = DecodedImage();
  if (!data || !decode_bmp_into(static_cast<const uint8_t*>(data), size, out)) {
    *out = DecodedImage();
    return false;
  }
  return true;
}

// The format is chosen by its signature alone; unknown data leaves out empty and returns false.
bool decode_image(const void* data, size_t size, DecodedImage* out) {
  switch (detect_image_kind(data, size)) {
    case ImageKind::png: return decode_png(data, size, out);
    case ImageKind::jpeg: return decode_jpeg(data, size, out);
    case ImageKind::bmp: return decode_bmp(data, size, out);
    default: *out = DecodedImage(); return false;
  }
}

// Reports only the declared size, without the size limits the decoders apply, so a caller can
// learn the size of a picture it would refuse to decode.
bool read_image_header_size(const void* data, size_t size, int64_t* width, int64_t* height) {
  const auto* p = static_cast<const uint8_t*>(data);
  switch (detect_image_kind(data, size)) {
    case ImageKind::png: {
      // The first chunk is IHDR: width and height, big-endian.
      if (size < 24 || std::memcmp(p + 12, "IHDR", 4) != 0) return false;
      // The width sits at offset 16 and the height at 20, both right after the IHDR chunk type.
      const auto be32 = [&](size_t at) { return uint32_t(p[at]) << 24 | p[at + 1] << 16 | p[at + 2] << 8 | p[at + 3]; };
      *width = be32(16);
      *height = be32(20);
      return true;
    }
    // With out null, decode_jpeg_into reads the frame header and stops.
    case ImageKind::jpeg: return decode_jpeg_into(data, size, nullptr, width, height);
    case ImageKind::bmp: {
      // A core header holds 16-bit sizes, the others 32-bit ones; a negative height is a
      // top-down picture.
      if (size < 26) return false;
      // The info header's size at offset 14 chooses between the 16-bit core fields and the 32-bit
      // ones.
      const bool core = le32(p + 14) == 12;
      if (!core && size < 26 + 4) return false;
      *width = core ? int64_t(le16(p + 18)) : int64_t(int32_t(le32(p + 18)));
      const int64_t h = core ? int64_t(int16_t(le16(p + 20))) : int64_t(int32_t(le32(p + 22)));
      *height = h < 0 ? -h : h;
      return true;
    }
    default: return false;
  }
}

// pitch is the distance in bytes between source rows, at least width*4. Each B, G, R, A row is
// rewritten as 8-bit R, G, B, and also A when with_alpha is set; otherwise alpha is dropped.
bool encode_png(const uint8_t* bgra, int width, int height, int pitch, bool with_alpha,
                std::vector<uint8_t>* out) {
  out->clear();
  if (!bgra || !image_size_ok(width, height) || pitch < width * 4) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<uint8_t> row(size_t(width) * 4);
  // Any libpng error jumps here; the write struct is freed and partial output cleared.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out->clear();
    return false;
  }
  // The encoded bytes are appended to out through png_write_to_vector.
  png_set_write_fn(png, out, png_write_to_vector, png_flush_nothing);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               with_alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = bgra + size_t(y) * pitch;
    size_t k = 0;
    for (int x = 0; x < width; ++x) {
      row[k++] = s[x * 4 + 2];
      row[k++] = s[x * 4 + 1];
      row[k++] = s[x * 4 + 0];
      if (with_alpha) row[k++] = s[x * 4 + 3];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// quality must be 1..100. grey writes a single channel taken from the green byte, and progressive
// selects the library's simple progression script.
bool encode_jpeg(const uint8_t* bgra, int width, int height, int pitch, int quality, bool grey,
                 bool progressive, std::vector<uint8_t>* out) {
  out->clear();
  if (!bgra || !image_size_ok(width, height) || pitch < width * 4 || quality < 1 || quality > 100)
    return false;
  jpeg_compress_struct c;
  JpegError err;
  c.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.emit_message = jpeg_quiet;
  // The library grows this buffer itself; it is ours to free, also after a failure.
  struct Dest {
    unsigned char* mem = nullptr;
    unsigned long size = 0;
  } dest;
  std::vector<uint8_t> row(size_t(width) * 3);
  // On failure the library-owned buffer is freed too, and out is left empty.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&c);
    std::free(dest.mem);
    out->clear();
    return false;
  }
  jpeg_create_compress(&c);
  // libjpeg allocates and grows dest.mem as data is written; dest.size holds its final length.
  jpeg_mem_dest(&c, &dest.mem, &dest.size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // jpeg_set_defaults must come after the colour space is set and before the quality, since it
  // resets the quality settings. With TRUE, jpeg_set_quality limits the tables to baseline values.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    const uint8_t* s = bgra + size_t(c.next_scanline) * pitch;
    for (int x = 0; x < width; ++x) {
      if (grey) {
        // The green byte stands for the grey value.
        row[x] = s[x * 4 + 1];
      } else {
        row[x * 3] = s[x * 4 + 2];
        row[x * 3 + 1] = s[x * 4 + 1];
        row[x * 3 + 2] = s[x * 4];
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The compressed bytes are copied out before the buffer is freed; an empty result counts as
  // failure.
  out->assign(dest.mem, dest.mem + dest.size);
  std::free(dest.mem);
  return !out->empty();
}

// Passing null brings back the default reader.
void set_picture_file_reader(PictureFileReader reader) { g_reader = reader; }

// out is cleared first, then the installed reader runs, or the default one when none is set.
int read_picture_file(const std::string& kit_path, std::vector<uint8_t>& out) {
  out.clear();
  return (g_reader ? g_reader : default_picture_reader)(kit_path, out);
}
