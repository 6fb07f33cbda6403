#pragma once
// Transitions: the old screen, kept as a snapshot, is drawn over the new scene frame by frame by
// an effect (alpha fades, rule-picture fades, strip wipes, iris wipes, timed fades) until the
// effect is complete. Scene commands change the scene at once and then call StartTransition with
// their transition number; the composer draws each step (DrawTransitionStep, after every other
// layer of the scene and the system screens).
//
// How a scene command runs a transition over its new scene:
//   1. change the scene's state (names, graphs) as the command asks;
//   2. StartTransition(n): n = -1 none, 0 run on at once, 4 show the new scene once (one frame),
//      any other number an effect below. The snapshot is the frame last presented, so call it
//      before anything new has been composed.
// The interpreter stops for the frame (YieldRequest); while the effect runs ScreenEffectState is 2
// (a click cuts it) or 1 (S3 ForceEffects set: nothing cuts it).
#include <cstdint>
#include <string>

// Type 0 none, 1..24 effects, 126 rule fade with the MASK picture, 127 timed fade. Progress runs
// toward the type's end value; total is used by 126 and 127 only.
struct TransitionStateRecord {
  int32_t type = 0;
  int32_t progress = 0;
  int32_t total = 0;
};
extern TransitionStateRecord TransitionState;
// Screen-sized graph of the old screen, -1 when none.
extern int TransitionSnapshot;

// A rule picture: its soft image and the rule graph made from it (-1 when none).
struct RulePicture {
  int soft_image = -1;
  int rule_graph = -1;
};
// The rule picture from a file (MASK, MFADE); kept until replaced.
extern RulePicture MaskImage;
extern std::string MaskImageName;
// The generated rule picture (MakeMask): 8-bit levels, one byte per pixel, pitch ScreenWidth.
extern RulePicture MadeMaskImage;

// Starts effect n over the scene as it is now (see the top of this file).
void StartTransition(int n);
// MFADE: loads the rule picture by name into MaskImage and fades the old screen out by it over
// total (in 1/17 steps per frame: total 1700 lasts 100 frames).
void StartMaskFade(int total, const std::string& name);
// The MASK command: the rule picture by name; the empty name removes it.
void SetMaskImage(const std::string& name);
// Builds the generated rule picture of pattern 0..9 into MadeMaskImage's soft image (other
// patterns leave it all 0).
void MakeMask(int pattern);
// Fills of the generated rule picture: every pixel x1 <= x < x2, y1 <= y < y2 (corners ordered,
// clipped to the screen) := level.
void FillMaskRect(int x1, int y1, int x2, int y2, int level);
// A horizontal (y1 = y2) or vertical (x1 = x2) line of the generated rule picture, end excluded;
// slanted lines draw nothing.
void FillMaskLine(int x1, int y1, int x2, int y2, int level);

// One step of the running effect, drawn over the composed frame; ends the effect when it is
// complete.
void DrawTransitionStep();
// A click cut the running effect: S19 := 1, the effect and the snapshot are gone, S11 := 0.
void CutTransition();

// The state at program start: no effect, no snapshot, no rule pictures.
void ResetTransitions();
