// Fuzz target: the choice tree's data file "seltree" (layout lines, node lines with their flag
// numbers, texts and names), read as the compiled data file's lines, and the pages built from it.
//
// Bit 0 of the first byte reads it with FULL (every node's flag set); the next bytes pick the
// level, chapter, entry and page that are built.
#include <cstdint>
#include <string_view>

#include "engine/engine_reset.h"
#include "platform/string_list.h"
#include "screens/seltree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  StringList lines = split_lines(std::string_view(reinterpret_cast<const char*>(data + 5), size - 5));
  ParseSeltree(lines, (data[0] & 1) != 0);
  CountSeltreeScenes();
  SelTreeState.level = data[1] % 3;
  SelTreeState.chapter = data[2];
  SelTreeState.entry = data[3];
  SelTreeState.page = data[4] % 12;
  BuildSeltreePage(0);
  ResetEngineState();
  return 0;
}
