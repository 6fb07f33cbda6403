// The volume model: type and slot volumes, the master and focus scaling, the refusal rules, the
// voice filters and per-character factors, the blocking fade and the set-up at boot.
#include <cmath>

#include "sound_test_support.h"

using soundtest::SoundTest;

namespace {

struct VolumeOfTest : SoundTest {};

}  // namespace

TEST_F(VolumeOfTest, TypeModeRoutingAndSlotModeTable) {
  for (int i = 0; i < 5; ++i) VarG[90 + i] = 10 + i;  // master 10, BGM 11, voice 12, SE 13, fifth 14
  const int routing0[7] = {10, 11, 12, 13, 14, 13, 14};
  const int routing1[7] = {10, 11, 12, 13, 13, 14, 14};
  for (int t = 0; t < 7; ++t) {
    EngineConfig.VolumeRoutingFlag = 0;
    EXPECT_EQ(VolumeOf(t), routing0[t]) << t;
    EngineConfig.VolumeRoutingFlag = 1;
    EXPECT_EQ(VolumeOf(t), routing1[t]) << t;
  }
  EngineConfig.VolumeSlotMode = 1;
  const int slots[7] = {9, 0, 3, 3, 5, 1, 2};
  for (int t = 0; t < 7; ++t) VolumeSlotOfType[t] = slots[t];
  for (int s = 0; s < 10; ++s) VarG[71 + s] = 100 + s;
  for (int t = 0; t < 7; ++t) EXPECT_EQ(VolumeOf(t), 100 + slots[t]) << t;
  // A slot the definitions left invalid has no volume; settings outside 0..255 are clamped.
  VolumeSlotOfType[4] = 12;
  EXPECT_EQ(VolumeOf(4), 0);
  VarG[71 + 9] = 1000;
  EXPECT_EQ(VolumeOf(0), 255);
  VarG[71 + 9] = -4;
  EXPECT_EQ(VolumeOf(0), 0);
  EXPECT_EQ(VolumeOf(7), 0);
}

TEST_F(VolumeOfTest, EffectiveVolumeFollowsMasterFocusAndThePanicPicture) {
  struct Case {
    int active, screen, master, v, want;
  } cases[] = {{1, 0, 255, 200, 199}, {1, 0, 128, 200, 100}, {1, 0, 0, 200, 0}, {0, 0, 255, 200, 0},
               {1, 7, 255, 200, 0},   {1, 4, 255, 255, 254}, {1, 0, 128, 1, 0}};
  for (const Case& c : cases) {
    SoundActive = c.active;
    SystemScreenId = c.screen;
    VarG[90] = c.master;
    EXPECT_EQ(EffectiveVolume(c.v), c.want) << c.master << " " << c.active << " " << c.screen;
  }
}

TEST_F(VolumeOfTest, RefusalTableOfEveryStarter) {
  for (int i = 90; i <= 94; ++i) VarG[i] = 200;
  struct Case {
    int starter;
    int cell;    // a switch of type mode that refuses it, 0 = none
    bool zero;   // type mode also refuses when the type's volume is 0 (cell of that volume)
    int zero_cell;
  } cases[] = {
      {StartVoice, 96, false, 92},   {StartLoopVoice, 96, false, 94}, {StartBgmStream, 95, false, 91},
      {StartBgmOgg, 95, false, 91},  {StartSe, 97, true, 93},         {StartSystemSe, 98, false, 93},
      {StartLoopSe, 0, true, 94},    {StartCrossFadeLoopSe, 98, false, 94},
      {StartCachedVoice, 96, false, 92}, {StartCachedSe, 97, true, 93},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(IsSoundRefused(c.starter, "A")) << c.starter;
    VarG[53] = 1;
    EXPECT_TRUE(IsSoundRefused(c.starter, "A")) << c.starter;
    VarG[53] = 0;
    for (int sw = 95; sw <= 98; ++sw) {
      VarG[sw] = 1;
      EXPECT_EQ(IsSoundRefused(c.starter, "A"), sw == c.cell) << c.starter << " G" << sw;
      VarG[sw] = 0;
    }
    const int kept = VarG[c.zero_cell];
    VarG[c.zero_cell] = 0;
    EXPECT_EQ(IsSoundRefused(c.starter, "A"), c.zero) << c.starter;
    VarG[c.zero_cell] = kept;
  }
  // Slot mode: the master or the type's slot muted; the type's volume 0 except for the streamed
  // BGM and the cross-fade.
  EngineConfig.VolumeSlotMode = 1;
  for (int s = 0; s < 10; ++s) VarG[71 + s] = 200;
  const int types[10] = {2, 6, 1, 1, 3, 5, 4, 4, 2, 3};
  const bool zero_refuses[10] = {true, true, false, true, true, true, true, false, true, true};
  for (int k = 0; k < 10; ++k) {
    const int slot = VolumeSlotOfType[types[k]];
    EXPECT_FALSE(IsSoundRefused(cases[k].starter, "A")) << k;
    VarG[81] = 1 << VolumeSlotOfType[0];
    EXPECT_TRUE(IsSoundRefused(cases[k].starter, "A")) << k;
    VarG[81] = 1 << slot;
    EXPECT_TRUE(IsSoundRefused(cases[k].starter, "A")) << k;
    VarG[81] = 0;
    VarG[71 + slot] = 0;
    EXPECT_EQ(IsSoundRefused(cases[k].starter, "A"), zero_refuses[k]) << k;
    VarG[71 + slot] = 200;
  }
  // The voice filter: voices, loop and one-shot effects, the cross-fade and cached voices.
  EngineConfig.VolumeSlotMode = 0;
  EngineConfig.VoicePrefixes[0] = "MIN";
  VarG[70] = 1;
  const bool filtered[10] = {true, false, false, false, true, false, true, true, true, false};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(IsSoundRefused(cases[k].starter, "MINA01"), filtered[k]) << k;
}

TEST_F(VolumeOfTest, VoiceFiltersMatchBySubstringOrPrefixAndNeverEmpty) {
  EngineConfig.VoicePrefixes[0] = "AK";
  EngineConfig.VoicePrefixes[1] = "";
  EngineConfig.VoicePrefixes[2] = "MI";
  VoiceFilterNames[0] = "";
  VoiceFilterNames[5] = "_H";
  struct Case {
    int g70, g45, match;
    const char* name;
    bool want;
  } cases[] = {
      {0, 0, 0, "AK01", false},     {1, 0, 0, "AK01", true},    {1, 0, 0, "XAK01", true},
      {1, 0, 1, "XAK01", false},    {1, 0, 1, "AK01", true},    {1, 0, 0, "ak01", false},
      {2, 0, 0, "ANY", false},      {4, 0, 0, "MIKU", true},    {0, 1, 0, "ANY", false},
      {0, 1 << 5, 0, "AK_H01", true}, {0, 1 << 5, 1, "AK_H01", false}, {0, 1 << 5, 1, "_H01", true},
  };
  for (const Case& c : cases) {
    VarG[70] = c.g70;
    VarG[45] = c.g45;
    FilterMatch = c.match;
    EXPECT_EQ(IsVoiceFiltered(c.name), c.want) << c.name << " " << c.g70 << " " << c.g45 << " " << c.match;
  }
}

TEST_F(VolumeOfTest, VoiceFactorsFromPrefixesAndFilterNames) {
  EngineConfig.VoicePrefixes[0] = "AK";
  EngineConfig.VoicePrefixes[1] = "MI";
  EngineConfig.VoiceCharacterBaseVolume[0] = 256;
  EngineConfig.VoiceCharacterBaseVolume[1] = 128;
  VarG[10] = 255;
  VarG[11] = 100;
  EXPECT_EQ(VoiceFactorOf("ak01"), 256);         // upper-cased, base 256 with 255 = full
  EXPECT_EQ(VoiceFactorOf("X_MI_AK"), 256);      // two prefixes: the lower index wins
  EXPECT_EQ(VoiceFactorOf("MI02"), 128 * 100 / 255);
  VarG[10] = 0;
  EXPECT_EQ(VoiceFactorOf("AK01"), 0);           // plays silently
  EXPECT_EQ(VoiceFactorOf("ZZ01"), 256);         // no match: full
  // Filter names (no prefix matches): their own cell or a linked one; empty names never match.
  VoiceFilterNames[3] = "HERO";
  VoiceFilterSlots[3] = 0;
  VarG[13] = 77;
  EXPECT_EQ(VoiceFactorOf("THEHERO1"), 77);
  VoiceFilterSlots[3] = -1;
  VoiceFilterValues[3] = 20;
  VarG[30] = 33;
  EXPECT_EQ(VoiceFactorOf("HERO1"), 33);
  VoiceFilterValues[3] = 40;  // a link outside the 32 entries
  EXPECT_EQ(VoiceFactorOf("HERO1"), 256);
  VarG[13] = 900;
  VoiceFilterSlots[3] = 0;
  EXPECT_EQ(VoiceFactorOf("HERO1"), 256);  // a bad save value stays within the factor's range
}

TEST_F(VolumeOfTest, FadeOutAndDeleteLowersIn33OneMillisecondSteps) {
  start();
  PcmSound dc;
  dc.rate = 44100;
  dc.channels = 1;
  dc.samples.assign(44100, 10000);
  int h = load_sound_from_pcm(dc);
  set_sound_volume(255, h);
  play_sound(h, 3);
  headless_capture_audio(true);
  const int64_t t0 = headless_now_ms();
  FadeOutAndDelete(h, 255);
  EXPECT_EQ(headless_now_ms() - t0, 33);
  EXPECT_EQ(is_sound_playing(h), -1);
  const std::vector<int16_t>& s = headless_audio_samples();
  ASSERT_GE(s.size(), 33u * 44 * 2);
  // Each millisecond carries the level of its step: 254 * n / 32.
  for (int n = 32; n >= 1; n -= 7) {
    const size_t at = static_cast<size_t>((32 - n) * 44.1 + 20) * 2;
    const double want = 10000 * sound_mb_to_gain(sound_volume_to_mb(254 * n / 32));
    EXPECT_NEAR(s[at], want, 2.0) << n;
  }
  headless_advance_ms(5);
  EXPECT_EQ(s.back(), 0);
}

TEST_F(VolumeOfTest, InitSoundTakesDefaultsOnlyWhenAllAreZero) {
  for (int i = 0; i < 5; ++i) EngineConfig.UserSettingDefaults[UsdVolumes + i] = 200 + i;
  for (int i = 0; i < 32; ++i) EngineConfig.UserSettingDefaults[UsdCharacterVolumes + i] = 100 + i;
  SysVar[S_CurrentBgmNumber] = 9;
  ASSERT_EQ(InitSound(), 0);
  EXPECT_EQ(VarG[90], 200);
  EXPECT_EQ(VarG[94], 204);
  EXPECT_EQ(VarG[10], 100);
  EXPECT_EQ(VarG[41], 131);
  EXPECT_EQ(SysVar[S_CurrentBgmNumber], 0);
  EXPECT_EQ(SoundReady, 1);
  EXPECT_EQ(SoundHandles.voice, -1);
  // One nonzero cell of each group keeps the whole group as the player left it: the zero cells
  // beside it stay zero (the defaults would have put 200 and 100 there).
  ResetSoundState();
  for (int i = 90; i <= 94; ++i) VarG[i] = 0;
  for (int i = 10; i <= 41; ++i) VarG[i] = 0;
  VarG[92] = 5;
  VarG[20] = 1;
  ASSERT_EQ(InitSound(), 0);
  EXPECT_EQ(VarG[90], 0);
  EXPECT_EQ(VarG[94], 0);
  EXPECT_EQ(VarG[92], 5);
  EXPECT_EQ(VarG[10], 0);
  EXPECT_EQ(VarG[41], 0);
  EXPECT_EQ(VarG[20], 1);
  // No audio output: SoundReady stays 0 and boot goes on.
  ResetSoundState();
  headless_fail_audio_open(1);
  EXPECT_NE(InitSound(), 0);
  EXPECT_EQ(SoundReady, 0);
}
