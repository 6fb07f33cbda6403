#pragma once
// Paths and files.
//
// Engine paths are Shift-JIS texts with "\" (or "/") separators, as the engine builds them:
// "vr_cv\A01.ogg", "save\save01.sav", or absolute forms that start with a separator (the
// folder get_current_folder returned, e.g. "\home\pat\game\save"). One resolver turns an
// engine path into an OS path: separators become "/", each component is converted to UTF-8
// and matched against the entries of its folder without regard to ASCII letter case (exact
// match first). Components that do not exist yet keep the case given.
//
// Names that come from game data, scripts, save files or dropped files are passed with
// PATH_FROM_DATA: they must stay inside the current (game) folder, so absolute paths, drive
// names ("C:"), components holding ":" and ".." components are refused and every operation
// on them fails. There are no drives on this platform: engine paths with a drive fail too.
//
// Results: 0 success, -1 failure, unless said otherwise. Nothing here throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Flags of engine-facing path arguments.
enum PathFlags : int {
  PATH_ENGINE = 0,     // built by the engine itself
  PATH_FROM_DATA = 1,  // from game data, a script, a save file or a dropped file: confined
  PATH_OWN_NAME = 2,   // file_open_write: the name itself is replaced, a symbolic link there too
};

// Resolves an engine path to an OS path (UTF-8, relative paths stay relative to the current
// folder). False when the path is refused or empty.
bool resolve_path(std::string_view path, std::string& os_path, int path_flags = PATH_ENGINE);
// True when a name passes the confinement rule (relative, no drive, no "..", not empty).
bool is_confined_path(std::string_view path);

// The game folder: tries to make "DORクヤ" (relative to the current folder) the current
// folder; stays where it is when that fails. 0 when the folder was entered, -1 when not.
int enter_game_folder();
// The folder enter_game_folder enters, as an OS path relative to the current folder ("DORクヤ" as
// the disk writes its name), or "." when it would stay where it is.
std::string game_folder_os_path();

// Current folder in engine form: Shift-JIS, "\" separators, starting with "\" (no trailing
// separator except for the root). Paths built from it resolve back to the same folder even
// where its OS name has no Shift-JIS form.
std::string get_current_folder();
// Makes a folder the current folder. 0 done, -1 failed (nothing changes).
int set_current_folder(std::string_view path, int path_flags = PATH_ENGINE);

// True when a regular file exists (false for folders).
bool file_exists(std::string_view path, int path_flags = PATH_ENGINE);
// True when a folder exists.
bool folder_exists(std::string_view path, int path_flags = PATH_ENGINE);
// Creates one folder. 0 made, -1 failed or already there.
int create_folder(std::string_view path, int path_flags = PATH_ENGINE);
// Deletes a regular file. 0 done, -1 failed.
int delete_file(std::string_view path, int path_flags = PATH_ENGINE);
// Renames a file; refuses (-1) when the target exists, under any letter case.
int rename_file(std::string_view from, std::string_view to, int path_flags = PATH_ENGINE);
// Moves a regular file (or a symbolic link, itself) to a new name of its own in the same folder, "." + its name + ".tmp-" +
// six letters or digits: the form of the temporary files of atomic writes, which
// remove_leftover_temp_files removes when a crash leaves one. For a file kept only until what
// replaces it is in place. aside_name receives the new name (the last component alone, to join
// to the folder's engine path). 0 done, -1 failed (nothing moved).
int move_file_aside(std::string_view path, std::string& aside_name, int path_flags = PATH_ENGINE);
// Copies a file, replacing the target atomically when it exists. 0 done, -1 failed.
int copy_file(std::string_view from, std::string_view to, int path_flags = PATH_ENGINE);
// Modification time of a file in nanoseconds since 1970 (UTC). 0 done, -1 no such file.
int get_file_time(std::string_view path, int64_t* out_ns, int path_flags = PATH_ENGINE);
// Modification time as a packed local date and time (bits 25-31 year - 1980, 21-24 month,
// 16-20 day, 11-15 hour, 5-10 minute, 0-4 second / 2). -1 when there is no such file.
int get_file_dos_time(std::string_view path, int path_flags = PATH_ENGINE);
// Size of a file in bytes, -1 when there is no such file.
int64_t get_file_size(std::string_view path, int path_flags = PATH_ENGINE);

// Reads the first bytes of a file, at most max_bytes (a longer file gives its first max_bytes).
// 0 done, -1 no such file or a read error.
int read_file_head(std::string_view path, std::string& out, int64_t max_bytes, int path_flags = PATH_ENGINE);
// Reads a whole file (at most max_bytes; a larger file fails). 0 done, -1 failed.
int read_whole_file(std::string_view path, std::string& out, int path_flags = PATH_ENGINE,
                    int64_t max_bytes = INT64_C(1) << 31);
// Replaces a file atomically: writes a temporary file in the same folder, flushes, fsyncs and
// renames it over the target. After a failure the old file is whole. 0 done, -1 failed.
//
// What bears the name is kept for what it is: a symbolic link is followed to the file it finally
// names (a dangling one to the file it names, which is made) and that file is replaced, the
// temporary lying beside it, so the link stays a link; a FIFO or a device (character or block) is
// written in place, with no temporary and no rename (a write that fails there fails with the
// system's reason, as "No space left on device" of /dev/full); a folder is refused (EISDIR). Every
// writer of this layer (file_open_write, copy_file, write_os_file_atomic) does the same.
int write_file_atomic(std::string_view path, const void* data, size_t size, int path_flags = PATH_ENGINE);
int write_file_atomic(std::string_view path, std::string_view bytes, int path_flags = PATH_ENGINE);

// Open files. Handles are ints >= 0, -1 for none; a closed handle is rejected by every later
// call and never reused for another file.
//
// file_open_read opens an existing file for reading (buffered, 64-bit positions).
// file_open_write starts replacing a file: bytes go to a temporary file in the same folder;
// file_close makes it the file atomically (0) or, when any write failed, removes it and keeps
// the old file (-1). file_discard drops a write without touching the old file. Links, FIFOs and
// devices as write_file_atomic says; with PATH_OWN_NAME in path_flags a link is not followed
// but replaced by the new file (for a name whose old file moves away before the close, as the
// rotation of a save page moves its files, links among them, one slot on).
int file_open_read(std::string_view path, int path_flags = PATH_ENGINE);
int file_open_write(std::string_view path, int path_flags = PATH_ENGINE);
// Bytes read (0 at the end), -1 on error.
int64_t file_read(int handle, void* buf, int64_t size);
// Bytes written (all or -1).
int64_t file_write(int handle, const void* buf, int64_t size);
// Puts what was written so far on the disk (flush and fsync of the temporary file) without
// replacing the target yet: file_close then only renames it (a FIFO or a device written in place
// is only flushed). 0 done, -1 failed (the write is
// then failed: file_close keeps the old file).
int file_sync(int handle);
// origin: 0 from the start, 1 from the current position, 2 from the end. 0 done, -1 failed.
int file_seek(int handle, int64_t offset, int origin);
int64_t file_tell(int handle);
int64_t file_size(int handle);
// 1 at the end of the file, 0 not, -1 bad handle.
int file_eof(int handle);
int file_close(int handle);
void file_discard(int handle);

// Removes the temporary files that atomic writes in a folder left behind when the process died
// between writing and renaming: regular files (or symbolic links, as move_file_aside leaves them)
// named "." + target + ".tmp-" + six letters or digits, for the targets that is_target accepts
// (given the target's name as on disk). A target that is a symbolic link was written beside the
// file it finally names: the temporaries of that file's name are removed there too. Nothing else
// is touched. Returns the number of files removed.
int remove_leftover_temp_files(std::string_view folder, bool (*is_target)(std::string_view name),
                               int path_flags = PATH_ENGINE);

// Test hook: the next atomic writes fail after this many bytes were written to the temporary
// file (-1 turns it off), as on a full disk. Used to prove that a failed write leaves the old
// file whole.
void set_write_failure_after(int64_t bytes);

// How often the program has gone to the disk since it started: every open, look-up, read or
// write of a file resolves its path, and each resolution counts one. The game step weighs the
// script instructions that went to the disk with it.
int64_t disk_access_count();

// The system's reason why the last file operation of this thread that failed did so (the text of
// its error number, e.g. "No space left on device"); empty when none failed since the start.
std::string file_error_reason();

// Platform-side form of the same operations on OS paths (UTF-8), used by the settings store
// and tools; no case resolution.
int write_os_file_atomic(const std::string& os_path, const void* data, size_t size);
int read_os_file(const std::string& os_path, std::string& out, int64_t max_bytes = INT64_C(1) << 31);

// Where a write to os_path lands: a symbolic link followed as the writers above follow it, as an
// absolute path whose folders that are there are named without links, "." or ".." (the part not
// there yet keeps the names given). For the check that an output does not go where another
// writer writes.
std::string os_write_place(const std::string& os_path);
// The names of a folder's entries as the disk writes them, "." and ".." left out; none when the
// folder cannot be read.
std::vector<std::string> list_os_folder(const std::string& os_path);
// What an OS path names, links followed: 0 nothing, 1 a plain file, 2 a folder, 3 anything else (a
// FIFO, a device, a socket).
int os_path_kind(const std::string& os_path);
// Whether two OS paths name one file: the same device and inode, links followed (so a hard link
// too). False when either is not there.
bool same_os_file(const std::string& a, const std::string& b);

// Program start for the file layer: every open file closed (files being written are dropped,
// the files they replace left whole), the caches and the write-failure switch cleared, and the
// folder the process started in made current again.
void reset_files();
