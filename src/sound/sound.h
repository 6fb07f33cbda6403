#pragma once
// Sound unit: volumes and the sound set-up, voices and loop voices, music (Ogg through the kit or
// the engine's WADY stream), one-shot and looping effects, system sounds, the sound cache, the
// per-frame update and the mute rules. Everything plays through the platform's mixer
// (platform/sound.h); the engine keeps its handles in the fixed tables below.
//
// What plays now, for saves and screens that restore it: S808 (CurrentBgmNumber, the BGM that is
// current), LoopSeName (loop effect channel 0) and the script's LoopVoiceName; RestoreSounds
// restarts all three after a load.
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine_config.h"

// ---- Sound types (the argument of VolumeOf) ------------------------------------------------
enum SoundType : int {
  SoundMaster = 0,
  SoundBgm = 1,
  SoundVoiceType = 2,
  SoundSe = 3,
  SoundLoopSe = 4,
  SoundSystem = 5,
  SoundLoopVoice = 6,
};

// The starters and their refusal rules (IsSoundRefused).
enum SoundStarter : int {
  StartVoice,
  StartLoopVoice,
  StartBgmStream,
  StartBgmOgg,
  StartSe,
  StartSystemSe,
  StartLoopSe,
  StartCrossFadeLoopSe,
  StartCachedVoice,
  StartCachedSe,
};

constexpr int kLoopSeChannels = 8;
constexpr int kSoundCacheSlots = 8;
constexpr int kSystemSeVoices = 4;
constexpr int32_t kLoopSeFull = 0x10000;

struct SoundHandleTable {
  int32_t voice = -1;
  int32_t se = -1;
  int32_t loop_se[kLoopSeChannels] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t ogg_bgm = -1;
  int32_t loop_voice[2] = {-1, -1};
};
struct SystemSeRecord {
  int32_t voices[kSystemSeVoices] = {-1, -1, -1, -1};
  int32_t next = 0;
};
struct LoopSeFade {
  int32_t level = 0;  // 16.16, 0x10000 = full
  int32_t step = 0;   // per frame, 0 = no fade
};
struct BgmFadeRecord {
  int32_t counter = 0;  // 3000 .. 0
  int32_t step = 0;
};

extern int32_t SoundActive;
extern uint8_t SoundReady;
extern SoundHandleTable SoundHandles;
extern int32_t VoiceFactor;
extern int32_t LoopVoiceFactor;
extern int32_t VoiceSuppressed;
extern SystemSeRecord SystemSeVoices;
extern int32_t SoundCache[kSoundCacheSlots];
extern LoopSeFade LoopSeFades[kLoopSeChannels];
extern int32_t LoopSeCrossSide;
extern std::string LoopSeName;
extern BgmFadeRecord BgmFade;

// Tables of the "_system" definition file the volume model reads (filled by its reader):
// the voice filter names with their linked entries, the match mode and the volume slot of each
// sound type in slot mode (0..9; anything else counts as a slot of volume 0 that is never muted).
// They are kept in the settings record beside the rest of "_system".
inline std::string (&VoiceFilterNames)[32] = EngineConfig.VoiceFilterNames;
inline int32_t (&VoiceFilterSlots)[32] = EngineConfig.VoiceFilterSlots;
inline int32_t (&VoiceFilterValues)[32] = EngineConfig.VoiceFilterValues;
inline int32_t& FilterMatch = EngineConfig.FilterMatch;
inline int32_t (&VolumeSlotOfType)[7] = EngineConfig.VolumeSlotOfType;

// ---- Volume model and set-up -------------------------------------------------------------
int VolumeOf(int type);
int EffectiveVolume(int v);
bool IsSoundRefused(int starter, const std::string& name);
bool IsVoiceFiltered(const std::string& name);
int VoiceFactorOf(const std::string& name);
void FadeOutAndDelete(int handle, int v);
// A file a sound is looked up as (a kit path), with the words for its kind: "voice", "sound
// effect", "music".
struct SoundFileLookup {
  std::string kind;
  std::string path;
};
// What is wrong with the bytes of a sound file (at path, whose extension names its kind when its
// bytes do not) that did not load: "is cut short: ..." (cut set) or "cannot be decoded (...)" with
// what its header gives or the form the file is.
std::string DescribeSoundFileFault(const std::vector<uint8_t>& bytes, const std::string& path, bool& cut);
// Says what became of a sound that none of its files (tried, in the order they were tried) gave.
// The first of them that is there is an error of the game, said with the place of the command
// (core/debug_log.h, script/script_state.h): "KIND PATH is cut short: ..." for a WAV file whose
// data chunk is cut, else "KIND PATH cannot be decoded (it is not an Ogg Vorbis sound, or it is
// damaged)", with the form its content (or an ".MP3" in its name) says. When none is there:
// "not found: KIND PATH" of missing (nothing when its path is empty). With log, the error log (when
// on) names the file by its name in the folder: "sound cut short: NAME.ogg", "sound cannot be
// decoded: NAME.ogg" or "sound not found: NAME.ogg" (the decoder reads Ogg Vorbis, WAV or MP3 by
// content; an effect name that holds ".MP3" is looked up as it is).
void ReportSoundNotLoaded(const std::vector<SoundFileLookup>& tried, const SoundFileLookup& missing, bool log);
// After a sound loaded from file: when its decoder passed over damaged data in it (a lost Ogg page;
// what decodes plays), says "KIND PATH cannot be decoded whole (its Ogg Vorbis data is damaged; it
// plays as far as it decodes)" as an error with the place of the command, once a run for each file
// (not while a QuietFileReports lives); with log, the error log names it: "sound damaged: NAME.ogg".
void ReportSoundDecodedInPart(const SoundFileLookup& file, int handle, bool log);
// Boot set-up of the sound layer; 0 done, nonzero when no audio output could be opened.
int InitSound();
// Every handle deleted, the stream closed, every cell back to its start value.
void ResetSoundState();

// ---- Voices ------------------------------------------------------------------------------
// A voice by name from the voice archives; the handle, or -1. A voice no archive gives is said
// (ReportSoundNotLoaded) unless another file may stand in for it (report_missing false).
int LoadVoice(const std::string& name, bool report_missing = true);
// The files LoadVoice looks a voice up as, in its order.
std::vector<SoundFileLookup> VoiceFileLookups(const std::string& name);
// 0 played, 1 refused or skipped, -1 no such voice.
int PlayVoice(const std::string& name);
void StopVoice();
int IsVoicePlaying();
void ReleaseLoopVoices();
void PlayLoopVoice(const std::string& name);

// ---- Music, effects, loop channels, system sounds, cache -----------------------------------
void PlayBGM(int n);
void FadeOutBGM(int step);
// An effect by name from the effect archives; the handle, or -1. An effect none of them gives
// is said (ReportSoundNotLoaded) unless report is false.
int LoadSE(const std::string& name, bool report = true);
void PlaySE(const std::string& name);
void StopSE();
void StopSEWithFade();
int IsSEPlaying();
void PlaySystemSE(int n);
void PlayLoopSE(const std::string& name, int channel);
void FadeInLoopSE(const std::string& name, int channel, int ms);
void FadeOutLoopSE(int channel, int ms);
void CrossFadeLoopSE(const std::string& name, int ms);
void StopLoopSE(int channel);
void PlayCachedSound(const std::string& name);
void StopCachedSounds();
bool FreeFinishedCachedSounds();
void ApplyVolumes();
// Starts BGM number n ("M%02d") from the BGM archive. 0 when the member is there (one that
// cannot be played is said as an error of the script), 1 when absent.
int PlayBgmFromArchive(int n);

// ---- Per-frame update and mute rules --------------------------------------------------------
void UpdateSound();
void ApplyMuteSettings();
void PauseStreamAndStopLoopSE();
void ResumeBgmAndLoopSE();
// Starts the current BGM (S808) again under the current rules: S808 := 0, PlayBGM(n).
void RestartBgm();
// After a load: BGM bgm (0 = none), loop effect loop_se on channel 0 and the loop voices of
// loop_voice, each restarted from the beginning (the same name restarts too).
void RestoreSounds(int bgm, const std::string& loop_se, const std::string& loop_voice);

// ---- WADY music stream ------------------------------------------------------------------------
extern int32_t StreamPlayState;  // 0 stopped, 1 playing, 2 paused
extern int32_t StreamEndReached;
// The delta table of the format.
extern const int16_t WadyDeltaTable[128];
constexpr int kWadyHeaderSize = 48;
// The most samples a second the player's buffers hold, all channels together: 44.1 kHz with two
// channels, 88.2 kHz with one.
constexpr int kWadyMaxRateTimesChannels = 88200;

// What a stream's header says, as the player takes it.
struct WadyStreamInfo {
  int scale = 0;
  int channels = 0;
  int rate = 0;
  int64_t data = 0;        // bytes of sample data, whole frames
  int64_t end = 0;         // where playback returns to the loop start, from the data's start
  int64_t loop_start = 0;  // from the data's start
  int16_t loop_predictors[2] = {0, 0};
  int64_t promised = 0;    // bytes of sample data the header's length promises, whole frames
  int64_t present = 0;     // bytes that follow the header in its file and member
  // For a header the player cannot take (WadyHeaderNotPlayable): what is wrong with it.
  std::string fault;
};
enum WadyHeaderResult {
  WadyHeaderOk = 0,
  WadyHeaderNotPlayable = 1,  // no "WADY", other than one or two channels, a rate of 0 or beyond
                              // 44.1 kHz two-channel sound, or no sample data
  WadyHeaderCutShort = 2,     // fewer bytes follow than the header promises (promised, present)
};
// Reads the 48-byte header of a stream after which room bytes follow in its file and member.
// Bytes past the promised data (a member padded at its end) are never read.
WadyHeaderResult ReadWadyHeader(const uint8_t* header, int64_t room, WadyStreamInfo& info);
// "cut short: P of the N bytes of sound its header promises (M missing)": a sound file of any
// format that holds P of the N bytes of sound its header promises.
std::string DescribeSoundCutShort(int64_t present, int64_t promised);
// The same for a stream whose header read as WadyHeaderCutShort.
std::string DescribeWadyCutShort(const WadyStreamInfo& info);
// "its header promises N bytes of sound, and the member holds P": a member of a music archive whose
// header read as WadyHeaderCutShort (a hit header or a cut member: the archive cannot tell).
std::string DescribeWadyMemberShort(const WadyStreamInfo& info);
// Decodes frames of one-byte codes (channels interleaved) against the predictors.
void DecodeWady(const uint8_t* in, int16_t* out, int frames, int channels, int16_t predictors[2], int scale);
// Sets up the stream player; 0 when the audio output is up (SoundReady := 1).
int OpenDirectSound();
// Opens and starts a stream at a byte offset of an archive file; member_size bounds its data
// (-1: up to the end of the file). 0 started; 1 not (no sound output, the file does not open);
// 2 not, because what lies there is no stream the player can play; 3 not, because the stream is
// cut short (header, when given, then receives what the header said, and for 2 what is wrong).
int OpenWadyStream(const std::string& path, int64_t offset, int64_t member_size = -1,
                   WadyStreamInfo* header = nullptr);
void CloseWadyStream();
void SetWadyVolume();
void StartWadyFadeOut(int step);
void UpdateWadyStream();
// The stream buffer exists / plays; pause (state 2) and resume looping (state 1).
bool WadyStreamExists();
bool WadyStreamPlaying();
void PauseWadyStream();
void ResumeWadyStream();
// The platform handle of the stream buffer (-1 none), for tests and diagnostics.
int WadyStreamBuffer();
// Closes the stream and clears the player (part of ResetSoundState).
void ResetWadyStream();
