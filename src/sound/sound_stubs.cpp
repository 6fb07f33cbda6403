#include "sound/sound.h"

#include "script/sync_queue.h"

int InitSound() { return 0; }
void UpdateSound() {}
int OpenWadyStream(const std::string&, int32_t) { return 0; }
int IsVoicePlaying() { return 0; }
int IsSEPlaying() { return 0; }
// Starting or stopping a voice empties the voice-synchronised queue, whether or not a voice
// plays: the commands queued for the last voice line never run.
void StopVoice() { ClearSyncCommands(); }
void StopSE() {}
void PlayLoopVoice(const std::string&) {}
void PlayBGM(int) {}
void StopLoopSE(int) {}
void StopCachedSounds() {}
void ReleaseLoopVoices() {}
void PlayVoice(const std::string&) { ClearSyncCommands(); }
void PlaySE(const std::string&) {}
void PlayLoopSE(const std::string&, int) {}
void StopSEWithFade() {}
void FadeOutBGM(int) {}
void PlayCachedSound(const std::string&) {}
void FadeOutLoopSE(int, int) {}
void FadeInLoopSE(const std::string&, int, int) {}
void CrossFadeLoopSE(const std::string&, int) {}
void PlaySystemSE(int) {}
