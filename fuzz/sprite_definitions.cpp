// Fuzz target: the sprite and background definition expander (the definition files "_sprset"
// and "_bgset": "#NAME" blocks of picture lines, variant groups).
//
// The input is the file's lines (as the compiled definition file's string table holds them);
// bit 0 of the first byte picks "_sprset" (0) or "_bgset" (1).
#include <cstdint>
#include <string_view>

#include "graphics/sprite_definitions.h"
#include "platform/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  StringList lines = split_lines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  ExpandSpriteDefinitions(lines, data[0] & 1);
  return 0;
}
