#pragma once
// Writer of the engine's archive container, shared by `varo-tool archive` and the tests.
#include <cstdint>
#include <string>
#include <vector>

namespace vtool {

struct ArchiveMemberInput {
  std::string name;  // member name as stored (Shift-JIS)
  std::string data;  // member bytes
  int32_t tag = 0;   // read-text bit base (script archives)
};

struct ArchiveLayout {
  char type_letter = 'N';
  char kind_digit = '0';  // '0' script, '1' picture; music archives use '1' too
  int record_size = 0;    // 0: longest name + 13
  // Test fixtures: override what the records say (-1 keeps the real value).
  int32_t force_record_count = -1;
  size_t truncate_to = SIZE_MAX;  // cut the finished file to this many bytes
};

// The whole archive file: header, table, members back to back after the table.
// Fails (empty result, error text) when a name is longer than the engine reads (255 bytes) or
// does not fit its record, or a count overflows.
bool BuildEngineArchive(const std::vector<ArchiveMemberInput>& members, const ArchiveLayout& layout,
                        std::string& out, std::string& error);

// Script archive tags: member i gets base + the source line counts of members 0..i-1, the line
// count being the uint16 at offset 12 of a compiled script (0 for a file shorter than 16 bytes).
void AssignScriptTags(std::vector<ArchiveMemberInput>& members, int32_t base);
// The bytes of a compiled script that belong in the archive: body size + 16 from its header,
// bounded by the file; a file shorter than the header is taken whole.
std::string CompiledScriptBytes(const std::string& file);

// Member name from a file path (UTF-8): the file name without extension in CP932, upper-cased.
std::string MemberNameFromPath(const std::string& path);
// For a file whose member name (as MemberNameFromPath takes it) has no Shift-JIS form, the line
// that refuses it, naming the file as given (NoShiftJisNameProblem); else "".
std::string MemberNameProblem(const std::string& path, const std::string& advice = "rename the file");

}  // namespace vtool
