#pragma once
// Picture decoders of the platform layer: PNG (libpng), JPEG (libjpeg) and BMP (own reader), and
// a PNG writer for test dumps. Every decoder checks sizes before allocating (at most
// kMaxImageSide per side and kMaxImagePixels pixels) and fails cleanly on damaged data.
//
// Decoded pixels are 8-bit B, G, R, A, rows top-down, pitch width x 4. Pictures without alpha
// get alpha 255; palette, grey, tRNS and 16-bit PNGs are expanded to 8-bit BGRA; no gamma or
// colour profile is applied.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;  // width * height * 4 bytes
  // The warnings of corrupt data the JPEG decoder gave while it decoded the picture (it then makes
  // what it can of the damaged part); 0 for a whole picture and for the other kinds.
  int damage_warnings = 0;
};

enum class ImageKind { unknown, png, jpeg, bmp };
// Kind by the first bytes (signature), unknown when none matches.
ImageKind detect_image_kind(const void* data, size_t size);

// true = decoded into *out. On failure *out is left empty.
bool decode_png(const void* data, size_t size, DecodedImage* out);
bool decode_jpeg(const void* data, size_t size, DecodedImage* out);
bool decode_bmp(const void* data, size_t size, DecodedImage* out);
// By signature.
bool decode_image(const void* data, size_t size, DecodedImage* out);
// The width and height a PNG, JPEG or BMP picture's header declares, read without decoding the
// picture: what a decoder refused for its size declared. False when the header cannot be read.
bool read_image_header_size(const void* data, size_t size, int64_t* width, int64_t* height);

// Encodes B G R A pixels (pitch bytes from row to row) as a PNG, with alpha when with_alpha is
// true (RGBA) else RGB. true = done.
bool encode_png(const uint8_t* bgra, int width, int height, int pitch, bool with_alpha,
                std::vector<uint8_t>* out);

// Encodes B G R A pixels (pitch bytes from row to row) as a baseline JPEG of the given quality
// (1..100), in grey levels (the green byte) when grey is true, progressive when asked. true = done.
bool encode_jpeg(const uint8_t* bgra, int width, int height, int pitch, int quality, bool grey,
                 bool progressive, std::vector<uint8_t>* out);

// Reads a whole file named by a kit path (Shift-JIS, '\' separators). 0 = read into out.
using PictureFileReader = int (*)(const std::string& kit_path, std::vector<uint8_t>& out);
// The reader behind load_soft_image and load_graph. The kit-format archive layer installs its own
// here; nullptr restores the default: plain files through the platform's path resolver.
void set_picture_file_reader(PictureFileReader reader);
// Reads through the current reader. 0 = done.
int read_picture_file(const std::string& kit_path, std::vector<uint8_t>& out);
