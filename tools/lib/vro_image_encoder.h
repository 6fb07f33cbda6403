#pragma once
// Encoder of the engine's own picture format (the engine itself only decodes it).
#include <cstddef>
#include <cstdint>
#include <string>

namespace vtool {

// Stage 1: LZ with flag bytes. Decodes back to exactly the n input bytes.
std::string vro_lz_encode(const uint8_t* data, size_t n);
// Stage 2: run-length. Decodes back to exactly the n input bytes.
std::string vro_run_length_encode(const uint8_t* data, size_t n);
// Stage 3: delta over four byte lanes (the inverse of the decoder's stage).
std::string vro_delta_encode(const uint8_t* data, size_t n);

// Encodes width x height BGRA pixels with the given stage flags (0, 0x40, 0x80 or 0xC0).
// Returns the whole picture: header and packed bytes. Empty string when the size is
// beyond what the format and the engine accept.
std::string encode_vro_image(const uint8_t* bgra, int width, int height, uint8_t flags);
// Chooses the stage combination that packs smallest and encodes with it; the same pixels
// always give the same bytes.
std::string encode_vro_image_best(const uint8_t* bgra, int width, int height);

}  // namespace vtool
