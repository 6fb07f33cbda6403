#pragma once
// The voice-synchronised commands (script/sync_queue.h) handed to the picture and sound units.

// Runs the commands that are due (once per frame in script play).
void RunDueSyncCommands();
