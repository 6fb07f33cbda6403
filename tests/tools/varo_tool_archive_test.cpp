// varo-tool config, archive, list and unpack as an author runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/image_decode.h"
#include "script_compiler.h"
#include "support/test_support.h"
#include "vro_image_encoder.h"

namespace {

const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

struct ToolRun {
  int status;
  std::string out, err;
};

// A w x h picture of one grey level in the engine's format.
std::string engine_picture(int w, int h, uint8_t grey) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, grey);
  return vtool::encode_vro_image_best(px.data(), w, h);
}

// A compiled script of the given source (UTF-8).
std::string compiled(const std::string& source) {
  vtool::ScriptCompiler compiler;
  return compiler.CompileScriptSource(source).image;
}

ToolRun run(const std::string& dir, const std::string& args) {
  std::string cmd = "cd '" + dir + "' && '" + kTool + "' " + args + " >.out 2>.err";
  int rc = std::system(cmd.c_str());
  ToolRun r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, "", ""};
  testsupport::read_file(dir + "/.out", r.out);
  testsupport::read_file(dir + "/.err", r.err);
  return r;
}

TEST(VaroToolConfig, WritesTheSettingsFileAndReportsTheLineOfAnError) {
  std::string dir = testsupport::make_temp_dir("tool");
  ASSERT_TRUE(testsupport::write_file(dir + "/good.txt", "# demo\nWindowTitle = テスト\n@600:i16 = -3\n"));
  ToolRun ok = run(dir, "config good.txt -o _CONFIG.VRO");
  EXPECT_EQ(ok.status, 0) << ok.err;
  std::string bytes;
  ASSERT_TRUE(testsupport::read_file(dir + "/_CONFIG.VRO", bytes));
  ASSERT_EQ(bytes.size(), 4096u);
  EXPECT_EQ(bytes.substr(64, 7), std::string("\x83\x65\x83\x58\x83\x67\0", 7));
  EXPECT_EQ(static_cast<uint8_t>(bytes[600]), 0xFD);
  ASSERT_TRUE(testsupport::write_file(dir + "/bad.txt", "GameName = x\n\nScreenHeight = 70000\n"));
  ToolRun bad = run(dir, "config bad.txt -o X.VRO");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("line 3:"), std::string::npos) << bad.err;
  EXPECT_EQ(run(dir, "config").status, 2);
}

TEST(VaroToolArchive, ArchiveListAndUnpackRoundTrip) {
  std::string dir = testsupport::make_temp_dir("tool");
  const std::string one_in = engine_picture(3, 2, 0x40), two_in = engine_picture(5, 4, 0xC0);
  ASSERT_TRUE(testsupport::write_file(dir + "/bg01", one_in));
  ASSERT_TRUE(testsupport::write_file(dir + "/Ev02.vri", two_in));
  ToolRun a = run(dir, "archive --kind picture -o vr_gra.vro bg01 Ev02.vri");
  ASSERT_EQ(a.status, 0) << a.err;
  ToolRun l = run(dir, "list vr_gra.vro");
  EXPECT_EQ(l.status, 0);
  EXPECT_NE(l.out.find("VRN1"), std::string::npos);
  EXPECT_NE(l.out.find("BG01"), std::string::npos);
  EXPECT_NE(l.out.find("EV02"), std::string::npos);
  ToolRun u = run(dir, "unpack vr_gra.vro -o out");
  EXPECT_EQ(u.status, 0) << u.err;
  std::string one, two;
  ASSERT_TRUE(testsupport::read_file(dir + "/out/BG01", one));
  ASSERT_TRUE(testsupport::read_file(dir + "/out/EV02", two));
  EXPECT_EQ(one, one_in);
  EXPECT_EQ(two, two_in);
  EXPECT_EQ(run(dir, "archive --kind sound -o x.vro bg01").status, 2);
  ASSERT_TRUE(testsupport::write_file(dir + "/broken.vro", std::string("VRN0\x05\x00\x01\x00", 8) + std::string(8, '\0')));
  ToolRun b = run(dir, "list broken.vro");
  EXPECT_EQ(b.status, 1);
  EXPECT_NE(b.err.find("damaged archive"), std::string::npos);
}

TEST(VaroToolArchive, ListShowsTheMembersOfKitFormatArchives) {
  std::string dir = testsupport::make_temp_dir("tool");
  std::filesystem::create_directories(dir + "/in/sub");
  ASSERT_TRUE(testsupport::write_file(dir + "/in/KANE.ogg", std::string(3000, 'k')));
  ASSERT_TRUE(testsupport::write_file(dir + "/in/sub/PON.wav", "pon"));
  for (const char* packing : {"--version 1", "--version 6", "--compress"}) {
    SCOPED_TRACE(packing);
    ASSERT_EQ(run(dir, std::string("kit-archive ") + packing + " -o vr_se.vro in").status, 0);
    ToolRun l = run(dir, "list vr_se.vro");
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_EQ(l.out.rfind("kit-format archive", 0), 0u) << l.out;
    EXPECT_NE(l.out.find("KANE.ogg                 size 3000"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("sub/PON.wav              size 3"), std::string::npos) << l.out;
  }
}

TEST(VaroToolHelp, EverySubcommandPrintsItsUsage) {
  std::string dir = testsupport::make_temp_dir("tool");
  // varo-tool alone lists its subcommands, one "  varo-tool NAME ..." line each.
  ToolRun all = run(dir, "");
  EXPECT_EQ(all.status, 2);
  std::vector<std::string> names;
  for (size_t at = all.err.find("  varo-tool "); at != std::string::npos; at = all.err.find("  varo-tool ", at + 1)) {
    size_t from = at + 12, end = all.err.find_first_of(" \n", from);
    names.push_back(all.err.substr(from, end - from));
  }
  ASSERT_GE(names.size(), 10u) << all.err;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ToolRun h = run(dir, name + " --help");
    EXPECT_EQ(h.status, 0) << h.err;
    EXPECT_EQ(h.out.rfind("usage: varo-tool " + name + " ", 0), 0u) << h.out;
    EXPECT_EQ(h.err, "");
  }
}

TEST(VaroToolArchive, ScriptArchiveTagsContinueFromTheBase) {
  std::string dir = testsupport::make_temp_dir("tool");
  // Two compiled scripts of 7 and 3 source lines.
  ASSERT_TRUE(testsupport::write_file(dir + "/A.CMP", compiled("1\n2\n3\n4\n5\n6\n7\n")));
  ASSERT_TRUE(testsupport::write_file(dir + "/B.CMP", compiled("1\n2\n3\n")));
  ASSERT_EQ(run(dir, "archive --kind script --tag-base 100 -o vr_scr2.vro A.CMP B.CMP").status, 0);
  ToolRun l = run(dir, "list vr_scr2.vro");
  EXPECT_NE(l.out.find("tag 100"), std::string::npos) << l.out;
  EXPECT_NE(l.out.find("tag 107"), std::string::npos) << l.out;
}

// A member the engine could not read is refused, naming the tool that makes a good one; no
// archive is written.
TEST(VaroToolArchive, RefusesMembersThatAreNotOfTheArchivesKind) {
  std::string dir = testsupport::make_temp_dir("tool");
  std::vector<uint8_t> px(4 * 4 * 4, 0x80), png;
  ASSERT_TRUE(encode_png(px.data(), 4, 4, 16, true, &png));
  const std::string picture = engine_picture(4, 4, 0x80), script = compiled("@BG X\n");
  const struct {
    const char* name;
    std::string bytes;
    const char* kind;
    const char* message;  // empty: packed
  } rows[] = {
      {"start.s", "@BG X\n", "script", "start.s is not a compiled script (varo-tool compile makes one from a source)\n"},
      {"cut.CMP", script.substr(0, script.size() - 3), "script", "cut.CMP is not a compiled script"},
      {"pic.CMP", picture, "script", "pic.CMP is not a compiled script"},
      {"start.CMP", script, "script", ""},
      {"BG01.png", std::string(png.begin(), png.end()), "picture",
       "BG01.png is not a picture in the engine's format (varo-tool image IN.png -o NAME makes one)\n"},
      {"BG02", picture.substr(0, picture.size() - 1), "picture", "BG02 is not a picture in the engine's format"},
      {"BG03", script, "picture", "BG03 is not a picture in the engine's format"},
      {"BG04", picture, "picture", ""},
      {"M01", "anything", "music", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(testsupport::write_file(dir + "/" + row.name, row.bytes));
    std::filesystem::remove(dir + "/out.vro");
    ToolRun r = run(dir, std::string("archive --kind ") + row.kind + " -o out.vro " + row.name);
    if (!*row.message) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(std::filesystem::exists(dir + "/out.vro"));
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string("varo-tool: ") + row.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.vro"));
  }
}

}  // namespace
