// Fuzz target: the LZ decoder of the kit-format archives (one record: u32 decoded size,
// u32 record size, escape byte, tokens).
//
// The input is a record. The target asks for the decoded size first, then decodes into a
// buffer of that size (bounded), and once more into a buffer one byte too small.
#include <cstdint>
#include <vector>

#include "core/kit_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int64_t want = DecodeArchiveLz(data, size, nullptr, 0);
  if (want < 0 || want > (64 << 20)) return 0;
  std::vector<uint8_t> out(static_cast<size_t>(want));
  DecodeArchiveLz(data, size, out.data(), out.size());
  if (want > 0) DecodeArchiveLz(data, size, out.data(), out.size() - 1);
  return 0;
}
