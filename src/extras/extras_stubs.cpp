// The extras unit is not built yet: every operation exists and does nothing.
#include "extras/extras.h"

void BuildViewerIndex() {}
void TitleHookBoot() {}
void StepTitleOverlay() {}
void CloseTitleOverlay() {}
void StepBattle() {}
void EndBattle() {}
void StepViewerScroll() {}
void CloseViewer() {}
// Always returns 0, so a caller polling this version never gets a request for a staff-roll line.
int StaffRollWantsLine() { return 0; }
void StepStaffRoll() {}
void AbortStaffRoll() {}
void StartBattle(const std::string&) {}
void OpenViewerPage(int) {}
void ReturnToViewer() {}
void TitleHookSpecial(int) {}
void TitleHookDictionary(int) {}
void TitleHookQuickButton() {}
void MarkCgSeen(const std::string&) {}
void UnlockAllViewerItems() {}
// Nothing in this file fills the index; it is the only state these empty operations keep.
std::vector<std::string> ViewerCgIndex;
void SetStaffRollPicture(const std::string&) {}
void AddStaffRollLine(const std::string&) {}
void StopStaffRollScroll() {}
void StartStaffRoll(int, int, int) {}
void EndStaffRoll() {}

// Emptying the index is the whole reset, since no other state is kept here.
void ResetExtrasStubs() { ViewerCgIndex.clear(); }
