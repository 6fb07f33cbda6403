// Background music by number from the music archive.
#include <cstdio>

#include "core/engine_archive.h"
#include "script/script_state.h"
#include "sound/sound.h"

int PlayBgmFromArchive(int n) {
  char member[32];
  std::snprintf(member, sizeof member, "M%02d", n);
  const ArchiveSlot& slot = MediaArchiveTable[0];
  int index = FindArchiveMember(slot, member);
  if (index < 0 || index >= static_cast<int>(slot.offsets.size()) || index >= static_cast<int>(slot.sizes.size())) {
    if (n > 0) ReportMissingFile(std::string("music ") + member + " (vr_bgm)");
    return 1;
  }
  if (ArchiveMemberPastEnd(slot, index)) {
    ReportDamagedFile(std::string("music ") + member + " (vr_bgm) " + DescribeArchiveMemberPastEnd(slot, index));
    return 1;
  }
  // The member's size bounds the stream: it never reads into the next member. A member that is
  // there but holds no stream the player can play (an Ogg or WAV file packed as it is, a stream
  // cut short) would leave silence without a word: it is an error of the game.
  WadyStreamInfo header;
  const int opened = OpenWadyStream(slot.path, slot.offsets[index], slot.sizes[index], &header);
  const std::string what = std::string("music ") + member + " (vr_bgm) ";
  if (opened == 2) ReportScriptError(1, what + "is not in the engine's music format (varo-tool wady makes it)");
  if (opened == 3) ReportScriptError(1, what + "is " + DescribeWadyCutShort(header));
  return 0;
}
