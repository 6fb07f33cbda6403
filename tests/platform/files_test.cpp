#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/sjis.h"
#include "support/test_support.h"

namespace {

using testsupport::make_temp_dir;
using testsupport::read_file;
using testsupport::write_file;

// Every case runs in its own process, so each may change the current folder freely.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = make_temp_dir("varo-files");
    ASSERT_FALSE(root_.empty());
    ASSERT_EQ(chdir(root_.c_str()), 0);
  }
  void TearDown() override {
    if (chdir("/") == 0 && !root_.empty()) {
      nftw(root_.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
           FTW_DEPTH | FTW_PHYS);
    }
  }
  std::string root_;
};

void make_dir(const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0) << p; }

TEST_F(Files, ResolvesEveryComponentWithoutRegardToCase) {
  make_dir("Vr_Cv");
  make_dir("Vr_Cv/Sub");
  ASSERT_TRUE(write_file("Vr_Cv/Sub/a01.Ogg", "voice"));
  ASSERT_TRUE(write_file("save.DAT", "x"));
  struct Case {
    const char* engine;
    const char* os;
  } cases[] = {
      {"VR_CV\\SUB\\A01.OGG", "Vr_Cv/Sub/a01.Ogg"},
      {"vr_cv/sub/a01.ogg", "Vr_Cv/Sub/a01.Ogg"},
      {"vr_cv\\\\.\\Sub\\A01.ogg", "Vr_Cv/Sub/a01.Ogg"},
      {"SAVE.dat", "save.DAT"},
      {"vr_cv\\new\\File.TXT", "Vr_Cv/new/File.TXT"},  // missing parts keep their case
      {"Missing\\X", "Missing/X"},
  };
  for (const Case& c : cases) {
    std::string os;
    ASSERT_TRUE(resolve_path(c.engine, os)) << c.engine;
    EXPECT_EQ(os, c.os) << c.engine;
  }
  EXPECT_TRUE(file_exists("VR_CV\\SUB\\A01.OGG"));
  EXPECT_FALSE(file_exists("VR_CV\\SUB"));  // a folder is not a file
  EXPECT_TRUE(folder_exists("vr_cv\\sub"));
  std::string bytes;
  EXPECT_EQ(read_whole_file("vr_CV\\sub\\A01.OGG", bytes), 0);
  EXPECT_EQ(bytes, "voice");
}

TEST_F(Files, ExactNameWinsOverAFoldedOne) {
  ASSERT_TRUE(write_file("data.bin", "lower"));
  ASSERT_TRUE(write_file("DATA.BIN", "upper"));
  std::string bytes;
  EXPECT_EQ(read_whole_file("DATA.BIN", bytes), 0);
  EXPECT_EQ(bytes, "upper");
  EXPECT_EQ(read_whole_file("data.bin", bytes), 0);
  EXPECT_EQ(bytes, "lower");
}

TEST_F(Files, ShiftJisNamesMapToUtf8Names) {
  make_dir("セーブ");
  ASSERT_TRUE(write_file("セーブ/メッセージ.txt", "m"));
  // "セーブ\メッセージ.TXT" in Shift-JIS; the trail bytes of ー and ソ-row characters must not
  // split the path.
  std::string engine = utf8_to_sjis("セーブ\\メッセージ.TXT");
  EXPECT_TRUE(file_exists(engine));
  std::string os;
  ASSERT_TRUE(resolve_path(engine, os));
  EXPECT_EQ(os, "セーブ/メッセージ.txt");
  // A name whose trail byte is "\" stays one component.
  ASSERT_TRUE(write_file("ソ表.dat", "s"));
  EXPECT_TRUE(file_exists("\x83\x5c\x95\x5c.DAT"));
}

TEST_F(Files, RawShiftJisNamesOnDiskAreFound) {
  // Data unpacked without conversion keeps Shift-JIS bytes as the file name.
  ASSERT_TRUE(write_file("\x83\x5c" "data.bin", "raw"));
  std::string bytes;
  EXPECT_EQ(read_whole_file("\x83\x5c" "DATA.BIN", bytes), 0);
  EXPECT_EQ(bytes, "raw");
}

TEST_F(Files, NamesFromGameDataStayInsideTheGameFolder) {
  make_dir("save");
  ASSERT_TRUE(write_file("save/a.sav", "a"));
  ASSERT_TRUE(write_file(root_ + "/../outside-" + std::to_string(getpid()), "secret"));
  const char* refused[] = {
      "..\\outside",   "save\\..\\..\\x", "\\etc\\passwd", "/etc/passwd", "C:\\x.sav", "c:x.sav",
      "save/../../x",  "",                "save\\a:b",    ".",           "..",        "save\\..",
  };
  for (const char* name : refused) {
    EXPECT_FALSE(is_confined_path(name)) << name;
    std::string os;
    EXPECT_FALSE(resolve_path(name, os, PATH_FROM_DATA)) << name;
    EXPECT_FALSE(file_exists(name, PATH_FROM_DATA)) << name;
    EXPECT_EQ(file_open_read(name, PATH_FROM_DATA), -1) << name;
    EXPECT_EQ(write_file_atomic(name, std::string("x"), PATH_FROM_DATA), -1) << name;
    EXPECT_EQ(delete_file(name, PATH_FROM_DATA), -1) << name;
  }
  std::string up = "..\\outside-" + std::to_string(getpid());
  EXPECT_FALSE(file_exists(up, PATH_FROM_DATA));
  EXPECT_TRUE(file_exists(up));  // the engine's own paths may leave the folder
  EXPECT_TRUE(file_exists("SAVE\\A.SAV", PATH_FROM_DATA));
  EXPECT_TRUE(file_exists(".\\save\\a.sav", PATH_FROM_DATA));
  unlink((root_ + "/../outside-" + std::to_string(getpid())).c_str());
}

TEST_F(Files, CurrentFolderRoundTripsThroughTheEngineForm) {
  make_dir("Game");
  ASSERT_EQ(set_current_folder("GAME"), 0);
  std::string base = get_current_folder();
  EXPECT_EQ(base.front(), '\\');
  ASSERT_EQ(create_folder(base + "\\save"), 0);
  EXPECT_EQ(create_folder(base + "\\SAVE"), -1);  // already there
  EXPECT_EQ(write_file_atomic(base + "\\save\\save01.sav", "slot"), 0);
  std::string bytes;
  ASSERT_TRUE(read_file(root_ + "/Game/save/save01.sav", bytes));
  EXPECT_EQ(bytes, "slot");
  // The upper-cased absolute form finds the same file.
  EXPECT_TRUE(file_exists(sjis_upper(base) + "\\SAVE\\SAVE01.SAV"));
  EXPECT_EQ(set_current_folder("no such folder"), -1);
  EXPECT_EQ(get_current_folder(), base);
}

TEST_F(Files, FolderWithoutAShiftJisFormStillResolves) {
  // "😀" has no Shift-JIS form; paths built from the current folder still reach it.
  make_dir("g😀");
  ASSERT_EQ(chdir("g😀"), 0);
  std::string base = get_current_folder();
  EXPECT_EQ(write_file_atomic(base + "\\f.txt", "ok"), 0);
  std::string bytes;
  ASSERT_TRUE(read_file(root_ + "/g😀/f.txt", bytes));
  EXPECT_EQ(bytes, "ok");
}

TEST_F(Files, GameFolderIsEnteredWhenPresent) {
  EXPECT_EQ(enter_game_folder(), -1);
  std::string expected;
  for (char c : root_) expected += c == '/' ? '\\' : c;
  EXPECT_EQ(get_current_folder(), utf8_to_sjis(expected));
  make_dir("dorクヤ");  // any letter case
  EXPECT_EQ(enter_game_folder(), 0);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), root_ + "/dorクヤ");
}

TEST_F(Files, RenameNeverReplacesATarget) {
  ASSERT_TRUE(write_file("save01.sav", "one"));
  ASSERT_TRUE(write_file("Save02.sav", "two"));
  EXPECT_EQ(rename_file("save01.sav", "save02.sav"), -1);  // exists under another case
  EXPECT_EQ(rename_file("save01.sav", "SAVE02.SAV"), -1);
  EXPECT_EQ(rename_file("missing.sav", "save03.sav"), -1);
  EXPECT_EQ(rename_file("SAVE01.SAV", "save03.sav"), 0);
  std::string bytes;
  ASSERT_TRUE(read_file(root_ + "/save03.sav", bytes));
  EXPECT_EQ(bytes, "one");
  ASSERT_TRUE(read_file(root_ + "/Save02.sav", bytes));
  EXPECT_EQ(bytes, "two");
  EXPECT_FALSE(file_exists("save01.sav"));
}

TEST_F(Files, CopyDeleteSizeAndTimes) {
  ASSERT_TRUE(write_file("a.sav", "abcdef"));
  ASSERT_TRUE(write_file("b.sav", "old"));
  EXPECT_EQ(copy_file("A.SAV", "B.SAV"), 0);  // replaces
  std::string bytes;
  ASSERT_TRUE(read_file(root_ + "/b.sav", bytes));
  EXPECT_EQ(bytes, "abcdef");
  EXPECT_EQ(copy_file("A.SAV", "c.sav"), 0);
  EXPECT_EQ(get_file_size("C.SAV"), 6);
  EXPECT_EQ(copy_file("nothing", "d.sav"), -1);
  EXPECT_FALSE(file_exists("d.sav"));

  int64_t ns = 0;
  EXPECT_EQ(get_file_time("a.sav", &ns), 0);
  EXPECT_GT(ns, 0);
  EXPECT_EQ(get_file_time("none", &ns), -1);
  // Packed local time: set a known modification time and read it back.
  struct tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 14;
  local.tm_hour = 13;
  local.tm_min = 45;
  local.tm_sec = 31;
  local.tm_isdst = -1;
  time_t when = mktime(&local);
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "a.sav", times, 0), 0);
  int packed = get_file_dos_time("A.SAV");
  EXPECT_EQ(packed, (44 << 25) | (3 << 21) | (14 << 16) | (13 << 11) | (45 << 5) | 15);
  EXPECT_EQ(get_file_dos_time("none"), -1);

  mkdir("dir", 0755);
  EXPECT_EQ(delete_file("DIR"), -1);
  EXPECT_EQ(delete_file("C.sav"), 0);
  EXPECT_FALSE(file_exists("c.sav"));
  EXPECT_EQ(delete_file("c.sav"), -1);
}

TEST_F(Files, AtomicWriteFailureLeavesTheOldFileWhole) {
  ASSERT_TRUE(write_file("save00.sav", "the old contents"));
  std::string big(100000, 'n');
  set_write_failure_after(5000);
  EXPECT_EQ(write_file_atomic("SAVE00.SAV", big), -1);
  // Also through an open write handle.
  int h = file_open_write("save00.sav");
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, big.data(), 4000), 4000);
  EXPECT_EQ(file_write(h, big.data(), 4000), -1);
  EXPECT_EQ(file_close(h), -1);
  set_write_failure_after(-1);
  std::string bytes;
  ASSERT_TRUE(read_file(root_ + "/save00.sav", bytes));
  EXPECT_EQ(bytes, "the old contents");
  // No temporary file is left behind.
  int entries = 0;
  if (DIR* d = opendir(".")) {
    while (dirent* e = readdir(d)) entries += e->d_name[0] != '.' || std::string(e->d_name).size() > 2;
    closedir(d);
  }
  EXPECT_EQ(entries, 1);
  // A write that works replaces the file and keeps its permissions.
  chmod("save00.sav", 0640);
  EXPECT_EQ(write_file_atomic("save00.sav", "new"), 0);
  ASSERT_TRUE(read_file(root_ + "/save00.sav", bytes));
  EXPECT_EQ(bytes, "new");
  struct stat st{};
  ASSERT_EQ(stat("save00.sav", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(Files, WriteHandleCommitsOnCloseAndDiscardKeepsTheOld) {
  ASSERT_TRUE(write_file("slot.sav", "old"));
  int h = file_open_write("SLOT.SAV");
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, "header", 6), 6);
  EXPECT_EQ(file_seek(h, 32768, 0), 0);
  EXPECT_EQ(file_write(h, "thumb", 5), 5);
  EXPECT_EQ(file_size(h), 32773);
  // Until the close the old file is untouched.
  std::string bytes;
  ASSERT_TRUE(read_file(root_ + "/slot.sav", bytes));
  EXPECT_EQ(bytes, "old");
  EXPECT_EQ(file_close(h), 0);
  ASSERT_TRUE(read_file(root_ + "/slot.sav", bytes));
  ASSERT_EQ(bytes.size(), 32773u);
  EXPECT_EQ(bytes.substr(32768), "thumb");
  EXPECT_EQ(file_close(h), -1);  // already closed

  h = file_open_write("slot.sav");
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, "zzz", 3), 3);
  file_discard(h);
  ASSERT_TRUE(read_file(root_ + "/slot.sav", bytes));
  EXPECT_EQ(bytes.size(), 32773u);
}

// A write synced before its close stays beside the old file until the close renames it; the
// reason of a failure is the system's.
TEST_F(Files, ASyncedWriteReplacesTheTargetOnlyAtItsCloseAndFailuresGiveTheirReason) {
  ASSERT_TRUE(write_file("slot.sav", "old"));
  int h = file_open_write("slot.sav");
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, "new", 3), 3);
  EXPECT_EQ(file_sync(h), 0);
  // The synced file is whole on the disk under its temporary name; the target is still the old one.
  std::string bytes, temp;
  if (DIR* d = opendir(".")) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind(".slot.sav.tmp-", 0) == 0) temp = e->d_name;
    closedir(d);
  }
  ASSERT_FALSE(temp.empty());
  ASSERT_TRUE(read_file(root_ + "/" + temp, bytes));
  EXPECT_EQ(bytes, "new");
  ASSERT_TRUE(read_file(root_ + "/slot.sav", bytes));
  EXPECT_EQ(bytes, "old");
  // The target moves away meanwhile: the close still puts the new file under its name.
  ASSERT_EQ(rename_file("slot.sav", "slot2.sav"), 0);
  EXPECT_EQ(file_close(h), 0);
  ASSERT_TRUE(read_file(root_ + "/slot.sav", bytes));
  EXPECT_EQ(bytes, "new");
  EXPECT_FALSE(read_file(root_ + "/" + temp, bytes));

  // Failures, each with the system's reason.
  EXPECT_EQ(rename_file("slot.sav", "slot2.sav"), -1);
  EXPECT_EQ(file_error_reason(), std::strerror(EEXIST));
  EXPECT_EQ(delete_file("none.sav"), -1);
  EXPECT_EQ(file_error_reason(), std::strerror(ENOENT));
  make_dir("folder.sav");
  EXPECT_EQ(write_file_atomic("folder.sav", "x"), -1);
  EXPECT_EQ(file_error_reason(), std::strerror(EISDIR));
  set_write_failure_after(1);
  EXPECT_EQ(write_file_atomic("slot.sav", "xyz"), -1);
  set_write_failure_after(-1);
  EXPECT_EQ(file_error_reason(), std::strerror(ENOSPC));
  h = file_open_write("slot.sav");
  ASSERT_GE(h, 0);
  set_write_failure_after(0);
  EXPECT_EQ(file_write(h, "abc", 3), -1);
  set_write_failure_after(-1);
  EXPECT_EQ(file_sync(h), -1);  // a failed write stays failed
  EXPECT_EQ(file_close(h), -1);
  ASSERT_TRUE(read_file(root_ + "/slot.sav", bytes));
  EXPECT_EQ(bytes, "new");
}

// A file set aside takes a temporary name of its own beside it, in the form the start-up clean-up
// of interrupted writes removes.
TEST_F(Files, AFileSetAsideTakesATemporaryNameOfItsOwn) {
  ASSERT_TRUE(write_file("SAVE10.SAV", "oldest"));
  std::string first, second;
  ASSERT_EQ(move_file_aside("save10.sav", first), 0);
  EXPECT_FALSE(file_exists("save10.sav"));
  ASSERT_EQ(first.size(), std::string(".SAVE10.SAV.tmp-").size() + 6) << first;
  EXPECT_EQ(first.rfind(".SAVE10.SAV.tmp-", 0), 0u) << first;
  std::string bytes;
  ASSERT_TRUE(read_file(root_ + "/" + first, bytes));
  EXPECT_EQ(bytes, "oldest");
  // Another one of the same name gets another name; the first stays.
  ASSERT_TRUE(write_file("SAVE10.SAV", "next"));
  ASSERT_EQ(move_file_aside("SAVE10.SAV", second), 0);
  EXPECT_NE(second, first);
  ASSERT_TRUE(read_file(root_ + "/" + first, bytes));
  EXPECT_EQ(bytes, "oldest");
  // Nothing to move, or a folder: refused, nothing made.
  EXPECT_EQ(move_file_aside("save10.sav", first), -1);
  EXPECT_EQ(file_error_reason(), std::strerror(ENOENT));
  make_dir("dir.sav");
  EXPECT_EQ(move_file_aside("dir.sav", first), -1);
  // Both are what a start after a crash removes.
  EXPECT_EQ(remove_leftover_temp_files(".", [](std::string_view name) { return name == "SAVE10.SAV"; }), 2);
}

TEST_F(Files, ReadHandlesUse64BitPositionsAndRejectStaleHandles) {
  // A sparse file larger than 4 GiB with a marker past the 32-bit range.
  const int64_t far = (INT64_C(1) << 32) + 1234;
  FILE* f = fopen("big.vro", "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fseeko(f, far, SEEK_SET), 0);
  fputs("MARK", f);
  fclose(f);
  int h = file_open_read("BIG.VRO");
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_size(h), far + 4);
  EXPECT_EQ(file_seek(h, far, 0), 0);
  EXPECT_EQ(file_tell(h), far);
  EXPECT_EQ(file_eof(h), 0);
  char buf[8] = {};
  EXPECT_EQ(file_read(h, buf, 8), 4);
  EXPECT_EQ(std::string(buf, 4), "MARK");
  EXPECT_EQ(file_eof(h), 1);
  EXPECT_EQ(file_read(h, buf, 8), 0);
  EXPECT_EQ(file_seek(h, -4, 2), 0);
  EXPECT_EQ(file_tell(h), far);
  EXPECT_EQ(file_seek(h, 0, 7), -1);
  EXPECT_EQ(file_write(h, "x", 1), -1);  // read handles do not write
  EXPECT_EQ(file_close(h), 0);
  // The closed handle is dead even after its slot is used again.
  int h2 = file_open_read("big.vro");
  ASSERT_GE(h2, 0);
  EXPECT_NE(h2, h);
  EXPECT_EQ(file_read(h, buf, 1), -1);
  EXPECT_EQ(file_tell(h), -1);
  EXPECT_EQ(file_close(h), -1);
  EXPECT_EQ(file_close(h2), 0);
  EXPECT_EQ(file_open_read("none.vro"), -1);
  mkdir("folder", 0755);
  EXPECT_EQ(file_open_read("folder"), -1);
  EXPECT_EQ(file_read(-1, buf, 1), -1);
}

}  // namespace
