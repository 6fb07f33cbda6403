#pragma once
// Writer of the game settings file "_CONFIG.VRO" from a readable text description, shared by
// `varo-tool config` and the tests.
//
// One assignment per line: `Name = value` for a field of the settings layout or a part of one (a
// list takes comma-separated values; `Name[i] = values` sets them from element i on, an element
// being one value, or one rectangle or pair of the names made of them, which are given whole), or
// `@OFFSET:TYPE = value` for any byte range (TYPE u8, i8, u16, i16, i32 or `text N`). Texts are
// UTF-8 (in double quotes or not) and stored as CP932. Blank lines and lines starting with '#' or
// ';' are skipped. A named value outside the range its field allows is refused. What the
// description leaves out keeps the defaults of an 800 x 600 game with a usable text window.
#include <string>

namespace vtool {

// The 4096 bytes of the default settings file.
std::string DefaultConfigBytes();
// Applies the description to bytes (4096 bytes). False with "line N: message" on the first error.
bool ApplyConfigDescription(const std::string& description, std::string& bytes, std::string& error);
// DefaultConfigBytes + ApplyConfigDescription.
bool BuildConfigFile(const std::string& description, std::string& bytes, std::string& error);
// Why the file at path (its bytes) is not a settings file the engine and the compiler read as
// `varo-tool config` writes it: a settings description (a text whose first line that is not
// blank or a comment is NAME = VALUE, without the zero bytes every settings file holds), or a
// file of another size than 4096 bytes. Empty for a file of 4096 bytes that is no description.
std::string SettingsFileProblem(const std::string& path, const std::string& bytes);
// What `varo-tool config --help` shows after the usage: the description's form and every name,
// grouped, with what it sets.
std::string ConfigDescriptionHelp();

}  // namespace vtool
