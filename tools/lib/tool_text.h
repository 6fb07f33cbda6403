#pragma once
// Text conversion for the tools: author files are UTF-8, the engine's data is CP932.
#include <string>

namespace vtool {
// False when a character has no CP932 form.
bool utf8_to_cp932(const std::string& utf8, std::string& out);
std::string cp932_to_utf8(const std::string& sjis);
}  // namespace vtool
