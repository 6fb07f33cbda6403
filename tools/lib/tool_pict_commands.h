#pragma once
// Picture and kit-format archive commands of varo-tool.

namespace vtool {
// kit-archive [--version 0..6] [--compress] -o OUT.vro DIR
int RunKitArchiveCommand(int argc, char** argv);
// image IN.png -o OUT: encodes a picture (PNG, JPEG or BMP) in the engine's picture format
int RunImageCommand(int argc, char** argv);
}  // namespace vtool
