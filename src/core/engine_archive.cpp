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

}  // namespace

bool ParseEngineArchiveTable(const uint8_t* data, size_t size, uint64_t file_size, bool want_tags,
                             ArchiveSlot& slot) {
  if (file_size < size) return false;
  ArchiveSlot made;
  made.path = slot.path;
  made.present = slot.present;
  made.cut.file_size = file_size;
  if (size < kEngineArchiveHeaderSize) {
    // The header itself is cut: the count is known once its field is there.
    if (size != file_size) return false;
    made.cut.table_cut = true;
    made.cut.needed = kEngineArchiveHeaderSize;
    if (size >= 8) {
      const uint32_t r = read_u16(data + 4), n = read_u16(data + 6);
      if (r < kEngineArchiveMinRecordSize) return false;
      made.cut.members = made.cut.members_out = n;
      made.cut.needed = kEngineArchiveHeaderSize + static_cast<uint64_t>(r) * n;
    }
    slot = std::move(made);
    return true;
  }
  uint32_t r = read_u16(data + 4);
  uint32_t n = read_u16(data + 6);
  if (r < kEngineArchiveMinRecordSize) return false;
  const uint64_t table_end = kEngineArchiveHeaderSize + static_cast<uint64_t>(r) * n;
  const bool table_cut = table_end > file_size;
  if (!table_cut && table_end > size) return false;
  // With a cut table, the records that lie whole in the file are still read.
  const uint64_t whole = (std::min<uint64_t>(table_end, size) - kEngineArchiveHeaderSize) / r;
  for (uint64_t k = 0; k < whole; ++k) {
    const uint8_t* rec = data + kEngineArchiveHeaderSize + static_cast<size_t>(k) * r;
    const void* nul = std::memchr(rec, 0, r - 12);
    if (!nul) return false;
    std::string name(reinterpret_cast<const char*>(rec),
                     static_cast<size_t>(static_cast<const uint8_t*>(nul) - rec));
    made.names.push_back(sjis_upper(name));
    made.tags.push_back(want_tags ? read_i32(rec + r - 12) : 0);
    made.sizes.push_back(read_i32(rec + r - 8));
    made.offsets.push_back(read_i32(rec + r - 4));
  }
  made.count = static_cast<int>(whole);
  made.cut.table_cut = table_cut;
  made.cut.members = n;
  made.cut.needed = table_end;
  for (int k = 0; k < made.count; ++k) {
    const int64_t offset = made.offsets[k], length = made.sizes[k];
    if (offset >= 0 && length >= 0) made.cut.needed = std::max<uint64_t>(made.cut.needed, offset + length);
    if (ArchiveMemberPastEnd(made, k)) ++made.cut.members_out;
  }
  if (table_cut) made.cut.members_out = n;
  slot = std::move(made);
  return true;
}

int ReadEngineArchiveFile(const std::string& path, int check, bool want_tags, ArchiveSlot& slot) {
  int64_t file_size = get_file_size(path);
  std::string head;
  if (file_size < 0 || !read_file_prefix(path, static_cast<size_t>(kEngineArchiveHeaderSize), head)) return 1;
  // The letters asked for, as far as the file goes: a shorter file that agrees is a cut archive.
  const char* letters = check == 1 ? "VRN0" : "VR?1";
  for (size_t i = 0; check != 0 && i < 4 && i < head.size(); ++i)
    if (letters[i] != '?' && head[i] != letters[i]) return 3;
  uint64_t want = static_cast<uint64_t>(head.size());
  if (head.size() >= static_cast<size_t>(kEngineArchiveHeaderSize)) {
    const uint8_t* h = reinterpret_cast<const uint8_t*>(head.data());
    want = std::min<uint64_t>(kEngineArchiveHeaderSize + static_cast<uint64_t>(read_u16(h + 4)) * read_u16(h + 6),
                              static_cast<uint64_t>(file_size));
  }
  std::string table;
  if (!read_file_part(path, 0, static_cast<size_t>(want), table)) return 1;
  if (!ParseEngineArchiveTable(reinterpret_cast<const uint8_t*>(table.data()), table.size(),
                               static_cast<uint64_t>(file_size), want_tags, slot))
    return 2;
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
  // broken, counts as missing; one with a foreign header is skipped like the others, so a
  // "_start" in "vr_scr2.vro" or "vr_scr3.vro" still boots.
  for (int i = 0; i < 3; ++i) {
    ArchiveSlot& slot = ScriptArchiveTable[i];
    slot = ArchiveSlot();
    slot.path = i == 0 ? std::string("vr_scr.vro") : numbered_name("vr_scr", i);
    int rc = ReadEngineArchiveFile(slot.path, 1, true, slot);
    if (i == 0 && (rc == 1 || rc == 2)) return 1;
    // A cut archive is said, and boot goes on with the members that lie whole in it.
    ReportArchiveCut(slot.path, slot.cut);
  }
  // 2. Picture archives: present once the file opens; members only with kind "1".
  for (int i = 0; i < 10; ++i) {
    ArchiveSlot& slot = GraphicArchiveTable[i];
    slot = ArchiveSlot();
    slot.path = numbered_name("vr_gra", i);
    if (file_exists(slot.path)) slot.present = 1;
    ReadEngineArchiveFile(slot.path, 2, false, slot);
    ReportArchiveCut(slot.path, slot.cut);
  }
  // 3. BGM archive: no header check.
  {
    ArchiveSlot& slot = MediaArchiveTable[0];
    slot = ArchiveSlot();
    slot.path = "vr_bgm.vro";
    if (file_exists(slot.path)) {
      slot.present = 1;
      BgmWadyMode = 1;
      ReadEngineArchiveFile(slot.path, 0, false, slot);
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

bool ReadArchiveMember(const ArchiveSlot& slot, int index, std::string& out) {
  if (index < 0 || index >= slot.count || ArchiveMemberPastEnd(slot, index)) return false;
  int32_t offset = slot.offsets[index], size = slot.sizes[index];
  if (offset < 0 || size < 0) return false;
  int64_t file_size = get_file_size(slot.path);
  if (file_size < 0 || static_cast<int64_t>(offset) + size > file_size) return false;
  return read_file_part(slot.path, static_cast<uint64_t>(offset), static_cast<size_t>(size), out);
}

