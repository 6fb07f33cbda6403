// The per-frame sound update (focus, the Ogg music fade, loop voices behind a voice, loop-effect
// fades, volumes, the cache, the music stream) and the mute rules that bring running sounds into
// line after the player changed a sound switch.
#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "platform/clock.h"
#include "platform/kit.h"
#include "platform/sound.h"
#include "script/script_cells.h"
#include "script/script_state.h"
#include "script/script_vars.h"
#include "sound/sound.h"

namespace {

// The master volume cell of the current model, nullptr when the slot model names none.
int32_t* master_cell() {
  if (EngineConfig.VolumeSlotMode == 0) return &VarG[G_TypeVolume];
  int s = VolumeSlotOfType[SoundMaster];
  if (s < 0 || s > 9) return nullptr;
  return &VarG[G_SlotVolume + s];
}

bool slot_muted(int type) {
  int s = VolumeSlotOfType[type];
  return s >= 0 && s <= 9 && ((static_cast<uint32_t>(VarG[G_SlotMuteBits]) >> s) & 1u) != 0;
}

void stop_loop_se_keeping_name() {
  std::string name = LoopSeName;
  StopLoopSE(255);
  LoopSeName = name;
}

void pause_stream() {
  if (!WadyStreamExists()) return;
  if (WadyStreamPlaying()) PauseWadyStream();
}

// The Ogg music of a switched-off BGM goes; S808 stays so that switching on restarts it.
void drop_ogg_bgm() {
  if (BgmWadyMode || SoundHandles.ogg_bgm == -1) return;
  stop_sound(SoundHandles.ogg_bgm);
  delete_sound(SoundHandles.ogg_bgm, 0);
  SoundHandles.ogg_bgm = -1;
  BgmFade.counter = 0;
}

// The BGM switch is off (muted) or on. True when the mute rules end here.
bool apply_bgm_switch(bool off) {
  if (!BgmWadyMode) {
    // Ogg music: stop it, or start it again when it is not playing; the loop rules follow. Music
    // that plays is kept on purpose (not restarted from its beginning at every toggle of another
    // switch), and the loop rules run in Ogg mode too.
    if (off)
      drop_ogg_bgm();
    else if (SoundHandles.ogg_bgm == -1)
      RestartBgm();
    return false;
  }
  if (off) {
    if (!WadyStreamExists()) return true;
    pause_stream();
    return false;
  }
  if (!WadyStreamExists()) {
    RestartBgm();
    return true;
  }
  ResumeWadyStream();
  return false;
}

}  // namespace

void RestartBgm() {
  int n = SysVar[S_CurrentBgmNumber];
  if (n == 0) return;
  SysVar[S_CurrentBgmNumber] = 0;
  PlayBGM(n);
}

void UpdateSound() {
  if (!SoundReady) return;
  // Focus.
  const int active = is_window_active() ? 1 : 0;
  if (VarG[G_SoundInBackground] != 0) {
    SoundActive = 1;
  } else if (active != SoundActive) {
    SoundActive = active;
    if (!active) {
      ApplyVolumes();
    } else if (int32_t* cell = master_cell()) {
      const int32_t kept = *cell;
      const int m = VolumeOf(SoundMaster);
      for (int i = 0; i < m; ++i) {
        *cell = i;
        sleep_ms(1);
        ApplyVolumes();
      }
      *cell = kept;
    }
  }
  // The Ogg music fade holds the rest of the update while it runs.
  if (BgmFade.counter != 0) {
    BgmFade.counter -= BgmFade.step;
    if (BgmFade.counter <= 0) {
      BgmFade.counter = 0;
      PlayBGM(0);
    } else {
      if (SoundHandles.ogg_bgm != -1)
        set_sound_volume(EffectiveVolume(VolumeOf(SoundBgm) * BgmFade.counter / 3000), SoundHandles.ogg_bgm);
      return;
    }
  }
  // Loop voices behind a voice: silent while it plays, back when it ended.
  if (SoundHandles.voice != -1) {
    const bool speaking = IsVoicePlaying() != 0;
    for (int k = 0; k < 2; ++k)
      if (SoundHandles.loop_voice[k] != -1)
        set_sound_volume(speaking ? 0 : EffectiveVolume(VolumeOf(SoundLoopVoice) * LoopVoiceFactor / 256),
                         SoundHandles.loop_voice[k]);
  }
  // Loop-effect fades.
  for (int c = 0; c < kLoopSeChannels; ++c) {
    LoopSeFade& f = LoopSeFades[c];
    if (f.step == 0) continue;
    f.level += f.step;
    if (f.step < 0 && f.level <= 0) {
      f = LoopSeFade{};
      if (SoundHandles.loop_se[c] != -1) {
        stop_sound(SoundHandles.loop_se[c]);
        delete_sound(SoundHandles.loop_se[c], 0);
      }
      SoundHandles.loop_se[c] = -1;
      if (c == 0) LoopSeName.clear();
    } else if (f.step > 0 && f.level >= kLoopSeFull) {
      f.step = 0;
      f.level = kLoopSeFull;
    }
  }
  ApplyVolumes();
  FreeFinishedCachedSounds();
  UpdateWadyStream();
}

void ApplyMuteSettings() {
  if (EngineConfig.VolumeSlotMode == 0) {
    if (VarG[G_AllSoundOff] != 0) {
      pause_stream();
      drop_ogg_bgm();
      stop_loop_se_keeping_name();
      return;
    }
    if (apply_bgm_switch(VarG[95] != 0)) return;
    const int loop_switch = EngineConfig.VolumeRoutingFlag == 1 ? 97 : 98;
    if (VarG[loop_switch] != 0)
      stop_loop_se_keeping_name();
    else if (!LoopSeName.empty())
      PlayLoopSE(LoopSeName, 0);
    return;
  }
  if (slot_muted(SoundMaster)) {
    pause_stream();
    drop_ogg_bgm();
    stop_loop_se_keeping_name();
    PlayLoopVoice("");
    return;
  }
  if (apply_bgm_switch(slot_muted(SoundBgm))) return;
  if (slot_muted(SoundLoopSe))
    stop_loop_se_keeping_name();
  else if (!LoopSeName.empty())
    PlayLoopSE(LoopSeName, 0);
  if (slot_muted(SoundLoopVoice))
    PlayLoopVoice("");
  else if (!LoopVoiceName.empty())
    PlayLoopVoice(LoopVoiceName);
  if (slot_muted(SoundVoiceType)) StopVoice();
  if (slot_muted(SoundSe)) StopSEWithFade();
}

void PauseStreamAndStopLoopSE() {
  if (!WadyStreamExists()) return;
  pause_stream();
  StopLoopSE(255);
}

void ResumeBgmAndLoopSE() {
  if (StreamPlayState == 0) {
    PlayBGM(SysVar[S_LastBgmRequest]);
  } else if (StreamPlayState == 2) {
    if (!WadyStreamExists()) return;
    ResumeWadyStream();
  }
  if (!LoopSeName.empty()) PlayLoopSE(LoopSeName, 0);
}

void RestoreSounds(int bgm, const std::string& loop_se, const std::string& loop_voice) {
  PlayBGM(0);
  PlayBGM(bgm);
  StopLoopSE(255);
  if (!loop_se.empty()) PlayLoopSE(loop_se, 0);
  PlayLoopVoice(loop_voice);
}
