#pragma once
// Shared helpers of the author tools.
#include <string>
#include <vector>

#include "core/game_files.h"

namespace vtool {
// Reads a whole file; false when it cannot be read (read_input_file without the reason).
bool read_whole_file(const std::string& path, std::string& out);
// Reads a whole input file of a command: a plain file, or one a symbolic link names. False with
// why in reason: "it is a folder, not a file", "it is not a plain file" (a FIFO, a device, a
// socket: nothing the tools read), or the reason the system gave ("No such file or directory").
bool read_input_file(const std::string& path, std::string& out, std::string& reason);
// The check of read_input_file without the reading: true for a plain file that opens for reading.
bool check_input_file(const std::string& path, std::string& reason);
// "cannot read PATH: REASON".
std::string cannot_read(const std::string& path, const std::string& reason);

// A file a command reads and what it is to the command ("the description", "a member", "a
// source"), for the check that no output is one of them (SameFileAs, core/game_files.h).
using ToolInput = RoleFile;
// The check every command makes before it writes: when output is one of inputs, prints
// "TOOL: ... : nothing written" (tool: the command's prefix, "varo-tool config") and returns true.
bool RefuseOutputAmongInputs(const std::string& tool, const std::string& output, const std::vector<ToolInput>& inputs,
                             const std::string& output_role = "the output");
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
// Why a file cannot give a member (or a folder of one) its name: the engine names its files in
// Shift-JIS, and a name that has no Shift-JIS form (an emoji, a character of no Japanese code
// page, bytes that are no UTF-8) would be packed as "?". "FILE: its name has no Shift-JIS form
// (...): rename the file" (advice: what to do instead), naming the file as given; empty when
// name (UTF-8) converts.
std::string NoShiftJisNameProblem(const std::string& file, const std::string& name,
                                  const std::string& advice = "rename the file");
// A member name (UTF-8) that no script can name: the compiler drops blanks and tabs from a
// command's operands, "," and ":" separate them and ";;" begins a comment, so a command that
// names "BG 03" looks up BG03. "no script can name it: a command that names it reads READ (WHY)"
// for such a name (a definition file's fields keep their inner blanks, so the member may be meant
// for one: the packers warn, and pack it), empty for a name a script can give.
std::string ScriptNameProblem(const std::string& member);
// Makes the folder PATH (its parent must exist) unless it is one already. False with "cannot make
// the folder PATH: REASON" in error.
bool make_output_folder(const std::string& path, std::string& error);
}  // namespace vtool
