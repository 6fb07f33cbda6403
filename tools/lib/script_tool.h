#pragma once
// The script subcommands of varo-tool: "compile" and "build".
#include <string>
#include <vector>

#include "script_compiler.h"

namespace vtool {

// A message of the tools about a file that is not the compiler's: printed "FILE:LINE: text",
// or "FILE: text" without a line. A warning does not fail the command.
struct FileNote {
  int line = -1;  // 0-based, -1 none
  std::string text;  // UTF-8
  bool warning = false;
};

// Whether a text an author saved is UTF-16: a byte-order mark FF FE or FE FF, or a NUL byte
// (which neither Shift-JIS nor UTF-8 text holds, and which every ASCII character of UTF-16 text
// brings). note then names the encoding, or the line and byte of the first NUL, and ends with
// readable, what the tool reads instead.
bool FindUtf16Text(const std::string& text, const std::string& readable, FileNote& note);
// Drops a UTF-8 byte-order mark (EF BB BF) from the start of a text.
void DropUtf8ByteOrderMark(std::string& text);
// Where a UTF-8 text does not convert to Shift-JIS, with its line: the first byte that starts no
// UTF-8 sequence ("byte N of the line (0xXX) is not UTF-8: " + not_utf8, which asks whether the
// file is Shift-JIS and says what to do then), or the first character Shift-JIS cannot hold ("the
// character C (U+XXXX) has no Shift-JIS form"). False when there is none.
bool FindUtf8Problem(const std::string& text, const std::string& not_utf8, FileNote& note);

// Compiles one source file to out_path. mode 1 skips when out_path exists and is not older than
// the source; mode 2 always compiles. utf8: the source is UTF-8 and is converted first.
// Returns 0 written, 1 not written (skipped, unreadable, or an error that would corrupt the
// file). The compiler's errors are added to errors; why the source could not be read, the
// warnings of reading it and the compiler's warnings (UTF-8), to notes.
int CompileScriptFile(ScriptCompiler& compiler, const std::string& source_path, const std::string& out_path,
                      int mode, bool utf8, std::vector<CompileError>* errors, std::vector<FileNote>* notes = nullptr);

// Reads a source file as Shift-JIS (converting from UTF-8 when utf8 is set); false when it
// cannot be read or converted, or is UTF-16 text (a byte-order mark FF FE or FE FF, or a NUL
// byte anywhere) in either mode. notes gets why (the encoding, or the line and byte of the first
// NUL or of the first sequence that is not UTF-8, or the character that has no Shift-JIS form)
// and, for a file read as Shift-JIS that is UTF-8 text, a warning naming its first line with a
// multi-byte character.
bool ReadScriptSourceFile(const std::string& path, bool utf8, std::string& out, std::vector<FileNote>* notes = nullptr);

// varo-tool compile [--utf8] [--defs _DEF.S] [--config _CONFIG.VRO] [-o DIR] SOURCE.S...
// (--config takes the page-length auto wait and the speaker bracket mode from the settings file)
int RunCompileCommand(int argc, char** argv);
// varo-tool build [--utf8] [--changed] [--defs _DEF.S] [--config _CONFIG.VRO] [--tag-base N] -o vr_scr.vro SOURCE.S...
// --changed keeps each source's compiled file beside it (SOURCE.CMP) and compiles it again only
// when it is missing, older than the source, or made from other inputs (the definitions, the
// settings file's compiler options, --utf8): a stamp "SOURCE.CMP.stamp" records them. The
// archive is then the one a whole build makes.
int RunBuildCommand(int argc, char** argv);

}  // namespace vtool
