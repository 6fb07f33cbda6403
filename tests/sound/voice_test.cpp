// Voices and loop voices: the folder search, the "X" voices of custom names, G59, the voice's
// volume and factor, the stale cell, the loop-voice pairs and the time stretch.
#include "script/sync_queue.h"
#include "sound_test_support.h"

using soundtest::SoundTest;
using soundtest::tone;

namespace {

struct VoiceTest : SoundTest {
  // The length in frames of the voice now in the cell (22.05 kHz tones of distinct lengths tell
  // which file was found).
  int64_t voice_frames() { return info(SoundHandles.voice).frames; }
};

}  // namespace

TEST_F(VoiceTest, FolderSearchFromNineDownWithPresenceAndG59) {
  game.voice("A", tone(0.10), 0);
  game.voice("A", tone(0.20), 2);  // "vr_cv3.vro"
  game.voice("B", tone(0.30), 0);
  game.voice("B", tone(0.40), 1);  // "vr_cv2.vro"
  game.voice("C", tone(0.50), 9);  // "vr_cv10.vro"
  start();
  struct Case {
    const char* name;
    int g59;
    int result;
    int64_t frames;
  } cases[] = {{"A", 0, 0, 4410}, {"B", 0, 0, 8820}, {"C", 0, 0, 11025}, {"B", 1, 1, 0}, {"A", 1, 0, 4410},
               {"NONE", 0, -1, 0}};
  for (const Case& c : cases) {
    VarG[G_DropFolder1Voices] = c.g59;
    EXPECT_EQ(PlayVoice(c.name), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(voice_frames(), c.frames) << c.name;
    }
    if (c.name == std::string("B") && c.g59) {
      EXPECT_EQ(VoiceSuppressed, 1);
    }
  }
  // Without its presence flag a folder is not searched.
  KitArchivePresence[0][2] = 0;
  VarG[G_DropFolder1Voices] = 0;
  EXPECT_EQ(PlayVoice("A"), 0);
  EXPECT_EQ(voice_frames(), 2205);
}

TEST_F(VoiceTest, CustomNamesPreferTheXVoice) {
  game.voice("A", tone(0.10));
  game.voice("AX", tone(0.20));
  game.voice("B", tone(0.30));
  start();
  SysVar[S_CustomNamesFlag] = 1;
  EXPECT_EQ(PlayVoice("A"), 0);
  EXPECT_EQ(voice_frames(), 4410);
  EXPECT_EQ(PlayVoice("B"), 0);
  EXPECT_EQ(voice_frames(), 6615);
  SysVar[S_CustomNamesFlag] = 0;
  EXPECT_EQ(PlayVoice("A"), 0);
  EXPECT_EQ(voice_frames(), 2205);
}

TEST_F(VoiceTest, PlaysOnceAtItsVolumeAndEmptiesTheSyncQueue) {
  game.voice("AK01", tone(0.2));
  start();
  EngineConfig.VoicePrefixes[0] = "AK";
  EngineConfig.VoiceCharacterBaseVolume[0] = 256;
  VarG[10] = 128;
  VarG[92] = 200;
  QueueSyncCommand(100, 3, "X", 0, 0);
  EXPECT_EQ(PlayVoice("AK01"), 0);
  EXPECT_EQ(SyncQueue.count, 0);
  EXPECT_EQ(VoiceFactor, 128);
  EXPECT_EQ(volume(SoundHandles.voice), (200 * 128 / 256) * 255 / 256);
  EXPECT_EQ(IsVoicePlaying(), 1);
  EXPECT_FALSE(info(SoundHandles.voice).looping);
  headless_advance_ms(250);
  EXPECT_EQ(IsVoicePlaying(), 0);
  // A refused voice leaves the voice that plays.
  PlayVoice("AK01");
  const int h = SoundHandles.voice;
  VarG[96] = 1;
  EXPECT_EQ(PlayVoice("AK01"), 1);
  EXPECT_EQ(SoundHandles.voice, h);
  EXPECT_EQ(IsVoicePlaying(), 1);
}

TEST_F(VoiceTest, AVoiceGoneWithoutANewOneLeavesAStaleCell) {
  game.voice("A", tone(1.0));
  game.voice("L", tone(1.0, 220));
  start();
  ASSERT_EQ(PlayVoice("A"), 0);
  const int old = SoundHandles.voice;
  EXPECT_EQ(PlayVoice(""), 1);
  EXPECT_EQ(SoundHandles.voice, old);
  EXPECT_EQ(is_sound_playing(old), -1);
  EXPECT_EQ(IsVoicePlaying(), 0);
  // The stale cell counts as a voice: a loop voice starts silent, the next frame gives it back.
  PlayLoopVoice("L");
  ASSERT_NE(SoundHandles.loop_voice[0], -1);
  EXPECT_EQ(volume(SoundHandles.loop_voice[0]), 0);
  frame();
  EXPECT_EQ(volume(SoundHandles.loop_voice[0]), 254);
  StopVoice();
  EXPECT_EQ(SoundHandles.voice, -1);
}

TEST_F(VoiceTest, LoopVoicePairs) {
  game.voice("A", tone(0.5, 300));
  game.voice("B", tone(0.5, 400));
  game.voice("FA", tone(0.5, 500));
  start();
  EngineConfig.VoicePrefixes[0] = "F";
  EngineConfig.VoiceCharacterBaseVolume[0] = 256;
  VarG[70] = 1;  // voices of prefix "F" are switched off
  struct Case {
    const char* name;
    bool ch0, ch1;
  } cases[] = {{"", false, false},  {"OFF", false, false}, {"A", true, false},   {"A.B", true, true},
               {"FA.B", false, true}, {"X.B", false, false}, {"A.X", true, false}, {"FA", false, false}};
  for (const Case& c : cases) {
    PlayLoopVoice(c.name);
    EXPECT_EQ(SoundHandles.loop_voice[0] != -1, c.ch0) << c.name;
    EXPECT_EQ(SoundHandles.loop_voice[1] != -1, c.ch1) << c.name;
    for (int k = 0; k < 2; ++k)
      if (SoundHandles.loop_voice[k] != -1) {
        EXPECT_TRUE(playing(SoundHandles.loop_voice[k])) << c.name;
        EXPECT_TRUE(info(SoundHandles.loop_voice[k]).looping) << c.name;
      }
  }
  // Played once on the configuration screen (its test button).
  SystemScreenId = 4;
  PlayLoopVoice("A");
  EXPECT_FALSE(info(SoundHandles.loop_voice[0]).looping);
  SystemScreenId = 0;
  // Silent while a voice is held, back when StopVoice ends it.
  PlayLoopVoice("A.B");
  ASSERT_EQ(PlayVoice("B"), 0);
  EXPECT_EQ(volume(SoundHandles.loop_voice[0]), 0);
  EXPECT_EQ(volume(SoundHandles.loop_voice[1]), 0);
  frame();
  EXPECT_EQ(volume(SoundHandles.loop_voice[1]), 0);
  StopVoice();
  EXPECT_EQ(volume(SoundHandles.loop_voice[0]), 254);
  EXPECT_EQ(volume(SoundHandles.loop_voice[1]), 254);
  // Refused as a whole by G96.
  VarG[96] = 1;
  PlayLoopVoice("A");
  EXPECT_EQ(SoundHandles.loop_voice[0], -1);
  ReleaseLoopVoices();
  EXPECT_EQ(live_sound_count(), 0);
}

TEST_F(VoiceTest, VoiceSpeedStretchesKeepingThePitch) {
  game.voice("A", tone(1.0, 441));
  game.se("E", tone(1.0));
  start();
  struct Case {
    int g43;
    double rate;
  } cases[] = {{0, 1.0}, {1, 1.0}, {2, 254.0 / 255}, {255, 128.0 / 255}};
  for (const Case& c : cases) {
    VarG[G_VoiceSpeed] = c.g43;
    ASSERT_EQ(PlayVoice("A"), 0);
    EXPECT_NEAR(static_cast<double>(voice_frames()), 22050 * c.rate, c.rate == 1.0 ? 0 : 60) << c.g43;
  }
  // Effects are never stretched.
  PlaySE("E");
  EXPECT_EQ(info(SoundHandles.se).frames, 22050);
}
