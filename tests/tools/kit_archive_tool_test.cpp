#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/kit_archive.h"
#include "support/test_support.h"
#include "tool_commands.h"
#include "tool_pict_commands.h"

namespace {

int run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return vtool::RunKitArchiveCommand(static_cast<int>(argv.size()), argv.data());
}

struct ToolRun {
  int status;
  std::string err;
};

// The real varo-tool in dir; what it said on standard error.
ToolRun run_tool(const std::string& dir, const std::string& args) {
  const int status = testsupport::shell_in(dir, "'" + std::string(VARO_BINARY_DIR) + "/tools/varo-tool' " + args);
  return {status, testsupport::read_or_empty(dir + "/.err")};
}

}  // namespace

// A member is packed whatever its name, but one that the engine never asks its archive for is
// said, with the name the engine asks for. The archive's file name tells which folder of the
// engine it is; of a name the engine never opens as a kit-format archive every member is said.
TEST(KitArchiveTool, WarnsOfMembersTheEngineNeverLooksUp) {
  const struct {
    const char* archive;
    const char* member;
    const char* warning;  // nullptr: none
  } rows[] = {
      // Effects: NAME.ogg, or a name with .MP3 as the script gives it.
      {"vr_se.vro", "KANE.ogg", nullptr},
      {"vr_se.vro", "kane.OGG", nullptr},
      {"vr_se.vro", "BOOM.mp3", nullptr},
      {"vr_se2.vro", "sub/KANE.ogg", nullptr},
      {"vr_se.vro", "PON.wav", "PON.wav is never looked up: the engine asks for PON.ogg"},
      {"VR_SE3.VRO", "sub/PON.WAV", "sub/PON.WAV is never looked up: the engine asks for sub/PON.ogg"},
      {"vr_se.vro", "PON", "PON is never looked up: the engine asks for PON.ogg"},
      // Voices: NAME.ogg only.
      {"vr_cv.vro", "MINA01.ogg", nullptr},
      {"vr_cv10.vro", "MINA01.OGG", nullptr},
      {"vr_cv.vro", "MINA01.mp3", "MINA01.mp3 is never looked up: the engine asks for MINA01.ogg"},
      // Pictures: NAME.png.
      {"vr_pg.vro", "BG01.png", nullptr},
      {"vr_pg2.vro", "BG01.jpg", "BG01.jpg is never looked up: the engine asks for BG01.png"},
      // Frames: NAME, the frame number (from 1, with as many digits as the sequence uses), .JPG.
      {"vr_jpg.vro", "OP001.JPG", nullptr},
      {"vr_jpg.vro", "op10.jpg", nullptr},
      {"vr_jpg.vro", "sub/OP1.JPG", nullptr},
      {"vr_jpg.vro", "OP001.jpeg", "OP001.jpeg is never looked up: the engine asks for OP001.JPG"},
      {"vr_jpg.vro", "OPA.JPG", "OPA.JPG is never looked up: the engine asks for OPA1.JPG"},
      {"vr_jpg.vro", "OP000.JPG", "OP000.JPG is never looked up: the engine asks for OP001.JPG"},
      {"vr_jpg.vro", "1.JPG", "1.JPG is never looked up"},
      // Music: BGMnn.OGG at the archive's top, nn the number of @MUSIC in at least two digits.
      {"vr_ogm.vro", "BGM01.OGG", nullptr},
      {"vr_ogm.vro", "bgm12.ogg", nullptr},
      {"vr_ogm.vro", "BGM100.OGG", nullptr},
      {"vr_ogm.vro", "BGM1.ogg", "BGM1.ogg is never looked up: the engine asks for BGM01.OGG"},
      {"vr_ogm.vro", "BGM001.OGG", "BGM001.OGG is never looked up: the engine asks for BGM01.OGG"},
      {"vr_ogm.vro", "BGM00.OGG", "BGM00.OGG is never looked up"},
      {"vr_ogm.vro", "BGM02.wav", "BGM02.wav is never looked up: the engine asks for BGM02.OGG"},
      {"vr_ogm.vro", "theme.ogg", "theme.ogg is never looked up"},
      {"vr_ogm.vro", "sub/BGM01.OGG", "sub/BGM01.OGG is never looked up: the engine asks for BGM01.OGG"},
      // Movies: the name ANIM gives, .ogv added to a name without an extension.
      {"vr_anim.vro", "OP.ogv", nullptr},
      {"vr_anim.vro", "OP.MPG", nullptr},
      {"vr_anim.vro", "OP", "OP is never looked up: the engine asks for OP.ogv"},
      // Archives the engine never opens.
      {"vr_se4.vro", "KANE.ogg", "the engine never reads vr_se4.vro"},
      {"vr_cv1.vro", "MINA01.ogg", "the engine never reads vr_cv1.vro"},
      {"vr_pg11.vro", "BG01.png", "the engine never reads vr_pg11.vro"},
      {"vr_jpg2.vro", "OP001.JPG", "the engine never reads vr_jpg2.vro"},
      // Names of no folder of the engine, and the engine's own archives, which it reads in its
      // own format only.
      {"sounds.vro", "PON.wav",
       "the engine never reads sounds.vro (the kit-format archives it reads are vr_cv.vro and vr_cv2.vro .. "
       "vr_cv10.vro; vr_se.vro, vr_se2.vro and vr_se3.vro; vr_pg.vro and vr_pg2.vro .. vr_pg10.vro; vr_jpg.vro; "
       "vr_ogm.vro; vr_anim.vro): none of its members is looked up"},
      {"mystuff.vro", "KANE.ogg", "the engine never reads mystuff.vro (the kit-format archives it reads are "},
      {"vr_se", "KANE.ogg", "the engine never reads vr_se (the kit-format archives it reads are "},
      {"vr_se.dxa", "KANE.ogg", "the engine never reads vr_se.dxa (the kit-format archives it reads are "},
      {"vr_sex.vro", "KANE.ogg", "the engine never reads vr_sex.vro (the kit-format archives it reads are "},
      {"vr_bgm2.vro", "BGM01.OGG", "the engine never reads vr_bgm2.vro (the kit-format archives it reads are "},
      {"vr_gra.vro", "BG01.png",
       "the engine reads vr_gra.vro as an archive of its own format (varo-tool archive --kind picture makes it), "
       "never as a kit-format archive: none of its members is looked up"},
      {"VR_GRA10.VRO", "BG01.png", "the engine reads VR_GRA10.VRO as an archive of its own format (varo-tool archive --kind picture"},
      {"vr_scr3.vro", "A.CMP", "the engine reads vr_scr3.vro as an archive of its own format (varo-tool archive --kind script"},
      {"vr_bgm.vro", "M01", "the engine reads vr_bgm.vro as an archive of its own format (varo-tool archive --kind music"},
      {"vr_scr4.vro", "A.CMP", "the engine never reads vr_scr4.vro (the kit-format archives it reads are "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.archive) + " " + row.member);
    const std::string dir = testsupport::make_temp_dir("kitnames");
    const std::filesystem::path member = std::filesystem::path(dir) / "in" / row.member;
    std::filesystem::create_directories(member.parent_path());
    ASSERT_TRUE(testsupport::write_file(member.string(), "data"));
    const ToolRun r = run_tool(dir, std::string("kit-archive -o ") + row.archive + " in");
    // A warning only: the archive is written all the same.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + row.archive));
    if (!row.warning) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_EQ(r.err.rfind("kit-archive: warning: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(row.warning), std::string::npos) << r.err;
  }
}

TEST(KitArchiveTool, PacksANestedFolderInEveryVersion) {
  const std::string dir = testsupport::make_temp_dir("kittool");
  std::filesystem::create_directories(dir + "/in/Sub/deeper");
  std::filesystem::create_directories(dir + "/in/empty");
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "line " + std::to_string(i % 17) + "\n";
  ASSERT_TRUE(testsupport::write_file(dir + "/in/top.txt", "top"));
  ASSERT_TRUE(testsupport::write_file(dir + "/in/Sub/deeper/Big.txt", big));
  // A Shift-JIS name in the archive for a UTF-8 name on disk.
  ASSERT_TRUE(testsupport::write_file(dir + "/in/\xE3\x81\x82.txt", "kana"));
  // Every version the tool writes is one the engine reads; versions 0 and 1 hold no compressed
  // members, so --compress with them is refused rather than quietly ignored.
  for (const char* version : {"0", "1", "2", "3", "4", "5", "6"}) {
    for (bool compress : {false, true}) {
      SCOPED_TRACE(std::string(version) + (compress ? " compressed" : ""));
      std::vector<std::string> args = {"--version", version, "-o", dir + "/out.vro", dir + "/in"};
      if (compress) args.insert(args.begin(), "--compress");
      std::filesystem::remove(dir + "/out.vro");
      if (compress && version[0] < '2') {
        EXPECT_EQ(run(args), 2);
        EXPECT_FALSE(std::filesystem::exists(dir + "/out.vro"));
        continue;
      }
      ASSERT_EQ(run(args), 0);
      ArchiveContext ctx;
      ASSERT_EQ(OpenArchiveFile(ctx, dir + "/out.vro"), 0);
      const struct { const char* path; std::string data; } expect[] = {
          {"TOP.TXT", "top"}, {"sub\\DEEPER\\big.txt", big}, {"\x82\xA0.txt", "kana"}};
      for (const auto& e : expect) {
        ArchiveMemberStream s;
        ASSERT_EQ(OpenArchiveMember(s, ctx, e.path), 0) << e.path;
        std::string got(e.data.size() + 10, '\0');
        EXPECT_EQ(ReadArchiveMember(s, got.data(), got.size()), static_cast<int64_t>(e.data.size()));
        got.resize(e.data.size());
        EXPECT_EQ(got, e.data);
        CloseArchiveMember(s);
      }
      EXPECT_EQ(ChangeArchiveDirectory(ctx, "EMPTY"), 0);
      CloseArchive(ctx);
    }
  }
  EXPECT_NE(run({"-o", dir + "/x.vro"}), 0);
  for (const char* refused : {"7", "10", "-1", "x"})
    EXPECT_EQ(run({"--version", refused, "-o", dir + "/x.vro", dir + "/in"}), 2) << refused;
  EXPECT_FALSE(std::filesystem::exists(dir + "/x.vro"));
  EXPECT_NE(run({"-o", dir + "/x.vro", dir + "/missing"}), 0);
}

TEST(KitArchiveTool, UnpackReadsKitArchivesBack) {
  const std::string dir = testsupport::make_temp_dir("kittool");
  std::filesystem::create_directories(dir + "/in/Sub/deeper");
  ASSERT_TRUE(testsupport::write_file(dir + "/in/top.txt", "top"));
  ASSERT_TRUE(testsupport::write_file(dir + "/in/Sub/deeper/Big.txt", std::string(5000, 'b')));
  ASSERT_TRUE(testsupport::write_file(dir + "/in/\xE3\x81\x82.txt", "kana"));
  ASSERT_EQ(run({"--compress", "-o", dir + "/out.vro", dir + "/in"}), 0);
  std::vector<std::string> args = {dir + "/out.vro", "-o", dir + "/back"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  ASSERT_EQ(vtool::RunUnpackCommand(static_cast<int>(argv.size()), argv.data()), 0);
  const struct { const char* path; std::string data; } expect[] = {
      {"/back/top.txt", "top"}, {"/back/Sub/deeper/Big.txt", std::string(5000, 'b')}, {"/back/\xE3\x81\x82.txt", "kana"}};
  for (const auto& e : expect) {
    std::string got;
    ASSERT_TRUE(testsupport::read_file(dir + e.path, got)) << e.path;
    EXPECT_EQ(got, e.data);
  }
}
