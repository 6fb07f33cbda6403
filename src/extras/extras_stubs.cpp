#include "extras/extras_stubs.h"

void StartBattle(const std::string&) {}
void OpenViewerPage(int) {}
void ReturnToViewer() {}
void TitleHookSpecial(int) {}
void TitleHookDictionary(int) {}
void MarkCgSeen(const std::string&) {}
void UnlockAllViewerItems() {}
std::vector<std::string> ViewerCgIndex;
void SetStaffRollPicture(const std::string&) {}
void AddStaffRollLine(const std::string&) {}
void StopStaffRollScroll() {}
void StartStaffRoll(int, int, int) {}
void EndStaffRoll() {}
