/*
 * Takes named, per-user, exclusive advisory locks so that only one open file holds each name at a
 * time. lock_folder picks the directory and create_instance_lock checks the name, then opens and
 * flocks the file without blocking. It keeps the descriptor in a slot table and returns a handle
 * made of the slot index plus a generation. Releasing a slot bumps its generation, so an old
 * handle to a reused slot is ignored. reset_instance_locks closes every lock and clears the folder
 * override.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

// Set by set_instance_lock_folder; while empty, lock_folder falls back to its search order.
std::string LockFolderOverride;

// Open lock files by handle; -1 marks a free slot. A handle is index + generation * 1024.
struct LockSlot {
  int fd = -1;
  int generation = 0;
};
// Holds at most 1024 slots, because a handle's index is recovered as handle % 1024.
std::vector<LockSlot> LockSlots;

// Folder of the lock files: the override, VARO_LOCK_DIR, $XDG_RUNTIME_DIR, or a private
// folder under /tmp owned by this user. Empty when none is usable.
std::string lock_folder() {
  if (!LockFolderOverride.empty()) return LockFolderOverride;
  const char* env = std::getenv("VARO_LOCK_DIR");
  if (env && *env) return env;
  env = std::getenv("XDG_RUNTIME_DIR");
  if (env && *env) {
    struct stat st{};
    // $XDG_RUNTIME_DIR is used only when it is a folder owned by this user.
    if (stat(env, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) return env;
  }
  std::string dir = "/tmp/varo-" + std::to_string(static_cast<unsigned long>(getuid()));
  // EEXIST is accepted here because the lstat check below verifies the existing entry.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  struct stat st{};
  // The folder must be a real folder of ours that nobody else can write to.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 0077) != 0) {
    return std::string();
  }
  return dir;
}

bool valid_name(const char* name) {
  if (!name || !*name) return false;
  for (const char* p = name; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
  }
  // No '/' is allowed, so the lock path always stays inside the lock folder.
  return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

int create_instance_lock(const char* name) {
  if (!valid_name(name)) return -1;
  std::string folder = lock_folder();
  if (folder.empty()) return -1;
  std::string path = folder + "/" + name + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // LOCK_NB makes a held lock fail at once instead of waiting.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  for (size_t i = 0; i < LockSlots.size(); ++i) {
    if (LockSlots[i].fd < 0) {
      LockSlots[i].fd = fd;
      // For example, slot 3 at generation 2 gives handle 3 + 2 * 1024 = 2051.
      return static_cast<int>(i) + LockSlots[i].generation * 1024;
    }
  }
  if (LockSlots.size() >= 1024) {
    close(fd);
    return -1;
  }
  LockSlots.push_back(LockSlot{fd, 0});
  return static_cast<int>(LockSlots.size() - 1);
}

void release_instance_lock(int handle) {
  if (handle < 0) return;
  // Handle 2051 decodes to index 3 and generation 2.
  size_t index = static_cast<size_t>(handle % 1024);
  int generation = handle / 1024;
  if (index >= LockSlots.size() || LockSlots[index].fd < 0 || LockSlots[index].generation != generation) return;
  flock(LockSlots[index].fd, LOCK_UN);
  close(LockSlots[index].fd);
  LockSlots[index].fd = -1;
  // The new generation makes earlier handles for this slot stale; wrapping at 2^20 keeps index +
  // generation * 1024 within int.
  LockSlots[index].generation = (LockSlots[index].generation + 1) % (1 << 20);
}

void set_instance_lock_folder(const std::string& folder) { LockFolderOverride = folder; }

void reset_instance_locks() {
  for (LockSlot& s : LockSlots)
    if (s.fd >= 0) {
      flock(s.fd, LOCK_UN);
      close(s.fd);
    }
  LockSlots.clear();
  LockFolderOverride.clear();
}
