// varo-tool: the author tools, one subcommand each.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "script_tool.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: varo-tool COMMAND [ARGS...]\n");
    return 2;
  }
  std::vector<std::string> rest(argv + 2, argv + argc);
  if (std::strcmp(argv[1], "compile") == 0) return vtool::RunCompileTool(rest);
  if (std::strcmp(argv[1], "build") == 0) return vtool::RunBuildTool(rest);
  std::fprintf(stderr, "varo-tool: unknown command '%s'\n", argv[1]);
  return 2;
}
