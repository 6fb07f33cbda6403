/*
 * Tests the layer that opens game data by relative path: it looks first in an archive named after
 * the path's first folder and falls back to the plain file on disk. Each test builds a temporary
 * game folder through Game, which makes that folder current. It fills the folder with archives
 * from the test writer and with plain files, then drives OpenDataFile, ReadDataFile, CloseDataFile
 * and related calls, mostly through read_all. The current folder, the archive extension, the
 * open-archive cache and the error echo are process-wide, so each test builds its own Game, and
 * the last test resets the echo.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "core/kit_archive_layer.h"
#include "kit_archive_writer.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A game folder made the current folder, with helpers to add archives and plain files.
struct Game {
  // Absolute path of the temporary game folder; the destructor removes it whole.
  std::string dir;
  Game() {
    dir = testsupport::make_temp_dir("kitlayer");
    EXPECT_EQ(set_current_folder(dir), 0);
    // Set on every construction because the layer keeps the extension process-wide, so a path
    // under "vr_cv" tries an archive file named "vr_cv" with this extension.
    SetFolderArchiveExtension("VRO");
  }
  ~Game() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    fs::remove_all(dir, ec);
  }
  void archive(const std::string& rel, const std::vector<vtool::KitArchiveMember>& members) {
    std::string bytes;
    vtool::KitArchiveOptions o;
    // Compressed members make archive reads go through decoding rather than plain copies.
    o.compress = true;
    // An ASSERT inside a helper returns only from the helper, so the test goes on and fails later
    // at its lookups.
    ASSERT_TRUE(vtool::write_kit_archive(members, o, bytes));
    // Parent folders are created so nested names such as "vr_cv/sub2.vro" can be written.
    fs::create_directories(fs::path(dir + "/" + rel).parent_path());
    ASSERT_TRUE(testsupport::write_file(dir + "/" + rel, bytes));
  }
  void plain(const std::string& rel, const std::string& data) {
    fs::create_directories(fs::path(dir + "/" + rel).parent_path());
    ASSERT_TRUE(testsupport::write_file(dir + "/" + rel, data));
  }
};

// Opens, reads everything, closes; where tells 1 archive, 0 plain, -1 not opened.
std::string read_all(const std::string& path, int* where) {
  // Handle 0 means the open failed; the bad-handle test treats 0 as invalid too.
  const uint32_t h = OpenDataFile(path);
  if (h == 0) {
    *where = -1;
    return {};
  }
  *where = IsDataFileInArchive(h);
  std::string out;
  char buf[100];
  int64_t n;
  while ((n = ReadDataFile(buf, 1, sizeof buf, h)) > 0) out.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(CloseDataFile(h), 0);
  return out;
}

}  // namespace

TEST(KitArchiveLayer, ArchiveFirstThenPlainFile) {
  Game g;
  // Members are stored upper case with backslashes, while the lookups below use other cases and
  // forward slashes.
  g.archive("vr_cv.vro", {{"A01.OGG", "voice in archive"}, {"sub\\B.OGG", "deeper member"}});
  // The same name exists in the archive and on disk; the first case expects the archive copy with
  // where 1.
  g.plain("vr_cv/A01.ogg", "voice on disk");
  // This name is absent from the archive, so the lookup falls back to the folder.
  g.plain("vr_cv/C01.ogg", "only on disk");
  // There is no vr_se archive at all, so vr_se lookups go straight to the folder.
  g.plain("vr_se/S.ogg", "no archive");
  // A deeper archive holds a member the folder archive lacks: only the plain file counts.
  g.archive("vr_cv/sub2.vro", {{"D.OGG", "deeper archive"}});
  g.plain("vr_cv/sub2/D.ogg", "plain deeper");
  struct Case { const char* path; int where; const char* data; };
  const Case cases[] = {
      {"vr_cv\\A01.ogg", 1, "voice in archive"},
      {"VR_CV/sub\\b.ogg", 1, "deeper member"},
      {"vr_cv\\C01.ogg", 0, "only on disk"},
      {"vr_se\\S.ogg", 0, "no archive"},
      {"vr_se\\missing.ogg", -1, ""},
      {"vr_cv\\missing.ogg", -1, ""},
      {"vr_cv\\sub2\\D.ogg", 0, "plain deeper"},
  };
  for (const Case& c : cases) {
    // Seeded with 9, outside -1..1, so the check below proves that read_all wrote a value for this
    // case.
    int where = 9;
    EXPECT_EQ(read_all(c.path, &where), c.data) << c.path;
    EXPECT_EQ(where, c.where) << c.path;
  }
}

TEST(KitArchiveLayer, AnArchiveThatDoesNotOpenFallsBackToThePlainFolder) {
  Game g;
  // An empty file with the archive's name fails to open as an archive, and the plain vr_pg folder
  // is used instead.
  g.plain("vr_pg.vro", "");  // an empty placeholder
  g.plain("vr_pg/BG.png", "picture");
  int where;
  EXPECT_EQ(read_all("vr_pg\\BG.png", &where), "picture");
  EXPECT_EQ(where, 0);
}

TEST(KitArchiveLayer, NormalisedPaths) {
  Game g;
  // The empty path normalises to the current game folder in the layer's form, and every relative
  // input below is expected to be appended to it.
  const std::string base = NormalizeArchiveLookupPath("");
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(base[0], '\\');
  struct Case { const char* in; std::string out; };
  // Here "." and doubled separators drop out and ".." removes the previous component. Absolute and
  // drive paths get no base, and ".." cannot climb past a root: in "c:\\x\\..\\..\\y" the first
  // ".." removes X, the second stays at "C:\\", and the result is "C:\\Y". In the last case the
  // two-byte character is one component, so ".." removes it whole.
  const Case cases[] = {
      {"vr_cv\\a01.ogg", base + "\\VR_CV\\A01.OGG"},
      {"vr_cv/x/../A.ogg", base + "\\VR_CV\\A.OGG"},
      {"./vr_cv//./a", base + "\\VR_CV\\A"},
      {"\\abs\\Path", "\\ABS\\PATH"},
      {"\\\\server\\share\\f", "\\SERVER\\SHARE\\F"},
      {"c:\\x\\..\\..\\y", "C:\\Y"},
      {"\x83\x5c\\a", base + "\\\x83\x5c\\A"},  // a trail byte "\" is not a separator
      {"\x83\x5c\\..\\b", base + "\\B"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeArchiveLookupPath(c.in), c.out) << c.in;
}

TEST(KitArchiveLayer, PathsOutsideTheGameFolderAreRefused) {
  Game g;
  g.plain("inside.txt", "in");
  const fs::path parent = fs::path(g.dir).parent_path();
  // The name includes the game folder's own name, so it cannot clash with files from other runs in
  // the shared parent.
  const std::string outside_name = "outside-" + fs::path(g.dir).filename().string() + ".txt";
  ASSERT_TRUE(testsupport::write_file((parent / outside_name).string(), "secret"));
  // An archive named after the game folder itself, in its parent: never tried.
  std::string bytes;
  ASSERT_TRUE(vtool::write_kit_archive({{"INSIDE.TXT", "from the parent"}}, {}, bytes));
  // If a bare name were looked up in an archive of its containing folder, the read below would
  // return "from the parent" instead of "in".
  const std::string parent_archive = (parent / (fs::path(g.dir).filename().string() + ".VRO")).string();
  ASSERT_TRUE(testsupport::write_file(parent_archive, bytes));
  int where;
  EXPECT_EQ(read_all("inside.txt", &where), "in");  // a bare name never looks into an archive
  EXPECT_EQ(where, 0);
  // Each of the three escapes is refused with handle 0 even though the file exists: a relative
  // "..", an absolute path into the parent, and a path that climbs twice after one component.
  EXPECT_EQ(OpenDataFile("..\\" + outside_name), 0u);
  EXPECT_EQ(OpenDataFile((parent / outside_name).string()), 0u);
  EXPECT_EQ(OpenDataFile("x\\..\\..\\" + outside_name), 0u);
  // Game's destructor removes only dir, so files written in the parent are removed here.
  fs::remove(parent / outside_name);
  fs::remove(parent_archive);
}

TEST(KitArchiveLayer, CacheAndReferenceCounts) {
  Game g;
  g.archive("vr_cv.vro", {{"A.OGG", "a"}, {"B.OGG", "b"}});
  g.archive("vr_se.vro", {{"S.OGG", "s"}});
  const uint32_t a = OpenDataFile("vr_cv\\A.OGG");
  const uint32_t b = OpenDataFile("vr_cv\\B.OGG");
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  // Handles into archives have all four top bits set, per this check; the bad-handle test uses
  // this pattern with 77 for a handle that was never issued.
  EXPECT_EQ(a & 0xF0000000u, 0xF0000000u);
  // CountFolderArchiveOpens counts archive-file opens so far, and CountOpenFolderArchives counts
  // the archives open now.
  EXPECT_EQ(CountFolderArchiveOpens(), 1);  // two files, one archive open
  EXPECT_EQ(CountOpenFolderArchives(), 1);
  const uint32_t s = OpenDataFile("vr_se\\S.OGG");  // another folder replaces the cache
  ASSERT_NE(s, 0u);
  EXPECT_EQ(CountFolderArchiveOpens(), 2);
  CloseDataFile(a);
  CloseDataFile(b);
  CloseDataFile(s);
  // Once every handle is closed, both archives stay open with no users.
  EXPECT_EQ(CountOpenFolderArchives(), 2);  // count 0, still open
  const uint32_t a2 = OpenDataFile("vr_cv\\A.OGG");
  // Reopening a member of vr_cv reuses the archive that is still open, so no new file open is
  // counted.
  EXPECT_EQ(CountFolderArchiveOpens(), 2);  // found among the open archives
  CloseDataFile(a2);
  // This closes only archives with no open members, which after the close above is both of them.
  CloseUnusedFolderArchives();
  EXPECT_EQ(CountOpenFolderArchives(), 0);
  // The handle was already closed, so a second close is refused.
  EXPECT_EQ(CloseDataFile(a2), -1);
}

TEST(KitArchiveLayer, ReadWholeItemsAndBadHandles) {
  Game g;
  g.archive("vr_x.vro", {{"TEN", "0123456789"}});
  // The same ten bytes are stored in an archive and in a plain file, so the loop checks that both
  // back ends behave the same.
  g.plain("vr_y/TEN", "0123456789");
  for (const char* path : {"vr_x\\TEN", "vr_y\\ten"}) {
    SCOPED_TRACE(path);
    const uint32_t h = OpenDataFile(path);
    ASSERT_NE(h, 0u);
    char buf[32];
    // 10 elements of 3 bytes are requested and the 10-byte file holds 3 whole ones, so the call
    // returns 3 elements (9 bytes). Then a size of 0 returns 0, a seek to byte 2 from the start,
    // and one 4-byte element gives "2345".
    EXPECT_EQ(ReadDataFile(buf, 3, 10, h), 3);
    EXPECT_EQ(ReadDataFile(buf, 0, 10, h), 0);
    EXPECT_EQ(SeekDataFile(h, 2, 0), 0);
    EXPECT_EQ(TellDataFile(h), 2);
    EXPECT_EQ(ReadDataFile(buf, 4, 1, h), 1);
    EXPECT_EQ(std::string(buf, 4), "2345");
    EXPECT_EQ(IsDataFileIdle(h), 1);
    CloseDataFile(h);
  }
  // Every call rejects each of these with -1: the failed-open value 0, a small number never
  // issued, an archive-style handle never issued, and all bits set.
  for (uint32_t bad : {0u, 5u, 0xF0000000u | 77u, 0xFFFFFFFFu}) {
    char buf[4];
    EXPECT_EQ(ReadDataFile(buf, 1, 4, bad), -1);
    EXPECT_EQ(TellDataFile(bad), -1);
    EXPECT_EQ(SeekDataFile(bad, 0, 0), -1);
    EXPECT_EQ(IsDataFileAtEnd(bad), -1);
    EXPECT_EQ(CloseDataFile(bad), -1);
  }
}

TEST(KitArchiveLayer, LetterCaseOnDiskDoesNotMatter) {
  Game g;
  // The archive and folder names have mixed case on disk, and lookups in other cases must still
  // find them.
  g.archive("Vr_Cv.vro", {{"Mixed.Ogg", "archived"}});
  g.plain("Vr_Pg/Mixed.PNG", "plain");
  int where;
  EXPECT_EQ(read_all("vr_cv\\MIXED.OGG", &where), "archived");
  EXPECT_EQ(where, 1);
  EXPECT_EQ(read_all("VR_PG\\mixed.png", &where), "plain");
  EXPECT_EQ(where, 0);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadWholeDataFile("vr_cv\\mixed.ogg", bytes), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "archived");
  // The third argument caps the bytes read; the 8-byte member is over a limit of 3, so the read
  // fails with -1.
  EXPECT_EQ(ReadWholeDataFile("vr_cv\\mixed.ogg", bytes, 3), -1);
}

TEST(KitArchiveLayer, WholeReadsAllocateOnlyWhatTheLimitAllows) {
  Game g;
  std::string bytes;
  vtool::KitArchiveOptions o;
  o.version = 6;
  // 293 KB that decode to 800,000,000 zeros: over the cap, so not in the archive.
  const vtool::KitArchiveMember zeros = vtool::kit_lz_member("ZEROS", vtool::kit_lz_encode_run(0, 800000000), 800000000);
  const vtool::KitArchiveMember mib = vtool::kit_lz_member("MIB", vtool::kit_lz_encode_run(9, 1 << 20), 1 << 20);
  ASSERT_TRUE(vtool::write_kit_archive({zeros, mib, {"PLAIN", std::string(5000, 'p')}}, o, bytes));
  // The archive is kept small so that reading the file itself is not what raises memory use.
  ASSERT_LT(bytes.size(), 300000u);
  ASSERT_TRUE(testsupport::write_file(g.dir + "/vr_z.vro", bytes));
  g.plain("vr_y/BIG", std::string(70000, 'b'));
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // ru_maxrss is a peak that only grows. A rise of under 64 MiB (64 * 1024 KiB) shows that nothing
  // was sized from the 800,000,000 declared bytes.
  const long before = u.ru_maxrss;
  std::vector<uint8_t> out;
  EXPECT_EQ(ReadWholeDataFile("vr_z\\ZEROS", out), -1);
  EXPECT_TRUE(out.empty());
  getrusage(RUSAGE_SELF, &u);
  EXPECT_LT(u.ru_maxrss - before, 64 * 1024);  // KiB
  struct Case {
    const char* path;
    uint64_t limit;
    int result;
    size_t size;
  };
  // Each file is read once at exactly its size, which succeeds, and once a byte under, which fails
  // and leaves out empty.
  const Case cases[] = {
      {"vr_z\\MIB", 1 << 20, 0, 1 << 20},     {"vr_z\\MIB", (1 << 20) - 1, -1, 0},
      {"vr_z\\PLAIN", 5000, 0, 5000},        {"vr_z\\PLAIN", 4999, -1, 0},
      {"vr_y\\BIG", 70000, 0, 70000},        {"vr_y\\BIG", 69999, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.limit));
    EXPECT_EQ(ReadWholeDataFile(c.path, out, c.limit), c.result);
    EXPECT_EQ(out.size(), c.size);
  }
  // Without a limit argument the default cap still admits the 1 MiB member.
  ASSERT_EQ(ReadWholeDataFile("vr_z\\MIB", out), 0);
  EXPECT_EQ(std::count(out.begin(), out.end(), 9), 1 << 20);
  ASSERT_EQ(ReadWholeDataFile("vr_z\\PLAIN", out), 0);
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string(5000, 'p'));
}

TEST(KitArchiveLayer, PathsLongerThanTheSystemTakesOpenNothing) {
  Game g;
  g.archive("vr_x.vro", {{"TEN", "0123456789"}});
  std::string dots;
  while (dots.size() + 16 < kMaxDataFilePath) dots += ".\\";
  int where;
  EXPECT_EQ(read_all("vr_x\\" + dots + "TEN", &where), "0123456789");  // "." components drop out
  EXPECT_EQ(where, 1);
  std::string deep = "vr_x\\";
  while (deep.size() <= 200000) deep += "\x8d\x9a\\";  // full-width characters as folders
  EXPECT_EQ(OpenDataFile(deep + "TEN"), 0u);
  EXPECT_EQ(OpenDataFile(std::string(kMaxDataFilePath + 1, 'a')), 0u);
}

namespace {
// Collects every line passed to the error echo during the cut-archive test.
std::vector<std::string> g_said;
void say(const std::string& line) { g_said.push_back(line); }
}  // namespace

// An archive cut short is said once a run, when it is first opened, however often it is opened
// again; its whole members read, a member past its end is told from one that is not there, and a
// member looked up in an archive whose table is cut is said as lying in it.
TEST(KitArchiveLayer, AnArchiveCutShortIsSaidOnceAndItsWholeMembersRead) {
  Game g;
  g_said.clear();
  // Error reports now go to say; they are reset to nullptr at the end so later tests do not write
  // into g_said.
  SetErrorEcho(say);
  // Header, header block, then the data: A.OGG (4 bytes), then B.OGG (100), cut through B.
  vtool::KitArchiveOptions first;
  first.header_block_first = true;
  std::string bytes;
  ASSERT_TRUE(vtool::write_kit_archive({{"A.OGG", "aaaa"}, {"B.OGG", std::string(100, 'b')}}, first, bytes));
  // The full size is what the writer produced, and has is what stays on disk after the cut; both
  // appear in the expected messages.
  const std::string full = std::to_string(bytes.size()), has = std::to_string(bytes.size() - 50);
  // Cutting 50 bytes off the end goes only into B's 100 bytes, because data follows the header
  // block here; A stays whole.
  bytes.resize(bytes.size() - 50);
  g.plain("vr_se.vro", bytes);
  // The usual layout (header block last), cut: its table is lost.
  ASSERT_TRUE(vtool::write_kit_archive({{"V.OGG", "voice"}}, vtool::KitArchiveOptions(), bytes));
  // With the header block last, cutting 10 bytes destroys the member table, so the whole archive
  // is refused.
  g.plain("vr_cv.vro", bytes.substr(0, bytes.size() - 10));
  for (int round = 0; round < 2; ++round) {
    int where = 9;
    EXPECT_EQ(read_all("vr_se\\A.OGG", &where), "aaaa");
    EXPECT_EQ(where, 1);
    // B lies past the end and reads as not found (-1), not as an empty file.
    EXPECT_EQ(read_all("vr_se\\B.OGG", &where), "");
    EXPECT_EQ(where, -1);
    // No plain vr_cv folder exists to fall back on, so V.OGG is not found.
    EXPECT_EQ(read_all("vr_cv\\V.OGG", &where), "");
    EXPECT_EQ(where, -1);
    EXPECT_EQ(DescribeDataFileFault("vr_se\\B.ogg"),
              " lies past the end of its archive vr_se.vro (it ends at byte " + full + " of the file, which has " + has +
                  " bytes)");
    // A whole member and a name that is in no archive both describe as an empty string.
    EXPECT_EQ(DescribeDataFileFault("vr_se\\A.OGG"), "");
    EXPECT_EQ(DescribeDataFileFault("vr_se\\C.OGG"), "");
    // The cut table may have named it: it is said as lying in the cut archive.
    EXPECT_EQ(DescribeDataFileFault("vr_cv\\V.OGG"), ": its archive vr_cv.vro is cut short");
    // The second round therefore reopens both archives from disk, but the report must not repeat.
    CloseUnusedFolderArchives();  // the next round opens the archives again
  }
  // At least two archive-file opens per round across the two rounds.
  EXPECT_GE(CountFolderArchiveOpens(), 4);
  // One report per cut archive over both rounds, not one per open.
  ASSERT_EQ(g_said.size(), 2u);
  EXPECT_EQ(g_said[0], "error: vr_se.vro is cut short (the file has " + has + " of its " + full +
                           " bytes): 1 of its 2 members lies past its end");
  EXPECT_EQ(g_said[1].rfind("error: vr_cv.vro is cut short (the file has ", 0), 0u) << g_said[1];
  EXPECT_NE(g_said[1].find("its member table is cut, so none of its members can be read"), std::string::npos);
  SetErrorEcho(nullptr);
}
