// Fuzz target: the effect object definition reader and command compiler (the definition files
// "_object" and "_manpu").
//
// The input is the file's lines (as the compiled definition file's string table holds them);
// bit 0 of the first byte asks for the variants used while skipping. Every definition the
// lines name is compiled (at most 32).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/effect_objects.h"
#include "platform/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const StringList list = split_lines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  const std::vector<std::string> lines(list.begin(), list.end());
  int compiled = 0;
  for (const std::string& l : lines) {
    if (l.empty() || l[0] != ':') continue;
    const ManpuDefinition d = CompileManpuDefinition(lines, l.substr(l.size() > 1 && l[1] == '$' ? 2 : 1), data[0] & 1);
    if (d.found && (d.program.length < 1 || d.program.length > kManpuProgramSize || d.program.bytes[d.program.length - 1] != 0))
      __builtin_trap();  // the end byte must always be there
    if (++compiled >= 32) break;
  }
  return 0;
}
