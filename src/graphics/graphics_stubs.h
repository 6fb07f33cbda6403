#pragma once
// Operations of the picture and text units that the interpreter calls. Until those units are
// built they exist and do nothing; each owner replaces its part.
#include <cstdint>
#include <string>

// ---- background, overlay
void SetBackground(const std::string& name, int transition);
void SetOverlay(const std::string& name, int transition);
// ---- zoom, scrolling, restore (transitions: graphics/transitions.h)
void StartBgZoom(int zoom, int frames, int x, int y);
extern int32_t BgMovieLoop;
void StartBgAnimation(const std::string& name);
void ScrollPicture(const std::string& name, int direction, int speed);
struct ShakeStateRecord {
  int32_t mode = 0;
  int32_t amplitude = 0;
  int32_t count = 0;
  int32_t divisor = 0;
  int32_t sub_counter = 0;  // counts 0, 1, 2: the count falls every third frame
};
extern ShakeStateRecord ShakeState;
