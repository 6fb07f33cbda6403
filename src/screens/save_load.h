#pragma once
// Saving and loading: a save into a slot with the system file written alongside, the
// stand-alone system-file write, the system file read at boot, a slot load that rebuilds the
// whole scene, the automatic save at choices, quick save and quick load with their rotations of
// ten files, and the settings-store values that remember the last manual save.
//
// Every file is written whole to a temporary file in the save folder and renamed over its name,
// so a crash at any moment leaves either the old or the new file. A slot that cannot be read or
// has the wrong size is refused before anything in the engine changes, and it stays on disk.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/save_format.h"
#include "graphics/window_menu.h"  // SaveDisabled, set by the menu-state update; quick save obeys it

// The save folder (engine path): the game folder + "\save", set at boot. Empty: "save" in the
// current folder.
extern std::string SaveFolder;
// The slot of the last manual save (mirrors "LATEST_SAVE"; 0 none).
extern int32_t LatestSaveSlot;
// 1 from the moment a slot's variables are in place until its load ends.
extern int32_t LoadInProgress;
// A byte block kept only in the system file.
extern uint8_t SystemFileReserved[kSysReservedSize];
// The message of a save that could not be written, waiting to be shown ("" none): each failed
// save the player asked for (a slot of the save screen, the quick save) sets it; a failed auto
// save sets it only while the session has told no failed auto save yet, a failed system-file
// write only while it has told no failed system file yet (and no slot's message waits: a save
// whose slot and system file both failed tells the slot's, and the system file's later).
extern std::string PendingSaveFailure;
// 1 once the player was told this session that an auto save, or the system file, could not be
// written.
extern int32_t AutoSaveFailureTold;
extern int32_t SystemFileFailureTold;

// The engine path of a slot's file (0: the system file).
std::string SlotFilePath(int slot);
// Slots on one page of the save screen: columns x rows of the settings (0 counts as 2 and 5).
int SlotsPerPage();
// The first slot of a 1-based page (the auto-save and quick-save pages), or 0 when the page is
// off (0) or its slots would pass slot 200.
int FirstSlotOfPage(int page);
// The slots a rotation on that page moves: ten, or fewer when a page holds fewer.
int RotationSlotCount();

// Saves into a slot (0: the system file alone, with the marks merged into the file's own).
// Refused for a slot >= 1 unless a game runs (S1 = 1), and for every slot while an effect-object
// wait is pending. 0 when the file was written, 1 when refused or the write failed.
//
// A file that cannot be written (a full disk, a read-only folder, any write error) leaves the
// old file whole and is reported: one line in the error log, echoed by varo-headless on standard
// error, "セーブできませんでした: save\save01.sav (No space left on device)", and the message for
// the player in PendingSaveFailure. The game goes on.
int SaveGame(int slot);
// The stand-alone system-file write: marks cleared in memory are cleared in the file.
void SaveSystemFile();
// Slot 0 reads the system file (boot). A slot 1..200 restores the game saved there. 0 when
// loaded, 1 when the file is missing, damaged (the player is told; the file stays) or refused.
int LoadGame(int slot);
// The automatic save at choices, on the auto-save page. The new file is written whole before
// any file of the page moves: a save that fails leaves the page as it was.
void AutoSave();
// The quick save on the quick-save page, rotated as the auto save: 1 refused or failed, 0 saved.
int QuickSave();
// Loads the first slot of the quick-save page (nothing when that page is off).
void QuickLoad();
// S24 := 1 when no slot file 1..200 exists, else 0.
void CheckNoSaveFiles();

// The words of a failed save: a slot file, the system file; of a slot file that could not be
// deleted (Shift-JIS).
const std::string& SaveFailedMessage();
const std::string& SystemFileFailedMessage();
const std::string& SlotDeleteFailedMessage();
// A slot file the player asked for that could not be made (a copy or a move on the save screen)
// is told as a failed save of that slot: the error log's line names the file and the system's
// reason (of the file operation that failed last), and the player sees "セーブできませんでした".
void ReportSlotWriteFailure(int slot);
// A slot file the player asked to delete that is still there: "削除できませんでした: save\save03.sav
// (Permission denied)" in the error log, and the same words for the player.
void ReportSlotDeleteFailure(int slot);
// Shows the waiting message of a failed save in the one-button panel when no panel is open (the
// game step asks every frame). True when the panel opened.
bool TellSaveFailure();
// At exit, after the last system-file write: a message still waiting is shown on the message
// screen, which waits for a key or a click, also when the window's close ended the game; a second
// close ends the wait.
void TellSaveFailureAtExit();

// The message shown when a slot cannot be loaded (Shift-JIS).
const std::string& DamagedSlotMessage();
// The message shown at boot when the system file could not be used and was moved aside under
// aside_name (Shift-JIS).
std::string DamagedSystemFileMessage(const std::string& aside_name);

// Removes what interrupted saves left in the save folder: the temporary files of the engine's
// own save files (".save01.sav.tmp-XXXXXX" and the like), nothing else. Returns the count.
int RemoveInterruptedSaves();

// Back to the state at program start.
void ResetSaveLoadState();
