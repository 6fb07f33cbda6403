// What the programs do with the files an author names by mistake, through the real varo-headless
// and varo-tool: a --settings file that is no settings file and an --input folder are refused
// before the run, a file name with no Shift-JIS form is refused by every packer naming the file as
// it is on disk, and list and unpack check each member as the engine reads it. Each row says what
// the run ends with, a line it says, and the files it writes; nothing else in the folder changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/image_decode.h"
#include "sound_writer.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

// The offset of a member of an engine archive, from its table (-1 when it has none of that name).
int64_t member_offset(const std::string& archive, const std::string& name) {
  if (archive.size() < 16) return -1;
  const auto u16 = [&](size_t at) { return static_cast<uint8_t>(archive[at]) | static_cast<uint8_t>(archive[at + 1]) << 8; };
  const size_t record = static_cast<size_t>(u16(4)), count = static_cast<size_t>(u16(6));
  for (size_t i = 0; i < count && 16 + (i + 1) * record <= archive.size(); ++i) {
    const std::string rec = archive.substr(16 + i * record, record);
    if (rec.substr(0, rec.find('\0')) != name) continue;
    int32_t offset = 0;
    std::memcpy(&offset, rec.data() + record - 4, 4);
    return offset;
  }
  return -1;
}

std::string png_bytes(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0x80), png;
  EXPECT_TRUE(encode_png(px.data(), w, h, w * 4, true, &png));
  return std::string(png.begin(), png.end());
}

// A game folder with what the rows name: an author's script, a PNG, a settings description and a folder
// (for --settings and --input); files whose names have no Shift-JIS form; and a script archive, a
// picture archive and a kit-format archive each holding one whole member and one damaged one.
std::string make_folder() {
  const std::string dir = testsupport::make_temp_dir("authorfiles");
  EXPECT_TRUE(testsupport::write_file(dir + "/notes.s", "!V1=1\n:L\n@GO L\n"));
  EXPECT_TRUE(testsupport::write_file(dir + "/pic.png", png_bytes(4, 4)));
  EXPECT_TRUE(testsupport::write_file(dir + "/config.txt", "GameName = x\nScreenWidth = 64\n"));
  fs::create_directories(dir + "/indir");
  const std::string sound = vtool::wav_bytes(vtool::make_sine(8000, 1, 0.05, 300, 6000));
  fs::create_directories(dir + "/se1");
  EXPECT_TRUE(testsupport::write_file(dir + "/se1/KANE.ogg", sound));
  EXPECT_TRUE(testsupport::write_file(dir + "/se1/\xF0\x9F\x98\x80.ogg", sound));  // U+1F600
  fs::create_directories(dir + "/se2");
  EXPECT_TRUE(testsupport::write_file(dir + "/se2/\xF0\x9F\x98\x80.ogg", sound));
  EXPECT_TRUE(testsupport::write_file(dir + "/se2/\xF0\x9F\x8E\xB5.ogg", sound));  // U+1F3B5
  EXPECT_TRUE(testsupport::write_file(dir + "/\xF0\x9F\x98\x80.s", "@BG BG01\n"));
  EXPECT_TRUE(testsupport::write_file(dir + "/_start.s", "@BG BG01\n"));
  EXPECT_TRUE(testsupport::write_file(dir + "/_bgset.s", "#RULE_BG\n#OK\nBG01\n"));
  fs::create_directories(dir + "/k");
  EXPECT_TRUE(testsupport::write_file(dir + "/k/GOOD.ogg", sound));
  EXPECT_TRUE(testsupport::write_file(dir + "/k/HIT.ogg", std::string(600, '\xA5')));  // no sound
  for (const char* made : {"config config.txt -o _CONFIG.VRO", "build -o vr_scr.vro _start.s _bgset.s", "image pic.png -o BG01", "image pic.png -o BG02",
                           "archive --kind picture -o vr_gra.vro BG01 BG02", "kit-archive -o vr_se.vro k"})
    EXPECT_EQ(testsupport::shell_in(dir, "'" + kTool + "' " + made), 0) << made << testsupport::read_or_empty(dir + "/.err");
  fs::create_directories(dir + "/gra");
  fs::copy_file(dir + "/BG01", dir + "/gra/\xF0\x9F\x98\x80");
  // _BGSET's code size (its header's bytes 4 and 5) hit; BG02's bytes per pixel (byte 3) made 3.
  std::string scripts = testsupport::read_or_empty(dir + "/vr_scr.vro");
  const int64_t bgset = member_offset(scripts, "_BGSET");
  EXPECT_GT(bgset, 0);
  scripts[static_cast<size_t>(bgset) + 4] ^= '\xFF';
  scripts[static_cast<size_t>(bgset) + 5] ^= '\xFF';
  EXPECT_TRUE(testsupport::write_file(dir + "/vr_scr.vro", scripts));
  std::string pictures = testsupport::read_or_empty(dir + "/vr_gra.vro");
  const int64_t bg02 = member_offset(pictures, "BG02");
  EXPECT_GT(bg02, 0);
  pictures[static_cast<size_t>(bg02) + 3] = '\3';
  EXPECT_TRUE(testsupport::write_file(dir + "/vr_gra.vro", pictures));
  return dir;
}

}  // namespace

// Before, every row ended with 0 and said nothing of it (but two such sounds: "se2/?.ogg is given
// twice", 1): --settings replaced the script, the PNG
// and the description with the engine's settings; --input of a folder ran as if there were no
// input; the packers packed "?.ogg", "?" and "?.CMP" (two such files: "se2/?.ogg is given twice"),
// image wrote "?"; list listed the damaged members as whole and unpack wrote their bytes.
TEST(AuthorFiles, AFileNamedByMistakeIsRefusedAndADamagedMemberIsSaid) {
  const std::string no_sjis = ": its name has no Shift-JIS form (the engine names its files in Shift-JIS, where it "
                              "would be \"?\"): ";
  const struct Row {
    const char* what;
    std::string cmd;  // after the program's path
    bool tool;        // varo-tool, else varo-headless
    int status;
    std::string said;                  // a line of standard error
    std::vector<std::string> written;  // what the run makes in the folder
  } rows[] = {
      {"--settings naming a script", "--frames 30 --settings notes.s", false, 1,
       "varo-headless: the --settings file notes.s cannot be used (it is not a settings file: line 1 is NAME=VALUE "
       "before any [section] header): nothing written\n",
       {}},
      {"--settings naming a PNG", "--frames 30 --settings pic.png", false, 1,
       "varo-headless: the --settings file pic.png cannot be used (it is not a settings file: byte 9 is a zero byte, "
       "which no text holds): nothing written\n",
       {}},
      {"--settings naming a settings description", "--frames 30 --settings config.txt", false, 1,
       "varo-headless: the --settings file config.txt cannot be used (it is not a settings file: line 1 is "
       "NAME=VALUE before any [section] header): nothing written\n",
       {}},
      {"--input naming a folder", "--frames 30 --input indir", false, 2, "varo-headless: cannot read indir: it is a folder\n",
       {}},
      {"--input naming the current folder", "--frames 30 --input .", false, 2,
       "varo-headless: cannot read .: it is a folder\n", {}},
      {"kit-archive of a sound named with an emoji", "kit-archive -o se.vro se1", true, 1,
       "kit-archive: se1/\xF0\x9F\x98\x80.ogg" + no_sjis + "rename the file\n", {}},
      {"kit-archive of two such sounds", "kit-archive -o se.vro se2", true, 1,
       "kit-archive: se2/\xF0\x9F\x8E\xB5.ogg" + no_sjis + "rename the file\n", {}},
      {"archive --kind picture of such a picture", "archive --kind picture -o g.vro gra/*", true, 1,
       "varo-tool: gra/\xF0\x9F\x98\x80" + no_sjis + "rename the file\n", {}},
      {"build of such a source", "build -o s.vro \xF0\x9F\x98\x80.s", true, 1,
       "varo-tool build: \xF0\x9F\x98\x80.s" + no_sjis + "rename the file\n", {}},
      {"image written to such a name", "image pic.png -o \xF0\x9F\x98\x80", true, 1,
       "image: \xF0\x9F\x98\x80" + no_sjis + "give the output another name: nothing written\n", {}},
      {"list of a script archive with a damaged definition file", "list vr_scr.vro", true, 1,
       "varo-tool: member _BGSET in vr_scr.vro is damaged: its header gives a code of ", {}},
      {"unpack of it", "unpack vr_scr.vro -o u1", true, 1,
       "varo-tool: member _BGSET in vr_scr.vro is damaged: its header gives a code of ", {"u1", "u1/_START.CMP"}},
      {"list of a picture archive with a damaged picture", "list vr_gra.vro", true, 1,
       "varo-tool: member BG02 in vr_gra.vro cannot be decoded (it is not a picture in the engine's format, or it is "
       "damaged)\n",
       {}},
      {"unpack of it", "unpack vr_gra.vro -o u2", true, 1,
       "varo-tool: member BG02 in vr_gra.vro cannot be decoded (it is not a picture in the engine's format, or it is "
       "damaged), skipped\n",
       {"u2", "u2/BG01"}},
      {"list of a kit-format archive with a sound that is none", "list vr_se.vro", true, 1,
       "varo-tool: member HIT.ogg cannot be decoded (it is not an Ogg Vorbis sound, or it is damaged)\n", {}},
      {"unpack of it", "unpack vr_se.vro -o u3", true, 1,
       "varo-tool: member HIT.ogg cannot be decoded (it is not an Ogg Vorbis sound, or it is damaged), skipped\n",
       {"u3", "u3/GOOD.ogg"}},
  };
  const std::string dir = make_folder();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const auto before = testsupport::folder_snapshot(dir, {".out", ".err"});
    const int status = testsupport::shell_in(dir, "'" + (r.tool ? kTool : kHeadless) + "' " + r.cmd);
    const std::string err = testsupport::read_or_empty(dir + "/.err");
    EXPECT_EQ(status, r.status) << err;
    EXPECT_NE(err.find(r.said), std::string::npos) << err;
    EXPECT_LE(testsupport::count(err, "varo-tool: member "), 1) << "only the damaged member is said:\n" << err;
    auto after = testsupport::folder_snapshot(dir, {".out", ".err"});
    std::vector<std::string> made;
    for (const auto& [path, what] : after) {
      const auto was = before.find(path);
      if (was == before.end() || was->second != what) made.push_back(path);
    }
    for (const auto& [path, what] : before) EXPECT_TRUE(after.count(path)) << path << " was removed";
    EXPECT_EQ(made, r.written);
    for (const std::string& path : r.written) fs::remove_all(dir + "/" + path);
  }
  // The file the engine writes is one it takes again, with other games' sections in it.
  ASSERT_TRUE(testsupport::write_file(dir + "/mine.ini", "[Software\\Other\\GAME]\nCFG_SCR=1\n\n"));
  EXPECT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build -o vr_scr.vro _start.s"), 0);
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(testsupport::shell_in(dir, "'" + kHeadless + "' --frames 30 --settings mine.ini"), 0)
        << testsupport::read_or_empty(dir + "/.err");
    const std::string settings = testsupport::read_or_empty(dir + "/mine.ini");
    EXPECT_NE(settings.find("[Software\\Other\\GAME]\nCFG_SCR=1\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("FONT_NAME="), std::string::npos) << settings;
  }
}
