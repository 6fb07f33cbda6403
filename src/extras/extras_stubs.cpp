// The extras viewer and the staff roll are not built yet: their operations exist and do nothing.
#include "extras/extras.h"

void BuildViewerIndex() {}
void StepViewerScroll() {}
void CloseViewer() {}
int StaffRollWantsLine() { return 0; }
void StepStaffRoll() {}
void AbortStaffRoll() {}
void OpenViewerPage(int) {}
void ReturnToViewer() {}
void MarkCgSeen(const std::string&) {}
void UnlockAllViewerItems() {}
std::vector<std::string> ViewerCgIndex;
void SetStaffRollPicture(const std::string&) {}
void AddStaffRollLine(const std::string&) {}
void StopStaffRollScroll() {}
void StartStaffRoll(int, int, int) {}
void EndStaffRoll() {}

void ResetExtrasStubs() { ViewerCgIndex.clear(); }
