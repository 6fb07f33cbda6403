// Fuzz target: the per-user settings store file (registry.ini): parsing sections, names, escapes
// and integers, then one write that rewrites the file, which must read back the same and read
// whole as a settings file (a file of which a line does not read is never rewritten).
//
// The input is the file, in the target's own folder.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/settings_store.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  settings_set_file("registry.ini");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzzsupport::write_file("registry.ini", data, size)) return 0;
  settings_reload();
  static const char* const kNames[] = {"VR_LOG_INIT", "CFG_SCR", "FONT_NAME", "NAME1", "LATEST_SAVE"};
  for (const char* name : kNames) {
    settings_read_int("Software\\Tarnwick", "VARO", name, 7);
    settings_read_string("Software\\Tarnwick", "VARO", name, "x");
    settings_read_int("Software\\Game", "SECTION", name, -1);
  }
  const std::string before = settings_read_string("Software\\Game", "SECTION", "NAME1", "");
  if (settings_write_int("Software\\Game", "SECTION", "LATEST_SAVE", 12) == 0) {
    settings_reload();
    if (settings_read_int("Software\\Game", "SECTION", "LATEST_SAVE", 0) != 12) std::abort();
    if (settings_read_string("Software\\Game", "SECTION", "NAME1", "") != before) std::abort();
    // What the store writes, it takes again as a settings file.
    if (!settings_file_refusal("registry.ini").empty()) std::abort();
  }
  return 0;
}
