#pragma once
// Extras, staff roll, battle and per-game hooks: the operations the engine core calls. Until the
// extras unit is built they exist and do nothing (see extras_stubs.cpp).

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
