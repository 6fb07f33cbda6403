#pragma once
// String lists: vectors of Shift-JIS lines with the lookups and the line files the engine uses.
#include <string>
#include <string_view>
#include <vector>

using StringList = std::vector<std::string>;

// Index of the first line equal to text without regard to ASCII case; -1 when none.
int string_list_index_of(const StringList& list, std::string_view text);

// Splits text into lines ended by CR, LF or CR LF; a last line without an end is kept, an
// empty text gives no lines.
StringList split_lines(std::string_view text);
// Joins lines, each followed by CR LF.
std::string join_lines_crlf(const StringList& list);

// Loads a line file (engine path, see files.h; path_flags as there). 0 done, -1 not readable.
int load_string_list(std::string_view path, StringList& out, int path_flags = 0);
// Writes every line followed by CR LF, replacing the file atomically. 0 done, -1 failed.
int save_string_list(std::string_view path, const StringList& list, int path_flags = 0);
