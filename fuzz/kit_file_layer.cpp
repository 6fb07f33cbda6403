// Fuzz target: the kit file layer over the kit-format archives: path normalisation, the search
// for an archive named after a leading folder, member opens with the fallback to plain files,
// reads, seeks and closes through handles.
//
// The first byte picks the part:
//   0: the rest is the archive "VR_PG.VRO" in the current folder; the seeds' member paths are
//      opened under "vr_pg\", read and closed (one that does not open is asked whether it
//      lies past the end of the archive or in a damaged one);
//   1: the rest is a path (Shift-JIS), normalised and opened (plain files only exist in the
//      target's own folder).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/kit_archive_layer.h"
#include "fuzz/fuzz_support.h"

namespace {

const char* const kPaths[] = {
    "vr_pg\\A01.OGG", "vr_pg\\SUB\\B.PNG", "VR_PG/sub/deep/c.txt", "vr_pg\\lower.txt",
    "vr_pg\\BIG.BIN", "vr_pg\\MISSING.TXT", "vr_pg\\SUB", ".\\vr_pg\\..\\vr_pg\\A01.OGG",
};

void read_through(std::string_view path) {
  uint32_t h = OpenDataFile(path);
  if (h == 0) {
    DescribeDataFileFault(path);  // past the end of its archive or in a damaged one: told from a missing one
    return;
  }
  uint8_t buffer[512];
  for (int k = 0; k < 32 && ReadDataFile(buffer, 1, sizeof buffer, h) > 0; ++k) {
  }
  IsDataFileAtEnd(h);
  SeekDataFile(h, -3, 2);
  ReadDataFile(buffer, 2, 4, h);
  TellDataFile(h);
  CloseDataFile(h);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetFolderArchiveExtension("VRO");
  InitArchiveLayer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    CloseUnusedFolderArchives();
    if (!fuzzsupport::write_file("VR_PG.VRO", data + 1, size - 1)) return 0;
    for (const char* path : kPaths) read_through(path);
    CloseUnusedFolderArchives();
  } else {
    std::string path(reinterpret_cast<const char*>(data + 1), size - 1);
    NormalizeArchiveLookupPath(path);
    read_through(path);
  }
  return 0;
}
