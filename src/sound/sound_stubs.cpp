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
void PlayVoice(const std::string&) {}
void PlaySE(const std::string&) {}
void PlayLoopSE(const std::string&, int) {}
void StopSEWithFade() {}
void FadeOutBGM(int) {}
void PlayCachedSound(const std::string&) {}
void FadeOutLoopSE(int, int) {}
void FadeInLoopSE(const std::string&, int, int) {}
void CrossFadeLoopSE(const std::string&, int) {}
void PlaySystemSE(int) {}
