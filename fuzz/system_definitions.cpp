// Fuzz target: the system definition files "_sys_mes" and "_system" (panel texts, configuration
// rows, speeds, voice filters, the slot volume panel, picture characters).
//
// The input is the file's lines (as the compiled definition file's string table holds them);
// bit 0 of the first byte picks "_sys_mes" (0) or "_system" (1), bit 1 slot mode.
#include <cstdint>
#include <string_view>

#include "core/engine_config.h"
#include "platform/string_list.h"
#include "screens/system_defs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  StringList lines = split_lines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (data[0] & 1)
    ParseSystemDefinitions(lines, true, (data[0] >> 1) & 1);
  else
    ParseSystemMessages(lines);
  ResetSystemDefinitions();
  ResetEngineConfig();
  return 0;
}
