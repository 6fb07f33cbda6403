#include "engine_archive_writer.h"

#include "platform/files.h"
#include "platform/sjis.h"

namespace vtool {

namespace {
void put_le(std::string& s, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
}  // namespace

bool BuildEngineArchive(char kind_digit, const std::vector<ArchiveMember>& members, std::string& out,
                        std::string* message) {
  size_t longest = 0;
  for (const auto& m : members) longest = std::max(longest, m.name.size());
  const size_t record = longest + 13;
  const size_t count = members.size();
  if (record > 65535 || count > 65535) {
    if (message) *message = "too many members or a member name too long";
    return false;
  }
  uint64_t offset = 16 + static_cast<uint64_t>(record) * count;
  std::string table(static_cast<size_t>(offset), '\0');
  table[0] = 'V';
  table[1] = 'R';
  table[2] = 'N';
  table[3] = kind_digit;
  put_le(table, 4, static_cast<uint32_t>(record), 2);
  put_le(table, 6, static_cast<uint32_t>(count), 2);
  std::string data;
  for (size_t i = 0; i < count; ++i) {
    const ArchiveMember& m = members[i];
    if (offset + m.bytes.size() > 0x7FFFFFFFull) {
      if (message) *message = "archive larger than 2 GiB";
      return false;
    }
    size_t at = 16 + i * record;
    std::string name = sjis_upper(m.name);
    table.replace(at, name.size(), name);
    put_le(table, at + record - 12, static_cast<uint32_t>(m.tag), 4);
    put_le(table, at + record - 8, static_cast<uint32_t>(m.bytes.size()), 4);
    put_le(table, at + record - 4, static_cast<uint32_t>(offset), 4);
    offset += m.bytes.size();
    data += m.bytes;
  }
  out = table + data;
  return true;
}

bool WriteEngineArchive(const std::string& os_path, char kind_digit, const std::vector<ArchiveMember>& members,
                        std::string* message) {
  std::string bytes;
  if (!BuildEngineArchive(kind_digit, members, bytes, message)) return false;
  if (write_os_file_atomic(os_path, bytes.data(), bytes.size()) != 0) {
    if (message) *message = "cannot write " + os_path;
    return false;
  }
  return true;
}

bool WriteScriptArchive(const std::string& os_path, std::vector<ArchiveMember> members, int32_t tag_base,
                        int32_t* next_tag, std::string* message) {
  int32_t tag = tag_base;
  for (auto& m : members) {
    if (m.bytes.size() < 16) {
      if (message) *message = "member " + m.name + " is not a compiled script";
      return false;
    }
    uint32_t body = static_cast<uint8_t>(m.bytes[0]) | (static_cast<uint8_t>(m.bytes[1]) << 8) |
                    (static_cast<uint8_t>(m.bytes[2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(m.bytes[3])) << 24);
    if (static_cast<uint64_t>(body) + 16 > m.bytes.size()) {
      if (message) *message = "member " + m.name + " is a truncated compiled script";
      return false;
    }
    m.bytes.resize(static_cast<size_t>(body) + 16);
    m.tag = tag;
    tag += static_cast<uint8_t>(m.bytes[12]) | (static_cast<uint8_t>(m.bytes[13]) << 8);
  }
  if (next_tag) *next_tag = tag;
  return WriteEngineArchive(os_path, '0', members, message);
}

}  // namespace vtool
