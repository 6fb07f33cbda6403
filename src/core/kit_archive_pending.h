/*
 * Opens files for binary reading and hands out int handles that index one process-wide table of
 * stdio streams. The read, seek, tell, size, eof and close calls look a handle up there and return
 * -1 for one outside the table or already closed. Each open appends, and closing only nulls the
 * entry, so handles are never reused.
 */
#pragma once
// Temporary: plain OS file access for the archive layer until the platform file module lands.
// Same shape as the platform's file_* functions (int handles, -1 for none).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kit_pending {

inline std::vector<std::FILE*>& files() {
  static std::vector<std::FILE*> table;
  return table;
}
inline int file_open_read(std::string_view path) {
  std::string p(path);
  // Backslashes become forward slashes, so a path written with backslash separators opens through
  // stdio.
  for (char& c : p)
    if (c == '\\') c = '/';
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return -1;
  files().push_back(f);
  return static_cast<int>(files().size() - 1);
}
inline std::FILE* get(int h) {
  return h >= 0 && static_cast<size_t>(h) < files().size() ? files()[h] : nullptr;
}
inline int64_t file_read(int h, void* buf, int64_t n) {
  std::FILE* f = get(h);
  if (!f || n < 0) return -1;
  return static_cast<int64_t>(std::fread(buf, 1, static_cast<size_t>(n), f));
}
inline int file_seek(int h, int64_t off, int origin) {
  std::FILE* f = get(h);
  if (!f) return -1;
  return fseeko(f, off, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END) == 0 ? 0 : -1;
}
inline int64_t file_tell(int h) {
  std::FILE* f = get(h);
  return f ? static_cast<int64_t>(ftello(f)) : -1;
}
inline int64_t file_size(int h) {
  std::FILE* f = get(h);
  if (!f) return -1;
  // The position is saved and restored around the seek to the end, so asking the size does not
  // move the read position.
  const off_t cur = ftello(f);
  fseeko(f, 0, SEEK_END);
  const off_t end = ftello(f);
  fseeko(f, cur, SEEK_SET);
  return end;
}
inline int file_eof(int h) {
  std::FILE* f = get(h);
  return f ? (std::feof(f) ? 1 : 0) : -1;
}
inline int file_close(int h) {
  std::FILE* f = get(h);
  if (!f) return -1;
  std::fclose(f);
  files()[h] = nullptr;
  return 0;
}

}  // namespace kit_pending
