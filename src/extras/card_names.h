#pragma once
// The constant tables of a card mini-game the engine carries: the names of its 14 scoring
// combinations (Shift-JIS) and 14 point values. No operation of the engine reads them.
#include <array>
#include <cstdint>
#include <string>

inline constexpr int kCardCombinations = 14;
// Made on first use and kept until the program ends.
const std::array<std::string, kCardCombinations>& CardCombinationNames();
extern const int32_t CardCombinationPoints[kCardCombinations];
