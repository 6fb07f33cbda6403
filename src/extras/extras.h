#pragma once
// Extras, staff roll, battle and per-game hooks: the operations the engine core calls. Until the
// extras unit is built they exist and do nothing (see extras_stubs.cpp).
#include <string>
#include <vector>

void BuildViewerIndex();
void TitleHookBoot();
void StepTitleOverlay();
void CloseTitleOverlay();
void StepBattle();
void EndBattle();
void StepViewerScroll();
void CloseViewer();
// 1 when the staff roll asks for its next credit line.
int StaffRollWantsLine();
void StepStaffRoll();
void AbortStaffRoll();
// Operations the interpreter calls.
void StartBattle(const std::string& section);
void OpenViewerPage(int page);
void ReturnToViewer();
void TitleHookSpecial(int n);
void TitleHookDictionary(int n);
// Quick-button actions 12 and 13, after the page was shown at once.
void TitleHookQuickButton();
void MarkCgSeen(const std::string& name);
void UnlockAllViewerItems();
// Every CG name of the extras definition file, in order; bit n of SeenCgBits marks name n.
extern std::vector<std::string> ViewerCgIndex;
void SetStaffRollPicture(const std::string& name);
void AddStaffRollLine(const std::string& text);
void StopStaffRollScroll();
void StartStaffRoll(int x_centre, int speed, int line_height);
void EndStaffRoll();

void ResetExtrasStubs();
