#pragma once
// Helpers shared by the tests: a private temporary folder per test case. Linking this file also
// makes every test case start from ResetEngineState().
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Creates a fresh temporary folder and returns its path (UTF-8, no trailing slash). The folder
// and everything in it are removed when the test process ends.
std::string make_temp_dir(const char* tag = "varo");
// Writes bytes to a file, creating it; returns false on failure.
bool write_file(const std::string& path, const std::string& bytes);
// Reads a whole file; returns false when it cannot be read.
bool read_file(const std::string& path, std::string& out);
// A whole file, or the empty text when it cannot be read.
std::string read_or_empty(const std::string& path);
// How often piece stands in text, one after another (a line a program printed, say).
int count(const std::string& text, const std::string& piece);
// Runs a shell command in a folder, its standard output into the folder's ".out" and its
// standard error into ".err"; returns its exit status, -1 when it did not exit.
int shell_in(const std::string& dir, const std::string& cmd);

// Every entry under dir, by its path from dir, but those named in skip (a run's output files): a
// link by what it names (not followed), a plain file by its bytes, anything else by its kind. Two
// snapshots are equal when nothing in the folder changed.
std::map<std::string, std::string> folder_snapshot(const std::string& dir, const std::vector<std::string>& skip);

// Stops leak reports for the rest of this process. Window tests call it: the X and GL libraries
// that SDL loads and unloads keep blocks LeakSanitizer can no longer attribute to any module.
void ignore_system_library_leaks();

}  // namespace testsupport
