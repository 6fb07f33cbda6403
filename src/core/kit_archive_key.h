#pragma once
// The scrambling key of the kit-format folder archives.
//
// Every byte of such an archive is XOR-ed with one byte of a 12-byte key. This is an
// obfuscation that belongs to the file format, not a secret and not a protection: the values
// below are fixed, built into the reader and into our packer, and anyone may read them. The
// reader and the packer must use these same constants, or archives cannot be read.
#include <cstdint>

inline constexpr int kArchiveKeySize = 12;
// The key is 12 copies of this fill byte, each passed through kit_archive_key_byte.
inline constexpr uint8_t kArchiveKeyFill = 0x5A;
// The second key, tried when the first does not give the magic "DX": 12 equal bytes.
inline constexpr uint8_t kArchiveAltKeyByte = 0xC3;

// The per-position transformation of the fill byte.
constexpr uint8_t kit_archive_key_byte(uint8_t fill, int position) {
  const unsigned mixed = static_cast<unsigned>(fill ^ static_cast<uint8_t>(0x9D * (position + 1) + 0x37));
  const int r = position % 8;
  return static_cast<uint8_t>(((mixed << r) | (mixed >> (8 - r))) & 0xFF);
}

inline void build_archive_key(uint8_t key[kArchiveKeySize]) {
  for (int i = 0; i < kArchiveKeySize; ++i) key[i] = kit_archive_key_byte(kArchiveKeyFill, i);
}
inline void build_archive_alt_key(uint8_t key[kArchiveKeySize]) {
  for (int i = 0; i < kArchiveKeySize; ++i) key[i] = kArchiveAltKeyByte;
}
