// Fuzz target: the "_MAP" definition reader (map choices).
//
// The input is the map name to look for on its first line, then the file's lines (as the
// compiled definition file's string table holds them).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/string_list.h"
#include "screens/map_definition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StringList all = split_lines(std::string_view(reinterpret_cast<const char*>(data), size));
  if (all.empty()) return 0;
  std::vector<std::string> lines(all.begin() + 1, all.end());
  MapDefinition d;
  if (!ParseMapDefinition(lines, all[0], d)) return 0;
  // Every area line the reader kept is within the map's bounds.
  if (d.areas.size() > static_cast<size_t>(kMapAreaMax) || d.type < 0 || d.type > 4) __builtin_trap();
  return 0;
}
