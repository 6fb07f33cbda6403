// Voices and loop voices: one voice channel, two loop-voice channels that fall silent while a
// voice is held, voice files found by name in the voice archives (a higher archive number wins),
// optionally time-stretched, filtered and scaled by the per-character settings.
#include "core/engine_archive.h"
#include "core/mode_cells.h"
#include "platform/sound.h"
#include "script/script_cells.h"
#include "script/script_state.h"
#include "script/script_vars.h"
#include "script/sync_queue.h"
#include "sound/sound.h"

namespace {

// Type volume times LoopVoiceFactor (256 is full), then master scaling: type 200 with factor 128
// gives 100, and a master of 255 makes that 100*255/256 = 99.
int loop_voice_volume() { return EffectiveVolume(VolumeOf(SoundLoopVoice) * LoopVoiceFactor / 256); }

}  // namespace

int LoadVoice(const std::string& name, bool report_missing) {
  // Cleared first so the caller can tell a dropped voice (-1 with VoiceSuppressed 1) from one that
  // was not found.
  VoiceSuppressed = 0;
  const int speed = VarG[G_VoiceSpeed];
  float rate = 1.0f;
  // Integer division: speed 100 gives (255-50)/255, about 0.80, while speed 1 still gives 1.0.
  if (speed != 0) rate = static_cast<float>(255 - speed / 2) / 255.0f;
  if (set_sound_time_stretch_rate(rate) != 0) set_sound_time_stretch_rate(1.0f);
  // Archives are tried from 9 down to 0, so the highest present archive holding the file wins.
  for (int i = 9; i >= 0; --i) {
    if (!KitArchivePresence[0][i]) continue;
    int h = load_sound(VoiceArchiveFolders[i] + name + ".ogg", 3, -1);
    if (h == -1) continue;
    // The drop setting ends the search: lower archives are not tried for this name.
    if (i == 1 && VarG[G_DropFolder1Voices] != 0) {
      delete_sound(h, 0);
      VoiceSuppressed = 1;
      return -1;
    }
    ReportSoundDecodedInPart({"voice", VoiceArchiveFolders[i] + name + ".ogg"}, h, true);
    return h;
  }
  if (report_missing)
    ReportSoundNotLoaded(VoiceFileLookups(name), {"voice", VoiceArchiveFolders[0] + name + ".ogg"}, true);
  return -1;
}

std::vector<SoundFileLookup> VoiceFileLookups(const std::string& name) {
  std::vector<SoundFileLookup> files;
  // Same order as the search in LoadVoice, so the report follows what was tried.
  for (int i = 9; i >= 0; --i)
    if (KitArchivePresence[0][i]) files.push_back({"voice", VoiceArchiveFolders[i] + name + ".ogg"});
  return files;
}

int PlayVoice(const std::string& name) {
  ClearSyncCommands();
  // A refused voice leaves any voice already playing untouched; an empty name stops it.
  if (IsSoundRefused(StartVoice, name)) return 1;
  VoiceFactor = VoiceFactorOf(name);
  if (SoundHandles.voice != -1) {
    // The cell keeps the deleted handle until the next voice starts or StopVoice runs.
    stop_sound(SoundHandles.voice);
    delete_sound(SoundHandles.voice, 0);
  }
  if (name.empty()) return 1;
  int h = -1;
  // The "X" variant is tried without a missing report, and the plain name is the fallback.
  if (SysVar[S_CustomNamesFlag] != 0) h = LoadVoice(name + "X", false);  // else the voice of its own name
  if (h == -1) {
    h = LoadVoice(name);
    if (VoiceSuppressed) return 1;
    if (h == -1) return -1;
  }
  // Loop voices stay silent while a voice is held; StopVoice gives them back their volume.
  for (int k = 0; k < 2; ++k)
    if (SoundHandles.loop_voice[k] != -1) set_sound_volume(0, SoundHandles.loop_voice[k]);
  SoundHandles.voice = h;
  set_sound_volume(EffectiveVolume(VolumeOf(SoundVoiceType) * VoiceFactor / 256), h);
  play_sound(h, 1, 1);
  return 0;
}

void StopVoice() {
  ClearSyncCommands();
  if (SoundHandles.voice == -1) return;
  // Blocks for the fade's 33 one-millisecond steps before the handle is deleted.
  FadeOutAndDelete(SoundHandles.voice, VolumeOf(SoundVoiceType) * VoiceFactor / 256);
  SoundHandles.voice = -1;
  for (int k = 0; k < 2; ++k)
    if (SoundHandles.loop_voice[k] != -1) set_sound_volume(loop_voice_volume(), SoundHandles.loop_voice[k]);
}

int IsVoicePlaying() { return is_sound_playing(SoundHandles.voice) == 1 ? 1 : 0; }

void ReleaseLoopVoices() {
  for (int k = 0; k < 2; ++k) {
    if (SoundHandles.loop_voice[k] != -1) {
      stop_sound(SoundHandles.loop_voice[k]);
      delete_sound(SoundHandles.loop_voice[k], 0);
    }
    SoundHandles.loop_voice[k] = -1;
  }
}

void PlayLoopVoice(const std::string& name) {
  // Runs before the checks, so "OFF", an empty name or a refusal still stops the old loop voices.
  ReleaseLoopVoices();
  if (name.empty() || name == "OFF") return;
  if (IsSoundRefused(StartLoopVoice, name)) return;
  const size_t dot = name.find('.');
  if (dot != std::string::npos) {
    // A dotted name plays its two parts on channels 0 and 1; a filtered part leaves its channel at
    // -1, and a part that fails to load ends the call. Both parts share one LoopVoiceFactor, the
    // last part's.
    const std::string parts[2] = {name.substr(0, dot), name.substr(dot + 1)};
    for (int k = 0; k < 2; ++k) {
      if (IsVoiceFiltered(parts[k])) continue;
      LoopVoiceFactor = VoiceFactorOf(parts[k]);
      int h = LoadVoice(parts[k]);
      if (h == -1) return;
      SoundHandles.loop_voice[k] = h;
      set_sound_volume(SoundHandles.voice != -1 ? 0 : loop_voice_volume(), h);
      play_sound(h, 3, 1);
    }
    return;
  }
  if (IsVoiceFiltered(name)) return;
  LoopVoiceFactor = VoiceFactorOf(name);
  int h = LoadVoice(name);
  if (h == -1) return;
  SoundHandles.loop_voice[0] = h;
  set_sound_volume(SoundHandles.voice != -1 ? 0 : loop_voice_volume(), h);
  // The configuration screen's test button plays a sample once.
  play_sound(h, SystemScreenId == 4 ? 1 : 3, 1);
}
