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

}  // namespace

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
  for (const char* version : {"1", "4", "5", "6"}) {
    for (bool compress : {false, true}) {
      SCOPED_TRACE(std::string(version) + (compress ? " compressed" : ""));
      std::vector<std::string> args = {"--version", version, "-o", dir + "/out.vro", dir + "/in"};
      if (compress) args.insert(args.begin(), "--compress");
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
  EXPECT_NE(run({"--version", "7", "-o", dir + "/x.vro", dir + "/in"}), 0);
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
