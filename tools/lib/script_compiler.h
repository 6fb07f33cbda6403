#pragma once
// The script source compiler: turns Shift-JIS script sources and definition files into
// compiled scripts (the format of src/script/script_format.h).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vtool {

struct CompileOptions {
  // The settings file's page-length auto wait flag: a set flag writes no-op records in place of
  // the page waits after text lines; 2 also turns an empty line after a text line into a page wait.
  int auto_wait_from_page_length = 0;
  // Speaker brackets: 1 turns a line "【name】..." into ">name", 2 puts ">" before such a line.
  int speaker_bracket_mode = 0;
};

struct CompileError {
  int line = 0;          // 0-based source line
  std::string message;   // Shift-JIS
  bool fatal = false;    // the compiled file would be corrupt: it is not written
};

struct CompileOutput {
  std::string image;     // the whole compiled file
  int line_count = 0;    // lines of the source file
  std::vector<CompileError> errors;
  // What compiles as the engine reads it but most likely not as the author meant it (an
  // expression with characters it skips, an assignment that stores nothing, a level no command
  // gives a meaning): never fatal, and no reason to fail a build.
  std::vector<CompileError> warnings;
  bool failed() const {
    for (const auto& e : errors)
      if (e.fatal) return true;
    return false;
  }
};

class ScriptCompiler {
 public:
  CompileOptions options;

  // Reads the global definitions from the text of "_DEF" (its first line is ignored). Lines
  // "#NAME" + tab or blank + value define substitutions, applied in definition order.
  void SetGlobalDefinitions(const std::string& def_source);
  // Compiles one source text (Shift-JIS, CR LF or LF line ends).
  CompileOutput CompileScriptSource(const std::string& source);

 private:
  std::vector<std::pair<std::string, std::string>> global_defs_;
};

// Splits a text into lines as a string list does: LF, CR LF or CR alone (the old line ends)
// ends a line, and a final line end does not start another line.
std::vector<std::string> SplitSourceLines(const std::string& text);

// Whether a source line is one of the data-section markers ("#RULE_MAP_OLD", ...; blanks around
// it allowed). A file whose first line is one is a data file from its first line on.
bool IsDataMarkerLine(const std::string& line);

// Output path of a source: its path with the last character replaced by "CMP".
std::string CompiledPathFor(const std::string& source_path);

}  // namespace vtool
