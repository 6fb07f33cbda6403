/*
 * Keeps text as a vector of lines. split_lines breaks text at CR, LF or CR LF, and join_lines_crlf
 * puts CR LF after every line. Loading and saving go through read_whole_file and
 * write_file_atomic, and a lookup compares each line with sjis_equal_nocase and returns the first
 * match's index.
 */
#include "platform/string_list.h"

#include "platform/files.h"
#include "platform/sjis.h"

int string_list_index_of(const StringList& list, std::string_view text) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (sjis_equal_nocase(list[i], text)) return static_cast<int>(i);
  }
  return -1;
}

StringList split_lines(std::string_view text) {
  StringList lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // CR and LF are single bytes that no trail byte equals (trail bytes start at 0x40).
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // A CR directly followed by LF counts as one line end, so "a\r\nb" gives "a","b" rather than
      // "a","","b".
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // When the text ends in a line end, start equals the size here, so no empty last line is added.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string join_lines_crlf(const StringList& list) {
  std::string out;
  for (const std::string& line : list) {
    out += line;
    out += "\r\n";
  }
  return out;
}

int load_string_list(std::string_view path, StringList& out, int path_flags) {
  std::string text;
  // out is cleared before the read, so a failed read leaves it empty rather than holding the
  // caller's old lines.
  out.clear();
  if (read_whole_file(path, text, path_flags) != 0) return -1;
  out = split_lines(text);
  return 0;
}

int save_string_list(std::string_view path, const StringList& list, int path_flags) {
  return write_file_atomic(path, join_lines_crlf(list), path_flags);
}
