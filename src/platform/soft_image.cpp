// Soft images: handle table, pixel stores, fills, blits, loading and the BMP export.
#include "platform/soft_image.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/image_decode.h"
#include "platform/image_store.h"

namespace {
// Soft-image handles count up from here, one per image, never reused; graph handles use the
// range below it.
constexpr int kFirstSoftImageHandle = 0x40000000;
// Next handle to give out; it only counts up, so a deleted handle never comes back, and at
// 0x7fffffff make_soft_image refuses any more images.
int g_next_soft_image = kFirstSoftImageHandle;
// Owns every live image; erasing an entry frees its pixels, so pointers from soft_image_data or
// get_soft_image_pixels die with it.
std::unordered_map<int, std::unique_ptr<SoftImageData>> g_soft_images;

int make_soft_image(int w, int h, int format) {
  if (!image_size_ok(w, h)) return -1;
  if (g_next_soft_image == 0x7fffffff) return -1;  // every handle used once: none left
  auto img = std::make_unique<SoftImageData>();
  img->width = w;
  img->height = h;
  img->format = format;
  // Pixel bytes from the format: a 640 x 480 ARGB or XRGB image takes 1,228,800 bytes, a palette
  // image 307,200.
  size_t bytes = size_t(w) * size_t(h) * (format == kSoftImagePalette ? 1 : 4);
  img->pixels.assign(bytes, 0);
  // The handle is taken only after the size checks pass, so a refused size uses up no handle.
  int handle = g_next_soft_image++;
  g_soft_images.emplace(handle, std::move(img));
  return handle;
}

inline int bytes_per_pixel(const SoftImageData& img) {
  return img.format == kSoftImagePalette ? 1 : 4;
}
}  // namespace

// Every call finds its image here; values below kFirstSoftImageHandle belong to graphs and are
// refused without a lookup.
SoftImageData* soft_image_data(int image) {
  if (image < kFirstSoftImageHandle) return nullptr;
  auto it = g_soft_images.find(image);
  return it == g_soft_images.end() ? nullptr : it->second.get();
}

int make_soft_image_argb(int w, int h) { return make_soft_image(w, h, kSoftImageArgb); }
int make_soft_image_xrgb(int w, int h) { return make_soft_image(w, h, kSoftImageXrgb); }
int make_soft_image_palette(int w, int h) { return make_soft_image(w, h, kSoftImagePalette); }

int delete_soft_image(int image) {
  if (!soft_image_data(image)) return -1;
  g_soft_images.erase(image);
  return 0;
}

int get_soft_image_size(int image, int* w, int* h) {
  SoftImageData* img = soft_image_data(image);
  if (w) *w = img ? img->width : 0;
  if (h) *h = img ? img->height : 0;
  return img ? 0 : -1;
}

uint8_t* get_soft_image_pixels(int image) {
  SoftImageData* img = soft_image_data(image);
  return img ? img->pixels.data() : nullptr;
}

int get_soft_image_pitch(int image) {
  SoftImageData* img = soft_image_data(image);
  return img ? img->width * bytes_per_pixel(*img) : -1;
}

int get_soft_image_format(int image) {
  SoftImageData* img = soft_image_data(image);
  return img ? img->format : -1;
}

int set_soft_image_palette(int image, int index, int r, int g, int b, int a) {
  SoftImageData* img = soft_image_data(image);
  if (!img || img->format != kSoftImagePalette || index < 0 || index > 255) return -1;
  // Packed as A<<24 | R<<16 | G<<8 | B with each channel masked to its low byte: r = 300 is stored
  // as 44.
  img->palette[index] = (uint32_t(a & 255) << 24) | (uint32_t(r & 255) << 16) |
                        (uint32_t(g & 255) << 8) | uint32_t(b & 255);
  return 0;
}

int get_soft_image_palette(int image, int index, int* r, int* g, int* b, int* a) {
  SoftImageData* img = soft_image_data(image);
  if (!img || img->format != kSoftImagePalette || index < 0 || index > 255) return -1;
  uint32_t c = img->palette[index];
  if (r) *r = int((c >> 16) & 255);
  if (g) *g = int((c >> 8) & 255);
  if (b) *b = int(c & 255);
  if (a) *a = int(c >> 24);
  return 0;
}

int fill_soft_image(int image, int r, int g, int b, int a) {
  SoftImageData* img = soft_image_data(image);
  if (!img) return -1;
  if (img->format == kSoftImagePalette) {
    // A palette image holds indices, so only r is used, written to every byte; memset keeps its
    // low byte.
    std::memset(img->pixels.data(), r & 255, img->pixels.size());
    return 0;
  }
  // Stored order B, G, R, A as in the pixel rows; the uint8_t casts keep each channel modulo 256.
  const uint8_t px[4] = {uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(a)};
  uint8_t* p = img->pixels.data();
  size_t n = size_t(img->width) * size_t(img->height);
  for (size_t i = 0; i < n; ++i) std::memcpy(p + i * 4, px, 4);
  return 0;
}

int blit_soft_image(int src, int x1, int y1, int x2, int y2, int dst, int dx, int dy) {
  SoftImageData* s = soft_image_data(src);
  SoftImageData* d = soft_image_data(dst);
  if (!s || !d) return -1;
  bool s_pal = s->format == kSoftImagePalette, d_pal = d->format == kSoftImagePalette;
  if (s_pal != d_pal) return -1;
  // An empty rectangle (x2 == x1) passes here and later returns 0 once clipping leaves nothing.
  if (x2 < x1 || y2 < y1) return -1;
  // Clip in 64 bits: the arguments may be anything.
  int64_t sx1 = x1, sy1 = y1, sx2 = x2, sy2 = y2, tx = dx, ty = dy;
  // A source start left of 0 moves the destination right by as much: x1 = -3, dx = 10 gives sx1 =
  // 0, tx = 13.
  if (sx1 < 0) { tx -= sx1; sx1 = 0; }
  if (sy1 < 0) { ty -= sy1; sy1 = 0; }
  if (sx2 > s->width) sx2 = s->width;
  if (sy2 > s->height) sy2 = s->height;
  // A destination left of 0 skips source columns: x1 = 0, dx = -2 gives sx1 = 2, tx = 0.
  if (tx < 0) { sx1 -= tx; tx = 0; }
  if (ty < 0) { sy1 -= ty; ty = 0; }
  // Trims the right and bottom edges so the copy ends at the destination's border.
  if (tx + (sx2 - sx1) > d->width) sx2 = sx1 + (d->width - tx);
  if (ty + (sy2 - sy1) > d->height) sy2 = sy1 + (d->height - ty);
  if (sx2 <= sx1 || sy2 <= sy1) return 0;
  int bpp = bytes_per_pixel(*s);
  int w = int(sx2 - sx1), h = int(sy2 - sy1);
  size_t row_bytes = size_t(w) * bpp;
  size_t s_pitch = size_t(s->width) * bpp, d_pitch = size_t(d->width) * bpp;
  // Only XRGB into ARGB sets alpha; ARGB into XRGB copies the fourth byte as it is.
  bool force_alpha = s->format == kSoftImageXrgb && d->format == kSoftImageArgb;
  // Same image: copy rows in the order that never reads a row already overwritten.
  bool backwards = (s == d) && ty > sy1;
  for (int k = 0; k < h; ++k) {
    int row = backwards ? h - 1 - k : k;
    const uint8_t* sp = s->pixels.data() + size_t(sy1 + row) * s_pitch + size_t(sx1) * bpp;
    uint8_t* dp = d->pixels.data() + size_t(ty + row) * d_pitch + size_t(tx) * bpp;
    std::memmove(dp, sp, row_bytes);
    if (force_alpha)
      for (int i = 0; i < w; ++i) dp[i * 4 + 3] = 255;
  }
  return 0;
}

int load_soft_image_from_memory(const void* data, size_t size) {
  DecodedImage pic;
  if (!decode_image(data, size, &pic)) return -1;
  // The decoded picture's B, G, R, A rows are copied straight in; make_soft_image applies the size
  // limits.
  int image = make_soft_image_argb(pic.width, pic.height);
  if (image < 0) return -1;
  std::memcpy(get_soft_image_pixels(image), pic.bgra.data(), pic.bgra.size());
  return image;
}

int load_soft_image(const std::string& kit_path) {
  std::vector<uint8_t> bytes;
  if (read_picture_file(kit_path, bytes) != 0) return -1;
  return load_soft_image_from_memory(bytes.data(), bytes.size());
}

namespace {
// Little-endian: v = 54 with 4 bytes appends 36 00 00 00.
void put_le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
}  // namespace

// Header is 14 file bytes plus a 40-byte info header; a 2 x 2 image gives 16 data bytes and a
// 70-byte file.
int save_soft_image_as_bmp(const std::string& utf8_path, int image) {
  SoftImageData* img = soft_image_data(image);
  if (!img || img->format == kSoftImagePalette) return -1;
  std::vector<uint8_t> out;
  uint32_t data_bytes = uint32_t(img->width) * uint32_t(img->height) * 4;
  out.reserve(54 + data_bytes);
  out.push_back('B');
  out.push_back('M');
  put_le(out, 54 + data_bytes, 4);
  put_le(out, 0, 4);
  put_le(out, 54, 4);
  put_le(out, 40, 4);
  put_le(out, uint32_t(img->width), 4);
  put_le(out, uint32_t(img->height), 4);  // positive: rows bottom-up
  put_le(out, 1, 2);
  put_le(out, 32, 2);
  put_le(out, 0, 4);  // BI_RGB
  put_le(out, data_bytes, 4);
  // 2835 pixels per metre, about 72 dpi, for both axes.
  put_le(out, 2835, 4);
  put_le(out, 2835, 4);
  put_le(out, 0, 4);
  put_le(out, 0, 4);
  size_t pitch = size_t(img->width) * 4;
  // The stored rows are top-down; a positive BMP height needs bottom-up rows, so they are written
  // from the last.
  for (int y = img->height - 1; y >= 0; --y) {
    const uint8_t* row = img->pixels.data() + size_t(y) * pitch;
    out.insert(out.end(), row, row + pitch);
  }
  // Replaced atomically: a failed write leaves the old file whole.
  return write_os_file_atomic(utf8_path, out.data(), out.size()) == 0 ? 0 : -1;
}

// The handle counter is left as it is, so handles from before the reset stay refused.
void reset_soft_images() { g_soft_images.clear(); }
