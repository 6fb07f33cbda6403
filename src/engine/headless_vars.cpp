#include "engine/headless_vars.h"

#include "platform/files.h"
#include "script/script_vars.h"

int WriteVariableDump(const std::string& utf8_path) {
  const std::string out = FormatNonzeroVariables();
  // The file layer's writer: a link followed, a FIFO or a device written in place.
  return write_os_file_atomic(utf8_path, out.data(), out.size()) == 0 ? 0 : -1;
}
