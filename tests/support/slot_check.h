#pragma once
// For tests that change a slot file on purpose to show what the engine does with the values it
// holds (not with a damaged file): the check of the whole file written again over the changed bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/arg_fields.h"
#include "core/save_format.h"

namespace testsupport {

inline void reseal_slot_file(std::string& bytes) {
  if (bytes.size() < static_cast<size_t>(kSlotHeaderSize) ||
      bytes.compare(kSlotCheckBlockOffset, 4, "VCK1") != 0)
    return;
  const size_t at = kSlotCheckBlockOffset + 4;
  std::memset(&bytes[at], 0, 4);
  const uint32_t crc = Crc32Update(bytes.data(), bytes.size(), 0);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(crc >> (8 * i));
}

}  // namespace testsupport
