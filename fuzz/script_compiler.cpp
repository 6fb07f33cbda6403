// Fuzz target: the script source compiler on arbitrary source text, with global definitions.
//
// The input is a source text; when it holds the line "#--DEF--", what follows that line is the
// text of "_DEF" (global definitions). A compile without fatal errors must give an image the
// engine's loader accepts, whose targets the build can walk. The whole input is also read as a
// source file the way the tools read one (as Shift-JIS with the check for UTF-8 text, and as
// UTF-8 with the search for the first byte or character that does not convert), and as a
// compiled file a build packs as it is (build --changed).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "script/script_context.h"
#include "script_compiler.h"
#include "script_targets.h"
#include "script_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::FILE* f = std::fopen("source.s", "wb");
    if (f == nullptr) return 0;
    const bool whole = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    for (bool utf8 : {false, true}) {
      std::string text;
      std::vector<vtool::FileNote> notes;
      if (whole && !vtool::ReadScriptSourceFile("source.s", utf8, text, &notes) && notes.empty()) {
        std::fprintf(stderr, "a source that cannot be read gave no reason\n");
        std::abort();
      }
    }
  }
  std::string source, defs;
  fuzzsupport::split_input(data, size, "\n#--DEF--\n", source, defs);
  vtool::ScriptCompiler compiler;
  compiler.options.auto_wait_from_page_length = size > 0 ? data[0] % 3 : 0;
  compiler.options.speaker_bracket_mode = size > 1 ? data[1] % 3 : 0;
  if (!defs.empty()) compiler.SetGlobalDefinitions(defs);
  vtool::CompileOutput out = compiler.CompileScriptSource(source);
  if (!out.failed()) {
    ParsedCompiledImage parsed;
    std::string why;
    if (!ParseCompiledImage(reinterpret_cast<const uint8_t*>(out.image.data()), out.image.size(), parsed, &why)) {
      std::fprintf(stderr, "the compiler wrote an image the loader refuses (%zu bytes): %s\n", out.image.size(),
                   why.c_str());
      std::abort();
    }
    const std::string raw(reinterpret_cast<const char*>(data), size);
    vtool::CheckScriptTargets({{"SOURCE", out.image, 0}, {"OTHER", raw, 0}});
  }
  return 0;
}
