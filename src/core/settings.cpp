// The settings-store locations of the engine and of the game.
#include <algorithm>

#include "core/engine_config.h"
#include "platform/files.h"
#include "platform/settings_store.h"

std::string EngineRegistryKey() { return "Software\\Tarnwick"; }
std::string EngineRegistrySection() { return "VARO"; }
// The game's location is built from EngineConfig at each call, while the engine's key and section
// above are fixed strings.
std::string GameRegistryKey() { return "Software\\" + EngineConfig.RegistryMakerKey; }
std::string GameRegistrySection() { return EngineConfig.RegistrySection; }

// Reads an integer from the game's key and section, passing def to the settings store as the
// value's default.
int32_t ReadGameRegistryInt(const char* value, int32_t def) {
  return settings_read_int(GameRegistryKey(), GameRegistrySection(), value, def);
}

void WriteGameRegistryInt(const char* value, int32_t v) {
  settings_write_int(GameRegistryKey(), GameRegistrySection(), value, v);
}

int32_t ReadEngineRegistryInt(const char* value, int32_t def) {
  return settings_read_int(EngineRegistryKey(), EngineRegistrySection(), value, def);
}

