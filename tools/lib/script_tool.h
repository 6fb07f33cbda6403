#pragma once
// The script subcommands of varo-tool: "compile" and "build".
#include <string>
#include <vector>

#include "script_compiler.h"

namespace vtool {

// Compiles one source file to out_path. mode 1 skips when out_path exists and is not older than
// the source; mode 2 always compiles. utf8: the source is UTF-8 and is converted first.
// Returns 0 written, 1 not written (skipped, unreadable, or an error that would corrupt the
// file). Messages are added to errors.
int CompileScriptFile(ScriptCompiler& compiler, const std::string& source_path, const std::string& out_path,
                      int mode, bool utf8, std::vector<CompileError>* errors, std::string* read_error = nullptr);

// Reads a source file as Shift-JIS (converting from UTF-8 when utf8 is set); false when it
// cannot be read or converted.
bool ReadScriptSourceFile(const std::string& path, bool utf8, std::string& out);

// varo-tool compile [--utf8] [--defs _DEF.S] [--config _CONFIG.VRO] [-o DIR] SOURCE.S...
// (--config takes the page-length auto wait and the speaker bracket mode from the settings file)
int RunCompileCommand(int argc, char** argv);
// varo-tool build [--utf8] [--changed] [--defs _DEF.S] [--config _CONFIG.VRO] [--tag-base N] -o vr_scr.vro SOURCE.S...
// --changed compiles each source to its compiled file beside it (SOURCE.CMP) only when that file
// is missing or older than the source, and packs the compiled files.
int RunBuildCommand(int argc, char** argv);

}  // namespace vtool
