#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/sjis.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Engine path parsing

struct EnginePath {
  bool absolute = false;          // starts with a separator
  bool drive = false;             // starts with a drive name such as "C:"
  std::vector<std::string> parts; // Shift-JIS components, empty ones and "." dropped
};

bool is_separator_at(std::string_view s, size_t i) {
  return sjis_char_len(s, i) == 1 && (s[i] == '\\' || s[i] == '/');
}

EnginePath parse_engine_path(std::string_view path) {
  EnginePath p;
  if (!path.empty() && is_separator_at(path, 0)) p.absolute = true;
  if (path.size() >= 2 && path[1] == ':' && static_cast<unsigned char>(path[0]) < 0x80 &&
      std::isalpha(static_cast<unsigned char>(path[0]))) {
    p.drive = true;
  }
  std::string part;
  for (size_t i = 0; i < path.size();) {
    size_t n = sjis_char_len(path, i);
    if (n == 1 && (path[i] == '\\' || path[i] == '/')) {
      if (!part.empty() && part != ".") p.parts.push_back(part);
      part.clear();
    } else {
      part.append(path.substr(i, n));
    }
    i += n;
  }
  if (!part.empty() && part != ".") p.parts.push_back(part);
  return p;
}

// ---------------------------------------------------------------------------------------------
// Folder listings, cached per folder and checked against the folder's modification time

struct Listing {
  int64_t mtime_ns = 0;
  std::vector<std::string> names;  // sorted
};

std::mutex CacheMutex;
std::map<std::pair<uint64_t, uint64_t>, Listing> ListingCache;

// Folders handed out by get_current_folder: engine components -> OS path.
std::vector<std::pair<std::vector<std::string>, std::string>> KnownFolders;

void forget_listings() {
  std::lock_guard<std::mutex> lock(CacheMutex);
  ListingCache.clear();
}

int64_t mtime_of(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool ascii_equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Finds the entry of folder dir whose name matches name (UTF-8, ASCII case folded) or raw
// (Shift-JIS bytes, folded outside trail bytes). Empty when none.
std::string find_entry(const std::string& dir, const std::string& name, const std::string& raw) {
  struct stat st{};
  const char* d = dir.empty() ? "." : dir.c_str();
  if (stat(d, &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
  std::lock_guard<std::mutex> lock(CacheMutex);
  auto key = std::make_pair(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
  auto it = ListingCache.find(key);
  if (it == ListingCache.end() || it->second.mtime_ns != mtime_of(st)) {
    Listing listing;
    listing.mtime_ns = mtime_of(st);
    if (DIR* h = opendir(d)) {
      while (dirent* e = readdir(h)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        listing.names.emplace_back(e->d_name);
      }
      closedir(h);
    }
    std::sort(listing.names.begin(), listing.names.end());
    if (ListingCache.size() > 256) ListingCache.clear();
    it = ListingCache.insert_or_assign(key, std::move(listing)).first;
  }
  for (const std::string& entry : it->second.names) {
    if (ascii_equal_nocase(entry, name)) return entry;
  }
  if (!raw.empty() && raw != name) {
    for (const std::string& entry : it->second.names) {
      if (sjis_equal_nocase(entry, raw)) return entry;
    }
  }
  return std::string();
}

std::string join_os(const std::string& base, const std::string& part) {
  if (base.empty()) return part;
  if (base.back() == '/') return base + part;
  return base + "/" + part;
}

bool has_high_bytes(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Open files

struct OpenFile {
  FILE* f = nullptr;
  bool in_use = false;
  bool writing = false;
  bool failed = false;
  int generation = 0;
  std::string temp;    // writing: the temporary file; empty for a FIFO or a device written in place
  std::string target;  // writing: the file it replaces
};

// The current folder when the process started.
std::string StartFolder = [] {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return std::string();
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}();

std::mutex FileMutex;
std::vector<OpenFile> OpenFiles;
// The paths resolved (and OS paths opened) since the start.
std::atomic<int64_t> DiskAccesses{0};
int64_t WriteFailureAfter = -1;
int64_t WrittenSinceOpen = 0;
// The error number of the last file operation that failed on this thread (0: none yet).
thread_local int LastFileErrno = 0;

// Keeps the error number of a failed operation (errno, or the given one when the failure is
// the layer's own) and gives back -1 or false for the caller to return.
int failed_with(int err) {
  LastFileErrno = err != 0 ? err : EIO;
  errno = LastFileErrno;  // for callers that read errno after a failed call
  return -1;
}

constexpr int kIndexBits = 16;
constexpr int kMaxFiles = 1 << kIndexBits;

OpenFile* lookup(int handle) {
  if (handle < 0) return nullptr;
  size_t index = static_cast<size_t>(handle & (kMaxFiles - 1));
  int generation = handle >> kIndexBits;
  if (index >= OpenFiles.size()) return nullptr;
  OpenFile& of = OpenFiles[index];
  if (!of.in_use || of.generation != generation) return nullptr;
  return &of;
}

int add_file(OpenFile of) {
  std::lock_guard<std::mutex> lock(FileMutex);
  for (size_t i = 0; i < OpenFiles.size(); ++i) {
    if (!OpenFiles[i].in_use) {
      of.generation = OpenFiles[i].generation;
      of.in_use = true;
      OpenFiles[i] = std::move(of);
      return static_cast<int>(i) | (OpenFiles[i].generation << kIndexBits);
    }
  }
  if (OpenFiles.size() >= static_cast<size_t>(kMaxFiles)) return -1;
  of.generation = 0;
  of.in_use = true;
  OpenFiles.push_back(std::move(of));
  return static_cast<int>(OpenFiles.size() - 1);
}

void free_slot(OpenFile& of) {
  of.f = nullptr;
  of.in_use = false;
  of.writing = false;
  of.failed = false;
  of.temp.clear();
  of.target.clear();
  of.generation = (of.generation + 1) & 0x7FFF;
}

mode_t process_umask() {
  static mode_t mask = [] {
    mode_t m = umask(022);
    umask(m);
    return m;
  }();
  return mask;
}

std::string parent_of(const std::string& os_path) {
  size_t slash = os_path.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return os_path.substr(0, slash);
}

void sync_folder(const std::string& dir) {
  int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Makes a new empty file of its own next to target, named "." + target's name (its first 200
// bytes) + ".tmp-" + six letters or digits: the form remove_leftover_temp_files knows. Its
// descriptor and name, or -1 (the error kept).
int make_temp_beside(const std::string& target, std::string& temp_name) {
  std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
  if (base.size() > 200) base.resize(200);
  temp_name = join_os(parent_of(target), "." + base + ".tmp-XXXXXX");
  const int fd = mkostemp(temp_name.data(), O_CLOEXEC);
  return fd < 0 ? failed_with(errno) : fd;
}

// Where a write to os_path goes. A symbolic link is followed to the file it finally names (which
// need not exist: a dangling link gets the file it names), so that the link stays a link; the
// temporary file lies beside that file. A FIFO or a device is written in place (direct): no
// temporary, no rename, since replacing it would put a plain file where the node was; it is
// opened by the name given, through any link (also one of /proc, as /dev/stdout, whose text names
// no file). So is a plain file that a link leads to but whose text does not name it. follow
// false: the name itself is the target (a link there is replaced, not followed). False (the error
// kept) for a folder, a socket or a chain of links that does not end.
bool find_write_target(const std::string& os_path, bool follow, std::string& target, bool& direct) {
  target = os_path;
  direct = false;
  struct stat st{};
  const bool there = (follow ? stat(os_path.c_str(), &st) : lstat(os_path.c_str(), &st)) == 0;
  if (there) {
    if (S_ISDIR(st.st_mode)) {
      failed_with(EISDIR);
      return false;
    }
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
      direct = true;
      return true;
    }
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      failed_with(ENXIO);  // a socket: nothing to write into
      return false;
    }
    if (!follow) return true;
  }
  // The links, one by one, to the name of the file at their end.
  for (int hops = 0;; ++hops) {
    struct stat at{};
    if (lstat(target.c_str(), &at) != 0) {
      if (errno != ENOENT) {
        failed_with(errno);
        return false;
      }
      if (!there) return true;  // a new file
      break;  // the text of a link that names no file, for a file that is there
    }
    if (!S_ISLNK(at.st_mode)) {
      if (!there || (at.st_dev == st.st_dev && at.st_ino == st.st_ino)) return true;
      break;
    }
    if (hops >= 40) {
      failed_with(ELOOP);
      return false;
    }
    std::string to(static_cast<size_t>(at.st_size > 0 ? at.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(target.c_str(), to.data(), to.size());
    if (n <= 0 || static_cast<size_t>(n) >= to.size()) {
      failed_with(n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG);
      return false;
    }
    to.resize(static_cast<size_t>(n));
    // A relative link names a file in the link's own folder.
    target = to[0] == '/' ? to : join_os(parent_of(target), to);
  }
  target = os_path;
  direct = true;
  return true;
}

// Opens a FIFO, a device or (see find_write_target) a plain file for writing in place (a FIFO
// waits for its reader, as a shell's redirection does).
FILE* open_direct(const std::string& target) {
  int fd;
  // The system ignores O_TRUNC for a FIFO and a device; a plain file is emptied first.
  do fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failed_with(errno);
    return nullptr;
  }
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    failed_with(errno);
    close(fd);
  }
  return f;
}

// Opens a temporary file next to target; returns the FILE* and its name.
FILE* open_temp_for(const std::string& target, std::string& temp_name) {
  std::string templ;
  int fd = make_temp_beside(target, templ);
  if (fd < 0) return nullptr;
  struct stat st{};
  mode_t mode = (0666 & ~process_umask());
  if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  fchmod(fd, mode);
  FILE* f = fdopen(fd, "w+b");
  if (!f) {
    failed_with(errno);
    close(fd);
    unlink(templ.c_str());
    return nullptr;
  }
  temp_name = templ;
  return f;
}

// Writes through the failure hook.
bool hooked_write(FILE* f, const void* data, size_t size) {
  if (WriteFailureAfter >= 0) {
    int64_t room = WriteFailureAfter - WrittenSinceOpen;
    if (room < static_cast<int64_t>(size)) {
      if (room > 0) fwrite(data, 1, static_cast<size_t>(room), f);
      WrittenSinceOpen = WriteFailureAfter;
      failed_with(ENOSPC);  // as a full disk would
      return false;
    }
  }
  if (size != 0 && fwrite(data, 1, size, f) != size) {
    failed_with(errno);
    return false;
  }
  WrittenSinceOpen += static_cast<int64_t>(size);
  return true;
}

// Finishes a temporary file: flush, fsync, close, rename over the target. On failure the
// temporary file is removed and the target left as it was.
// A write in place (temp empty) is only flushed and closed.
int commit_temp(FILE* f, bool ok, const std::string& temp, const std::string& target) {
  auto fail = [&ok] {
    failed_with(errno);
    ok = false;
  };
  if (temp.empty()) {
    if (ok && fflush(f) != 0) fail();
    if (fclose(f) != 0 && ok) fail();
    return ok ? 0 : -1;
  }
  if (ok && (fflush(f) != 0 || fsync(fileno(f)) != 0)) fail();
  if (fclose(f) != 0 && ok) fail();
  if (ok && rename(temp.c_str(), target.c_str()) != 0) fail();
  if (!ok) {
    unlink(temp.c_str());
    return -1;
  }
  sync_folder(parent_of(target));
  forget_listings();
  return 0;
}

}  // namespace

// -----------------------------------------------------------------------------------------------
// Resolver

bool is_confined_path(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  EnginePath p = parse_engine_path(path);
  if (p.absolute || p.drive || p.parts.empty()) return false;
  for (const std::string& part : p.parts) {
    if (part == "..") return false;
    if (sjis_find(part, ':') != std::string::npos) return false;
  }
  return true;
}

bool resolve_path(std::string_view path, std::string& os_path, int path_flags) {
  DiskAccesses.fetch_add(1, std::memory_order_relaxed);
  os_path.clear();
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  if ((path_flags & PATH_FROM_DATA) && !is_confined_path(path)) return false;
  EnginePath p = parse_engine_path(path);
  if (p.drive) return false;  // no drives here

  std::string base = p.absolute ? "/" : "";
  size_t first = 0;
  if (p.absolute) {
    // A folder handed out by get_current_folder maps back to its own OS path.
    std::lock_guard<std::mutex> lock(CacheMutex);
    size_t best = 0;
    for (const auto& known : KnownFolders) {
      const auto& kp = known.first;
      if (kp.size() <= best || kp.size() > p.parts.size()) continue;
      bool same = true;
      for (size_t i = 0; i < kp.size() && same; ++i) same = sjis_equal_nocase(kp[i], p.parts[i]);
      if (same) {
        best = kp.size();
        base = known.second;
      }
    }
    first = best;
  }

  bool exists_so_far = true;
  for (size_t i = first; i < p.parts.size(); ++i) {
    const std::string& part = p.parts[i];
    std::string name;
    if (!sjis_to_utf8_strict(part, name)) name = part;  // keep unconvertible bytes as they are
    if (part == "..") {
      base = join_os(base, "..");
      continue;
    }
    if (exists_so_far) {
      std::string exact = join_os(base, name);
      struct stat st{};
      if (lstat(exact.c_str(), &st) == 0) {
        base = exact;
        continue;
      }
      std::string found = find_entry(base, name, has_high_bytes(part) ? part : std::string());
      if (!found.empty()) {
        base = join_os(base, found);
        continue;
      }
      exists_so_far = false;
    }
    base = join_os(base, name);
  }
  if (base.empty()) base = ".";
  os_path = base;
  return true;
}

// -----------------------------------------------------------------------------------------------
// Folders

namespace {
// The game folder's name, "DORクヤ" in Shift-JIS.
constexpr const char* kGameFolderName = "DOR\x83\x4E\x83\x84";
}  // namespace

int enter_game_folder() { return set_current_folder(kGameFolderName); }

std::string game_folder_os_path() {
  std::string os;
  struct stat st{};
  if (!resolve_path(kGameFolderName, os) || stat(os.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      access(os.c_str(), X_OK) != 0)
    return ".";
  return os;
}

std::string get_current_folder() {
  std::vector<char> buf(4096);
  while (getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return "\\";
    buf.resize(buf.size() * 2);
  }
  std::string os(buf.data());
  std::vector<std::string> parts;
  std::string engine;
  size_t start = 1;
  while (start < os.size()) {
    size_t slash = os.find('/', start);
    if (slash == std::string::npos) slash = os.size();
    std::string part = utf8_to_sjis(std::string_view(os).substr(start, slash - start));
    parts.push_back(part);
    engine += "\\" + part;
    start = slash + 1;
  }
  if (engine.empty()) engine = "\\";
  std::lock_guard<std::mutex> lock(CacheMutex);
  bool known = false;
  for (auto& k : KnownFolders) {
    if (k.first == parts) {
      k.second = os;
      known = true;
    }
  }
  if (!known && !parts.empty()) KnownFolders.emplace_back(parts, os);
  return engine;
}

int set_current_folder(std::string_view path, int path_flags) {
  std::string os;
  if (!resolve_path(path, os, path_flags)) return -1;
  return chdir(os.c_str()) == 0 ? 0 : -1;
}

// -----------------------------------------------------------------------------------------------
// Whole-file operations

bool file_exists(std::string_view path, int path_flags) {
  std::string os;
  struct stat st{};
  return resolve_path(path, os, path_flags) && stat(os.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folder_exists(std::string_view path, int path_flags) {
  std::string os;
  struct stat st{};
  return resolve_path(path, os, path_flags) && stat(os.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int create_folder(std::string_view path, int path_flags) {
  std::string os;
  if (!resolve_path(path, os, path_flags)) return failed_with(EINVAL);
  if (mkdir(os.c_str(), 0777) != 0) return failed_with(errno);
  forget_listings();
  return 0;
}

int delete_file(std::string_view path, int path_flags) {
  std::string os;
  struct stat st{};
  if (!resolve_path(path, os, path_flags)) return failed_with(EINVAL);
  if (lstat(os.c_str(), &st) != 0) return failed_with(errno);
  if (S_ISDIR(st.st_mode)) return failed_with(EISDIR);
  if (unlink(os.c_str()) != 0) return failed_with(errno);
  forget_listings();
  return 0;
}

int rename_file(std::string_view from, std::string_view to, int path_flags) {
  std::string os_from, os_to;
  struct stat st{};
  if (!resolve_path(from, os_from, path_flags) || !resolve_path(to, os_to, path_flags)) return failed_with(EINVAL);
  if (lstat(os_from.c_str(), &st) != 0) return failed_with(errno);
  if (lstat(os_to.c_str(), &st) == 0) return failed_with(EEXIST);  // never replace a file
  int r = renameat2(AT_FDCWD, os_from.c_str(), AT_FDCWD, os_to.c_str(), RENAME_NOREPLACE);
  if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // File systems without the no-replace flag: a hard link fails when the target exists.
    if (link(os_from.c_str(), os_to.c_str()) != 0) return failed_with(errno);
    if (unlink(os_from.c_str()) != 0) {
      const int err = errno;
      unlink(os_to.c_str());
      return failed_with(err);
    }
    r = 0;
  }
  if (r != 0) return failed_with(errno);
  forget_listings();
  return 0;
}

int move_file_aside(std::string_view path, std::string& aside_name, int path_flags) {
  aside_name.clear();
  std::string os;
  struct stat st{};
  if (!resolve_path(path, os, path_flags)) return failed_with(EINVAL);
  if (lstat(os.c_str(), &st) != 0) return failed_with(errno);
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return failed_with(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  // The name is made ours first; the rename then replaces the empty file made with it.
  std::string aside;
  const int fd = make_temp_beside(os, aside);
  if (fd < 0) return -1;
  close(fd);
  if (rename(os.c_str(), aside.c_str()) != 0) {
    const int err = errno;
    unlink(aside.c_str());
    return failed_with(err);
  }
  forget_listings();
  aside_name = utf8_to_sjis(std::string_view(aside).substr(aside.rfind('/') + 1));
  return 0;
}

int copy_file(std::string_view from, std::string_view to, int path_flags) {
  int in = file_open_read(from, path_flags);
  if (in < 0) return -1;
  int out = file_open_write(to, path_flags);
  if (out < 0) {
    file_close(in);
    return -1;
  }
  std::vector<char> buf(1 << 16);
  bool ok = true;
  for (;;) {
    int64_t n = file_read(in, buf.data(), static_cast<int64_t>(buf.size()));
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (file_write(out, buf.data(), n) != n) {
      ok = false;
      break;
    }
  }
  file_close(in);
  if (!ok) {
    file_discard(out);
    return -1;
  }
  return file_close(out);
}

int get_file_time(std::string_view path, int64_t* out_ns, int path_flags) {
  std::string os;
  struct stat st{};
  if (!resolve_path(path, os, path_flags) || stat(os.c_str(), &st) != 0) return -1;
  if (out_ns) *out_ns = mtime_of(st);
  return 0;
}

int get_file_dos_time(std::string_view path, int path_flags) {
  std::string os;
  struct stat st{};
  if (!resolve_path(path, os, path_flags) || stat(os.c_str(), &st) != 0) return -1;
  time_t t = st.st_mtim.tv_sec;
  tm local{};
  localtime_r(&t, &local);
  int year = std::clamp(local.tm_year + 1900 - 1980, 0, 127);
  uint32_t packed = (static_cast<uint32_t>(year) << 25) | (static_cast<uint32_t>(local.tm_mon + 1) << 21) |
                    (static_cast<uint32_t>(local.tm_mday) << 16) | (static_cast<uint32_t>(local.tm_hour) << 11) |
                    (static_cast<uint32_t>(local.tm_min) << 5) | (static_cast<uint32_t>(local.tm_sec / 2));
  return static_cast<int>(packed);
}

int64_t get_file_size(std::string_view path, int path_flags) {
  std::string os;
  struct stat st{};
  if (!resolve_path(path, os, path_flags) || stat(os.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

int read_os_file(const std::string& os_path, std::string& out, int64_t max_bytes) {
  DiskAccesses.fetch_add(1, std::memory_order_relaxed);
  out.clear();
  int fd = open(os_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > max_bytes) {
    close(fd);
    return -1;
  }
  out.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  close(fd);
  return 0;
}

int read_whole_file(std::string_view path, std::string& out, int path_flags, int64_t max_bytes) {
  std::string os;
  out.clear();
  if (!resolve_path(path, os, path_flags)) return -1;
  return read_os_file(os, out, max_bytes);
}

int read_file_head(std::string_view path, std::string& out, int64_t max_bytes, int path_flags) {
  std::string os;
  out.clear();
  if (max_bytes < 0 || !resolve_path(path, os, path_flags)) return -1;
  int fd = open(os.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  out.resize(static_cast<size_t>(std::min<int64_t>(st.st_size, max_bytes)));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      out.clear();
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  close(fd);
  return 0;
}

int write_os_file_atomic(const std::string& os_path, const void* data, size_t size) {
  DiskAccesses.fetch_add(1, std::memory_order_relaxed);
  std::string target, temp;
  bool direct = false;
  if (!find_write_target(os_path, true, target, direct)) return -1;
  FILE* f = direct ? open_direct(target) : open_temp_for(target, temp);
  if (!f) return -1;
  WrittenSinceOpen = 0;
  bool ok = hooked_write(f, data, size);
  return commit_temp(f, ok, temp, target);
}

std::string os_write_place(const std::string& os_path) {
  std::string target;
  bool direct = false;
  // A folder or a chain of links that does not end is no place a write lands: the name stands.
  const int kept = LastFileErrno;
  if (!find_write_target(os_path, true, target, direct) || direct) target = os_path;
  LastFileErrno = kept;
  std::string head = target;
  if (head.empty() || head[0] != '/') {
    std::vector<char> buf(4096);
    while (getcwd(buf.data(), buf.size()) == nullptr) {
      if (errno != ERANGE || buf.size() > (1u << 20)) return target;
      buf.resize(buf.size() * 2);
    }
    head = join_os(buf.data(), head);
  }
  // The longest part that is there, without its links; the rest as given.
  std::string rest;
  for (;;) {
    if (char* real = realpath(head.c_str(), nullptr)) {
      std::string place = real;
      std::free(real);
      return place == "/" && !rest.empty() ? rest : place + rest;
    }
    const size_t slash = head.rfind('/');
    if (slash == std::string::npos || head == "/") return head + rest;
    rest = head.substr(slash) + rest;
    head = slash == 0 ? std::string("/") : head.substr(0, slash);
  }
}

std::vector<std::string> list_os_folder(const std::string& os_path) {
  std::vector<std::string> names;
  DIR* d = opendir(os_path.empty() ? "." : os_path.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

int os_path_kind(const std::string& os_path) {
  struct stat st{};
  if (stat(os_path.c_str(), &st) != 0) return 0;
  return S_ISREG(st.st_mode) ? 1 : S_ISDIR(st.st_mode) ? 2 : 3;
}

bool same_os_file(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int write_file_atomic(std::string_view path, const void* data, size_t size, int path_flags) {
  std::string os;
  if (!resolve_path(path, os, path_flags)) return failed_with(EINVAL);
  return write_os_file_atomic(os, data, size);
}

int write_file_atomic(std::string_view path, std::string_view bytes, int path_flags) {
  return write_file_atomic(path, bytes.data(), bytes.size(), path_flags);
}

namespace {

// The temporary files of atomic writes in the OS folder dir, for the targets that is_target
// accepts (as make_temp_beside names them: "." + target + ".tmp-" + the six characters of
// mkostemp). Their paths.
template <typename Accept>
std::vector<std::string> temp_files_in(const std::string& dir, const Accept& is_target) {
  static constexpr char kInfix[] = ".tmp-";
  constexpr size_t kInfixLen = sizeof kInfix - 1, kRandomLen = 6;
  std::vector<std::string> found;
  if (DIR* h = opendir(dir.empty() ? "." : dir.c_str())) {
    while (dirent* e = readdir(h)) {
      const std::string_view name(e->d_name);
      if (name.size() < 1 + 1 + kInfixLen + kRandomLen || name[0] != '.') continue;
      const size_t infix_at = name.size() - kRandomLen - kInfixLen;
      if (name.substr(infix_at, kInfixLen) != kInfix) continue;
      const std::string_view random = name.substr(name.size() - kRandomLen);
      if (!std::all_of(random.begin(), random.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
        continue;
      if (!is_target(name.substr(1, infix_at - 1))) continue;
      found.push_back(join_os(dir, std::string(name)));
    }
    closedir(h);
  }
  return found;
}

}  // namespace

int remove_leftover_temp_files(std::string_view folder, bool (*is_target)(std::string_view name), int path_flags) {
  std::string os;
  if (!is_target || !resolve_path(folder, os, path_flags)) return 0;
  std::vector<std::string> leftovers = temp_files_in(os, is_target);
  // A target that is a symbolic link was written beside the file the link finally names.
  if (DIR* h = opendir(os.c_str())) {
    std::vector<std::string> links;
    while (dirent* e = readdir(h)) {
      const std::string path = join_os(os, e->d_name);
      struct stat st{};
      if (is_target(e->d_name) && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) links.push_back(path);
    }
    closedir(h);
    const int kept_errno = LastFileErrno;
    for (const std::string& link : links) {
      std::string target;
      bool direct = false;
      if (!find_write_target(link, true, target, direct) || direct) continue;
      std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
      if (base.size() > 200) base.resize(200);
      for (std::string& t : temp_files_in(parent_of(target), [&](std::string_view name) { return name == base; }))
        if (std::find(leftovers.begin(), leftovers.end(), t) == leftovers.end()) leftovers.push_back(std::move(t));
    }
    LastFileErrno = kept_errno;  // a link that leads nowhere is no failure of the caller's
  }
  int removed = 0;
  for (const std::string& path : leftovers) {
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && unlink(path.c_str()) == 0)
      ++removed;
  }
  if (removed) forget_listings();
  return removed;
}

void set_write_failure_after(int64_t bytes) { WriteFailureAfter = bytes; }

int64_t disk_access_count() { return DiskAccesses.load(std::memory_order_relaxed); }

std::string file_error_reason() { return LastFileErrno != 0 ? std::string(std::strerror(LastFileErrno)) : std::string(); }

// -----------------------------------------------------------------------------------------------
// Open files

int file_open_read(std::string_view path, int path_flags) {
  std::string os;
  if (!resolve_path(path, os, path_flags)) return -1;
  struct stat st{};
  if (stat(os.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  FILE* f = std::fopen(os.c_str(), "rbe");
  if (!f) return -1;
  OpenFile of;
  of.f = f;
  int h = add_file(std::move(of));
  if (h < 0) std::fclose(f);
  return h;
}

int file_open_write(std::string_view path, int path_flags) {
  std::string os, target, temp;
  bool direct = false;
  if (!resolve_path(path, os, path_flags)) return failed_with(EINVAL);
  if (!find_write_target(os, (path_flags & PATH_OWN_NAME) == 0, target, direct)) return -1;
  FILE* f = direct ? open_direct(target) : open_temp_for(target, temp);
  if (!f) return -1;
  WrittenSinceOpen = 0;
  OpenFile of;
  of.f = f;
  of.writing = true;
  of.temp = temp;
  of.target = target;
  int h = add_file(std::move(of));
  if (h < 0) {
    std::fclose(f);
    if (!temp.empty()) unlink(temp.c_str());
  }
  return h;
}

int64_t file_read(int handle, void* buf, int64_t size) {
  std::lock_guard<std::mutex> lock(FileMutex);
  OpenFile* of = lookup(handle);
  if (!of || size < 0 || (size > 0 && !buf)) return -1;
  size_t n = std::fread(buf, 1, static_cast<size_t>(size), of->f);
  if (n == 0 && std::ferror(of->f)) return -1;
  return static_cast<int64_t>(n);
}

int64_t file_write(int handle, const void* buf, int64_t size) {
  std::lock_guard<std::mutex> lock(FileMutex);
  OpenFile* of = lookup(handle);
  if (!of || !of->writing || size < 0 || (size > 0 && !buf)) return -1;
  if (of->failed || !hooked_write(of->f, buf, static_cast<size_t>(size))) {
    of->failed = true;
    return -1;
  }
  return size;
}

int file_sync(int handle) {
  std::lock_guard<std::mutex> lock(FileMutex);
  OpenFile* of = lookup(handle);
  if (!of || !of->writing || of->failed) return -1;
  // A FIFO or a device written in place has no disk to sync to.
  if (std::fflush(of->f) != 0 || (!of->temp.empty() && fsync(fileno(of->f)) != 0)) {
    of->failed = true;
    return failed_with(errno);
  }
  return 0;
}

int file_seek(int handle, int64_t offset, int origin) {
  std::lock_guard<std::mutex> lock(FileMutex);
  OpenFile* of = lookup(handle);
  if (!of) return -1;
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  if (whence < 0) return -1;
  return fseeko(of->f, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
}

int64_t file_tell(int handle) {
  std::lock_guard<std::mutex> lock(FileMutex);
  OpenFile* of = lookup(handle);
  if (!of) return -1;
  return static_cast<int64_t>(ftello(of->f));
}

int64_t file_size(int handle) {
  std::lock_guard<std::mutex> lock(FileMutex);
  OpenFile* of = lookup(handle);
  if (!of) return -1;
  if (of->writing) std::fflush(of->f);
  struct stat st{};
  if (fstat(fileno(of->f), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int file_eof(int handle) {
  std::lock_guard<std::mutex> lock(FileMutex);
  OpenFile* of = lookup(handle);
  if (!of) return -1;
  off_t pos = ftello(of->f);
  struct stat st{};
  if (pos < 0 || fstat(fileno(of->f), &st) != 0) return std::feof(of->f) ? 1 : 0;
  return pos >= st.st_size ? 1 : 0;
}

int file_close(int handle) {
  OpenFile of;
  {
    std::lock_guard<std::mutex> lock(FileMutex);
    OpenFile* p = lookup(handle);
    if (!p) return -1;
    of = *p;
    free_slot(*p);
  }
  if (!of.writing) return std::fclose(of.f) == 0 ? 0 : -1;
  return commit_temp(of.f, !of.failed, of.temp, of.target);
}

void file_discard(int handle) {
  OpenFile of;
  {
    std::lock_guard<std::mutex> lock(FileMutex);
    OpenFile* p = lookup(handle);
    if (!p) return;
    of = *p;
    free_slot(*p);
  }
  std::fclose(of.f);
  if (of.writing && !of.temp.empty()) unlink(of.temp.c_str());
}

void reset_files() {
  std::vector<OpenFile> open;
  {
    std::lock_guard<std::mutex> lock(FileMutex);
    for (OpenFile& of : OpenFiles)
      if (of.in_use) {
        open.push_back(of);
        free_slot(of);
      }
    WriteFailureAfter = -1;
    WrittenSinceOpen = 0;
  }
  LastFileErrno = 0;
  for (OpenFile& of : open) {
    std::fclose(of.f);
    if (of.writing && !of.temp.empty()) unlink(of.temp.c_str());
  }
  {
    std::lock_guard<std::mutex> lock(CacheMutex);
    ListingCache.clear();
    KnownFolders.clear();
  }
  if (!StartFolder.empty()) (void)!chdir(StartFolder.c_str());
}
