// The per-frame update: focus and its ramp, the Ogg music fade that holds the other updates, and
// the mute rules of both volume models.
#include "interpreter/script_interp.h"
#include "sound_test_support.h"

using soundtest::SoundTest;
using soundtest::tone;

namespace {

struct UpdateTest : SoundTest {
  void SetUp() override {
    SoundTest::SetUp();
    game.ogm(3, tone(2.0, 300));
    game.voice("V", tone(2.0, 400));
    game.voice("L", tone(2.0, 500));
    game.se("E", tone(2.0, 600));
    game.se("LOOP", tone(2.0, 700));
    game.se("SSE03", tone(2.0, 800));
  }
  // Every live sound of the engine's cells.
  std::vector<int> live() {
    std::vector<int> v = {SoundHandles.voice, SoundHandles.se, SoundHandles.ogg_bgm, SoundHandles.loop_voice[0],
                          SoundHandles.loop_voice[1]};
    for (int h : SoundHandles.loop_se) v.push_back(h);
    for (int h : SoundCache) v.push_back(h);
    for (int h : SystemSeVoices.voices) v.push_back(h);
    std::vector<int> out;
    for (int h : v)
      if (h != -1) out.push_back(h);
    return out;
  }
  void play_everything() {
    PlayBGM(3);
    PlayLoopVoice("L.L");
    PlayVoice("V");
    PlaySE("E");
    PlayLoopSE("LOOP", 0);
    PlayLoopSE("LOOP", 5);
    PlayCachedSound("E");
    PlaySystemSE(3);
  }
  void set_focus(bool on) {
    headless_set_script_input({std::string("0 focus ") + (on ? "on" : "off")});
    process_messages();
  }
};

}  // namespace

TEST_F(UpdateTest, LosingFocusSilencesEverythingAndRegainingRampsTheMaster) {
  ASSERT_EQ(kit_init(), 0);
  start();
  SoundActive = 0;
  VarG[90] = 200;
  // The first update after boot ramps up from 0: one millisecond per step.
  int64_t t0 = headless_now_ms();
  UpdateSound();
  EXPECT_EQ(headless_now_ms() - t0, 200);
  EXPECT_EQ(VarG[90], 200);
  EXPECT_EQ(SoundActive, 1);
  play_everything();
  ASSERT_EQ(live().size(), 9u);  // the system sound among them
  headless_advance_ms(100);  // the voice plays, so the loop voices are silent
  set_focus(false);
  UpdateSound();
  EXPECT_EQ(SoundActive, 0);
  for (int h : live()) EXPECT_EQ(volume(h), 0) << h;
  frame();
  for (int h : live()) EXPECT_EQ(volume(h), 0) << h;
  set_focus(true);
  t0 = headless_now_ms();
  UpdateSound();
  EXPECT_EQ(headless_now_ms() - t0, 200);
  EXPECT_EQ(VarG[90], 200);
  EXPECT_EQ(volume(SoundHandles.ogg_bgm), 255 * 200 / 256);
  EXPECT_EQ(volume(SystemSeVoices.voices[0]), 255 * 200 / 256);
  // With sound in the background, focus does nothing.
  VarG[G_SoundInBackground] = 1;
  set_focus(false);
  UpdateSound();
  EXPECT_EQ(SoundActive, 1);
  EXPECT_EQ(volume(SoundHandles.ogg_bgm), 255 * 200 / 256);
  set_focus(true);  // the kit keeps the focus state for the next test of this process
  kit_end();
}

TEST_F(UpdateTest, OggFadeLastsItsFramesHoldsLoopFadesAndEndsTheMusic) {
  start();
  PlayBGM(3);
  PlayLoopSE("LOOP", 1);
  FadeOutLoopSE(1, 600);  // 10 frames
  const int level = LoopSeFades[1].level;
  FadeOutBGM(700);        // ceil(3000 / 700) = 5 frames
  EXPECT_EQ(SysVar[S_CurrentBgmNumber], 0);
  const int h = SoundHandles.ogg_bgm;
  int frames = 0;
  while (SoundHandles.ogg_bgm != -1 && frames < 100) {
    frame();
    ++frames;
    if (SoundHandles.ogg_bgm != -1) {
      EXPECT_EQ(LoopSeFades[1].level, level);  // held while the music fades
      EXPECT_EQ(volume(h), 255 * BgmFade.counter / 3000 * 255 / 256);
    }
  }
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(is_sound_playing(h), -1);
  EXPECT_LT(LoopSeFades[1].level, level);  // the last frame went on with the other updates
  // A step below 1 starts no fade.
  PlayBGM(3);
  FadeOutBGM(-3);
  EXPECT_EQ(BgmFade.counter, 0);
}

TEST_F(UpdateTest, TypeModeMuteRulesWithOggMusic) {
  start();
  LoopVoiceName = "";
  PlayBGM(3);
  PlayLoopSE("LOOP", 0);
  // G95: the Ogg music goes, its number stays; clearing it starts the music again.
  VarG[95] = 1;
  ApplyMuteSettings();
  EXPECT_EQ(SoundHandles.ogg_bgm, -1);
  EXPECT_EQ(SysVar[S_CurrentBgmNumber], 3);
  VarG[95] = 0;
  ApplyMuteSettings();
  ASSERT_NE(SoundHandles.ogg_bgm, -1);
  // Decided on purpose: with G95 clear, a call does NOT restart a current Ogg BGM from its
  // beginning and does not end before the loop-effect rule. The music that plays is kept (a
  // toggle of another switch must not restart what the player listens to) and the loop rule
  // runs, so that G98 (G97 with the routing flag) also works in Ogg mode.
  const int bgm = SoundHandles.ogg_bgm;
  VarG[98] = 1;
  ApplyMuteSettings();
  EXPECT_EQ(SoundHandles.ogg_bgm, bgm);
  EXPECT_EQ(SoundHandles.loop_se[0], -1);
  EXPECT_EQ(LoopSeName, "LOOP");  // kept for the restart
  VarG[98] = 0;
  ApplyMuteSettings();
  EXPECT_NE(SoundHandles.loop_se[0], -1);
  // With the routing flag, G97 stops the loops instead.
  EngineConfig.VolumeRoutingFlag = 1;
  VarG[97] = 1;
  ApplyMuteSettings();
  EXPECT_EQ(SoundHandles.loop_se[0], -1);
  VarG[97] = 0;
  EngineConfig.VolumeRoutingFlag = 0;
  // G53 silences the music and the loops; clearing it brings both back.
  ApplyMuteSettings();
  VarG[53] = 1;
  ApplyMuteSettings();
  EXPECT_EQ(SoundHandles.ogg_bgm, -1);
  EXPECT_EQ(SoundHandles.loop_se[0], -1);
  VarG[53] = 0;
  ApplyMuteSettings();
  EXPECT_NE(SoundHandles.ogg_bgm, -1);
  EXPECT_NE(SoundHandles.loop_se[0], -1);
}

TEST_F(UpdateTest, SlotModeMuteRules) {
  start();
  EngineConfig.VolumeSlotMode = 1;
  for (int s = 0; s < 10; ++s) VarG[71 + s] = 255;
  PlayBGM(3);
  PlayLoopSE("LOOP", 0);
  LoopVoiceName = "L";
  PlayLoopVoice("L");
  PlaySE("E");
  PlayVoice("V");
  struct Case {
    int type;
    bool bgm, loop_se, loop_voice, voice, se;  // what is left afterwards
  } cases[] = {
      {SoundSe, true, true, true, true, false},
      {SoundVoiceType, true, true, true, false, true},
      {SoundLoopVoice, true, true, false, true, true},
      {SoundLoopSe, true, false, true, true, true},
      {SoundBgm, false, true, true, true, true},
      {SoundMaster, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    VarG[81] = 1 << VolumeSlotOfType[c.type];
    ApplyMuteSettings();
    EXPECT_EQ(SoundHandles.ogg_bgm != -1, c.bgm) << c.type;
    EXPECT_EQ(SoundHandles.loop_se[0] != -1, c.loop_se) << c.type;
    EXPECT_EQ(SoundHandles.loop_voice[0] != -1, c.loop_voice) << c.type;
    EXPECT_EQ(SoundHandles.voice != -1, c.voice) << c.type;
    EXPECT_EQ(SoundHandles.se != -1, c.se) << c.type;
    // Unmuted: the music, the loop effect and the loop voice come back.
    VarG[81] = 0;
    ApplyMuteSettings();
    EXPECT_NE(SoundHandles.ogg_bgm, -1) << c.type;
    EXPECT_NE(SoundHandles.loop_se[0], -1) << c.type;
    EXPECT_NE(SoundHandles.loop_voice[0], -1) << c.type;
    if (SoundHandles.se == -1) PlaySE("E");
    if (SoundHandles.voice == -1) PlayVoice("V");
  }
}

TEST_F(UpdateTest, LoopVoicesFollowTheVoiceEveryFrame) {
  start();
  PlayLoopVoice("L.L");
  PlayVoice("V");
  frame();
  EXPECT_EQ(volume(SoundHandles.loop_voice[0]), 0);
  EXPECT_EQ(volume(SoundHandles.loop_voice[1]), 0);
  headless_advance_ms(2100);  // the voice ended by itself
  frame();
  EXPECT_EQ(volume(SoundHandles.loop_voice[0]), 254);
  EXPECT_EQ(volume(SoundHandles.loop_voice[1]), 254);
}

// LoadGame restarts a save's sounds with RestoreSounds; what a player hears after a load in a
// fresh engine is checked end to end by DemoLoad.EveryMomentComesBackInAFreshEngine.
TEST_F(UpdateTest, RestoreSoundsRestartsWhatASaveRecorded) {
  start();
  PlayBGM(3);
  const int bgm = SoundHandles.ogg_bgm;
  RestoreSounds(3, "LOOP", "L.L");
  EXPECT_NE(SoundHandles.ogg_bgm, bgm);  // the same number starts from the beginning
  EXPECT_EQ(info(SoundHandles.ogg_bgm).position, 0);
  EXPECT_NE(SoundHandles.loop_se[0], -1);
  EXPECT_EQ(LoopSeName, "LOOP");
  EXPECT_NE(SoundHandles.loop_voice[1], -1);
  RestoreSounds(0, "", "");
  EXPECT_TRUE(live().empty());
  EXPECT_EQ(SysVar[S_CurrentBgmNumber], 0);
}
