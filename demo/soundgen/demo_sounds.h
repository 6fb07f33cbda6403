#pragma once
// The demo's sounds: what demo-soundgen synthesises and what the end-to-end checks listen for.
namespace demo_sounds {

constexpr int kMusicRate = 22050;
// M01 (first scene): C major, 8 s, looping from 2 s.
constexpr double kM01Hz[3] = {261.63, 329.63, 392.0};
constexpr double kM01Seconds = 8.0;
constexpr int kM01LoopStart = 2 * kMusicRate;
// M02 (the sound scene): A minor, 6 s, looping from the start.
constexpr double kM02Hz[3] = {220.0, 261.63, 329.63};
// M03 (the night town): F major, 6 s.
constexpr double kM03Hz[3] = {174.61, 220.0, 261.63};
// The voice MINA01: a 990 Hz voice in three syllables over 1.5 s.
constexpr double kVoiceHz = 990.0;
constexpr double kVoiceSeconds = 1.5;
// The bell KANE (one-shot) and the waves NAMI (looping noise).
constexpr double kBellHz = 1320.0;
// The system sounds SSEnn the screens play by number: a short, quickly fading tone each, pitched
// apart from the voice and the bell (1 click, 2 cancel, 3 decide, 4 pointer onto an item,
// 5 screen opened, 6 closed, 9 quick button).
struct SystemSound {
  int number;
  double hz;
  double seconds;
};
constexpr SystemSound kSystemSounds[] = {{1, 1750.0, 0.06}, {2, 1175.0, 0.12}, {3, 2093.0, 0.12}, {4, 2349.0, 0.04},
                                         {5, 1568.0, 0.10}, {6, 1397.0, 0.10}, {9, 1865.0, 0.06}};

}  // namespace demo_sounds
