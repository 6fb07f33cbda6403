/*
 * Dumps each nonzero S variable (0..999), then each nonzero G variable (0..99), as lines like "S12
 * 5"; returns 0, or -1 if opening, writing or closing fails.
 */
#include "core/headless_vars.h"

#include <cstdio>

#include "script/script_context.h"
#include "script/script_interp.h"
#include "script/script_vars.h"

int WriteVariableDump(const std::string& utf8_path) {
  std::string out;
  char line[64];
  for (int i = 0; i < 1000; ++i)
    if (SysVar[i] != 0) {
      std::snprintf(line, sizeof line, "S%d %d\n", i, SysVar[i]);
      out += line;
    }
  for (int i = 0; i < 100; ++i)
    if (VarG[i] != 0) {
      std::snprintf(line, sizeof line, "G%d %d\n", i, VarG[i]);
      out += line;
    }
  FILE* f = std::fopen(utf8_path.c_str(), "wb");
  if (!f) return -1;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // Closes the file even after a short write, so the handle is released either way.
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : -1;
}
