// CPU-side soft-image operations.
#include "graphics/soft_image_ops.h"

#include <algorithm>
#include <cstring>

#include "platform/soft_image.h"

namespace {

// Works on the bytes of 32-bit soft images through the platform's size, format, pixel and pitch
// queries. view32 turns a handle into a View of pointer, size and pitch for ARGB or XRGB images
// only; clip trims a source rectangle and its destination point to both images; blend then walks
// the trimmed rows for the plain, max-alpha and grey kinds. The copies leave the pixel work to
// blit_soft_image, while the mask blend, fill and outline walk pixels here. Failure gives -1, 1 or
// 0 depending on the routine, so callers check each result by routine.
struct View {
  uint8_t* px = nullptr;
  int w = 0;
  int h = 0;
  int pitch = 0;
};

// A 32-bit picture (ARGB or XRGB); false for bad handles and palette images.
bool view32(int image, View& v) {
  // A nonzero size result means the handle cannot be used.
  if (image < 0 || get_soft_image_size(image, &v.w, &v.h) != 0) return false;
  const int f = get_soft_image_format(image);
  if (f != kSoftImageArgb && f != kSoftImageXrgb) return false;
  v.px = get_soft_image_pixels(image);
  v.pitch = get_soft_image_pitch(image);
  // The pitch check makes every row hold at least w * 4 readable bytes.
  return v.px != nullptr && v.pitch >= v.w * 4;
}

// The overlap of the source rectangle (sx, sy, w, h) placed at (x, y) with the destination;
// false when nothing is left.
bool clip(const View& d, const View& s, int& x, int& y, int& sx, int& sy, int& w, int& h) {
  // Negative source corners are trimmed first, then the source's own size, then negative and
  // overflowing destination coordinates: a 10-wide source at x 95 on a 100-wide destination keeps
  // w 5.
  if (sx < 0) { w += sx; x -= sx; sx = 0; }
  if (sy < 0) { h += sy; y -= sy; sy = 0; }
  w = std::min(w, s.w - sx);
  h = std::min(h, s.h - sy);
  if (x < 0) { w += x; sx -= x; x = 0; }
  if (y < 0) { h += y; sy -= y; y = 0; }
  w = std::min(w, d.w - x);
  h = std::min(h, d.h - y);
  return w > 0 && h > 0;
}

// Weights by a over 8 bits: d 0, s 200, a 128 gives 100.
inline uint8_t mix(unsigned d, unsigned s, unsigned a) {
  return static_cast<uint8_t>((d * (255 - a) + s * a) >> 8);
}

enum class BlendKind { plain, max_alpha, grey };

int blend(int dest, int x, int y, int source, int sx, int sy, int w, int h, BlendKind kind) {
  View d, s;
  if (!view32(dest, d) || !view32(source, s)) return 1;
  if (!clip(d, s, x, y, sx, sy, w, h)) return 0;
  for (int row = 0; row < h; ++row) {
    // Rows are addressed by pitch, which may exceed width times 4.
    uint8_t* dp = d.px + static_cast<size_t>(y + row) * d.pitch + static_cast<size_t>(x) * 4;
    const uint8_t* sp = s.px + static_cast<size_t>(sy + row) * s.pitch + static_cast<size_t>(sx) * 4;
    for (int col = 0; col < w; ++col, dp += 4, sp += 4) {
      if (kind == BlendKind::grey) {
        // Source alpha is ignored: B, G, R 10, 20, 31 give grey 20 in all three destination bytes.
        const uint8_t g = static_cast<uint8_t>((sp[0] + sp[1] + sp[2]) / 3);
        dp[0] = dp[1] = dp[2] = g;
        continue;
      }
      const unsigned a = sp[3];
      if (kind == BlendKind::max_alpha) {
        // Fully transparent source pixels leave the destination pixel untouched.
        if (a == 0) continue;
        dp[3] = std::max(dp[3], sp[3]);
      }
      dp[0] = mix(dp[0], sp[0], a);
      dp[1] = mix(dp[1], sp[1], a);
      dp[2] = mix(dp[2], sp[2], a);
    }
  }
  return 0;
}

// Width and height are zeroed first, so a failed query leaves 0 x 0.
int whole(int source, int& w, int& h) {
  w = h = 0;
  return get_soft_image_size(source, &w, &h);
}

}  // namespace

int DuplicateSoftImage(int source) {
  int w, h;
  // The blit's own checks decide what is copied into the new ARGB image of the source's size.
  if (source < 0 || whole(source, w, h) != 0) return -1;
  const int img = make_soft_image_argb(w, h);
  if (img < 0) return -1;
  blit_soft_image(source, 0, 0, w, h, img, 0, 0);
  return img;
}

int DuplicateSoftImageNoAlpha(int source) {
  int w, h;
  if (source < 0 || whole(source, w, h) != 0) return -1;
  const int img = make_soft_image_xrgb(w, h);
  if (img < 0) return -1;
  blit_soft_image(source, 0, 0, w, h, img, 0, 0);
  return img;
}

int BlitSoftImage(int dest, int x, int y, int source) {
  int w, h;
  // Negative handles give -1; otherwise the platform blit's result is returned.
  if (dest < 0 || source < 0 || whole(source, w, h) != 0) return -1;
  return blit_soft_image(source, 0, 0, w, h, dest, x, y);
}

int BlitSoftImageRect(int dest, int x, int y, int source, int x1, int y1, int x2, int y2) {
  if (dest < 0 || source < 0) return -1;
  return blit_soft_image(source, x1, y1, x2, y2, dest, x, y);
}

int BlendSoftImage(int dest, int x, int y, int source) {
  int w, h;
  // 1 when the source size cannot be read; blend checks both handles again.
  if (whole(source, w, h) != 0) return 1;
  return blend(dest, x, y, source, 0, 0, w, h, BlendKind::plain);
}

int BlendSoftImageMaxAlpha(int dest, int x, int y, int source) {
  int w, h;
  if (whole(source, w, h) != 0) return 1;
  return blend(dest, x, y, source, 0, 0, w, h, BlendKind::max_alpha);
}

// The same clipped path as BlendSoftImage.
int BlendSoftImageNoClip(int dest, int x, int y, int source) { return BlendSoftImage(dest, x, y, source); }

int BlendSoftImageRect(int dest, int x, int y, int source, int sx, int sy, int w, int h) {
  return blend(dest, x, y, source, sx, sy, w, h, BlendKind::plain);
}

int CopySoftImageAsGrey(int dest, int x, int y, int source, int flag) {
  int w, h;
  // A nonzero flag returns 0 without drawing.
  if (flag != 0) return 0;
  if (whole(source, w, h) != 0) return 1;
  return blend(dest, x, y, source, 0, 0, w, h, BlendKind::grey);
}

int BlendSoftImageByMask(int dest, int source, int mask) {
  View d, s;
  if (!view32(dest, d) || !view32(source, s)) return 1;
  int mw, mh;
  if (mask < 0 || get_soft_image_size(mask, &mw, &mh) != 0) return 1;
  const uint8_t* mp = get_soft_image_pixels(mask);
  const int mpitch = get_soft_image_pitch(mask);
  // A palette mask gives one byte per pixel, its index as the weight; any other mask gives the
  // first byte of each 32-bit pixel, the blue.
  const int mbytes = get_soft_image_format(mask) == kSoftImagePalette ? 1 : 4;
  if (!mp || mpitch < mw * mbytes) return 1;
  // The three images are aligned at their top-left corners with no offset.
  const int w = std::min({d.w, s.w, mw});
  const int h = std::min({d.h, s.h, mh});
  for (int y = 0; y < h; ++y) {
    uint8_t* dp = d.px + static_cast<size_t>(y) * d.pitch;
    const uint8_t* sp = s.px + static_cast<size_t>(y) * s.pitch;
    const uint8_t* mrow = mp + static_cast<size_t>(y) * mpitch;
    for (int x = 0; x < w; ++x) {
      const unsigned m = mrow[static_cast<size_t>(x) * mbytes];
      // m 255, d 0, s 200 gives 199.
      if (m == 0) continue;
      for (int c = 0; c < 4; ++c)
        dp[x * 4 + c] = static_cast<uint8_t>(((255 - m) * dp[x * 4 + c] + m * sp[x * 4 + c]) >> 8);
    }
  }
  return 0;
}

int FillSoftImageRect(int image, int x1, int y1, int x2, int y2, uint32_t colour) {
  View v;
  // A bad image returns 0, the same as success.
  if (!view32(image, v)) return 0;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  // Right and bottom are exclusive: x1 -5, x2 10 fills columns 0 to 9.
  x2 = std::min(x2, v.w);
  y2 = std::min(y2, v.h);
  // Bytes go to memory as B, G, R, A from 0xAARRGGBB.
  const uint8_t px[4] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                         static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 24)};
  for (int y = y1; y < y2; ++y) {
    uint8_t* row = v.px + static_cast<size_t>(y) * v.pitch;
    for (int x = x1; x < x2; ++x) std::memcpy(row + static_cast<size_t>(x) * 4, px, 4);
  }
  return 0;
}

int OutlineSoftImageRect(int image, int x1, int y1, int x2, int y2, uint32_t colour) {
  View v;
  if (!view32(image, v)) return 0;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  x1 = std::clamp(x1, 0, v.w);
  x2 = std::clamp(x2, 0, v.w);
  y1 = std::clamp(y1, 0, v.h);
  y2 = std::clamp(y2, 0, v.h);
  if (x2 <= x1 || y2 <= y1) return 0;
  auto put = [&](int x, int y) {
    uint8_t* p = v.px + static_cast<size_t>(y) * v.pitch + static_cast<size_t>(x) * 4;
    p[0] = static_cast<uint8_t>(colour);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour >> 16);
    p[3] = static_cast<uint8_t>(colour >> 24);
  };
  // Top and bottom rows include the corners; the side loop skips them, and a one-row rectangle
  // writes that row twice.
  for (int x = x1; x < x2; ++x) {
    put(x, y1);
    put(x, y2 - 1);
  }
  for (int y = y1 + 1; y < y2 - 1; ++y) {
    put(x1, y);
    put(x2 - 1, y);
  }
  return 0;
}

uint32_t* SoftImagePixels32(int image, int* w, int* h) {
  int iw = 0, ih = 0;
  // Only palette images are refused; any other format is returned as 32-bit words.
  if (image < 0 || get_soft_image_size(image, &iw, &ih) != 0 || get_soft_image_format(image) == kSoftImagePalette) {
    if (w) *w = 0;
    if (h) *h = 0;
    return nullptr;
  }
  if (w) *w = iw;
  if (h) *h = ih;
  return reinterpret_cast<uint32_t*>(get_soft_image_pixels(image));
}
