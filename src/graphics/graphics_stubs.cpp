#include "graphics/graphics_stubs.h"

void StartTransition(int) {}
void SetMaskImage(const std::string& name) { MaskImageName = name; }
std::string MaskImageName;
void MakeMask(int) {}
void StartMaskFade(int, const std::string&) {}
void StartAnim(const std::string&) {}
void StartManpu(const std::string&, int, int) {}
