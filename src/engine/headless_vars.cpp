#include "engine/headless_vars.h"

#include <cstdio>

#include "script/script_vars.h"

int WriteVariableDump(const std::string& utf8_path) {
  std::string out = FormatNonzeroVariables();
  FILE* f = std::fopen(utf8_path.c_str(), "wb");
  if (!f) return -1;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : -1;
}
