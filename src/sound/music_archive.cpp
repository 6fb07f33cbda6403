// Background music by number from the music archive.
#include <cstdio>

#include "core/engine_archive.h"
#include "sound/sound.h"

int PlayBgmFromArchive(int n) {
  char member[32];
  std::snprintf(member, sizeof member, "M%02d", n);
  const ArchiveSlot& slot = MediaArchiveTable[0];
  int index = FindArchiveMember(slot, member);
  if (index < 0) return 1;
  OpenWadyStream(slot.path, slot.offsets[index]);
  return 0;
}
