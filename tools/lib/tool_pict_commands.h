#pragma once
#include <string>
// Picture and kit-format archive commands of varo-tool.

namespace vtool {
// kit-archive packs a folder into an archive of one of the versions the engine reads.
inline constexpr const char* kKitArchiveUsage = "kit-archive [--version 0..6] [--compress] -o OUT.vro DIR";
int RunKitArchiveCommand(int argc, char** argv);
// image IN.png -o OUT: encodes a picture (PNG, JPEG or BMP) in the engine's picture format
int RunImageCommand(int argc, char** argv);
// Unpacks a kit-format archive into a folder (sub-folders made as needed, names converted to
// UTF-8). -1 when the file is not a kit-format archive, 0 done, 1 when a member failed.
int UnpackKitArchive(const std::string& archive, const std::string& dir);
// Lists a kit-format archive's members (path, size, stored size) on standard output.
// -1 when the file is not a kit-format archive, else the exit status.
int ListKitArchive(const std::string& archive);
}  // namespace vtool
