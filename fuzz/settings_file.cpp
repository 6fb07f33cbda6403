// Fuzz target: the game settings file "_CONFIG.VRO" (LoadSettings: the 4096-byte layout, the
// configuration-button rows, the derived sizes, and the settings-store values it names by the
// file's registry key and section texts).
//
// The input is the file. The settings store reads a file in the target's own folder.
#include <cstdint>
#include <cstdlib>

#include "core/engine_config.h"
#include "engine/settings_load.h"
#include "fuzz/fuzz_support.h"
#include "platform/settings_store.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  settings_set_file("registry.ini");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzzsupport::write_file("_CONFIG.VRO", data, size)) return 0;
  LoadSettings();
  return 0;
}
