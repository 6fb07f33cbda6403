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

}  // namespace demo_sounds
