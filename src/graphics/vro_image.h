#pragma once
// The engine's own compressed picture format (members of the picture archives "vr_gra*.vro").
//
// A 16-byte little-endian header, then P bytes of LZ data:
//   0  u16  not interpreted
//   2  u8   flags: 0x40 run-length stage, 0x80 delta stage (other bits ignored)
//   3  u8   bytes per pixel (4 only)
//   4  u32  packed size P
//   8  u32  stage size S (length of the LZ output when the run-length stage is present)
//   12 u16  width, 14 u16 height
// Pixels are BGRA, rows top-down. Decoding runs LZ -> run-length (0x40) -> delta (0x80).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

inline constexpr size_t kVroHeaderSize = 16;
inline constexpr uint8_t kVroFlagRunLength = 0x40;
inline constexpr uint8_t kVroFlagDelta = 0x80;
// Every picture decoder of the engine refuses pictures larger than these.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr uint64_t kMaxPictureBytes = 256ull * 1024 * 1024;

struct VroImageHeader {
  uint8_t flags = 0;
  uint8_t bytes_per_pixel = 0;
  uint32_t packed_size = 0;
  uint32_t stage_size = 0;
  uint16_t width = 0;
  uint16_t height = 0;
};

// Reads and checks a header (bytes per pixel 4, sizes within the limits, stage size sane).
bool ParseVroImageHeader(const uint8_t* data, size_t size, VroImageHeader& header);

// Stage 1: LZ with flag bytes. Produces exactly out_size bytes into out (bytes a final token
// makes beyond out_size are discarded). False on malformed input (never reads or writes
// outside the buffers).
bool DecodeVroLz(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size);
// Stage 2: run-length. Produces exactly out_size bytes; false when the input ends early.
bool DecodeVroRunLength(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size);
// Stage 3: delta over four byte lanes, in place.
void DecodeVroDelta(uint8_t* data, size_t size);

// Decodes a whole picture held in memory (header followed by at least P bytes).
// On success pixels holds width * height * 4 BGRA bytes.
bool DecodeVroImagePixels(const uint8_t* data, size_t size, int& width, int& height,
                          std::vector<uint8_t>& pixels);

// Reads a picture from a file positioned at its first byte, reading no more than limit bytes
// (the bytes left in the file), into BGRA pixels. False for a missing or malformed picture.
bool ReadVroImagePixels(std::FILE* stream, uint64_t limit, int& width, int& height,
                        std::vector<uint8_t>& pixels);
