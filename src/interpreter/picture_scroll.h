#pragma once
// SCROLL: a blocking pan across a picture larger than the screen; direction 0..3, speed 0..5.
#include <string>

void ScrollPicture(const std::string& name, int direction, int speed);
