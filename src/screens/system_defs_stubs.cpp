// External characters of the "_system" definition file: none until that unit is built.
#include <string>

std::string GaijiChars;
int GetGaijiImage(int) { return -1; }

// Voice filters and volume slots of "_system" (read by the sound unit): empty until that unit
// is built, so nothing is filtered and every slot is 0.
#include <cstdint>
std::string VoiceFilterNames[32];
int32_t VoiceFilterSlots[32];
int32_t VoiceFilterValues[32];
int32_t FilterMatch = 0;
int32_t VolumeSlotOfType[7];
