#include "sound/sound.h"

int InitSound() { return 0; }
void UpdateSound() {}
int OpenWadyStream(const std::string&, int32_t) { return 0; }
int IsVoicePlaying() { return 0; }
int IsSEPlaying() { return 0; }
void StopVoice() {}
void StopSE() {}
void PlayLoopVoice(const std::string&) {}
void PlayBGM(int) {}
void StopLoopSE(int) {}
void StopCachedSounds() {}
void ReleaseLoopVoices() {}
