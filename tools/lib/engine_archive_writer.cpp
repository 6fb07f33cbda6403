/*
 * Builds engine archives in memory: a 16-byte header, one fixed-size record per member, then each
 * member's data in member order. The record size comes from the layout or, when it is not set,
 * from the longest name. The other functions prepare the inputs. AssignScriptTags sets the tags
 * that BuildEngineArchive copies into the records, so it must run first. CompiledScriptBytes trims
 * a compiled script to its stated length, and MemberNameFromPath turns a file path into an
 * upper-case Shift-JIS member name.
 */
#include "engine_archive_writer.h"

#include <cstring>

#include "core/engine_archive.h"
#include "platform/sjis.h"
#include "tool_common.h"

namespace vtool {

namespace {
// Writes only the low 16 bits of v, little-endian.
void put_u16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put_i32(std::string& s, size_t at, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>((u >> (8 * k)) & 0xFF);
}
}  // namespace

bool BuildEngineArchive(const std::vector<ArchiveMemberInput>& members, const ArchiveLayout& layout,
                        std::string& out, std::string& error) {
  out.clear();
  size_t longest = 0;
  for (const auto& m : members) longest = std::max(longest, m.name.size());
  // Without a fixed size, a record holds the longest name, a zero byte and three 4-byte fields, so
  // a longest name of 8 bytes gives a record of 21 bytes.
  size_t r = layout.record_size > 0 ? static_cast<size_t>(layout.record_size) : longest + 13;
  if (r > 0xFFFF) {
    error = "a member name is too long for the record size";
    return false;
  }
  if (members.size() > 0xFFFF) {
    error = "too many members (at most 65535)";
    return false;
  }
  for (const auto& m : members) {
    if (m.name.find('\0') != std::string::npos) {
      error = "a member name holds a zero byte";
      return false;
    }
    // Fixtures may choose records too short for their names; the name is then cut unterminated.
    if (layout.record_size <= 0 && m.name.size() > static_cast<size_t>(kEngineArchiveMaxNameBytes)) {
      error = "member name '" + m.name + "' is longer than " + std::to_string(kEngineArchiveMaxNameBytes) + " bytes";
      return false;
    }
    if (layout.record_size <= 0 && m.name.size() + 13 > r) {
      error = "member name '" + m.name + "' does not fit the record";
      return false;
    }
  }
  size_t n = members.size();
  size_t table_end = 16 + r * n;
  uint64_t total = table_end;
  for (const auto& m : members) total += m.data.size();
  if (total > 0x7FFFFFFFu) {
    error = "archive larger than 2 GiB";
    return false;
  }
  // The zero fill leaves header bytes 8 to 15 zero and pads each name with zeros up to its tag
  // field.
  out.assign(table_end, '\0');
  out[0] = 'V';
  out[1] = 'R';
  out[2] = layout.type_letter;
  out[3] = layout.kind_digit;
  put_u16(out, 4, static_cast<uint32_t>(r));
  put_u16(out, 6, static_cast<uint32_t>(layout.force_record_count >= 0 ? layout.force_record_count : n));
  // The first member's data starts right after the table: two records of 21 bytes put it at 16 +
  // 42 = 58.
  size_t offset = table_end;
  for (size_t i = 0; i < n; ++i) {
    const auto& m = members[i];
    size_t rec = 16 + r * i;
    // Tag, size and offset take the last 12 bytes of a record and the name gets the rest; a record
    // shorter than 12 bytes keeps only the fields that fit, counted from its end.
    if (r >= 12) {
      size_t room = r - 12;
      std::memcpy(&out[rec], m.name.data(), std::min(room, m.name.size()));
      put_i32(out, rec + r - 12, m.tag);
    }
    if (r >= 8) put_i32(out, rec + r - 8, static_cast<int32_t>(m.data.size()));
    if (r >= 4) put_i32(out, rec + r - 4, static_cast<int32_t>(offset));
    offset += m.data.size();
  }
  for (const auto& m : members) out += m.data;
  // Cuts the finished archive short only when truncate_to is below its size.
  if (layout.truncate_to < out.size()) out.resize(layout.truncate_to);
  return true;
}

// Each tag is the previous one plus the 16-bit little-endian count at bytes 12 and 13 of the
// previous member: base 100 and a count of 5 give the next member 105. Members under 16 bytes add
// nothing.
void AssignScriptTags(std::vector<ArchiveMemberInput>& members, int32_t base) {
  uint32_t tag = static_cast<uint32_t>(base);
  for (auto& m : members) {
    m.tag = static_cast<int32_t>(tag);
    if (m.data.size() >= 16)
      tag += static_cast<uint8_t>(m.data[12]) | (static_cast<uint8_t>(m.data[13]) << 8);
  }
}

// Keeps the 16-byte header plus the body length read little-endian from bytes 0 to 3, capped at
// the file's size; a file under 16 bytes is returned whole.
std::string CompiledScriptBytes(const std::string& file) {
  if (file.size() < 16) return file;
  uint32_t body = 0;
  for (int k = 0; k < 4; ++k) body |= static_cast<uint32_t>(static_cast<uint8_t>(file[k])) << (8 * k);
  uint64_t size = static_cast<uint64_t>(body) + 16;
  if (size > file.size()) size = file.size();
  return file.substr(0, static_cast<size_t>(size));
}

namespace {
// The part of a file path that names its member: the file name without its extension (UTF-8).
std::string member_part(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  // A leading dot is not taken as an extension, so ".txt" stays whole, while "b.c.txt" gives
  // "b.c".
  if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
  return base;
}
}  // namespace

std::string MemberNameProblem(const std::string& path, const std::string& advice) {
  return NoShiftJisNameProblem(path, member_part(path), advice);
}

std::string MemberNameFromPath(const std::string& path) {
  const std::string base = member_part(path);
  std::string sjis;
  // Falls back to the lenient conversion when the strict one refuses the name.
  if (!utf8_to_sjis_strict(base, sjis)) sjis = utf8_to_sjis(base);
  return sjis_upper(sjis);
}

}  // namespace vtool
