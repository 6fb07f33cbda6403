#pragma once
// The per-game hook points: fixed places where a particular game adds its own behaviour. This
// engine gives each its default below; a game's own code replaces the bodies in game_hooks.cpp.
// Nothing in the engine opens the per-game screen (SystemScreenId 6) or sets the per-game scene
// mode (GameMode 10): their operations exist so that dispatch has something to call.
//
// The picture-name hook MapPictureName (the background, sprite and face loaders' name mapping)
// sits with the picture loader (graphics/picture_loader.h).

// Boot, after the extras index and before the definition lists are made.
void TitleHookBoot();
// The composer, after the quick buttons of the normal scene.
void TitleHookDrawScene();
// After every graph was rebuilt and at the end of loading a saved game.
void TitleHookReload();
// Graphs of the per-game screens, when every graph is rebuilt.
void MakeTitleGraphs();
// SPECIAL n and DICT n.
void TitleHookSpecial(int n);
void TitleHookDictionary(int n);
// Quick-button actions 12 and 13, after the typing of the page is completed.
void TitleHookQuickButton();

// The per-game screen (SystemScreenId 6).
void CloseTitleOverlay();
// Returns the flags unchanged; the click is consumed.
int HandleTitleOverlayClick(int buttons);
int HandleTitleOverlayMouseUp(int buttons);
int UpdateTitleOverlayHover();
// Reads MouseWheel; nothing else.
int HandleTitleOverlayWheel(int notches);
void StepTitleOverlay();
// Leaves alpha blending at 255.
void DrawTitleOverlay();
// Its graphs again after every graph was lost.
void RebuildTitleOverlay();

// The per-game scene mode (GameMode 10).
void DrawTitleScene();
// Returns the flags unchanged; the click is consumed.
int HandleTitleSceneClick(int buttons);

// The battle mode's wheel and per-frame step (after the effect objects): nothing.
void HandleBattleWheel();
void StepBattle();
