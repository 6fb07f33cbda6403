#pragma once
// Shared helpers of the author tools.
#include <string>

namespace vtool {
// Reads a whole file; false when it cannot be read.
bool read_whole_file(const std::string& path, std::string& out);
}  // namespace vtool
