// Ogg music by number, one-shot effects, the loop channels with their fades and the cross-fade,
// system sounds, the sound cache and ApplyVolumes.
#include "sound_test_support.h"

using soundtest::SoundTest;
using soundtest::tone;

namespace {

struct MusicTest : SoundTest {
  void SetUp() override {
    SoundTest::SetUp();
    for (int n : {1, 2, 5}) game.ogm(n, tone(0.5 + 0.1 * n, 200 + 50 * n));
    game.se("E1", tone(0.3));
    game.se("E2", tone(0.2), 2);
    game.se("LOOP", tone(0.5, 300));
    game.se("LOOP2", tone(0.5, 500));
    for (int n = 1; n <= 6; ++n) game.se("SSE0" + std::to_string(n), tone(0.5, 600 + n));
    // An effect named with ".MP3" that holds WAV data: found under its own name, read by content.
    game.file("vr_se.vro", "boom.MP3", vtool::wav_bytes(tone(0.1)));
    // Damaged effects: a cut Ogg file and bytes of no format.
    std::string ogg = testsupport::SoundGameFolder::ogg(tone(0.5));
    game.file("vr_se.vro", "CUT.ogg", ogg.substr(0, 60));
    game.file("vr_se.vro", "JUNK.ogg", std::string(500, 'x'));
  }
  int bgm_frames() { return SoundHandles.ogg_bgm == -1 ? -1 : static_cast<int>(info(SoundHandles.ogg_bgm).frames); }
};

}  // namespace

TEST_F(MusicTest, PlayBgmStateTable) {
  start();
  ASSERT_EQ(BgmWadyMode, 0);
  PlayBGM(2);
  EXPECT_EQ(SysVar[S_CurrentBgmNumber], 2);
  EXPECT_EQ(SysVar[S_LastBgmRequest], 2);
  const int h = SoundHandles.ogg_bgm;
  ASSERT_NE(h, -1);
  EXPECT_TRUE(info(h).looping);
  EXPECT_EQ(volume(h), 254);
  headless_advance_ms(100);
  PlayBGM(2);  // the same number goes on undisturbed
  EXPECT_EQ(SoundHandles.ogg_bgm, h);
  EXPECT_GT(info(h).position, 0);
  FadeOutBGM(1000);
  EXPECT_EQ(SysVar[S_CurrentBgmNumber], 0);
  PlayBGM(2);  // after a fade-out the same number starts again
  EXPECT_NE(SoundHandles.ogg_bgm, h);
  EXPECT_EQ(is_sound_playing(h), -1);
  // A missing number: silence, but the number is current.
  PlayBGM(9);
  EXPECT_EQ(SoundHandles.ogg_bgm, -1);
  EXPECT_EQ(SysVar[S_CurrentBgmNumber], 9);
  PlayBGM(0);
  EXPECT_EQ(SysVar[S_CurrentBgmNumber], 0);
  EXPECT_EQ(SysVar[S_LastBgmRequest], 0);
  // Switched off: recorded, silent; switching on starts it.
  VarG[95] = 1;
  PlayBGM(5);
  EXPECT_EQ(SysVar[S_CurrentBgmNumber], 5);
  EXPECT_EQ(SoundHandles.ogg_bgm, -1);
  VarG[95] = 0;
  ApplyMuteSettings();
  ASSERT_NE(SoundHandles.ogg_bgm, -1);
  EXPECT_EQ(bgm_frames(), 22050 * 1);
  // The staff roll plays once; the settings file's loop point is applied.
  PlayBGM(0);
  SysVar[S_BgmPlayOnce] = 1;
  PlayBGM(1);
  EXPECT_FALSE(info(SoundHandles.ogg_bgm).looping);
  SysVar[S_BgmPlayOnce] = 0;
  EngineConfig.BgmLoopPoints[0] = 100;
  PlayBGM(0);
  PlayBGM(1);
  EXPECT_EQ(info(SoundHandles.ogg_bgm).loop_start, 2205);
  // Numbers outside the table get no loop point (and read nothing outside it).
  PlayBGM(-500);
  EXPECT_EQ(SoundHandles.ogg_bgm, -1);
  // Without sound set up nothing starts, but the request is recorded.
  PlayBGM(0);
  SoundReady = 0;
  PlayBGM(1);
  EXPECT_EQ(SoundHandles.ogg_bgm, -1);
  EXPECT_EQ(SysVar[S_LastBgmRequest], 1);
  EXPECT_EQ(SysVar[S_CurrentBgmNumber], 0);
}

TEST_F(MusicTest, OneShotEffectsAndTheirPaths) {
  start();
  PlaySE("E1");
  ASSERT_NE(SoundHandles.se, -1);
  EXPECT_EQ(IsSEPlaying(), 1);
  EXPECT_EQ(info(SoundHandles.se).frames, 6615);
  PlaySE("E2");  // from "vr_se3.vro", index 2, searched first
  EXPECT_EQ(info(SoundHandles.se).frames, 4410);
  PlaySE("");
  EXPECT_EQ(SoundHandles.se, -1);
  PlaySE("E1");
  StopSE();
  EXPECT_EQ(SoundHandles.se, -1);
  // ".mp3" anywhere, in any case: the name as given, no ".ogg" added.
  int h = LoadSE("boom.mp3");
  ASSERT_NE(h, -1);
  EXPECT_EQ(info(h).frames, 2205);
  delete_sound(h);
  EXPECT_EQ(LoadSE("boom"), -1);
  h = LoadSE("E1");
  EXPECT_NE(h, -1);
  delete_sound(h);
  EXPECT_EQ(LoadSE("../E1"), -1);
}

TEST_F(MusicTest, SystemSoundsRoundRobinAndAMissingOneDoesNotAdvance) {
  start();
  for (int n = 1; n <= 4; ++n) PlaySystemSE(n);
  const int first = SystemSeVoices.voices[0];
  EXPECT_EQ(SystemSeVoices.next, 0);
  PlaySystemSE(5);  // the fifth cuts the first
  EXPECT_EQ(is_sound_playing(first), -1);
  EXPECT_NE(SystemSeVoices.voices[0], -1);
  EXPECT_EQ(SystemSeVoices.next, 1);
  PlaySystemSE(7);  // no "SSE07"
  EXPECT_EQ(SystemSeVoices.next, 1);
  EXPECT_EQ(SystemSeVoices.voices[1], -1);
  PlaySystemSE(6);
  EXPECT_EQ(SystemSeVoices.next, 2);
  VarG[98] = 1;
  PlaySystemSE(1);
  EXPECT_EQ(SystemSeVoices.next, 2);
}

TEST_F(MusicTest, LoopChannelFadeArithmetic) {
  start();
  for (int c = 0; c < 3; ++c) PlayLoopSE("LOOP", c);
  EXPECT_EQ(LoopSeName, "LOOP");
  EXPECT_EQ(LoopSeFades[1].level, kLoopSeFull);
  FadeOutLoopSE(0, 0);  // t 2000, 33 frames
  EXPECT_EQ(LoopSeFades[0].step, -1985);
  EXPECT_EQ(LoopSeFades[5].step, 0);
  const int h1 = SoundHandles.loop_se[1];
  for (int f = 0; f < 33; ++f) frame();
  EXPECT_EQ(LoopSeFades[1].level, 31);
  EXPECT_TRUE(playing(h1));
  frame();
  EXPECT_EQ(SoundHandles.loop_se[1], -1);
  EXPECT_EQ(is_sound_playing(h1), -1);
  EXPECT_EQ(LoopSeName, "");  // channel 0's end forgets the name
  // Fade-ins: t 0 is full on the 34th frame; t 30 jumps to full on the next.
  FadeInLoopSE("LOOP", 2, 0);
  FadeInLoopSE("LOOP", 3, 30);
  EXPECT_EQ(volume(SoundHandles.loop_se[2]), 0);
  frame();
  EXPECT_EQ(LoopSeFades[3].level, kLoopSeFull);
  EXPECT_EQ(volume(SoundHandles.loop_se[3]), 254);
  for (int f = 1; f < 33; ++f) frame();
  EXPECT_LT(LoopSeFades[2].level, kLoopSeFull);
  frame();
  EXPECT_EQ(LoopSeFades[2].level, kLoopSeFull);
  EXPECT_EQ(LoopSeFades[2].step, 0);
  // A fade-out on another channel leaves the name of channel 0.
  PlayLoopSE("LOOP", 0);
  FadeOutLoopSE(2, 60);
  frame();
  EXPECT_EQ(SoundHandles.loop_se[2], -1);
  EXPECT_EQ(LoopSeName, "LOOP");
  // Channel numbers outside 0..7 are ignored.
  PlayLoopSE("LOOP", 8);
  FadeInLoopSE("LOOP", -1, 0);
  FadeOutLoopSE(9, 0);
  // StopLoopSE with such a channel stops no sound but forgets the name all the same, so that no
  // later unmute or load brings back the loop the script stopped.
  const int playing = SoundHandles.loop_se[0];
  ASSERT_NE(playing, -1);
  StopLoopSE(200);
  EXPECT_EQ(SoundHandles.loop_se[0], playing);
  EXPECT_EQ(LoopSeName, "");
  StopLoopSE(255);
  EXPECT_EQ(LoopSeName, "");
  EXPECT_EQ(live_sound_count(), 0);
}

TEST_F(MusicTest, CrossFadeSwapsSidesAndDeletesTheOldSide) {
  start();
  PlayLoopSE("LOOP", 0);
  CrossFadeLoopSE("LOOP2", 120);  // 2 frames
  EXPECT_EQ(LoopSeCrossSide, 1);
  EXPECT_EQ(LoopSeFades[1].step, kLoopSeFull / 2);
  EXPECT_EQ(LoopSeFades[0].step, -kLoopSeFull / 2);
  const int old = SoundHandles.loop_se[0];
  frame();
  frame();
  EXPECT_EQ(is_sound_playing(old), -1);
  EXPECT_EQ(LoopSeFades[1].level, kLoopSeFull);
  // Channel 0 now means channel 1; "" stops it.
  PlayLoopSE("", 0);
  EXPECT_EQ(SoundHandles.loop_se[1], -1);
  // The side switches even when the load fails.
  CrossFadeLoopSE("NONE", 0);
  EXPECT_EQ(LoopSeCrossSide, 0);
  // A cross-fade onto a side that still holds a sound takes it away at once.
  PlayLoopSE("LOOP", 1);
  const int stuck = SoundHandles.loop_se[1];
  CrossFadeLoopSE("LOOP2", 600);
  EXPECT_EQ(is_sound_playing(stuck), -1);
  EXPECT_EQ(LoopSeCrossSide, 1);
  VarG[98] = 1;
  CrossFadeLoopSE("LOOP", 0);
  EXPECT_EQ(LoopSeCrossSide, 1);  // refused by the system-sound switch
}

TEST_F(MusicTest, CacheEvictsSlotZeroFreesFinishedAndStopsOnOff) {
  game.voice("CV1", tone(0.2));
  start();
  for (int i = 0; i < 8; ++i) PlayCachedSound("LOOP");
  const int first = SoundCache[0];
  PlayCachedSound("E1");
  EXPECT_EQ(is_sound_playing(first), -1);
  EXPECT_EQ(info(SoundCache[0]).frames, 6615);
  PlayCachedSound("CV1");  // found among the voices: the voice rules and volume
  EXPECT_EQ(info(SoundCache[0]).frames, 4410);
  headless_advance_ms(400);
  EXPECT_TRUE(FreeFinishedCachedSounds());
  PlayCachedSound("OFF");
  for (int h : SoundCache) EXPECT_EQ(h, -1);
  // A refused sound is not kept.
  VarG[96] = 1;
  const int before = live_sound_count();
  PlayCachedSound("CV1");
  EXPECT_EQ(live_sound_count(), before);
  headless_advance_ms(1000);
  EXPECT_FALSE(FreeFinishedCachedSounds());
  PlayCachedSound("E1");
  frame();
  EXPECT_NE(SoundCache[0], -1);
  headless_advance_ms(400);
  frame();
  EXPECT_EQ(SoundCache[0], -1);  // freed by the frame after it ended
}

TEST_F(MusicTest, ApplyVolumesDucksLoopsUnderAVoiceAndScalesByLevel) {
  game.voice("V", tone(1.0));
  start();
  PlayLoopSE("LOOP", 0);
  SysVar[S_VoiceDuckLevel] = 3;
  VarG[94] = 200;
  ApplyVolumes();
  EXPECT_EQ(volume(SoundHandles.loop_se[0]), 200 * 255 / 256);
  ASSERT_EQ(PlayVoice("V"), 0);
  ApplyVolumes();
  EXPECT_EQ(volume(SoundHandles.loop_se[0]), (7 * 200 / 10) * 255 / 256);
  LoopSeFades[0].level = 0x8000;
  ApplyVolumes();
  EXPECT_EQ(volume(SoundHandles.loop_se[0]), (7 * 200 / 10) * 255 / 256 / 2);
  // Focus lost: every sound, the cached ones and both loop voices included, goes to 0.
  PlayCachedSound("E1");
  SoundActive = 0;
  ApplyVolumes();
  EXPECT_EQ(volume(SoundHandles.voice), 0);
  EXPECT_EQ(volume(SoundHandles.loop_se[0]), 0);
  EXPECT_EQ(volume(SoundCache[0]), 0);
}

TEST_F(MusicTest, DamagedOrMissingSoundsPlayNothingAndPlayGoesOn) {
  start();
  for (const char* name : {"CUT", "JUNK", "NONE"}) {
    PlaySE(name);
    EXPECT_EQ(SoundHandles.se, -1) << name;
    PlayLoopSE(name, 2);
    EXPECT_EQ(SoundHandles.loop_se[2], -1) << name;
    FadeInLoopSE(name, 3, 0);
    EXPECT_EQ(SoundHandles.loop_se[3], -1) << name;
    CrossFadeLoopSE(name, 0);
    PlayCachedSound(name);
    EXPECT_EQ(SoundCache[0], -1) << name;
    EXPECT_EQ(PlayVoice(name), -1) << name;
    PlayLoopVoice(name);
    EXPECT_EQ(SoundHandles.loop_voice[0], -1) << name;
    frame();
  }
  EXPECT_EQ(live_sound_count(), 0);
  // And the sounds that exist still play.
  PlaySE("E1");
  EXPECT_EQ(IsSEPlaying(), 1);
}
