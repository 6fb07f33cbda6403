#pragma once
// Fixture of the sound unit's tests: the headless host (fake clock, null sink that mixes), a game
// folder of generated sounds, full volumes, and helpers that read what the mixer does.
#include <gtest/gtest.h>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "platform/kit.h"
#include "platform/sound.h"
#include "script/script_cells.h"
#include "script/script_vars.h"
#include "sound/sound.h"
#include "support/sound_fixture.h"

namespace soundtest {

inline PcmSound tone(double seconds, double hz = 440, int rate = 22050) {
  return vtool::make_sine(rate, 1, seconds, hz, 8000);
}

struct SoundTest : ::testing::Test {
  testsupport::SoundGameFolder game;
  void SetUp() override {
    kit_select_host(KitHost::headless);
    ResetEngineState();
    for (int i = 0; i < kVarGCount; ++i) VarG[i] = 0;
    for (int i = 0; i < kSysVarCount; ++i) SysVar[i] = 0;
    for (int i = 0; i < 7; ++i) VolumeSlotOfType[i] = i;
    for (int j = 0; j < 32; ++j) {
      VoiceFilterNames[j].clear();
      VoiceFilterSlots[j] = VoiceFilterValues[j] = 0;
    }
    FilterMatch = 0;
    SystemScreenId = 0;
  }
  void TearDown() override { ResetSoundState(); }
  // Writes the folder and starts sound with every volume full and the window active.
  void start(bool build = true) {
    if (build) {
      ASSERT_TRUE(game.build());
    }
    for (int i = 90; i <= 94; ++i) VarG[i] = 255;
    for (int i = 10; i <= 41; ++i) VarG[i] = 255;
    ASSERT_EQ(InitSound(), 0);
    SoundActive = 1;
  }
  // One frame of the game: the update, then 16 ms of sound.
  void frame() {
    UpdateSound();
    headless_advance_ms(16);
  }
  static SoundVoiceInfo info(int h) {
    SoundVoiceInfo i;
    get_sound_info(h, &i);
    return i;
  }
  static int volume(int h) { return info(h).volume; }
  static bool playing(int h) { return is_sound_playing(h) == 1; }
};

}  // namespace soundtest
