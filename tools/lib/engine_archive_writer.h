#pragma once
// Writer of the engine's own archive container ("VR" + type letter "N" + kind digit, u16 record
// size, u16 record count, 8 zero bytes, then the member table and the members back to back).
#include <cstdint>
#include <string>
#include <vector>

namespace vtool {

struct ArchiveMember {
  std::string name;   // Shift-JIS; stored upper-cased
  std::string bytes;  // member data, stored as it is
  int32_t tag = 0;    // script archives: the read-text bit base
};

// Builds the archive bytes. kind_digit is '0' for script archives and '1' for picture
// archives. The record size is the longest name (in bytes) + 13. False (and a message) when
// the archive cannot hold the members (record size or count above 65535, offsets past 2^31).
bool BuildEngineArchive(char kind_digit, const std::vector<ArchiveMember>& members, std::string& out,
                        std::string* message = nullptr);
// Builds and writes the archive to an OS path through a temporary file renamed at the end.
bool WriteEngineArchive(const std::string& os_path, char kind_digit, const std::vector<ArchiveMember>& members,
                        std::string* message = nullptr);

// The script archive: members are compiled scripts; each tag is tag_base plus the sum of the
// source line counts (u16 at offset 12 of each compiled file) of the members before it.
// Returns the tag after the last member through next_tag when given.
bool WriteScriptArchive(const std::string& os_path, std::vector<ArchiveMember> members, int32_t tag_base = 0,
                        int32_t* next_tag = nullptr, std::string* message = nullptr);

}  // namespace vtool
