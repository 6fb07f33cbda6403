// Fuzz target: the kit-format folder archive reader (header, header block, name, file and
// directory tables, member streams with LZ-compressed members, directory changes).
//
// The input is an archive file. The target opens it (with what the open found of a file cut
// short or damaged), then looks up the member paths the seeds
// hold (and a few that walk the tables in other ways), reads each member found in pieces,
// seeks and reads again.
#include <cstdint>
#include <string>

#include "core/kit_archive.h"
#include "fuzz/fuzz_support.h"

namespace {

// Member paths of the seeds (fuzz/seeds/seed_kit_archive.cpp), plus lookups of a directory,
// a missing name, a walk through "..", and paths with the other separator and small letters.
const char* const kPaths[] = {
    "A01.OGG", "SUB\\B.PNG", "SUB\\DEEP\\C.TXT", "lower.txt", "EMPTY.BIN", "BIG.BIN",
    "SUB", "MISSING.TXT", "SUB\\..\\A01.OGG", "sub/deep/c.txt",
};

void read_member(ArchiveContext& ctx, const char* path) {
  ArchiveMemberStream s;
  if (OpenArchiveMember(s, ctx, path) != 0) return;
  uint8_t buffer[700];
  for (int k = 0; k < 64 && ReadArchiveMember(s, buffer, sizeof buffer) > 0; ++k) {
  }
  IsArchiveMemberAtEnd(s);
  SeekArchiveMember(s, -5, 2);
  ReadArchiveMember(s, buffer, 100);
  SeekArchiveMember(s, 3, 0);
  SeekArchiveMember(s, 7, 1);
  ReadArchiveMember(s, buffer, 10);
  TellArchiveMember(s);
  CloseArchiveMember(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzzsupport::write_file("VR_PG.VRO", data, size)) return 0;
  ArchiveContext ctx;
  ArchiveCut cut;
  std::string damage;
  const int opened = OpenArchiveFile(ctx, "VR_PG.VRO", &cut, &damage);
  DescribeArchiveCut("VR_PG.VRO", cut);
  DescribeArchiveDamage("VR_PG.VRO", damage);
  if (opened != 0) return 0;
  for (const char* path : kPaths) read_member(ctx, path);
  ArchiveFileEntry entry;
  FindArchiveFileEntry(ctx, "SUB\\B.PNG", entry);
  if (ChangeArchiveDirectory(ctx, "SUB") == 0) {
    read_member(ctx, "B.PNG");
    ChangeArchiveDirectory(ctx, "..");
  }
  ChangeArchiveDirectory(ctx, "\\");
  CloseArchive(ctx);
  return 0;
}
