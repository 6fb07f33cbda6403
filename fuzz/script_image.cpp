// Fuzz target: the compiled script loader and its check of the form the compiler writes (header,
// code size, the chain of records, string operands, label count and offsets, string table and
// label names), and the walks that follow a loaded image: label lookups and the re-find of a
// position by source line, and the source lines of a data file's strings.
//
// The input is a compiled script image.
#include <cstdint>
#include <string>
#include <vector>

#include "script/script_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParsedCompiledImage parsed;
  std::string why;
  const bool sound = ParseCompiledImage(data, size, parsed, &why);
  // A refused image always says what is wrong, and a sound one nothing.
  if (sound != why.empty()) __builtin_trap();
  if (sound) {
    const std::vector<int> lines = DataFileLineNumbers(parsed);
    if (lines.size() != parsed.strings.size()) __builtin_trap();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] < -1 || lines[i] > 0xFFFE + static_cast<int>(i)) __builtin_trap();
  }
  for (int context : {0, 1}) {
    if (LoadCompiledImage(context, data, size) != 0) continue;
    for (int n = 0; n < 3; ++n) ScriptString(context, n);
    if (!ScriptLabelNames[context].empty()) FindScriptLabel(context, ScriptLabelNames[context][0]);
  }
  if (!ScriptLabelNames[0].empty()) JumpToLabel(ScriptLabelNames[0].back());
  for (int line : {0, 1, 7, 100000}) SeekMainScriptToLine(line);
  return 0;
}
