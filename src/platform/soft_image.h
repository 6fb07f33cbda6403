#pragma once
// Soft images: CPU-side pictures of the platform layer.
//
// ARGB and XRGB images hold 32-bit pixels stored as the bytes B, G, R, A, rows top-down, pitch
// width x 4. An XRGB image is a picture "without alpha": its fourth byte is kept as written, but
// everything that reads it as a picture (graphs, blits into ARGB images) treats it as 255.
// A palette image holds one byte per pixel (an index into its 256-entry palette), rows top-down,
// pitch width bytes. New images are zero-filled; new palettes are all zero.
//
// Handles are int, -1 for none. Every handle is used once only: a deleted handle is rejected by
// every later call and never names another image. Graph handles and soft-image handles come from
// separate ranges, so one is never mistaken for the other.
#include <cstddef>
#include <cstdint>
#include <string>

enum SoftImageFormat { kSoftImageArgb = 0, kSoftImageXrgb = 1, kSoftImagePalette = 2 };

// Largest side and largest pixel count of any soft image, graph or decoded picture.
constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(1) << 25;

// New images of w x h (1..kMaxImageSide each, at most kMaxImagePixels). -1 when out of range.
int make_soft_image_argb(int w, int h);
int make_soft_image_xrgb(int w, int h);
int make_soft_image_palette(int w, int h);
// Frees the image. -1 and bad handles are ignored (result -1), else 0.
int delete_soft_image(int image);
// Width and height. 0 = done, -1 for a bad handle (then *w = *h = 0).
int get_soft_image_size(int image, int* w, int* h);
// The image's pixel memory (pitch get_soft_image_pitch), nullptr for a bad handle. Stays valid
// until the image is deleted.
uint8_t* get_soft_image_pixels(int image);
// Bytes from one row to the next: width x 4, or width for a palette image. -1 for a bad handle.
int get_soft_image_pitch(int image);
// One of SoftImageFormat, -1 for a bad handle.
int get_soft_image_format(int image);
// Palette entry index 0..255 of a palette image. 0 = done, -1 for a bad handle, a non-palette
// image or an index out of range. Channel values are taken modulo 256.
int set_soft_image_palette(int image, int index, int r, int g, int b, int a);
int get_soft_image_palette(int image, int index, int* r, int* g, int* b, int* a);
// Every pixel := (r, g, b, a) (32-bit images; for a palette image every index := r). 0 / -1.
int fill_soft_image(int image, int r, int g, int b, int a);
// Copies the rectangle x1 <= x < x2, y1 <= y < y2 of src to (dx, dy) of dst: a plain copy of all
// four bytes. The rectangle is clipped to the source and the destination (a negative dx skips the
// first columns, as for every clipped copy). ARGB/XRGB into ARGB/XRGB: an XRGB source gives
// alpha 255 in an ARGB destination; palette images copy only into palette images. src == dst is
// allowed (overlapping rows copy as if through a temporary). 0 = done (also when nothing is left
// after clipping), -1 for a bad handle, mixed palette and 32-bit images or x2 < x1 / y2 < y1.
int blit_soft_image(int src, int x1, int y1, int x2, int y2, int dst, int dx, int dy);

// Loads a PNG, JPEG or BMP picture into a new ARGB soft image (format found from the contents).
// The path is a kit path (Shift-JIS, '\' separators) read through the picture file reader of
// image_decode.h. -1 when the file is missing or not a picture this layer reads.
int load_soft_image(const std::string& kit_path);
// The same from bytes in memory.
int load_soft_image_from_memory(const void* data, size_t size);
// Writes an ARGB or XRGB image as a 32-bit uncompressed BMP (bottom-up rows, alpha kept) to a
// plain file (UTF-8 path of the host system), replaced atomically. 0 = written, -1 otherwise.
int save_soft_image_as_bmp(const std::string& utf8_path, int image);

// Program start for the soft images: every one deleted (handles stay unique).
void reset_soft_images();
