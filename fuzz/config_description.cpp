// Fuzz target: the settings description that `varo-tool config` reads (an author's text of
// `Name = value` lines) into the 4096-byte settings file.
//
// The input is the description, and the same bytes as the settings file the compiler is given
// (which it refuses when they are a description or not 4096 bytes). A refused description names
// the line at fault; an accepted one gives a whole settings file, which the engine's reader then
// reads.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config_writer.h"
#include "core/engine_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string description(reinterpret_cast<const char*>(data), size);
  // The same bytes given to the compiler as its settings file.
  vtool::SettingsFileProblem("f", description);
  std::string bytes, error;
  if (!vtool::BuildConfigFile(description, bytes, error)) {
    if (error.rfind("line ", 0) != 0) {
      std::fprintf(stderr, "a refusal that names no line: %s\n", error.c_str());
      std::abort();
    }
    return 0;
  }
  if (bytes.size() != static_cast<size_t>(kConfigFileSize)) {
    std::fprintf(stderr, "a settings file of %zu bytes\n", bytes.size());
    std::abort();
  }
  DecodeConfigFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return 0;
}
