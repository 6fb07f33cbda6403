// Reader of the kit-format folder archives.
#include "core/kit_archive.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "platform/files.h"

namespace {

uint64_t get_le(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

bool is_allowed_code_page(uint64_t cp) {
  static const uint32_t kAllowed[] = {932, 936, 949, 950, 1200, 1201, 1252, 32764, 32766, 32767, 65001};
  for (uint32_t a : kAllowed)
    if (cp == a) return true;
  return false;
}

// Lead bytes of the double-byte code pages; their trail bytes are never folded or split.
bool is_lead_byte(uint32_t cp, uint8_t c) {
  if (cp == 932) return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
  if (cp == 936 || cp == 949 || cp == 950) return c >= 0x81 && c <= 0xFE;
  return false;
}

size_t entry_size(const ArchiveContext& c) { return c.layout64 ? 64 : (c.version <= 1 ? 40 : 44); }
size_t dir_record_size(const ArchiveContext& c) { return c.layout64 ? 32 : 16; }
int field_width(const ArchiveContext& c) { return c.layout64 ? 8 : 4; }
uint64_t all_bits(const ArchiveContext& c) { return c.layout64 ? ~0ull : 0xFFFFFFFFull; }

// Bounds-checked view of the header block.
const uint8_t* block_at(const ArchiveContext& c, uint64_t offset, uint64_t len) {
  const uint64_t size = c.block.size();
  if (offset > size || len > size - offset) return nullptr;
  return c.block.data() + offset;
}

struct DirRecord {
  uint64_t parent = 0;
  uint64_t count = 0;
  uint64_t first = 0;
};

bool read_dir(const ArchiveContext& c, uint64_t pos, DirRecord& d) {
  if (pos > UINT64_MAX - c.dir_table) return false;
  const uint8_t* p = block_at(c, c.dir_table + pos, dir_record_size(c));
  if (!p) return false;
  const int w = field_width(c);
  d.parent = get_le(p + w, w);
  d.count = get_le(p + 2 * w, w);
  d.first = get_le(p + 3 * w, w);
  if (d.parent == all_bits(c)) d.parent = kArchiveNone;
  return true;
}

bool read_entry(const ArchiveContext& c, uint64_t pos, ArchiveFileEntry& e) {
  if (pos > UINT64_MAX - c.file_table) return false;
  const uint8_t* p = block_at(c, c.file_table + pos, entry_size(c));
  if (!p) return false;
  const int w = field_width(c);
  e.position = pos;
  if (c.layout64) {
    e.name_offset = get_le(p, 8);
    e.attributes = get_le(p + 8, 8);
    e.data_offset = get_le(p + 40, 8);
    e.data_size = get_le(p + 48, 8);
    e.stored_size = get_le(p + 56, 8);
  } else {
    e.name_offset = get_le(p, w);
    e.attributes = get_le(p + 4, w);
    e.data_offset = get_le(p + 32, w);
    e.data_size = get_le(p + 36, w);
    e.stored_size = c.version <= 1 ? kArchiveNone : get_le(p + 40, w);
    if (e.stored_size == 0xFFFFFFFFull) e.stored_size = kArchiveNone;
  }
  return true;
}

bool name_matches(const ArchiveContext& c, uint64_t name_offset, const ArchiveNameKey& key) {
  const uint8_t* p = block_at(c, name_offset, 4);
  if (!p) return false;
  const uint16_t units = static_cast<uint16_t>(get_le(p, 2));
  const uint16_t sum = static_cast<uint16_t>(get_le(p + 2, 2));
  if (units != key.units || sum != key.checksum) return false;
  const uint8_t* name = block_at(c, name_offset + 4, static_cast<uint64_t>(units) * 4);
  if (!name) return false;
  return std::memcmp(name, key.bytes.data(), key.bytes.size()) == 0;
}

// Scans a directory for an entry of the key; dirs selects directories or files.
bool search_dir(const ArchiveContext& c, uint64_t dir_pos, const ArchiveNameKey& key, bool dirs,
                ArchiveFileEntry& out) {
  DirRecord d;
  if (!read_dir(c, dir_pos, d)) return false;
  const uint64_t esize = entry_size(c);
  if (d.count > c.block.size() / esize) return false;
  for (uint64_t k = 0; k < d.count; ++k) {
    ArchiveFileEntry e;
    if (d.first > UINT64_MAX - k * esize || !read_entry(c, d.first + k * esize, e)) return false;
    const bool is_dir = (e.attributes & kArchiveAttrDirectory) != 0;
    if (is_dir != dirs) continue;
    if (name_matches(c, e.name_offset, key)) {
      out = e;
      return true;
    }
  }
  return false;
}

// The stored name of a name record (after the folded name), "" when outside the block.
std::string stored_name(const ArchiveContext& c, uint64_t name_offset) {
  const uint8_t* p = block_at(c, name_offset, 4);
  if (!p) return std::string();
  const uint64_t start = name_offset + 4 + static_cast<uint64_t>(get_le(p, 2)) * 4;
  std::string out;
  for (uint64_t i = start; i < c.block.size() && c.block[i] != 0; ++i) out.push_back(static_cast<char>(c.block[i]));
  return out;
}

// Walks a folder and its sub-folders. The budget is the most entries the header block can hold:
// a well-formed archive lists each entry once, so a walk that needs more is going round a loop.
void list_dir(const ArchiveContext& c, uint64_t dir_pos, const std::string& prefix, int depth, uint64_t& budget,
              std::vector<std::string>& out, std::vector<ArchiveFileEntry>* entries) {
  DirRecord d;
  if (depth > 64 || !read_dir(c, dir_pos, d)) return;
  const uint64_t esize = entry_size(c);
  if (d.count > c.block.size() / esize) return;
  for (uint64_t k = 0; k < d.count; ++k) {
    if (budget == 0) return;
    --budget;
    ArchiveFileEntry e;
    if (d.first > UINT64_MAX - k * esize || !read_entry(c, d.first + k * esize, e)) return;
    const std::string name = stored_name(c, e.name_offset);
    if (name.empty()) continue;
    if (e.attributes & kArchiveAttrDirectory) {
      list_dir(c, e.data_offset, prefix + name + "\\", depth + 1, budget, out, entries);
    } else {
      out.push_back(prefix + name);
      if (entries) entries->push_back(e);
    }
  }
}

// The stored bytes of an entry: the LZ record of a compressed member, else its data.
uint64_t stored_bytes(const ArchiveFileEntry& e) { return e.compressed() ? e.stored_size : e.data_size; }

bool is_sep(char ch) { return ch == '\\' || ch == '/'; }

// Length of the component at the front of path (up to "\" or "/"), walking characters.
size_t component_length(const ArchiveContext& c, std::string_view path) {
  size_t i = 0;
  while (i < path.size() && !is_sep(path[i])) {
    if (is_lead_byte(c.code_page, static_cast<uint8_t>(path[i])) && i + 1 < path.size())
      i += 2;
    else
      i += 1;
  }
  return i;
}

bool find_entry(ArchiveContext& c, std::string_view path, ArchiveFileEntry& entry) {
  if (!c.in_use) return false;
  const uint64_t saved = c.current_dir;
  bool found = false;
  size_t i = 0;
  if (!path.empty() && is_sep(path[0])) {
    c.current_dir = 0;
    i = 1;
  }
  while (i < path.size()) {
    const size_t len = component_length(c, path.substr(i));
    if (len == 0) {  // empty component
      ++i;
      continue;
    }
    const std::string_view comp = path.substr(i, len);
    const size_t next = i + len;
    if (ChangeArchiveDirectory(c, comp) == 0) {
      i = next + (next < path.size() ? 1 : 0);
      continue;
    }
    // Not a directory: it must be the last component, and is searched as a file.
    if (next != path.size()) break;
    ArchiveNameKey key;
    if (BuildArchiveNameKey(c, comp, key) && search_dir(c, c.current_dir, key, false, entry)) found = true;
    break;
  }
  c.current_dir = saved;
  return found;
}

// A name record as the format has it: at least one unit, inside the block, no longer than a name
// key can be; the folded name, then 1 to 4 zero bytes up to the end of its units; the checksum the
// sum of the folded name's bytes; then the stored name with its end inside the block, no longer
// than the units.
bool name_record_whole(const ArchiveContext& c, uint64_t name_offset) {
  const uint8_t* p = block_at(c, name_offset, 4);
  if (!p) return false;
  const uint64_t units = get_le(p, 2);
  const uint8_t* name = block_at(c, name_offset + 4, units * 4);
  if (units == 0 || units > kArchiveNameKeyMax / 4 || !name) return false;
  const uint64_t size = units * 4;
  uint64_t len = 0;
  uint32_t sum = 0;
  while (len < size && name[len] != 0) sum += name[len++];
  if (len == size || size - len > 4 || (sum & 0xFFFF) != get_le(p + 2, 2)) return false;
  for (uint64_t i = len; i < size; ++i)
    if (name[i] != 0) return false;
  // The stored name is the same name in its own letter case: it ends within as many bytes.
  const uint64_t stored = name_offset + 4 + size;
  for (uint64_t i = stored; i < c.block.size() && i <= stored + size; ++i)
    if (c.block[i] == 0) return true;
  return false;
}

// Reads the whole table from the root: every folder record and entry inside the header block,
// every name of its form, no folder met twice. The file entries in walk order; "" when the table
// decodes, else what is wrong with it (after "vr_se.vro is damaged: ").
std::string check_tables(const ArchiveContext& c, std::vector<ArchiveFileEntry>& files) {
  files.clear();
  DirRecord root;
  if (!read_dir(c, 0, root) || root.parent != kArchiveNone)
    return "its member table is damaged (its first folder record is not a root folder's)";
  const uint64_t esize = entry_size(c);
  std::vector<uint64_t> pending{0};
  std::set<uint64_t> seen{0}, names_read;
  uint64_t budget = c.block.size() / esize;
  while (!pending.empty()) {
    const uint64_t pos = pending.back();
    pending.pop_back();
    DirRecord d;
    if (!read_dir(c, pos, d)) return "its member table is damaged (a folder record lies outside it)";
    if (d.count > budget || d.first > c.block.size() - c.file_table ||
        d.count * esize > c.block.size() - c.file_table - d.first)
      return "its member table is damaged (a folder's entries lie outside it)";
    budget -= d.count;
    for (uint64_t k = 0; k < d.count; ++k) {
      ArchiveFileEntry e;
      if (!read_entry(c, d.first + k * esize, e)) return "its member table is damaged (an entry lies outside it)";
      // Each name record is read once, however many entries name it.
      if (names_read.insert(e.name_offset).second && !name_record_whole(c, e.name_offset))
        return "its member table is damaged (a name is not of its form)";
      if (e.attributes & kArchiveAttrDirectory) {
        DirRecord sub;
        if (!read_dir(c, e.data_offset, sub)) return "its member table is damaged (a folder record lies outside it)";
        if (!seen.insert(e.data_offset).second) return "its member table is damaged (its folders go round in a loop)";
        pending.push_back(e.data_offset);
      } else {
        files.push_back(e);
      }
    }
  }
  return std::string();
}

bool read_exact(int file, uint64_t offset, uint8_t* buf, uint64_t n) {
  if (file_seek(file, static_cast<int64_t>(offset), 0) != 0) return false;
  return file_read(file, buf, static_cast<int64_t>(n)) == static_cast<int64_t>(n);
}

uint64_t member_phase(const ArchiveMemberStream& s, uint64_t offset_in_stored) {
  const ArchiveContext& c = *s.archive;
  if (c.version >= 5) return s.entry.data_size + offset_in_stored;
  return c.data_area + s.entry.data_offset + offset_in_stored;
}

}  // namespace

void ScrambleArchiveBytes(uint8_t* data, size_t n, const uint8_t key[kArchiveKeySize], uint64_t phase) {
  size_t k = static_cast<size_t>(phase % kArchiveKeySize);
  for (size_t i = 0; i < n; ++i) {
    data[i] ^= key[k];
    if (++k == kArchiveKeySize) k = 0;
  }
}

int OpenArchiveFile(ArchiveContext& c, const std::string& path, ArchiveCut* cut, std::string* damage) {
  if (c.in_use) return -1;
  if (cut) *cut = ArchiveCut();
  if (damage) damage->clear();
  const int f = file_open_read(path);
  if (f < 0) return -1;
  auto fail = [&]() {
    file_close(f);
    c = ArchiveContext();
    return -1;
  };
  // A header or header block that reaches past the end: an archive whose member table is cut.
  auto table_cut = [&](uint64_t needed) {
    if (cut) {
      cut->table_cut = true;
      cut->file_size = c.file_size;
      cut->needed = needed;
    }
    return fail();
  };
  // A file that is there but cannot be read as a kit-format archive.
  auto damaged = [&](const std::string& what) {
    if (damage) *damage = what;
    return fail();
  };
  c.file = f;
  c.path = path;
  const int64_t fsize = file_size(f);
  if (fsize < 0) return fail();
  c.file_size = static_cast<uint64_t>(fsize);
  if (c.file_size == 0) return damaged(kArchiveEmptyWords);
  build_archive_key(c.key);
  uint8_t head[48] = {};
  const uint64_t lead = std::min<uint64_t>(c.file_size, 4);
  if (!read_exact(f, 0, head, lead)) return fail();
  // The first bytes as the tools write them: "DX", then a version of 0 to 6 (16 bits).
  auto begins_as_archive = [&](const uint8_t* key, uint8_t* out) {
    std::memcpy(out, head, 4);
    ScrambleArchiveBytes(out, 4, key, 0);
    const uint8_t want[2] = {'D', 'X'};
    for (uint64_t i = 0; i < std::min<uint64_t>(lead, 2); ++i)
      if (out[i] != want[i]) return false;
    return lead == 4 || (lead < 3 || out[2] <= 6);
  };
  uint8_t probe[4];
  if (!begins_as_archive(c.key, probe)) {
    build_archive_alt_key(c.key);
    if (!begins_as_archive(c.key, probe)) return damaged(kArchiveNotKitWords);
  }
  // Fewer than 4 bytes that agree with an archive's start: the rest of its header is cut.
  if (lead < 4) return table_cut(24);
  std::memcpy(head, probe, 4);
  c.version = static_cast<int>(get_le(head + 2, 2));
  if (c.version > 6)
    return damaged("its header gives the version " + std::to_string(c.version) +
                   ", and the engine reads the versions 0 to 6");
  size_t rest = c.version == 6 ? 44 : (c.version >= 4 ? 24 : 20);
  const uint64_t header_size = 4 + rest;
  const int64_t got = file_read(f, head + 4, static_cast<int64_t>(rest));
  if (got >= 0 && static_cast<uint64_t>(got) < rest && c.file_size < header_size) return table_cut(header_size);
  if (got != static_cast<int64_t>(rest)) return fail();
  ScrambleArchiveBytes(head + 4, rest, c.key, 4);
  c.header_block_size = static_cast<uint32_t>(get_le(head + 4, 4));
  uint64_t code_page = 932;
  if (c.version == 6) {
    c.layout64 = true;
    c.data_area = get_le(head + 8, 8);
    c.header_block_offset = get_le(head + 16, 8);
    c.file_table = get_le(head + 24, 8);
    c.dir_table = get_le(head + 32, 8);
    code_page = get_le(head + 40, 8);
  } else {
    c.data_area = get_le(head + 8, 4);
    c.header_block_offset = get_le(head + 12, 4);
    c.file_table = get_le(head + 16, 4);
    c.dir_table = get_le(head + 20, 4);
    if (c.version >= 4) code_page = get_le(head + 24, 4);
  }
  c.code_page = (c.version >= 4 && is_allowed_code_page(code_page)) ? static_cast<uint32_t>(code_page) : 932;
  // The file and folder tables lie in the header block, which holds at least the root's record.
  const uint64_t hs = c.header_block_size;
  if (c.file_table > hs || c.dir_table > hs || dir_record_size(c) > hs - c.dir_table)
    return damaged("its header is damaged (its tables do not lie in its header block)");
  // The header block must lie inside the file; this also caps its size. It reaches past the end
  // of an archive cut short only where the header is one the tools write: the data area right
  // after the header and the header block after it, or the header block right after the header
  // and the data area right after that.
  if (c.header_block_offset > c.file_size || hs > c.file_size - c.header_block_offset) {
    const bool as_written =
        (c.data_area == header_size && c.header_block_offset >= header_size) ||
        (c.header_block_offset == header_size && c.data_area == header_size + hs);
    if (!as_written || c.header_block_offset > static_cast<uint64_t>(INT64_MAX) - hs)
      return damaged("its header is damaged (it places its member table past the end of the file)");
    return table_cut(c.header_block_offset + hs);
  }
  if (c.header_block_offset < header_size)
    return damaged("its header is damaged (it places its member table over the header)");
  try {
    c.block.resize(hs);
  } catch (const std::bad_alloc&) {
    return fail();
  }
  if (hs > 0 && !read_exact(f, c.header_block_offset, c.block.data(), c.block.size())) return fail();
  ScrambleArchiveBytes(c.block.data(), c.block.size(), c.key, c.version >= 5 ? 0 : c.header_block_offset);
  c.current_dir = 0;
  // The whole table is read once: names, entries and folders must be of their form.
  std::vector<ArchiveFileEntry> entries;
  if (const std::string what = check_tables(c, entries); !what.empty()) return damaged(what);
  c.in_use = true;
  // Where each member's bytes lie, decided once for every reader: past the end of a file cut short
  // (only where the data area follows the header block, as the tools may write it: the table is
  // whole, so only members after it can be lost), or where no member can lie (damaged).
  const bool data_last = c.header_block_offset == header_size && c.data_area == header_size + hs;
  c.cut.file_size = c.file_size;
  c.cut.needed = c.header_block_offset + hs;
  c.cut.members = static_cast<int64_t>(entries.size());
  for (const ArchiveFileEntry& e : entries) {
    uint64_t first = 0, end = 0;
    const bool overflow = __builtin_add_overflow(c.data_area, e.data_offset, &first) ||
                          __builtin_add_overflow(first, stored_bytes(e), &end) || end > static_cast<uint64_t>(INT64_MAX);
    const bool over_table = end > c.header_block_offset && first < c.header_block_offset + hs;
    const bool bad = overflow || first < header_size || over_table || (e.compressed() && e.stored_size < 9) ||
                     (end > c.file_size && !data_last);
    if (bad) {
      c.damaged_entries.push_back(e.position);
      continue;
    }
    if (end > c.file_size) ++c.cut.members_out;
    c.cut.needed = std::max(c.cut.needed, end);
  }
  std::sort(c.damaged_entries.begin(), c.damaged_entries.end());
  if (!c.damaged_entries.empty()) {
    c.damage = "its member table is damaged: " + std::to_string(c.damaged_entries.size()) + " of its " +
               std::to_string(entries.size()) + " members cannot lie where it places them";
    if (damage) *damage = c.damage;
  }
  if (cut) *cut = c.cut;
  return 0;
}

bool ArchiveEntryDamaged(const ArchiveContext& c, const ArchiveFileEntry& e) {
  return std::binary_search(c.damaged_entries.begin(), c.damaged_entries.end(), e.position);
}

bool ArchiveEntryPastEnd(const ArchiveContext& c, const ArchiveFileEntry& e, uint64_t* end) {
  if (ArchiveEntryDamaged(c, e)) return false;
  const uint64_t stored = stored_bytes(e);
  uint64_t last = c.data_area;
  const bool overflow = __builtin_add_overflow(last, e.data_offset, &last) || __builtin_add_overflow(last, stored, &last);
  if (end) *end = overflow ? UINT64_MAX : last;
  return overflow || last > c.file_size;
}

int CloseArchive(ArchiveContext& c) {
  if (c.file >= 0) file_close(c.file);
  c = ArchiveContext();
  return 0;
}

bool BuildArchiveNameKey(const ArchiveContext& c, std::string_view name, ArchiveNameKey& key, size_t* consumed) {
  std::string out;
  size_t i = 0;
  uint32_t sum = 0;
  while (i < name.size() && !is_sep(name[i])) {
    const uint8_t ch = static_cast<uint8_t>(name[i]);
    if (is_lead_byte(c.code_page, ch) && i + 1 < name.size()) {
      out.push_back(name[i]);
      out.push_back(name[i + 1]);
      sum += ch + static_cast<uint8_t>(name[i + 1]);
      i += 2;
    } else {
      const uint8_t up = (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - 32) : ch;
      out.push_back(static_cast<char>(up));
      sum += up;
      i += 1;
    }
    if (out.size() > kArchiveNameKeyMax - 4) return false;
  }
  if (consumed) *consumed = i;
  const size_t units = (out.size() + 4) / 4;
  out.resize(units * 4, '\0');
  key.units = static_cast<uint16_t>(units);
  key.checksum = static_cast<uint16_t>(sum & 0xFFFF);
  key.bytes = std::move(out);
  return true;
}

int ChangeArchiveDirectory(ArchiveContext& c, std::string_view name) {
  if (!c.in_use) return -1;
  if (name == ".") return 0;
  if (name == "\\" || name == "/") {
    c.current_dir = 0;
    return 0;
  }
  if (name == "..") {
    DirRecord d;
    if (!read_dir(c, c.current_dir, d) || d.parent == kArchiveNone) return -1;
    DirRecord parent;
    if (!read_dir(c, d.parent, parent)) return -1;
    c.current_dir = d.parent;
    return 0;
  }
  ArchiveNameKey key;
  if (!BuildArchiveNameKey(c, name, key)) return -1;
  ArchiveFileEntry e;
  if (!search_dir(c, c.current_dir, key, true, e)) return -1;
  DirRecord target;
  if (!read_dir(c, e.data_offset, target)) return -1;
  c.current_dir = e.data_offset;
  return 0;
}

bool FindArchiveFileEntry(ArchiveContext& c, std::string_view path, ArchiveFileEntry& entry) {
  if (c.layout64) return false;
  return find_entry(c, path, entry);
}

bool FindArchiveFileEntry64(ArchiveContext& c, std::string_view path, ArchiveFileEntry& entry) {
  if (!c.layout64) return false;
  return find_entry(c, path, entry);
}

bool ListArchiveFiles(const ArchiveContext& c, std::vector<std::string>& paths,
                      std::vector<ArchiveFileEntry>* entries) {
  paths.clear();
  if (entries) entries->clear();
  if (!c.in_use) return false;
  uint64_t budget = c.block.size() / entry_size(c);
  list_dir(c, 0, std::string(), 0, budget, paths, entries);
  return true;
}

int64_t DecodeArchiveLz(const uint8_t* rec, size_t rec_size, uint8_t* out, size_t out_cap) {
  if (rec == nullptr || rec_size < 9) return -1;
  const uint64_t decoded = get_le(rec, 4);
  const uint64_t record = get_le(rec + 4, 4);
  if (record < 9 || record > rec_size) return -1;
  if (out == nullptr) return static_cast<int64_t>(decoded);
  if (decoded > out_cap) return -1;
  const uint8_t e = rec[8];
  const uint8_t* in = rec + 9;
  const size_t n = static_cast<size_t>(record - 9);
  size_t ip = 0, op = 0;
  uint64_t prev_dist = 0;
  while (ip < n) {
    const uint8_t b0 = in[ip++];
    if (b0 != e) {
      if (op >= decoded) return -1;
      out[op++] = b0;
      continue;
    }
    if (ip >= n) return -1;
    const uint8_t b = in[ip++];
    if (b == e) {
      if (op >= decoded) return -1;
      out[op++] = e;
      continue;
    }
    const unsigned c = b > e ? b - 1u : b;
    uint64_t len = (c >> 3);
    if (c & 4) {
      if (ip >= n) return -1;
      len += static_cast<uint64_t>(in[ip++]) * 32;
    }
    len += 4;
    uint64_t dist;
    switch (c & 3) {
      case 0:
        if (n - ip < 1) return -1;
        dist = in[ip] + 1ull;
        ip += 1;
        break;
      case 1:
        if (n - ip < 2) return -1;
        dist = get_le(in + ip, 2) + 1;
        ip += 2;
        break;
      case 2:
        if (n - ip < 3) return -1;
        dist = get_le(in + ip, 3) + 1;
        ip += 3;
        break;
      default:
        dist = prev_dist + 1;
        break;
    }
    prev_dist = dist;
    if (dist > op || len > decoded - op) return -1;
    uint8_t* dst = out + op;
    const uint8_t* src = dst - dist;
    if (dist >= len) {
      std::memcpy(dst, src, len);
    } else {
      for (uint64_t k = 0; k < len; ++k) dst[k] = src[k];
    }
    op += len;
  }
  if (op != decoded) return -1;
  return static_cast<int64_t>(decoded);
}

int OpenArchiveMember(ArchiveMemberStream& s, ArchiveContext& c, std::string_view path, uint64_t max_decoded) {
  s = ArchiveMemberStream();
  if (!c.in_use) return -1;
  ArchiveFileEntry e;
  if (!find_entry(c, path, e)) return -1;
  const uint64_t stored = stored_bytes(e);
  if (ArchiveEntryDamaged(c, e)) return -3;
  // The member's bytes must lie inside the file.
  if (ArchiveEntryPastEnd(c, e)) return -2;
  const int f = file_open_read(c.path);
  if (f < 0) return -1;
  s.archive = &c;
  s.entry = e;
  s.file = f;
  auto fail = [&]() {
    file_close(f);
    s = ArchiveMemberStream();
    return -1;
  };
  if (e.compressed()) {
    // The declared size is a claim: it must fit the caller's limit and the cap, and what the
    // record's tokens can decode to, before anything is allocated.
    const uint64_t limit = std::min(max_decoded, kArchiveMemberMax);
    if (stored < 9 || e.data_size > limit) return fail();
    uint8_t head[9];
    if (!read_exact(f, c.data_area + e.data_offset, head, sizeof head)) return fail();
    ScrambleArchiveBytes(head, sizeof head, c.key, member_phase(s, 0));
    const uint64_t record = get_le(head + 4, 4);
    // Every token makes at least half as many bytes as it takes, and at most kArchiveLzMaxRatio
    // times as many.
    if (record < 9 || record > stored || get_le(head, 4) != e.data_size ||
        record - 9 > e.data_size * 2 || e.data_size > (record - 9) * kArchiveLzMaxRatio)
      return fail();
    try {
      std::vector<uint8_t> packed(record);
      std::memcpy(packed.data(), head, sizeof head);
      if (record > sizeof head && !read_exact(f, c.data_area + e.data_offset + sizeof head,
                                              packed.data() + sizeof head, record - sizeof head))
        return fail();
      ScrambleArchiveBytes(packed.data() + sizeof head, packed.size() - sizeof head, c.key,
                           member_phase(s, sizeof head));
      s.decoded.resize(e.data_size);
      const int64_t got = DecodeArchiveLz(packed.data(), packed.size(), s.decoded.data(), s.decoded.size());
      if (got < 0 || static_cast<uint64_t>(got) != e.data_size) return fail();
    } catch (const std::bad_alloc&) {
      return fail();
    }
  }
  s.open = true;
  return 0;
}

int64_t ReadArchiveMember(ArchiveMemberStream& s, void* buffer, uint64_t n) {
  if (!s.open) return -1;
  if (s.at_end) return 0;
  const uint64_t size = s.entry.data_size;
  if (s.position >= size) {
    s.at_end = true;
    return 0;
  }
  n = std::min(n, size - s.position);
  if (s.entry.compressed()) {
    std::memcpy(buffer, s.decoded.data() + s.position, n);
  } else {
    const uint64_t where = s.archive->data_area + s.entry.data_offset + s.position;
    if (s.file_position != where && file_seek(s.file, static_cast<int64_t>(where), 0) != 0) return -1;
    const int64_t got = file_read(s.file, buffer, static_cast<int64_t>(n));
    if (got < 0) {
      s.file_position = kArchiveNone;
      return -1;
    }
    n = static_cast<uint64_t>(got);
    s.file_position = where + n;
    ScrambleArchiveBytes(static_cast<uint8_t*>(buffer), n, s.archive->key, member_phase(s, s.position));
  }
  s.at_end = false;
  s.position += n;
  return static_cast<int64_t>(n);
}

int SeekArchiveMember(ArchiveMemberStream& s, int64_t offset, int origin) {
  if (!s.open) return -1;
  const int64_t size = static_cast<int64_t>(std::min<uint64_t>(s.entry.data_size, INT64_MAX));
  int64_t base = origin == 1 ? static_cast<int64_t>(s.position) : origin == 2 ? size : 0;
  int64_t pos;
  if (__builtin_add_overflow(base, offset, &pos)) pos = offset < 0 ? 0 : size;
  pos = std::clamp<int64_t>(pos, 0, size);
  s.position = static_cast<uint64_t>(pos);
  s.at_end = false;
  return 0;
}

int64_t TellArchiveMember(const ArchiveMemberStream& s) {
  return s.open ? static_cast<int64_t>(s.position) : -1;
}

int IsArchiveMemberAtEnd(const ArchiveMemberStream& s) { return s.open && s.at_end ? -1 : 0; }

bool TakeArchiveMemberData(ArchiveMemberStream& s, std::vector<uint8_t>& out) {
  if (!s.open || !s.entry.compressed() || s.position != 0) return false;
  out.swap(s.decoded);
  std::vector<uint8_t>().swap(s.decoded);
  s.position = s.entry.data_size;
  s.at_end = true;
  return true;
}

int CloseArchiveMember(ArchiveMemberStream& s) {
  if (s.file >= 0) file_close(s.file);
  s = ArchiveMemberStream();
  return 0;
}
