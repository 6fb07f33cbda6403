#pragma once
// The CG index of the extras viewer and the seen marks of its names: every type-0 variant name
// of "_view" in file order; bit n of SeenCgBits marks name n. The viewer builds the index; the
// background, the picture scroll and the interpreter mark and look up names.
#include <string>
#include <vector>

extern std::vector<std::string> ViewerCgIndex;
// Position of a CG name in the index (first match, letter case ignored), -1 when absent.
int ViewerCgPosition(const std::string& name);
// 1 when the CG name is in the index and its seen bit is set.
int IsViewerCgSeen(const std::string& name);
// Sets E998 and the seen bit of a name in the index.
void MarkCgSeen(const std::string& name);
