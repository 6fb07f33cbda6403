// The card mini-game's constant tables (see card_names.h).
#include "extras/card_names.h"

#include "platform/sjis.h"

// The names are converted to Shift-JIS once, on the first call. The function-local static makes
// that first initialisation run only once, even across threads.
const std::array<std::string, kCardCombinations>& CardCombinationNames() {
  static const std::array<std::string, kCardCombinations> names = [] {
    const char* const utf8[kCardCombinations] = {"役なし",     "９種",     "３人",         "服装３種", "６連",
                                                 "３人３種",   "服装一致", "全裸",         "同一人物", "６連服一致",
                                                 "６連全裸",   "６連同一人物", "９連",     "９連全裸"};
    std::array<std::string, kCardCombinations> out;
    for (int i = 0; i < kCardCombinations; ++i) out[i] = utf8_to_sjis(utf8[i]);
    return out;
  }();
  return names;
}

// These are point values parallel by index to CardCombinationNames.
const int32_t CardCombinationPoints[kCardCombinations] = {2, 3, 5, 5, 15, 15, 30, 40, 30, 30, 50, 40, 100, 120};
