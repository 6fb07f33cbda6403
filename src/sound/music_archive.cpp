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
    // A music archive refused as damaged, or whose member table is cut, names nothing: the piece
    // may lie in it.
    const std::string words = DescribeUnlistedMember(&slot, 1);
    if (n > 0 && !words.empty())
      ReportDamagedFile(std::string("music ") + member + ": " + words);
    else if (n > 0)
      ReportMissingFile(std::string("music ") + member + " (vr_bgm)");
    return 1;
  }
  if (ArchiveMemberPastEnd(slot, index)) {
    ReportDamagedFile(std::string("music ") + member + " (vr_bgm) " + DescribeArchiveMemberPastEnd(slot, index));
    return 1;
  }
  // The member's size bounds the stream: it never reads into the next member. A member that is
  // there but holds no stream the player can play (an Ogg or WAV file packed as it is, a header
  // that was hit, a stream that promises more than its member holds) would leave silence without
  // a word: it is damaged. (The samples carry no check: a hit among them cannot be told.)
  WadyStreamInfo header;
  const int opened = OpenWadyStream(slot.path, slot.offsets[index], slot.sizes[index], &header);
  const std::string what = std::string("music ") + member + " in " + slot.path + " is damaged: ";
  if (opened == 2) ReportDamagedFile(what + header.fault);
  if (opened == 3) ReportDamagedFile(what + DescribeWadyMemberShort(header));
  return 0;
}
