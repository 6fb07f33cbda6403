// Fuzz target: the extras viewer's definition file "_view" (pages, set blocks, the CG index and
// FULLOPEN's walk over it).
//
// The input is the file's lines (as the compiled definition file's string table holds them); the
// first byte picks the page that is read (0..255).
#include <cstdint>
#include <string_view>

#include "extras/viewer.h"
#include "platform/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  StringList lines = split_lines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  BuildViewerIndexFromLines(lines);
  UnlockAllViewerItemsFromLines(lines);
  ReadViewerPage(lines, data[0]);
  ReadViewerPage(lines, 0);
  return 0;
}
