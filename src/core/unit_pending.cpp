#include "core/unit_pending.h"

int SkipActive = 0;
int TypingState = 0;
int AutoWait = 0;
int AutoCounter = 0;

void ComposeFrame() {}
void OnGraphicsRestore() {}
void RestoreAllGraphics(int) {}
int LoadImageCached(const std::string&) { return -1; }
void ReleaseBackground() {}
void ReleaseZoomAndOverlay() {}
void ClearTextPage() {}
void SetWindowStyle(int) {}
void LoadWindowParts() {}
void BuildSmallGlyphCache() {}
void CreateTextLists() {}
void RunDueSyncCommands() {}

// Texture filtering of scaled draws belongs to the compositor; weak until it lands.
__attribute__((weak)) int set_texture_filter(int) { return 0; }
