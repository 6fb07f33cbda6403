#pragma once
// Shared helpers of the author tools.
#include <string>
#include <vector>

namespace vtool {
// Reads a whole file; false when it cannot be read.
bool read_whole_file(const std::string& path, std::string& out);
// Writes a tool's output file whole (replaced atomically: a failed write leaves an older file as
// it was). False with "cannot write PATH: REASON" in error, the reason the system gave.
bool write_output_file(const std::string& path, const std::string& bytes, std::string& error);
// "WHAT: REASON" after a file operation of the platform layer failed, with the reason the system
// gave it (WHAT alone when there is none).
std::string with_file_error_reason(const std::string& what);
// "cannot write PATH: REASON", as with_file_error_reason; "cannot write PATH: it is a folder, not
// a file" when a folder is in its place.
std::string cannot_write(const std::string& path);
// Two inputs of a packer that give one member name (inputs[i] gives members[i], a name in the form
// the engine matches: upper-cased, UTF-8): the engine would find only the first, so the later
// file could never show. "A and B both make the member NAME" (or "A is given twice: ...") for
// the first such pair, empty when every member name is its own.
std::string SameMemberProblem(const std::vector<std::string>& inputs, const std::vector<std::string>& members);
// Makes the folder PATH (its parent must exist) unless it is one already. False with "cannot make
// the folder PATH: REASON" in error.
bool make_output_folder(const std::string& path, std::string& error);
}  // namespace vtool
