#pragma once
// The boot sequence between the kit set-up and the first frame.
#include <cstdint>
#include <string>
#include <vector>

#include "screens/save_load.h"  // SaveFolder

extern std::string BaseFolder;
extern std::vector<std::string> SpriteSetNames;
extern std::vector<std::string> BgSetNames;
// Set once boot has read the system save file: from then on the exit writes it back.
extern int BootSystemFileRead;
// The required file boot did not find when it ended with the missing-files message
// ("vr_scr.vro" or "_start"), else empty.
extern std::string BootMissingFile;
// What LoadSettings found wrong with "_CONFIG.VRO" (DescribeConfigFileProblems: another size than
// 4096 bytes, a value out of range): the file is read as 4096 bytes whatever its size and its
// values are used as they are; boot says each line once the error log is set up.
extern std::vector<std::string> SettingsFileProblems;
// The folders, set names and flags boot fills, back to program start.
void ResetBootState();

// Runs the boot steps; BootOk, BootQuit (a message was shown and QuitRequested is set) or
// BootKitFailed (the kit did not start; nothing was read).
int BootEngine();
// The set names of a definition list: every "#" line up to "#END" except the two rule lines.
std::vector<std::string> CollectSetNames(const std::vector<std::string>& definitions, const char* rule1,
                                         const char* rule2);
// Boot's messages (Shift-JIS).
const std::string& MissingFilesMessage();
const std::string& LeftShiftMessage();
// Random seed of a local date and time: day of the month x 86400 + hour x 3600 + minute x 60 +
// second.
uint32_t BootRandomSeed();
