#include "core/engine_archive.h"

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
  if (size < kEngineArchiveHeaderSize || file_size < size) return false;
  uint32_t r = read_u16(data + 4);
  uint32_t n = read_u16(data + 6);
  if (r < kEngineArchiveMinRecordSize) return false;
  uint64_t table_end = kEngineArchiveHeaderSize + static_cast<uint64_t>(r) * n;
  if (table_end > file_size || table_end > size) return false;
  ArchiveSlot made;
  made.path = slot.path;
  made.present = slot.present;
  for (uint32_t k = 0; k < n; ++k) {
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
  made.count = static_cast<int>(n);
  slot = std::move(made);
  return true;
}

int ReadEngineArchiveFile(const std::string& path, int check, bool want_tags, ArchiveSlot& slot) {
  int64_t file_size = get_file_size(path);
  std::string head;
  if (file_size < 0 || !read_file_prefix(path, static_cast<size_t>(kEngineArchiveHeaderSize), head)) return 1;
  if (check == 1 && (head.size() < 4 || head.compare(0, 4, "VRN0") != 0)) return 3;
  if (check == 2 && (head.size() < 4 || head[0] != 'V' || head[1] != 'R' || head[3] != '1')) return 3;
  if (head.size() < static_cast<size_t>(kEngineArchiveHeaderSize)) return 2;
  const uint8_t* h = reinterpret_cast<const uint8_t*>(head.data());
  uint64_t table_end = kEngineArchiveHeaderSize + static_cast<uint64_t>(read_u16(h + 4)) * read_u16(h + 6);
  if (table_end > static_cast<uint64_t>(file_size)) return 2;
  std::string table;
  if (!read_file_part(path, 0, static_cast<size_t>(table_end), table)) return 1;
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
  }
  // 2. Picture archives: present once the file opens; members only with kind "1".
  for (int i = 0; i < 10; ++i) {
    ArchiveSlot& slot = GraphicArchiveTable[i];
    slot = ArchiveSlot();
    slot.path = numbered_name("vr_gra", i);
    if (file_exists(slot.path)) slot.present = 1;
    ReadEngineArchiveFile(slot.path, 2, false, slot);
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

bool ReadArchiveMember(const ArchiveSlot& slot, int index, std::string& out) {
  if (index < 0 || index >= slot.count) return false;
  int32_t offset = slot.offsets[index], size = slot.sizes[index];
  if (offset < 0 || size < 0) return false;
  int64_t file_size = get_file_size(slot.path);
  if (file_size < 0 || static_cast<int64_t>(offset) + size > file_size) return false;
  return read_file_part(slot.path, static_cast<uint64_t>(offset), static_cast<size_t>(size), out);
}

