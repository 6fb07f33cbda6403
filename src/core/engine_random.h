#pragma once
// The engine's one random generator: a 32-bit linear congruential state shared by every
// random choice of the engine (Q variables, screen shake, ...).
#include <cstdint>

extern uint32_t RandomState;

// Sets the state to the seed and makes (and discards) one draw, as boot does.
void SeedRandom(uint32_t seed);
// One draw: state := state * 22695477 + 1, result (state >> 16) & 0x7FFF, 0..32767.
int NextRandom();
// The state of program start (0, before boot seeds it).
void ResetRandom();
