// varo-tool: the author tools, one subcommand each.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: varo-tool COMMAND [ARGS...]\n");
    return 2;
  }
  std::fprintf(stderr, "varo-tool: unknown command '%s'\n", argv[1]);
  return 2;
}
