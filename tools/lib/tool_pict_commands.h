#pragma once
// Picture and kit-format archive commands of varo-tool.

namespace vtool {
// kit-archive [--version 0..6] [--compress] -o OUT.vro DIR
int RunKitArchiveCommand(int argc, char** argv);
}  // namespace vtool
