#pragma once
// Sound unit: the operations the rest of the engine calls. Until the sound unit is built they
// exist and do nothing.
#include <cstdint>
#include <string>

// Boot set-up of the sound layer; 0 done, nonzero when no audio device is available.
int InitSound();
// Once per frame: fades, stream refill, mute rules.
void UpdateSound();
// Opens and starts a WADY stream at byte offset of an archive file.
int OpenWadyStream(const std::string& path, int32_t offset);
int IsVoicePlaying();
int IsSEPlaying();
void StopVoice();
void StopSE();
void PlayLoopVoice(const std::string& name);
void PlayBGM(int n);
void StopLoopSE(int channel);
void StopCachedSounds();
void ReleaseLoopVoices();
// Commands of the script language.
void PlayVoice(const std::string& name);
void PlaySE(const std::string& name);
void PlayLoopSE(const std::string& name, int channel);
void StopSEWithFade();
void FadeOutBGM(int step);
void PlayCachedSound(const std::string& name);
void FadeOutLoopSE(int channel, int ms);
void FadeInLoopSE(const std::string& name, int channel, int ms);
void CrossFadeLoopSE(const std::string& name, int ms);
// Starts BGM number n ("M%02d") from the BGM archive. 0 when started, 1 when absent.
int PlayBgmFromArchive(int n);
// System sound n (1 yes, 2 no, 4 hover, 5 a panel opens, ...).
void PlaySystemSE(int n);
