#pragma once
// What the sources of one build name to start: the script of every JMP, CHAIN, CALL and CALL2
// (also after an IF) with its label, and every scene that the choice tree ("seltree") and the
// scene pages of the extras viewer ("_view") replay. The build holds every script it packs, so a
// target it does not hold, or a label its script does not define, is said as a warning on the
// line that names it; the engine says it again when the command runs. A script that is not in the
// build may be in another script archive (vr_scr2.vro, vr_scr3.vro): never more than a warning.
// A label inside a { } block, which the jump or call enters without its "{", is a warning too. A
// target that is a data file of the build, and a _start that is one, are errors (notes that are
// no warnings): the engine cannot run a data file.
#include <vector>

#include "engine_archive_writer.h"
#include "script_tool.h"

namespace vtool {

// One list of warnings per member (members: name upper-cased, data a compiled file), in the order
// of the members and, within one, in the order of their lines.
std::vector<std::vector<FileNote>> CheckScriptTargets(const std::vector<ArchiveMemberInput>& members);

}  // namespace vtool
