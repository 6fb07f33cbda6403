// Music by number (Ogg through the kit, or the WADY stream), one-shot effects, the eight looping
// effect channels with their fades and the cross-fade, the system sounds, the sound cache, and the
// function that re-applies every volume.
#include <cstdio>

#include "core/debug_log.h"
#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "platform/sound.h"
#include "script/script_cells.h"
#include "script/script_state.h"
#include "script/script_vars.h"
#include "sound/sound.h"

namespace {

// Type and factor of each cache slot, so that ApplyVolumes can re-apply them.
bool g_cache_voice[kSoundCacheSlots] = {};
int g_cache_factor[kSoundCacheSlots] = {};

bool channel_ok(int ch) { return ch >= 0 && ch < kLoopSeChannels; }

int fade_time(int t) { return t == 0 ? 2000 : t; }

// The file an effect is looked up as in the effect folder of index i: NAME.ogg, or a name that
// holds ".MP3" as it is.
std::string se_path(int i, const std::string& name) {
  const bool mp3 = sjis_upper(name).find(".MP3") != std::string::npos;
  return SeArchiveFolders[i] + name + (mp3 ? "" : ".ogg");
}

// The files LoadSE looks an effect up as, in its order.
std::vector<SoundFileLookup> se_lookups(const std::string& name) {
  std::vector<SoundFileLookup> files;
  for (int i = 2; i >= 0; --i) files.push_back({"sound effect", se_path(i, name)});
  return files;
}

void delete_now(int32_t& handle) {
  if (handle != -1) {
    stop_sound(handle);
    delete_sound(handle, 0);
  }
  handle = -1;
}

}  // namespace

// ---- Music ----------------------------------------------------------------------------------

void PlayBGM(int n) {
  SysVar[S_LastBgmRequest] = n;
  if (!SoundReady) return;
  int32_t& current = SysVar[S_CurrentBgmNumber];
  if (n == 0) {
    if (BgmWadyMode)
      CloseWadyStream();
    else
      delete_now(SoundHandles.ogg_bgm);
    current = 0;
    return;
  }
  if (n == current) return;
  if (BgmWadyMode) {
    CloseWadyStream();
    current = n;
    if (IsSoundRefused(StartBgmStream, "")) return;
    PlayBgmFromArchive(n);
    return;
  }
  delete_now(SoundHandles.ogg_bgm);
  current = n;
  if (IsSoundRefused(StartBgmOgg, "")) return;
  set_sound_time_stretch_rate(1.0f);
  char path[48];
  std::snprintf(path, sizeof path, "vr_ogm\\BGM%02d.OGG", n);
  int h = load_sound(path, 3, -1);
  if (h == -1) {
    // A piece that does not play is looked up to tell a missing file from one that is there but
    // cannot be decoded. A negative number is the silence that the extras ask for, not a file
    // that went missing.
    ReportSoundNotLoaded({{"music", path}}, {"music", n > 0 ? path : ""}, false);
    return;
  }
  SoundHandles.ogg_bgm = h;
  ReportSoundDecodedInPart({"music", path}, h, false);
  // The settings file's loop point wins; 0 there keeps the file's own loop comments.
  if (n >= 1 && n <= 32 && EngineConfig.BgmLoopPoints[n - 1] != 0)
    set_sound_loop_start_ms(EngineConfig.BgmLoopPoints[n - 1], h);
  set_sound_volume(EffectiveVolume(VolumeOf(SoundBgm)), h);
  play_sound(h, SysVar[S_BgmPlayOnce] != 0 ? 1 : 3, 1);
  BgmFade.counter = 0;
}

void FadeOutBGM(int step) {
  SysVar[S_CurrentBgmNumber] = 0;
  if (BgmWadyMode) {
    StartWadyFadeOut(step);
    return;
  }
  // A step below 1 would never end the fade: it fades nothing.
  if (SoundHandles.ogg_bgm != -1 && step > 0) {
    BgmFade.counter = 3000;
    BgmFade.step = step;
  }
}

// ---- One-shot effects -------------------------------------------------------------------------

int LoadSE(const std::string& name, bool report) {
  set_sound_time_stretch_rate(1.0f);
  for (int i = 2; i >= 0; --i) {
    int h = load_sound(se_path(i, name), 3, -1);
    if (h == -1) continue;
    ReportSoundDecodedInPart({"sound effect", se_path(i, name)}, h, true);
    return h;
  }
  if (report) ReportSoundNotLoaded(se_lookups(name), {"sound effect", se_path(0, name)}, true);
  return -1;
}

void PlaySE(const std::string& name) {
  if (IsSoundRefused(StartSe, name)) return;
  delete_now(SoundHandles.se);
  if (name.empty()) return;
  int h = LoadSE(name);
  if (h == -1) return;
  SoundHandles.se = h;
  set_sound_volume(EffectiveVolume(VolumeOf(SoundSe)), h);
  play_sound(h, 1, 1);
}

void StopSE() {
  if (SoundHandles.se == -1) return;
  set_sound_volume(0, SoundHandles.se);
  sleep_ms(1);
  delete_sound(SoundHandles.se, 0);
  SoundHandles.se = -1;
}

void StopSEWithFade() {
  if (SoundHandles.se == -1) return;
  FadeOutAndDelete(SoundHandles.se, VolumeOf(SoundSe));
  SoundHandles.se = -1;
}

int IsSEPlaying() { return is_sound_playing(SoundHandles.se) == 1 ? 1 : 0; }

void PlaySystemSE(int n) {
  if (IsSoundRefused(StartSystemSe, "")) return;
  int k = SystemSeVoices.next;
  if (k < 0 || k >= kSystemSeVoices) k = SystemSeVoices.next = 0;
  delete_now(SystemSeVoices.voices[k]);
  char name[24];
  std::snprintf(name, sizeof name, "SSE%02d", n);
  int h = -1;
  {
    // The screens' sounds by number: a game may go without any of them.
    const QuietFileReports quiet;
    h = LoadSE(name);
  }
  SystemSeVoices.voices[k] = h;
  if (h == -1) return;
  set_sound_volume(EffectiveVolume(VolumeOf(SoundSystem)), h);
  play_sound(h, 1, 1);
  SystemSeVoices.next = (k + 1) % kSystemSeVoices;
}

// ---- Loop channels ------------------------------------------------------------------------------

void PlayLoopSE(const std::string& name, int ch) {
  // Channel numbers come from scripts: only 0..7 name a channel.
  if (!channel_ok(ch)) return;
  if (SystemScreenId != 4 && ch == 0) LoopSeName = name;
  if (IsSoundRefused(StartLoopSe, name)) return;
  const int v = VolumeOf(SoundLoopSe);
  if (ch == 0 && LoopSeCrossSide == 1) ch = 1;
  if (name.empty()) {
    StopLoopSE(ch);
    return;
  }
  const int factor = VoiceFactorOf(name);
  int32_t& handle = SoundHandles.loop_se[ch];
  if (handle != -1) {
    FadeOutAndDelete(handle, v);
    handle = -1;
  }
  int h = LoadSE(name);
  if (h == -1) return;
  handle = h;
  LoopSeFades[ch] = LoopSeFade{kLoopSeFull, 0};
  set_sound_volume(EffectiveVolume(v * factor / 256), h);
  play_sound(h, SystemScreenId == 4 ? 1 : 3, 1);
}

void FadeInLoopSE(const std::string& name, int ch, int t) {
  if (!channel_ok(ch)) return;
  if (IsSoundRefused(StartLoopSe, name)) return;
  const int v = VolumeOf(SoundLoopSe);
  int32_t& handle = SoundHandles.loop_se[ch];
  if (handle != -1) {
    FadeOutAndDelete(handle, v);
    handle = -1;
  }
  int h = LoadSE(name);
  if (h == -1) return;
  handle = h;
  const int frames = fade_time(t) / 60;
  LoopSeFades[ch].level = 0;
  LoopSeFades[ch].step = frames != 0 ? kLoopSeFull / frames : kLoopSeFull;
  set_sound_volume(0, h);
  play_sound(h, 3, 1);
  if (ch == 0) LoopSeName = name;
}

void FadeOutLoopSE(int ch, int t) {
  if (!channel_ok(ch)) return;
  const int frames = fade_time(t) / 60;
  for (int c = (ch == 0 ? 0 : ch); c <= (ch == 0 ? kLoopSeChannels - 1 : ch); ++c) {
    LoopSeFade& f = LoopSeFades[c];
    if (SoundHandles.loop_se[c] == -1) {
      f = LoopSeFade{};
      continue;
    }
    if (frames == 0) {
      f.level = 0;
      continue;
    }
    f.step = -f.level / frames;
    if (f.step == 0) f.level = 0;
  }
}

void CrossFadeLoopSE(const std::string& name, int t) {
  if (IsSoundRefused(StartCrossFadeLoopSe, name)) return;
  const int frames = fade_time(t) / 60;
  const int old_side = LoopSeCrossSide == 1 ? 1 : 0;
  LoopSeFade& old_fade = LoopSeFades[old_side];
  if (SoundHandles.loop_se[old_side] != -1) {
    if (frames == 0) {
      old_fade.level = 0;
    } else {
      old_fade.step = -old_fade.level / frames;
      if (old_fade.step == 0) old_fade.level = 0;
    }
  }
  const int new_side = 1 - old_side;
  LoopSeCrossSide = new_side;
  // The new side may still hold a sound (a fade-out of the cross-fade before, or a loop a script
  // put there): it goes at once rather than looping on without a handle.
  delete_now(SoundHandles.loop_se[new_side]);
  int h = LoadSE(name);
  if (h == -1) return;
  SoundHandles.loop_se[new_side] = h;
  LoopSeFade& new_fade = LoopSeFades[new_side];
  new_fade.level = 0;
  if (frames == 0) {
    new_fade.step = kLoopSeFull;
    old_fade.step = -kLoopSeFull;
  } else {
    new_fade.step = kLoopSeFull / frames;
    old_fade.step = -kLoopSeFull / frames;
    old_fade.level = kLoopSeFull;
  }
  set_sound_volume(0, h);
  play_sound(h, 3, 1);
}

void StopLoopSE(int ch) {
  // A channel outside 0..7 (other than 255, all of them) stops nothing, but the name goes all the
  // same: a later load or unmute must not bring back a loop the script stopped.
  for (int c = 0; c < kLoopSeChannels; ++c) {
    if (ch != 255 && c != ch) continue;
    int32_t& handle = SoundHandles.loop_se[c];
    if (handle != -1) {
      FadeOutAndDelete(handle, VolumeOf(SoundLoopSe));
      handle = -1;
    }
    LoopSeFades[c] = LoopSeFade{};
  }
  LoopSeName.clear();
}

// ---- Sound cache ----------------------------------------------------------------------------

void PlayCachedSound(const std::string& name) {
  if (name == "OFF") {
    StopCachedSounds();
    return;
  }
  bool voice = true;
  int h = LoadVoice(name, false);  // else the effect of that name
  if (h == -1) {
    voice = false;
    h = LoadSE(name, false);
    if (h == -1) {
      // Said as an effect that is missing, or as the first file of either kind that is there.
      std::vector<SoundFileLookup> tried = VoiceFileLookups(name);
      const std::vector<SoundFileLookup> effects = se_lookups(name);
      tried.insert(tried.end(), effects.begin(), effects.end());
      ReportSoundNotLoaded(tried, {"sound effect", se_path(0, name)}, true);
      return;
    }
  }
  if (IsSoundRefused(voice ? StartCachedVoice : StartCachedSe, name)) {
    delete_sound(h, 0);  // a refused sound does not stay loaded
    return;
  }
  int slot = 0;
  for (int i = 0; i < kSoundCacheSlots; ++i)
    if (SoundCache[i] == -1) {
      slot = i;
      break;
    }
  delete_now(SoundCache[slot]);
  SoundCache[slot] = h;
  g_cache_voice[slot] = voice;
  g_cache_factor[slot] = voice ? VoiceFactorOf(name) : 256;
  const int v = voice ? g_cache_factor[slot] * VolumeOf(SoundVoiceType) / 256 : VolumeOf(SoundSe);
  set_sound_volume(EffectiveVolume(v), h);
  play_sound(h, 1, 1);
}

void StopCachedSounds() {
  for (int32_t& h : SoundCache) delete_now(h);
}

bool FreeFinishedCachedSounds() {
  bool any = false;
  for (int32_t& h : SoundCache) {
    if (h == -1) continue;
    if (is_sound_playing(h) == 1)
      any = true;
    else
      delete_now(h);
  }
  return any;
}

// ---- Volumes ------------------------------------------------------------------------------------

void ApplyVolumes() {
  if (BgmWadyMode)
    SetWadyVolume();
  else if (SoundHandles.ogg_bgm != -1)
    set_sound_volume(EffectiveVolume(VolumeOf(SoundBgm)), SoundHandles.ogg_bgm);
  if (SoundHandles.voice != -1)
    set_sound_volume(EffectiveVolume(VolumeOf(SoundVoiceType) * VoiceFactor / 256), SoundHandles.voice);
  if (SoundHandles.se != -1) set_sound_volume(EffectiveVolume(VolumeOf(SoundSe)), SoundHandles.se);
  // Both loop voices follow the same rule, with their per-character factor.
  if (SoundHandles.voice == -1)
    for (int k = 0; k < 2; ++k)
      if (SoundHandles.loop_voice[k] != -1)
        set_sound_volume(EffectiveVolume(VolumeOf(SoundLoopVoice) * LoopVoiceFactor / 256),
                         SoundHandles.loop_voice[k]);
  for (int c = 0; c < kLoopSeChannels; ++c) {
    if (SoundHandles.loop_se[c] == -1) continue;
    int d = VolumeOf(SoundLoopSe);
    const int duck = SysVar[S_VoiceDuckLevel];
    if (duck != 0 && IsVoicePlaying()) d = (10 - duck) * d / 10;
    const int64_t v = static_cast<int64_t>(EffectiveVolume(d)) * LoopSeFades[c].level / 65536;
    set_sound_volume(static_cast<int>(v), SoundHandles.loop_se[c]);
  }
  // System sounds follow focus and the panic picture like every other sound.
  for (int32_t h : SystemSeVoices.voices)
    if (h != -1) set_sound_volume(EffectiveVolume(VolumeOf(SoundSystem)), h);
  // Cached sounds follow focus and the panic picture like every other sound.
  for (int i = 0; i < kSoundCacheSlots; ++i) {
    if (SoundCache[i] == -1) continue;
    const int v = g_cache_voice[i] ? g_cache_factor[i] * VolumeOf(SoundVoiceType) / 256 : VolumeOf(SoundSe);
    set_sound_volume(EffectiveVolume(v), SoundCache[i]);
  }
}
