#pragma once
// Text choices and map choices: the choice screens that answer a SELECT or CLICKMAP block. Both
// share the hit rectangles, the hovered choice and the decision with its blink.
#include <cstdint>
#include <string>

#include "screens/map_definition.h"
#include "screens/screen_draws.h"
#include "screens/screens.h"

constexpr int kChoiceMax = 30;

// Hit rectangle (x2, y2 exclusive) and, for map areas, the hover picture's position.
struct ChoiceRect {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t hover_x = 0, hover_y = 0;
};
struct ChoiceDecisionRecord {
  int32_t decided = 0;  // 1-based, 0 none
  int32_t blink = 0;    // frames of the decide-blink left
  int32_t fade[kChoiceMax] = {};  // map areas whose hover look fades out slowly
};

extern int32_t ShownChoiceCount;
extern ChoiceRect ChoiceRects[kChoiceMax];
extern int32_t HoveredChoice;  // 1-based, 0 none
extern ChoiceDecisionRecord ChoiceDecision;
// The decide-blink, shared by text and map choices: one step a frame, true in the frame it ends;
// and its off phase (bit 2 of the counter for S22 1 and 2, bit 3 for 3 and 4).
bool StepChoiceBlink();
bool ChoiceBlinkOffPhase();
// The script context whose position the decision sets (1 while a CALL2 sub-script runs).
extern int32_t ChoiceContext;

// Per choice a normal and a hover soft image with the text, and their graphs.
struct ChoiceImagePair {
  int normal = -1, hover = -1;
};
extern ChoiceImagePair ChoiceImages[kChoiceMax];
extern ChoiceImagePair ChoiceGraphs[kChoiceMax];
// Graphs of the "sys_sel" and "sys_sel2" panels (the pictures belong to the text window).
extern ChoiceImagePair ChoiceFrameGraphs;

struct MapChoiceStateRecord {
  int32_t type = 0;  // keeps its value after the choice ends
  bool fade_all = false;
  int part_images[kMapPartMax], part_graphs[kMapPartMax];
  int32_t part_w[kMapPartMax] = {}, part_h[kMapPartMax] = {};
  int32_t area_part[kChoiceMax] = {}, area_hover_part[kChoiceMax] = {};
  // Type 3: normal, hover, decided, disabled.
  int state_images[kChoiceMax][4], state_graphs[kChoiceMax][4];
  MapChoiceStateRecord() {
    for (int i = 0; i < kMapPartMax; ++i) part_images[i] = part_graphs[i] = -1;
    for (int i = 0; i < kChoiceMax; ++i)
      for (int k = 0; k < 4; ++k) state_images[i][k] = state_graphs[i][k] = -1;
  }
};
extern MapChoiceStateRecord MapChoiceState;
struct MapImagesRecord {
  int base = -1, hover = -1, third = -1;
};
extern MapImagesRecord MapChoiceImages;
extern MapImagesRecord MapChoiceGraphs;
extern int32_t MapAreaAlpha[kChoiceMax];  // 0..16

// Text choices (ShowTextChoices, DrawTextChoices, EndTextChoices and RebuildChoiceGraphs are
// declared with the other screens' operations).
void UpdateChoiceHover();
void HandleChoiceClick(int flags);
// The Up and Down keys while a choice is open: the hover moves to the previous (-1) or next (+1)
// choice that can be taken, and the pointer with it.
void MoveChoiceHover(int step);

// Map choices: StartMapChoice, DrawMapChoice, EndMapChoice, MakeMapChoiceGraphs,
// MapOverScene and MapBackgroundImage are declared with the other screens' operations.

// Back to the all-empty state of a fresh start (releases every picture and graph).
void ResetChoiceState();

// Internal to the two choice units: the index into the block's ChoiceTargets of a shown choice
// or map area (0-based), or -1 when it stands for no item that can be taken.
int ChoiceTargetIndex(int area);
// Frees the map's pictures and graphs.
void ReleaseMapChoiceResources();
