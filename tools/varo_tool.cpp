// varo-tool: the author tools, one subcommand each.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config_writer.h"
#include "tool_commands.h"
#include "developer_build.h"
#include "script_tool.h"
#include "sound_writer.h"
#include "tool_pict_commands.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
  std::string (*details)() = nullptr;  // more of --help
};

const Command kCommands[] = {
    {"config", vtool::RunConfigCommand, "config DESCRIPTION -o _CONFIG.VRO", vtool::ConfigDescriptionHelp},
    {"archive", vtool::RunArchiveCommand,
     "archive --kind script|picture|music [--tag-base N] -o OUT.vro FILE..."},
    {"unpack", vtool::RunUnpackCommand, "unpack ARCHIVE -o DIR"},
    {"list", vtool::RunListCommand, "list ARCHIVE"},
    {"compile", vtool::RunCompileCommand, "compile [--utf8] [--defs _DEF.S] [--config _CONFIG.VRO] [-o DIR] SOURCE.S..."},
    {"build", vtool::RunBuildCommand,
     "build [--utf8] [--changed] [--defs _DEF.S] [--config _CONFIG.VRO] [--tag-base N] -o vr_scr.vro SOURCE.S..."},
    {"compose", vtool::RunComposeCommand, vtool::kComposeUsage},
    {"export-bg", vtool::RunExportBackgroundsCommand, vtool::kExportBackgroundsUsage},
    {"export-sprites", vtool::RunExportSpritesCommand, vtool::kExportSpritesUsage},
    {"kit-archive", vtool::RunKitArchiveCommand, vtool::kKitArchiveUsage},
    {"image", vtool::RunImageCommand, "image IN.png -o OUT"},
    {"wady", vtool::RunWadyCommand, "wady IN.wav -o OUT [--scale N] [--loop-start FRAME] [--loop-end FRAME]"},
};

void usage(FILE* to) {
  std::fprintf(to, "usage: varo-tool COMMAND [ARGS...]\ncommands:\n");
  for (const auto& c : kCommands) std::fprintf(to, "  varo-tool %s\n", c.usage);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    usage(stderr);
    return 2;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    usage(stdout);
    return 0;
  }
  for (const auto& c : kCommands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    // Any -h or --help among the arguments, wherever it appears, prints that command's usage and
    // details and returns before the handler runs, so a handler is never called with either flag.
    for (int i = 2; i < argc; ++i)
      if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
        std::printf("usage: varo-tool %s\n", c.usage);
        if (c.details) std::printf("%s", c.details().c_str());
        return 0;
      }
    // The handler gets argv shifted past the program and command names, so its argv[0] is the
    // first real argument; with none, it gets argc 0.
    return c.run(argc - 2, argv + 2);
  }
  // Reached only when no table entry matched argv[1].
  std::fprintf(stderr, "varo-tool: unknown command '%s'\n", argv[1]);
  usage(stderr);
  return 2;
}
