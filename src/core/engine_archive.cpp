#include "core/engine_archive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/sjis.h"

ArchiveSlot ScriptArchiveTable[3];
ArchiveSlot GraphicArchiveTable[10];
ArchiveSlot MediaArchiveTable[1];
int32_t BgmWadyMode = 0;
std::string VoiceArchiveFolders[10];
std::string SeArchiveFolders[10];
std::string PictureArchiveFolders[10];
int32_t KitArchivePresence[2][10] = {};
std::vector<std::string> DeveloperFileLists[4];

namespace {

int32_t read_i32(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(v);
}

uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The numbered archive name of a set: index 0 has no number, index i the number i + 1.
std::string numbered_name(const char* stem, int index) {
  char buf[64];
  if (index == 0)
    std::snprintf(buf, sizeof buf, "%s.vro", stem);
  else
    std::snprintf(buf, sizeof buf, "%s%d.vro", stem, index + 1);
  return buf;
}

// Reads up to length bytes from the start of a file (fewer when the file is shorter).
bool read_file_prefix(const std::string& path, size_t length, std::string& out) {
  int h = file_open_read(path);
  if (h < 0) return false;
  out.assign(length, '\0');
  int64_t got = file_read(h, out.data(), static_cast<int64_t>(length));
  file_close(h);
  if (got < 0) return false;
  out.resize(static_cast<size_t>(got));
  return true;
}

// Reads exactly length bytes at offset; false on a short read.
bool read_file_part(const std::string& path, uint64_t offset, size_t length, std::string& out) {
  int h = file_open_read(path);
  if (h < 0) return false;
  out.assign(length, '\0');
  bool ok = file_seek(h, static_cast<int64_t>(offset), 0) == 0;
  size_t done = 0;
  while (ok && done < length) {
    int64_t got = file_read(h, out.data() + done, static_cast<int64_t>(length - done));
    if (got <= 0) ok = false;
    else done += static_cast<size_t>(got);
  }
  file_close(h);
  return ok;
}

// The letters an archive of the kind begins with ('?' any) and the kind's name.
const char* kind_letters(EngineArchiveKind kind) {
  return kind == EngineArchiveScript ? "VRN0" : kind == EngineArchivePicture ? "VR?1" : "VR";
}
std::string kind_letter_words(EngineArchiveKind kind) {
  switch (kind) {
    case EngineArchiveScript: return "it does not begin as a script archive does (\"VRN0\")";
    case EngineArchivePicture: return "it does not begin as a picture archive does (\"VR\", then the kind digit 1)";
    default: return "it does not begin as a music archive does (\"VR\")";
  }
}

// What is wrong with a record size and count no archive has; "" when they can be.
std::string header_fault(uint32_t r, uint32_t n, bool count_known) {
  if (r < kEngineArchiveMinRecordSize || r > kEngineArchiveMaxRecordSize)
    return "its header gives records of " + std::to_string(r) + " bytes (an archive's records have " +
           std::to_string(kEngineArchiveMinRecordSize) + " to " + std::to_string(kEngineArchiveMaxRecordSize) + ")";
  if (count_known && n == 0 && r != kEngineArchiveMinRecordSize)
    return "its header gives no member, but records of " + std::to_string(r) + " bytes";
  return std::string();
}

// A refused table: slot keeps its path and presence, names no member, and says why.
bool refuse(ArchiveSlot& slot, uint64_t file_size, const std::string& what) {
  ArchiveSlot refused;
  refused.path = slot.path;
  refused.present = slot.present;
  refused.cut.file_size = file_size;
  refused.damage = what;
  refused.table_refused = true;
  slot = std::move(refused);
  return false;
}

}  // namespace

bool ParseEngineArchiveTable(const uint8_t* data, size_t size, uint64_t file_size, EngineArchiveKind kind,
                             ArchiveSlot& slot) {
  if (file_size < size || (size < file_size && size < static_cast<size_t>(kEngineArchiveHeaderSize)))
    return refuse(slot, file_size, "its member table cannot be read");
  if (file_size == 0) return refuse(slot, file_size, kArchiveEmptyWords);
  ArchiveSlot made;
  made.path = slot.path;
  made.present = slot.present;
  made.cut.file_size = file_size;
  // The letters of its kind, as far as the file goes: a shorter file that agrees is an archive
  // whose header is cut. A music archive of other letters is said, and read all the same.
  const char* letters = kind_letters(kind);
  for (size_t i = 0; letters[i] != '\0' && i < size; ++i)
    if (letters[i] != '?' && data[i] != static_cast<uint8_t>(letters[i])) {
      if (kind != EngineArchiveMusic) return refuse(slot, file_size, kind_letter_words(kind));
      made.damage = kind_letter_words(kind);
      break;
    }
  if (size < kEngineArchiveHeaderSize) {
    // The header itself is cut: its numbers, as far as they are there, are still checked.
    made.cut.table_cut = true;
    made.cut.needed = kEngineArchiveHeaderSize;
    if (size >= 6) {
      const uint32_t r = read_u16(data + 4), n = size >= 8 ? read_u16(data + 6) : 0;
      if (const std::string fault = header_fault(r, n, size >= 8); !fault.empty())
        return refuse(slot, file_size, fault);
      if (size >= 8) {
        made.cut.members = made.cut.members_out = n;
        made.cut.needed = kEngineArchiveHeaderSize + static_cast<uint64_t>(r) * n;
      }
    }
    slot = std::move(made);
    return true;
  }
  const uint32_t r = read_u16(data + 4);
  const uint32_t n = read_u16(data + 6);
  if (const std::string fault = header_fault(r, n, true); !fault.empty()) return refuse(slot, file_size, fault);
  const uint64_t table_end = kEngineArchiveHeaderSize + static_cast<uint64_t>(r) * n;
  const bool table_cut = table_end > file_size;
  if (!table_cut && table_end > size) return refuse(slot, file_size, "its member table cannot be read");
  // With a cut table, the records that lie whole in the file are still read (and checked).
  const uint64_t whole = (std::min<uint64_t>(table_end, size) - kEngineArchiveHeaderSize) / r;
  const std::string of_n = " of " + std::to_string(n) + " in its member table ";
  for (uint64_t k = 0; k < whole; ++k) {
    const uint8_t* rec = data + kEngineArchiveHeaderSize + static_cast<size_t>(k) * r;
    const std::string record = "record " + std::to_string(k + 1) + of_n;
    const void* nul = std::memchr(rec, 0, r - 12);
    if (!nul) return refuse(slot, file_size, record + "has a name without its end");
    if (nul == rec) return refuse(slot, file_size, record + "has no name");
    const int32_t length = read_i32(rec + r - 8), offset = read_i32(rec + r - 4);
    if (offset < 0) return refuse(slot, file_size, record + "gives the offset " + std::to_string(offset));
    if (static_cast<uint64_t>(offset) < table_end)
      return refuse(slot, file_size,
                    record + "gives the offset " + std::to_string(offset) + ", inside the header and member table " +
                        "(which end at byte " + std::to_string(table_end) + ")");
    if (length < 0) return refuse(slot, file_size, record + "gives the size " + std::to_string(length));
    if (static_cast<int64_t>(offset) + length > 0x7FFFFFFF)
      return refuse(slot, file_size,
                    record + "gives a member that ends at byte " + std::to_string(static_cast<int64_t>(offset) + length) +
                        ", past the 2 GiB an archive can hold");
    std::string name(reinterpret_cast<const char*>(rec), static_cast<size_t>(static_cast<const uint8_t*>(nul) - rec));
    made.names.push_back(sjis_upper(name));
    made.tags.push_back(kind == EngineArchiveScript ? read_i32(rec + r - 12) : 0);
    made.sizes.push_back(length);
    made.offsets.push_back(offset);
  }
  made.count = static_cast<int>(whole);
  made.cut.table_cut = table_cut;
  made.cut.members = n;
  made.cut.needed = table_end;
  // A file cut short loses its members from the cut on: a member past the end of the file while
  // one that begins after it lies whole is a record that was hit.
  int64_t first_out = -1, last_whole = -1;
  for (int k = 0; k < made.count; ++k) {
    const int64_t offset = made.offsets[k], length = made.sizes[k];
    made.cut.needed = std::max<uint64_t>(made.cut.needed, static_cast<uint64_t>(offset + length));
    if (ArchiveMemberPastEnd(made, k)) {
      ++made.cut.members_out;
      if (first_out < 0 || offset < made.offsets[first_out]) first_out = k;
    } else if (length > 0 && (last_whole < 0 || offset > made.offsets[last_whole])) {
      last_whole = k;
    }
  }
  if (!table_cut && first_out >= 0 && last_whole >= 0 && made.offsets[last_whole] >= made.offsets[first_out])
    return refuse(slot, file_size,
                  "record " + std::to_string(first_out + 1) + of_n + "gives a member that ends at byte " +
                      std::to_string(static_cast<int64_t>(made.offsets[first_out]) + made.sizes[first_out]) +
                      ", past the end of the file, while the member of record " + std::to_string(last_whole + 1) +
                      ", after it, lies in the file");
  if (table_cut) made.cut.members_out = n;
  slot = std::move(made);
  return true;
}

int ReadEngineArchiveFile(const std::string& path, EngineArchiveKind kind, ArchiveSlot& slot) {
  int64_t file_size = get_file_size(path);
  std::string head;
  if (file_size < 0 || !read_file_prefix(path, static_cast<size_t>(kEngineArchiveHeaderSize), head)) return 1;
  // The table is read only when the header's record size can be: never more than 16 + 268 x 65535
  // bytes.
  uint64_t want = static_cast<uint64_t>(head.size());
  if (head.size() >= static_cast<size_t>(kEngineArchiveHeaderSize)) {
    const uint8_t* h = reinterpret_cast<const uint8_t*>(head.data());
    const uint32_t r = read_u16(h + 4);
    if (r >= kEngineArchiveMinRecordSize && r <= kEngineArchiveMaxRecordSize)
      want = std::min<uint64_t>(kEngineArchiveHeaderSize + static_cast<uint64_t>(r) * read_u16(h + 6),
                                static_cast<uint64_t>(file_size));
  }
  std::string table;
  if (!read_file_part(path, 0, static_cast<size_t>(want), table)) return 1;
  const bool read = ParseEngineArchiveTable(reinterpret_cast<const uint8_t*>(table.data()), table.size(),
                                            static_cast<uint64_t>(file_size), kind, slot);
  // An empty file, like one of other letters, is foreign: it does not begin as its kind does.
  if (!read) return file_size == 0 || slot.damage == kind_letter_words(kind) ? 3 : 2;
  return 0;
}

void ResetArchiveTables() {
  for (auto& s : ScriptArchiveTable) s = ArchiveSlot();
  for (auto& s : GraphicArchiveTable) s = ArchiveSlot();
  for (auto& s : MediaArchiveTable) s = ArchiveSlot();
  BgmWadyMode = 0;
  for (int i = 0; i < 10; ++i) {
    VoiceArchiveFolders[i].clear();
    SeArchiveFolders[i].clear();
    PictureArchiveFolders[i].clear();
    KitArchivePresence[0][i] = 0;
    KitArchivePresence[1][i] = 0;
  }
  for (auto& l : DeveloperFileLists) l.clear();
}

int LoadArchiveTables() {
  // 1. Script archives: "VRN0" only. A "vr_scr.vro" that does not open, or whose table is
  // refused, counts as missing; one with a foreign header is skipped like the others, so a
  // "_start" in "vr_scr2.vro" or "vr_scr3.vro" still boots. Each archive cut short or damaged is
  // said once, here; boot goes on with the members that lie whole in a cut one.
  for (int i = 0; i < 3; ++i) {
    ArchiveSlot& slot = ScriptArchiveTable[i];
    slot = ArchiveSlot();
    slot.path = i == 0 ? std::string("vr_scr.vro") : numbered_name("vr_scr", i);
    int rc = ReadEngineArchiveFile(slot.path, EngineArchiveScript, slot);
    if (!slot.damage.empty()) ReportArchiveDamage(slot.path, slot.damage);
    if (i == 0 && (rc == 1 || rc == 2)) return 1;
    ReportArchiveCut(slot.path, slot.cut);
  }
  // 2. Picture archives: present once the file opens; members only with kind "1".
  for (int i = 0; i < 10; ++i) {
    ArchiveSlot& slot = GraphicArchiveTable[i];
    slot = ArchiveSlot();
    slot.path = numbered_name("vr_gra", i);
    if (file_exists(slot.path)) slot.present = 1;
    ReadEngineArchiveFile(slot.path, EngineArchivePicture, slot);
    if (!slot.damage.empty()) ReportArchiveDamage(slot.path, slot.damage);
    ReportArchiveCut(slot.path, slot.cut);
  }
  // 3. BGM archive: letters other than "VR" are said, and the table is read all the same.
  {
    ArchiveSlot& slot = MediaArchiveTable[0];
    slot = ArchiveSlot();
    slot.path = "vr_bgm.vro";
    if (file_exists(slot.path)) {
      slot.present = 1;
      BgmWadyMode = 1;
      ReadEngineArchiveFile(slot.path, EngineArchiveMusic, slot);
      if (!slot.damage.empty()) ReportArchiveDamage(slot.path, slot.damage);
      ReportArchiveCut(slot.path, slot.cut);
    }
  }
  // 4. Ogg music wins over the BGM archive.
  if (file_exists("vr_ogm.vro")) BgmWadyMode = 0;
  // 5. Kit-format folders.
  for (int i = 0; i < 10; ++i) {
    std::string cv = numbered_name("vr_cv", i), se = numbered_name("vr_se", i),
                pg = numbered_name("vr_pg", i);
    KitArchivePresence[0][i] = file_exists(cv) ? 1 : 0;
    KitArchivePresence[1][i] = file_exists(pg) ? 1 : 0;
    VoiceArchiveFolders[i] = cv.substr(0, cv.size() - 4) + "\\";
    SeArchiveFolders[i] = se.substr(0, se.size() - 4) + "\\";
    PictureArchiveFolders[i] = pg.substr(0, pg.size() - 4) + "\\";
  }
  // 6. The developer build's lists start empty.
  for (auto& l : DeveloperFileLists) l.clear();
  return 0;
}

int FindArchiveMember(const ArchiveSlot& slot, const std::string& name) {
  std::string want = sjis_upper(name);
  for (int i = 0; i < slot.count && i < static_cast<int>(slot.names.size()); ++i)
    if (slot.names[i] == want) return i;
  return -1;
}

bool ArchiveMemberPastEnd(const ArchiveSlot& slot, int index) {
  if (index < 0 || index >= slot.count || index >= static_cast<int>(slot.offsets.size()) ||
      index >= static_cast<int>(slot.sizes.size()))
    return false;
  if (slot.cut.table_cut) return true;
  const int64_t offset = slot.offsets[index], size = slot.sizes[index];
  return offset >= 0 && size >= 0 && static_cast<uint64_t>(offset + size) > slot.cut.file_size;
}

std::string DescribeArchiveMemberPastEnd(const ArchiveSlot& slot, int index) {
  if (!ArchiveMemberPastEnd(slot, index)) return std::string();
  const int64_t end = static_cast<int64_t>(slot.offsets[index]) + slot.sizes[index];
  return DescribeMemberPastEnd(slot.path, static_cast<uint64_t>(std::max<int64_t>(end, 0)), slot.cut.file_size);
}

std::string DescribeUnlistedMember(const ArchiveSlot* slots, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (slots[i].table_refused) return DescribeMemberOfDamagedArchive(slots[i].path);
    if (slots[i].cut.table_cut) return DescribeMemberOfCutArchive(slots[i].path);
  }
  return std::string();
}

bool ReadArchiveMember(const ArchiveSlot& slot, int index, std::string& out) {
  if (index < 0 || index >= slot.count || ArchiveMemberPastEnd(slot, index)) return false;
  int32_t offset = slot.offsets[index], size = slot.sizes[index];
  if (offset < 0 || size < 0) return false;
  int64_t file_size = get_file_size(slot.path);
  if (file_size < 0 || static_cast<int64_t>(offset) + size > file_size) return false;
  return read_file_part(slot.path, static_cast<uint64_t>(offset), static_cast<size_t>(size), out);
}

