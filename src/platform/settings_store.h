#pragma once
// The per-user settings store (the engine's registry): one ini file, UTF-8, by default
// $XDG_CONFIG_HOME/varo/registry.ini ($HOME/.config when XDG_CONFIG_HOME is unset). The
// environment variable VARO_SETTINGS_FILE, or settings_set_file, names another file.
//
// A value is addressed by a key path ("Software\\Tarnwick"), a section ("VARO") and a name
// ("VR_LOG_INIT"), all Shift-JIS; the file's section header is the key path, "\" and the
// section: [Software\Tarnwick\VARO]. Names compare without regard to ASCII case. Key and
// section texts are never part of a file path. Integers are stored as decimal text. The file
// is read once and cached; every write rewrites it atomically.
//
// A file the store cannot read is never replaced, nor a file named for it (VARO_SETTINGS_FILE,
// settings_set_file) of which a line is not of the store's form: it may be another file named by
// mistake, a script or a picture. A line is of the form when it is blank, a comment (";" or "#"
// first), a section header "[...]", or NAME=VALUE under a header; the file is UTF-8 text. Its
// values are still read as far as its lines read. In the store's own file in the user's settings
// folder such a line is left out at the next write.
#include <string>
#include <string_view>

// Reads an integer. A missing value, a value that is not optional blanks, an optional sign and
// decimal digits (in int range), or an unreadable file gives def.
int settings_read_int(std::string_view key, std::string_view section, std::string_view name, int def);
// Reads a text (Shift-JIS). A missing value or an unreadable file gives def.
std::string settings_read_string(std::string_view key, std::string_view section, std::string_view name,
                                 std::string_view def);
// Writes a value and rewrites the file at once. 0 on success, -1 when the file could not be
// written (the stored value is kept in memory either way). A file that exists but cannot be
// read is never replaced: writes then return -1.
int settings_write_int(std::string_view key, std::string_view section, std::string_view name, int value);
int settings_write_string(std::string_view key, std::string_view section, std::string_view name,
                          std::string_view value);

// True when a write of the settings file failed since it was named (settings_set_file) or since
// program start; reason then receives the system's reason of the first one that failed (e.g. "No
// such file or directory"; for a file that exists but cannot be read, why it cannot be read).
bool settings_write_failed(std::string* reason = nullptr);

// Why the file at os_path cannot be the settings file, in words that follow its name: the
// system's reason it cannot be read ("Is a directory"), or "it is not a settings file: line 3 is
// neither a [section] header nor NAME=VALUE". "" when it can: it reads whole, or is empty, or is
// not there (it is made at the first write).
std::string settings_file_refusal(const std::string& os_path);

// Names the settings file (a UTF-8 OS path); "" goes back to the default location. Drops the
// cache so the next read loads the new file, and forgets a failed write of the file before.
void settings_set_file(const std::string& os_path);
// The settings file in use (UTF-8 OS path).
std::string settings_file_path();
// Drops the cache; the next read loads the file again.
void settings_reload();

// Program start for the settings store: nothing loaded, the default file.
void reset_settings_store();
