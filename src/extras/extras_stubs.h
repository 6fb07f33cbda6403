#pragma once
// Operations of the extras (viewer, staff roll, battle, per-game hooks) that the interpreter
// calls. Until the extras are built they exist and do nothing; each owner replaces its part.
#include <string>
#include <vector>

void StartBattle(const std::string& section);
void OpenViewerPage(int page);
void ReturnToViewer();
void TitleHookSpecial(int n);
void TitleHookDictionary(int n);
void MarkCgSeen(const std::string& name);
void UnlockAllViewerItems();
// Every CG name of the extras definition file, in order; bit n of SeenCgBits marks name n.
extern std::vector<std::string> ViewerCgIndex;
void SetStaffRollPicture(const std::string& name);
void AddStaffRollLine(const std::string& text);
void StopStaffRollScroll();
void StartStaffRoll(int x_centre, int speed, int line_height);
void EndStaffRoll();
