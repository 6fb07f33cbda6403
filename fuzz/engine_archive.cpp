// Fuzz target: the engine archive container (header, member table, member reads by name).
//
// The input is an archive file. It is stored as the first script archive, the first picture
// archive and the BGM archive, so each of the three header checks sees it; the archive tables
// are loaded as at boot (with what they found of a file cut short), then every member of each
// table (up to 64) is read back or said to lie past the end, and the first member's name is
// looked up; then the table parser alone reads the input as each kind.
#include <cstdint>
#include <string>

#include "core/engine_archive.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const char* name : {"vr_scr.vro", "vr_gra.vro", "vr_bgm.vro"})
    if (!fuzzsupport::write_file(name, data, size)) return 0;
  ResetArchiveTables();
  LoadArchiveTables();
  for (const ArchiveSlot* slot : {&ScriptArchiveTable[0], &GraphicArchiveTable[0], &MediaArchiveTable[0]}) {
    DescribeArchiveCut(slot->path, slot->cut);
    DescribeArchiveDamage(slot->path, slot->damage);
    for (int i = 0; i < slot->count && i < 64; ++i) {
      std::string bytes;
      ReadArchiveMember(*slot, i, bytes);
      DescribeArchiveMemberPastEnd(*slot, i);
    }
    if (slot->count > 0) FindArchiveMember(*slot, slot->names[0]);
  }
  // The parser alone, on exactly the input's bytes (as varo-tool's list and unpack reach it), for
  // each kind.
  for (EngineArchiveKind kind : {EngineArchiveScript, EngineArchivePicture, EngineArchiveMusic}) {
    ArchiveSlot slot;
    ParseEngineArchiveTable(data, size, size, kind, slot);
  }
  ResetArchiveTables();
  return 0;
}
