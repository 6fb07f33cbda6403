// Fuzz target: the player's message file of the character viewer (lines ended by CR, LF or
// CR LF; the speaker and two message lines).
#include <cstdint>
#include <string>

#include "extras/message_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string speaker;
  std::vector<std::string> message;
  ParseMessageFile(SplitMessageFile(bytes), speaker, message);
  return 0;
}
