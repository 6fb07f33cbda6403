// The kit-path file layer over the kit-format archives and plain files.
#include "core/kit_archive_layer.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "core/archive_cut.h"
#include "core/debug_log.h"
#include "core/kit_archive.h"
#include "platform/files.h"
#include "platform/image_decode.h"
#include "platform/kit.h"
#include "platform/movie.h"
#include "platform/sjis.h"
#include "platform/sound.h"

namespace {

struct FolderArchiveSlot {
  bool used = false;
  int refs = 0;
  ArchiveContext ctx;
  std::string path;  // archive path relative to the game folder, upper-cased
};

struct FolderCache {
  std::string prefix;        // normalised folder prefix (absolute)
  std::string archive_path;  // relative archive path
  int slot = -1;
};

struct DataFileRecord {
  int kind = 0;  // 1 archive member, 0 plain file
  int os_file = -1;
  int archive_slot = -1;
  ArchiveMemberStream member;
};

struct ArchiveLayerState {
  bool initialised = false;
  std::mutex lock;
  std::string extension;  // set by SetFolderArchiveExtension; empty = not set
  FolderArchiveSlot archives[kMaxFolderArchives];
  int open_archives = 0;
  int archive_opens = 0;
  FolderCache cache;
  std::unique_ptr<DataFileRecord> files[kMaxDataFiles];
  int open_files = 0;
  std::set<std::string> cut_reported;  // archives already said to be cut short, this run
};

ArchiveLayerState& layer() {
  static ArchiveLayerState* state = new ArchiveLayerState();  // lives for the whole run
  return *state;
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

// Splits at "\" and "/", never at a trail byte.
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  std::string cur;
  size_t i = 0;
  while (i < path.size()) {
    const size_t len = sjis_char_len(path, i);
    if (len == 1 && is_sep(path[i])) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.append(path.substr(i, len));
    }
    i += len;
  }
  out.push_back(cur);
  return out;
}

// The game folder in normalised form, without a trailing separator ("" for the root).
std::string game_folder_key() {
  std::string cur = sjis_upper(get_current_folder());
  while (!cur.empty() && is_sep(cur.back())) cur.pop_back();
  std::replace(cur.begin(), cur.end(), '/', '\\');
  return cur;
}

// The part of a normalised path below the game folder, or false when it is not below it.
bool below_game_folder(const std::string& normalised, std::string& rel) {
  const std::string base = game_folder_key() + "\\";
  if (normalised.size() <= base.size() || normalised.compare(0, base.size(), base) != 0) return false;
  rel = normalised.substr(base.size());
  return true;
}

std::string to_archive_code_page(const ArchiveContext& ctx, const std::string& sjis) {
  if (ctx.code_page == 65001) return sjis_to_utf8(sjis);
  return sjis;
}

// An archive path as the engine's messages name it: "VR_SE.VRO" as "vr_se.vro".
std::string shown_archive_name(const std::string& archive_path) {
  std::string out = archive_path;
  for (size_t i = 0; i < out.size(); i += sjis_char_len(out, i))
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  return out;
}

DataFileRecord* record_of(uint32_t handle) {
  if ((handle & 0xF0000000u) != kDataFileHandleTag) return nullptr;
  const uint32_t slot = handle & 0x0FFFFFFFu;
  if (slot >= static_cast<uint32_t>(kMaxDataFiles)) return nullptr;
  return layer().files[slot].get();
}

int whole_file_reader(const std::string& kit_path, std::vector<uint8_t>& out) {
  return ReadWholeDataFile(kit_path, out);
}

// Movies stream through the same layer (archive member or plain file).
void* movie_open(const std::string& kit_path) {
  const uint32_t h = OpenDataFile(kit_path);
  return h == 0 ? nullptr : reinterpret_cast<void*>(uintptr_t(h));
}
uint32_t movie_handle(void* f) { return uint32_t(reinterpret_cast<uintptr_t>(f)); }
int64_t movie_read(void* f, uint8_t* buffer, int64_t size) {
  if (size <= 0) return 0;
  return ReadDataFile(buffer, 1, size_t(size), movie_handle(f));
}
int64_t movie_seek(void* f, int64_t offset, int origin) {
  if (SeekDataFile(movie_handle(f), offset, origin) != 0) return -1;
  return TellDataFile(movie_handle(f));
}
int64_t movie_size(void* f) {
  const uint32_t h = movie_handle(f);
  const int64_t here = TellDataFile(h);
  if (here < 0 || SeekDataFile(h, 0, 2) != 0) return -1;
  const int64_t size = TellDataFile(h);
  if (SeekDataFile(h, here, 0) != 0) return -1;
  return size;
}
void movie_close(void* f) { CloseDataFile(movie_handle(f)); }
const MovieFileReader kMovieReader = {movie_open, movie_read, movie_seek, movie_size, movie_close};

void ensure_initialised() {
  if (!layer().initialised) InitArchiveLayer();
}

}  // namespace

int InitArchiveLayer() {
  ArchiveLayerState& s = layer();
  if (s.initialised) return -1;
  CloseUnusedFolderArchives();
  s.initialised = true;
  set_picture_file_reader(whole_file_reader);
  set_sound_file_reader(whole_file_reader);
  set_movie_file_reader(&kMovieReader);
  return 0;
}

int EndArchiveLayer() {
  ArchiveLayerState& s = layer();
  if (!s.initialised) return -1;
  CloseUnusedFolderArchives();
  s.cache = FolderCache();
  s.initialised = false;
  set_picture_file_reader(nullptr);
  set_movie_file_reader(nullptr);
  set_sound_file_reader(nullptr);
  return 0;
}

void ResetArchiveLayer() {
  ArchiveLayerState& s = layer();
  std::lock_guard<std::mutex> guard(s.lock);
  for (std::unique_ptr<DataFileRecord>& r : s.files) {
    if (!r) continue;
    if (r->kind == 1)
      CloseArchiveMember(r->member);
    else
      file_close(r->os_file);
    r.reset();
  }
  s.open_files = 0;
  for (FolderArchiveSlot& a : s.archives) {
    if (a.used) CloseArchive(a.ctx);
    a = FolderArchiveSlot();
  }
  s.open_archives = 0;
  s.archive_opens = 0;
  s.cache = FolderCache();
  s.extension.clear();
  s.cut_reported.clear();
  if (s.initialised) {
    set_picture_file_reader(nullptr);
    set_sound_file_reader(nullptr);
    set_movie_file_reader(nullptr);
  }
  s.initialised = false;
}

void SetFolderArchiveExtension(std::string_view ext) {
  layer().extension = (ext.empty() || ext.size() > 63) ? std::string() : std::string(ext);
}

std::string GetFolderArchiveExtension() {
  if (!layer().extension.empty()) return layer().extension;
  const std::string& kit = get_archive_extension();
  if (!kit.empty() && kit.size() <= 63) return kit;
  return "DXA";
}

std::string NormalizeArchiveLookupPath(std::string_view path) {
  std::string head;  // "" (from the root) or a drive "X:"
  std::vector<std::string> parts;
  size_t start = 0;
  if (path.size() >= 2 && is_sep(path[0]) && is_sep(path[1])) {
    start = 2;  // network form: a leading backslash, then the components
  } else if (!path.empty() && is_sep(path[0])) {
    start = 1;  // from the root
  } else if (path.size() >= 2 && path[1] == ':' && static_cast<uint8_t>(path[0]) < 0x80) {
    head.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))));
    head.push_back(':');
    start = 2;
  } else {
    for (std::string& c : components(game_folder_key()))
      if (!c.empty()) parts.push_back(std::move(c));
  }
  for (const std::string& comp : components(path.substr(start))) {
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(sjis_upper(comp));
  }
  std::string out = head;
  for (const std::string& p : parts) {
    out += "\\";
    out += p;
  }
  return out;
}

int OpenFolderArchiveCached(const std::string& archive_path, int hint, ArchiveUnread* why) {
  ArchiveLayerState& s = layer();
  if (why) *why = ArchiveUnread::no;
  if (hint >= 0 && hint < kMaxFolderArchives && s.archives[hint].used && s.archives[hint].path == archive_path) {
    ++s.archives[hint].refs;
    return hint;
  }
  int empty = -1;
  int seen = 0;
  for (int i = 0; i < kMaxFolderArchives && seen < s.open_archives; ++i) {
    if (!s.archives[i].used) {
      empty = i;
      continue;
    }
    ++seen;
    if (s.archives[i].path == archive_path) {
      ++s.archives[i].refs;
      return i;
    }
  }
  if (s.open_archives >= kMaxFolderArchives) {
    CloseUnusedFolderArchives();
    if (s.open_archives >= kMaxFolderArchives) return -1;
    empty = -1;
  }
  if (empty < 0) {
    for (int i = 0; i < kMaxFolderArchives; ++i)
      if (!s.archives[i].used) {
        empty = i;
        break;
      }
  }
  if (empty < 0) return -1;
  FolderArchiveSlot& slot = s.archives[empty];
  if (!file_exists(archive_path, PATH_FROM_DATA)) return -1;
  ++s.archive_opens;
  ArchiveCut cut;
  std::string damage;
  const int opened = OpenArchiveFile(slot.ctx, archive_path, &cut, &damage);
  // An archive cut short is said once a run, when it is first opened (its whole members are read).
  if (cut.cut() && s.cut_reported.insert(archive_path).second)
    ReportArchiveCut(shown_archive_name(archive_path), cut);
  // So is a damaged one: a refused archive is tried again at each lookup in its folder (the file
  // may be mended while the game runs) and said only the first time.
  if (!damage.empty()) ReportArchiveDamage(shown_archive_name(archive_path), damage);
  if (opened != 0) {
    if (why) *why = !damage.empty() ? ArchiveUnread::damaged : cut.table_cut ? ArchiveUnread::table_cut : ArchiveUnread::no;
    return -1;
  }
  slot.used = true;
  slot.refs = 1;
  slot.path = archive_path;
  ++s.open_archives;
  return empty;
}

int ReleaseFolderArchive(int slot) {
  ArchiveLayerState& s = layer();
  if (slot < 0 || slot >= kMaxFolderArchives || !s.archives[slot].used || s.archives[slot].refs <= 0) return -1;
  --s.archives[slot].refs;
  return 0;
}

void CloseUnusedFolderArchives() {
  ArchiveLayerState& s = layer();
  for (int i = 0; i < kMaxFolderArchives && s.open_archives > 0; ++i) {
    FolderArchiveSlot& a = s.archives[i];
    if (a.used && a.refs < 1) {
      CloseArchive(a.ctx);
      a = FolderArchiveSlot();
      --s.open_archives;
    }
  }
}

int CountOpenFolderArchives() { return layer().open_archives; }
int CountFolderArchiveOpens() { return layer().archive_opens; }
int GetFolderArchiveRefCount(int slot) {
  if (slot < 0 || slot >= kMaxFolderArchives || !layer().archives[slot].used) return -1;
  return layer().archives[slot].refs;
}

int ResolveFolderArchivePath(std::string_view path, std::string& member_path, UnreadArchive* unread) {
  ArchiveLayerState& s = layer();
  member_path.clear();
  if (unread) *unread = UnreadArchive();
  ArchiveUnread why = ArchiveUnread::no;
  const std::string n = NormalizeArchiveLookupPath(path);
  std::string rel;
  if (!below_game_folder(n, rel)) return -1;
  FolderCache& c = s.cache;
  if (!c.prefix.empty() && n.size() > c.prefix.size() + 1 && n.compare(0, c.prefix.size(), c.prefix) == 0 &&
      n[c.prefix.size()] == '\\') {
    const int slot = OpenFolderArchiveCached(c.archive_path, c.slot, &why);
    if (slot < 0) {
      if (why != ArchiveUnread::no && unread) *unread = {c.archive_path, why};
      return -1;
    }
    c.slot = slot;
    member_path = to_archive_code_page(s.archives[slot].ctx, n.substr(c.prefix.size() + 1));
    return slot;
  }
  // Leading folders below the game folder, shortest first; the file name is never tried.
  const std::string ext = GetFolderArchiveExtension();
  size_t pos = 0;
  while (true) {
    size_t sep = std::string::npos;
    for (size_t i = pos; i < rel.size(); i += sjis_char_len(rel, i)) {
      if (rel[i] == '\\') {
        sep = i;
        break;
      }
    }
    if (sep == std::string::npos) return -1;
    const std::string prefix = rel.substr(0, sep);
    const std::string archive = prefix + "." + ext;
    const int slot = OpenFolderArchiveCached(archive, -1, &why);
    if (slot < 0 && why != ArchiveUnread::no && unread && unread->path.empty()) *unread = {archive, why};
    if (slot >= 0) {
      if (unread) *unread = UnreadArchive();
      c.prefix = n.substr(0, n.size() - rel.size()) + prefix;
      c.archive_path = archive;
      c.slot = slot;
      member_path = to_archive_code_page(s.archives[slot].ctx, rel.substr(sep + 1));
      return slot;
    }
    // A deeper archive lies inside this folder: without the folder there is none.
    if (!folder_exists(prefix, PATH_FROM_DATA)) return -1;
    pos = sep + 1;
  }
}

uint32_t OpenDataFile(std::string_view path, uint64_t max_member_bytes) {
  if (path.size() > kMaxDataFilePath) return 0;
  ensure_initialised();
  ArchiveLayerState& s = layer();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.open_files >= kMaxDataFiles) return 0;
  int slot = -1;
  for (int i = 0; i < kMaxDataFiles; ++i)
    if (!s.files[i]) {
      slot = i;
      break;
    }
  if (slot < 0) return 0;
  // Paths that leave the game folder are refused.
  std::string rel;
  if (!below_game_folder(NormalizeArchiveLookupPath(path), rel)) return 0;
  std::unique_ptr<DataFileRecord> rec(new (std::nothrow) DataFileRecord());
  if (!rec) return 0;
  std::string member;
  const int archive = ResolveFolderArchivePath(path, member);
  bool opened = false;
  if (archive >= 0) {
    if (OpenArchiveMember(rec->member, s.archives[archive].ctx, member, max_member_bytes) == 0) {
      rec->kind = 1;
      rec->archive_slot = archive;
      opened = true;
    } else {
      ReleaseFolderArchive(archive);
    }
  }
  if (!opened) {
    rec->os_file = file_open_read(rel, PATH_FROM_DATA);
    if (rec->os_file < 0) return 0;
    rec->kind = 0;
  }
  s.files[slot] = std::move(rec);
  ++s.open_files;
  return static_cast<uint32_t>(slot) | kDataFileHandleTag;
}

int CloseDataFile(uint32_t handle) {
  ArchiveLayerState& s = layer();
  std::lock_guard<std::mutex> guard(s.lock);
  DataFileRecord* r = record_of(handle);
  if (!r) return -1;
  if (r->kind == 1) {
    CloseArchiveMember(r->member);
    ReleaseFolderArchive(r->archive_slot);
  } else {
    file_close(r->os_file);
  }
  s.files[handle & 0x0FFFFFFFu].reset();
  --s.open_files;
  return 0;
}

int64_t TellDataFile(uint32_t handle) {
  DataFileRecord* r = record_of(handle);
  if (!r) return -1;
  return r->kind == 1 ? TellArchiveMember(r->member) : file_tell(r->os_file);
}

int SeekDataFile(uint32_t handle, int64_t offset, int origin) {
  DataFileRecord* r = record_of(handle);
  if (!r) return -1;
  if (r->kind == 1) return SeekArchiveMember(r->member, offset, origin);
  return file_seek(r->os_file, offset, origin);
}

int64_t ReadDataFile(void* buffer, size_t item_size, size_t item_count, uint32_t handle) {
  DataFileRecord* r = record_of(handle);
  if (!r) return -1;
  if (item_size == 0 || item_count == 0) return 0;
  if (item_count > INT64_MAX / item_size) item_count = INT64_MAX / item_size;
  const uint64_t bytes = static_cast<uint64_t>(item_size) * item_count;
  int64_t got;
  if (r->kind == 1) {
    got = ReadArchiveMember(r->member, buffer, bytes);
  } else {
    const int64_t before = file_tell(r->os_file);
    got = file_read(r->os_file, buffer, static_cast<int64_t>(bytes));
    // Whole items only, as a buffered item read leaves the position after them.
    if (got > 0 && got % static_cast<int64_t>(item_size) != 0 && before >= 0)
      file_seek(r->os_file, before + got / static_cast<int64_t>(item_size) * static_cast<int64_t>(item_size), 0);
  }
  if (got < 0) return -1;
  return got / static_cast<int64_t>(item_size);
}

int IsDataFileAtEnd(uint32_t handle) {
  DataFileRecord* r = record_of(handle);
  if (!r) return -1;
  if (r->kind == 1) return IsArchiveMemberAtEnd(r->member);
  return file_eof(r->os_file) == 1 ? -1 : 0;
}

int IsDataFileIdle(uint32_t handle) { return record_of(handle) ? 1 : -1; }

int IsDataFileInArchive(uint32_t handle) {
  DataFileRecord* r = record_of(handle);
  return r ? (r->kind == 1 ? 1 : 0) : -1;
}

int ReadWholeDataFile(std::string_view path, std::vector<uint8_t>& out, uint64_t max_bytes) {
  out.clear();
  max_bytes = std::min(max_bytes, kArchiveMemberMax);
  const uint32_t h = OpenDataFile(path, max_bytes);
  if (h == 0) return -1;
  DataFileRecord* r = record_of(h);
  int result = -1;
  // A compressed member is already decoded (within max_bytes): take its buffer.
  if (r->kind == 1 && TakeArchiveMemberData(r->member, out)) {
    CloseDataFile(h);
    return 0;
  }
  // Otherwise the real size decides the buffer, read in one piece.
  const int64_t size = SeekDataFile(h, 0, 2) == 0 ? TellDataFile(h) : -1;
  if (size >= 0 && static_cast<uint64_t>(size) <= max_bytes && SeekDataFile(h, 0, 0) == 0) {
    try {
      out.resize(static_cast<size_t>(size));
      const int64_t got = size > 0 ? ReadDataFile(out.data(), 1, out.size(), h) : 0;
      uint8_t probe;
      // The file must end where its size said (it may have changed in between).
      if (got == size && ReadDataFile(&probe, 1, 1, h) == 0) result = 0;
    } catch (const std::bad_alloc&) {
    }
  }
  CloseDataFile(h);
  if (result != 0) std::vector<uint8_t>().swap(out);
  return result;
}

namespace {

// What the table of a path's folder archive says of it.
struct NamedMember {
  bool found = false;         // the archive names it
  bool past_end = false;      // its bytes reach past the end of the archive file
  bool damaged = false;       // the open holds its entry damaged
  ArchiveUnread unread = ArchiveUnread::no;  // no archive was found, and one of its folders' was not read
  uint64_t end = 0, file_size = 0;
  std::string archive_name;  // as a player reads it
};

NamedMember find_named_member(std::string_view path) {
  NamedMember m;
  if (path.size() > kMaxDataFilePath) return m;
  ensure_initialised();
  ArchiveLayerState& s = layer();
  std::lock_guard<std::mutex> guard(s.lock);
  std::string rel;
  if (!below_game_folder(NormalizeArchiveLookupPath(path), rel)) return m;
  std::string member;
  UnreadArchive unread;
  const int archive = ResolveFolderArchivePath(path, member, &unread);
  if (archive < 0) {
    m.unread = unread.why;
    m.archive_name = shown_archive_name(unread.path);
    return m;
  }
  ArchiveContext& ctx = s.archives[archive].ctx;
  ArchiveFileEntry e;
  m.found = ctx.layout64 ? FindArchiveFileEntry64(ctx, member, e) : FindArchiveFileEntry(ctx, member, e);
  if (m.found) {
    m.damaged = ArchiveEntryDamaged(ctx, e);
    m.past_end = ArchiveEntryPastEnd(ctx, e, &m.end);
    m.file_size = ctx.file_size;
    m.archive_name = shown_archive_name(s.archives[archive].path);
  }
  ReleaseFolderArchive(archive);
  return m;
}

}  // namespace

bool DataFileExists(std::string_view path) {
  const uint32_t h = OpenDataFile(path);
  if (h != 0) {
    CloseDataFile(h);
    return true;
  }
  // A member its archive names is there even when it cannot be opened (its packed data does not
  // unpack, it lies past the end of the archive file, or its entry is damaged).
  return find_named_member(path).found;
}

std::string DescribeDataFileFault(std::string_view path) {
  const NamedMember m = find_named_member(path);
  if (m.found && m.past_end) return " " + DescribeMemberPastEnd(m.archive_name, m.end, m.file_size);
  if (!(m.found && m.damaged) && m.unread == ArchiveUnread::no) return std::string();
  // A plain file of the path stands in for the member: what is wrong is then that file's.
  std::string rel;
  if (below_game_folder(NormalizeArchiveLookupPath(path), rel) && file_exists(rel, PATH_FROM_DATA))
    return std::string();
  if (m.unread == ArchiveUnread::table_cut) return ": " + DescribeMemberOfCutArchive(m.archive_name);
  return ": " + DescribeMemberOfDamagedArchive(m.archive_name);
}

bool ReportDataFileFault(const std::string& place, const std::string& what, std::string_view path) {
  const std::string words = DescribeDataFileFault(path);
  if (words.empty()) return false;
  ReportFileFault(place, what + words);
  return true;
}
