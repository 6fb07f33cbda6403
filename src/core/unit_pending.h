#pragma once
// Temporary stand-ins for operations of the picture and text units that boot, the game step and
// the scene reset call, used until those units land their own.
#include <string>
#include <vector>

// Composer: draws the whole frame into the back buffer.
void ComposeFrame();
// Graphics restore callback and rebuild of every graph (mode 0 at boot, 1 after a switch).
void OnGraphicsRestore();
void RestoreAllGraphics(int mode);
// Picture cache: an empty name empties the cache.
int LoadImageCached(const std::string& name);
// Background, zoom and overlay of the scene.
void ReleaseBackground();
void ReleaseZoomAndOverlay();
// Text window, page and typewriter cells.
void ClearTextPage();
void SetWindowStyle(int style);
void LoadWindowParts();
void BuildSmallGlyphCache();
void CreateTextLists();
extern int SkipActive;
extern int TypingState;
extern int AutoWait;
extern int AutoCounter;
// Script-side queue of voice-synchronised commands.
void RunDueSyncCommands();
