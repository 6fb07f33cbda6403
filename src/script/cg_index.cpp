/*
 * Finds names in ViewerCgIndex by a case-blind linear scan; both the seen test and the marking use
 * that position as the bit number.
 */
#include "script/cg_index.h"

#include "platform/sjis.h"
#include "script/script_vars.h"

std::vector<std::string> ViewerCgIndex;

int ViewerCgPosition(const std::string& name) {
  for (size_t i = 0; i < ViewerCgIndex.size(); ++i)
    if (sjis_equal_nocase(ViewerCgIndex[i], name)) return static_cast<int>(i);
  return -1;
}

int IsViewerCgSeen(const std::string& name) {
  int n = ViewerCgPosition(name);
  // Names past the seen bitmap are never marked and count as unseen.
  if (n < 0 || n >= kSeenCgBitCount) return 0;
  return TestSeenFlag(n) ? 1 : 0;
}

void MarkCgSeen(const std::string& name) {
  int n = ViewerCgPosition(name);
  if (n < 0) return;
  // Set for every indexed name, even one past the bitmap that gets no bit.
  SetEFlag(998);
  if (n < kSeenCgBitCount) SetSeenFlag(n);
}
