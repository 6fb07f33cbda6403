// Kit-format archives that are there but damaged, through the real programs: a small game made with
// our tools (effects, a voice, a PNG picture, JPEG frames of a background animation and a movie,
// each from its kit-format archive), one archive damaged in each row, run by varo-headless; then
// varo-tool list and unpack of that archive. What the engine says of the archive and of each member
// asked for is read from standard error (each line exactly once, and nothing else), and what list
// and unpack say, write and end with.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config_writer.h"
#include "core/kit_archive.h"
#include "core/kit_archive_key.h"
#include "graphics/picture_fixtures.h"
#include "kit_archive_writer.h"
#include "platform/image_decode.h"
#include "platform/movie.h"
#include "sound_writer.h"
#include "support/test_support.h"

namespace {

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
constexpr int kW = 160, kH = 120;

using testsupport::count;

std::string ogg_tone(double seconds, double hz) {
  std::string out;
  EXPECT_TRUE(vtool::encode_ogg_vorbis(vtool::make_sine(22050, 1, seconds, hz, 8000), out));
  return out;
}

// An Ogg Vorbis sound of noise: its coded sound fills several pages.
std::string ogg_noise(double seconds) {
  PcmSound pcm = vtool::make_sine(22050, 1, seconds, 440, 8000);
  uint32_t seed = 777;
  for (int16_t& v : pcm.samples) {
    seed = seed * 1103515245u + 12345u;
    v = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 8000);
  }
  std::string out;
  EXPECT_TRUE(vtool::encode_ogg_vorbis(pcm, out));
  return out;
}

// A JPEG frame of noise, so that most of its bytes are coded picture data.
std::string noisy_jpeg() {
  std::vector<uint8_t> px(static_cast<size_t>(kW) * kH * 4);
  uint32_t seed = 12345;
  for (uint8_t& b : px) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  std::vector<uint8_t> out;
  EXPECT_TRUE(encode_jpeg(px.data(), kW, kH, kW * 4, 90, false, false, &out));
  return std::string(out.begin(), out.end());
}

void draw_grey(int, int w, int h, uint8_t* bgra, void*) { std::memset(bgra, 0x80, static_cast<size_t>(w) * h * 4); }

std::string mpeg_movie() {
  const std::string dir = testsupport::make_temp_dir("kitmovie");
  EXPECT_EQ(write_movie_file(dir + "/MOV.MPG", 0, 64, 48, 25, 25, draw_grey, nullptr, 0), 0);
  return testsupport::read_or_empty(dir + "/MOV.MPG");
}

// The header of an archive as the tools write it (version 6): the header block's size and offset,
// the data area, the file table inside the block.
struct KitHead {
  uint64_t hs = 0, da = 0, ho = 0, ft = 0;
};
KitHead kit_head(const std::string& archive) {
  uint8_t h[48] = {};
  std::memcpy(h, archive.data(), sizeof h);
  uint8_t key[kArchiveKeySize];
  build_archive_key(key);
  ScrambleArchiveBytes(h, sizeof h, key, 0);
  auto le = [&](int at, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | h[at + i];
    return v;
  };
  return {le(4, 4), le(8, 8), le(16, 8), le(24, 8)};
}

// Every byte of the scrambled archive is stored XOR-ed with its key byte: a flipped stored byte is
// a flipped byte of what it holds.
void flip(std::string& bytes, uint64_t at, uint64_t n) {
  for (uint64_t i = at; i < at + n && i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0xFF);
}

// The game: each command asks for a member of one kit-format archive.
const char* const kStart =
    "@SE KANE\n"             // 1
    "@SE PON\n"              // 2
    "@CV A01\n"              // 3
    "@BG PIC,0\n"            // 4
    "@BG_ANIM OP,0\n"        // 5
    "!G52=2\n"               // 6
    "@ANIM MOV.MPG\n"        // 7
    "!G52=0\n"               // 8
    "@LOOP V10<100000\n{\n!V10=V10+1\n@VSYNC\n}\n";

// The archives as built: their members in the order the tools place them (sorted names).
struct Archives {
  std::map<std::string, std::vector<vtool::KitArchiveMember>> members;
  std::map<std::string, std::string> bytes;  // file name -> archive; a file left out is not there
};

Archives make_archives(bool packed_pon) {
  Archives a;
  const std::string kane = ogg_tone(0.4, 660);
  std::string pon_data = ogg_noise(2.0);
  vtool::KitArchiveMember pon("PON.ogg", pon_data);
  if (packed_pon) {
    // A packed member whose record promises more bytes than its tokens give: it does not unpack.
    std::string record = vtool::kit_lz_encode(reinterpret_cast<const uint8_t*>(pon_data.data()), pon_data.size());
    const uint32_t promised = static_cast<uint32_t>(pon_data.size() + 1000);
    for (int i = 0; i < 4; ++i) record[i] = static_cast<char>(promised >> (8 * i));
    pon = vtool::kit_lz_member("PON.ogg", record, promised);
  }
  const std::string frame = noisy_jpeg();
  a.members["vr_se.vro"] = {{"KANE.ogg", kane}, pon};
  a.members["vr_cv.vro"] = {{"A01.ogg", ogg_tone(0.4, 440)}};
  a.members["vr_pg.vro"] = {{"PIC.png", picfix::png(kW, kH, 0xFF336699)}};
  a.members["vr_jpg.vro"] = {{"OP1.JPG", frame}, {"OP2.JPG", frame}};
  a.members["vr_anim.vro"] = {{"MOV.MPG", mpeg_movie()}};
  for (const auto& [file, members] : a.members) EXPECT_TRUE(vtool::write_kit_archive(members, {}, a.bytes[file]));
  return a;
}

// Where a member's bytes begin in an archive of the tools' layout (data area first).
uint64_t member_at(const Archives& a, const std::string& file, const std::string& name) {
  uint64_t at = kit_head(a.bytes.at(file)).da;
  for (const vtool::KitArchiveMember& m : a.members.at(file)) {
    if (m.path == name) return at;
    at += m.lz_record.empty() ? m.data.size() : m.lz_record.size();
  }
  ADD_FAILURE() << name;
  return 0;
}

std::string make_game() {
  const std::string dir = testsupport::make_temp_dir("damagedkit");
  std::string bytes, error;
  EXPECT_TRUE(vtool::BuildConfigFile("GameName = damagedkit\nWindowTitle = damagedkit\nScreenWidth = 160\n"
                                     "ScreenHeight = 120\n",
                                     bytes, error))
      << error;
  EXPECT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", bytes));
  EXPECT_TRUE(testsupport::write_file(dir + "/_start.S", kStart));
  EXPECT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build -o vr_scr.vro _start.S"), 0)
      << testsupport::read_or_empty(dir + "/.err");
  return dir;
}

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file()) out.push_back(std::filesystem::relative(it->path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// Each row: one archive damaged, what varo-headless says (each line once, nothing else), and what
// list and unpack of that archive say (each line once on standard error), end with and write.
// Before, the rows said: of an archive with its tag hit, of 0 bytes or with its table zeroed,
// "not found: sound effect vr_se\KANE.ogg", "not found: voice vr_cv\A01.ogg", "not found: picture
// PIC" or nothing (vr_jpg, vr_anim); of vr_jpg's header hit "vr_jpg.vro is cut short (the file has
// 36547 of at least 4295003296 bytes): ..."; of a missing vr_anim.vro, the damaged Ogg effect and the
// damaged JPEG frame nothing; of the entry placed where no member can lie "vr_se.vro is cut short
// (the file has 20455 of its 18374686479671643857 bytes): ...". list and unpack said "not an engine
// archive (no "VR" header)" of the archives with their tag hit or of 0 bytes, listed "0 members"
// of the one whose table was zeroed with status 0 (unpack wrote nothing, with 0), and list ended
// with 0 of the archive whose packed member does not unpack, and of a sound or a frame whose data
// was hit (which unpack wrote, with 0).
TEST(DamagedKitArchive, AnArchiveThatCannotBeReadIsSaidOnceAndItsMembersAsLyingInIt) {
  std::string movie_check;
  const std::string not_kit = "it does not begin as a kit-format archive does";
  const struct Case {
    const char* what;
    const char* file;  // the archive damaged
    bool packed_pon;
    std::function<void(Archives&)> damage;
    std::vector<std::string> said;  // on standard error, after "varo-headless: "
    int list_status, unpack_status;
    std::vector<std::string> tool_said;  // on list's and unpack's standard error, after "varo-tool: "
    std::vector<std::string> listed;     // members list names
    std::vector<std::string> unpacked;   // files unpack writes
  } cases[] = {
      {"nothing damaged", "vr_se.vro", false, [](Archives&) {}, {}, 0, 0, {}, {"KANE.ogg", "PON.ogg"},
       {"KANE.ogg", "PON.ogg"}},
      {"vr_se.vro with its tag hit", "vr_se.vro", false, [](Archives& a) { flip(a.bytes["vr_se.vro"], 0, 4); },
       {"error: vr_se.vro is damaged: " + not_kit,
        "error: _start.s:1: sound effect vr_se\\KANE.ogg: its archive vr_se.vro is damaged",
        "error: _start.s:2: sound effect vr_se\\PON.ogg: its archive vr_se.vro is damaged"},
       1, 1, {"vr_se.vro is damaged: " + not_kit}, {}, {}},
      {"vr_cv.vro of 0 bytes", "vr_cv.vro", false, [](Archives& a) { a.bytes["vr_cv.vro"].clear(); },
       {"error: vr_cv.vro is damaged: it is empty (0 bytes)",
        "error: _start.s:3: voice vr_cv\\A01.ogg: its archive vr_cv.vro is damaged"},
       1, 1, {"vr_cv.vro is damaged: it is empty (0 bytes)"}, {}, {}},
      {"vr_pg.vro with its table zeroed", "vr_pg.vro", false,
       [](Archives& a) {
         std::string& b = a.bytes["vr_pg.vro"];
         const KitHead h = kit_head(b);
         // Zero bytes stored are the key's bytes: what the table holds is then no table.
         std::fill(b.begin() + static_cast<long>(h.ho), b.begin() + static_cast<long>(h.ho + h.hs), '\0');
       },
       {"error: vr_pg.vro is damaged: its member table is damaged (its first folder record is not a root folder's)",
        "error: _start.s:4: picture vr_pg\\PIC.png: its archive vr_pg.vro is damaged"},
       1, 1, {"vr_pg.vro is damaged: its member table is damaged (its first folder record is not a root folder's)"},
       {}, {}},
      {"vr_jpg.vro with its header hit", "vr_jpg.vro", false, [](Archives& a) { flip(a.bytes["vr_jpg.vro"], 4, 12); },
       {"error: vr_jpg.vro is damaged: its header is damaged (it places its member table past the end of the file)",
        "error: _start.s:5: animation OP: its archive vr_jpg.vro is damaged"},
       1, 1, {"vr_jpg.vro is damaged: its header is damaged (it places its member table past the end of the file)"},
       {}, {}},
      {"vr_anim.vro with its tag hit", "vr_anim.vro", false, [](Archives& a) { flip(a.bytes["vr_anim.vro"], 0, 4); },
       {"error: vr_anim.vro is damaged: " + not_kit,
        "error: _start.s:7: movie vr_anim\\MOV.MPG: its archive vr_anim.vro is damaged"},
       1, 1, {"vr_anim.vro is damaged: " + not_kit}, {}, {}},
      {"vr_anim.vro missing", nullptr, false, [](Archives& a) { a.bytes.erase("vr_anim.vro"); },
       {"_start.s:7: not found: movie vr_anim\\MOV.MPG"}, 0, 0, {}, {}, {}},
      {"an Ogg effect whose data was hit", "vr_se.vro", false,
       [](Archives& a) {
         // The middle of an Ogg page of sound that is neither the first nor the last.
         const std::string& pon = a.members["vr_se.vro"][1].data;
         std::vector<size_t> pages;
         for (size_t p = pon.find("OggS"); p != std::string::npos; p = pon.find("OggS", p + 4)) pages.push_back(p);
         ASSERT_GE(pages.size(), 5u);
         const size_t page = pages.size() / 2;
         flip(a.bytes["vr_se.vro"], member_at(a, "vr_se.vro", "PON.ogg") + (pages[page] + pages[page + 1]) / 2, 16);
       },
       {"error: _start.s:2: sound effect vr_se\\PON.ogg cannot be decoded whole (its Ogg Vorbis data is damaged; it "
        "plays as far as it decodes)"},
       1, 1, {"member PON.ogg cannot be decoded whole (its Ogg Vorbis data is damaged; it plays as far as it decodes)"},
       {"KANE.ogg", "PON.ogg"}, {"KANE.ogg"}},
      // The background animation loops over its two frames: the damaged one is said once, where no
      // command runs.
      {"a JPEG frame whose data was hit", "vr_jpg.vro", false,
       [](Archives& a) {
         const uint64_t at = member_at(a, "vr_jpg.vro", "OP2.JPG");
         flip(a.bytes["vr_jpg.vro"], at + a.members["vr_jpg.vro"][1].data.size() * 3 / 4, 16);
       },
       {"error: animation frame vr_jpg\\OP2.JPG cannot be decoded whole (its JPEG data is damaged; it is shown as "
        "far as it decodes)"},
       1, 1, {"member OP2.JPG cannot be decoded whole (its JPEG data is damaged; it is shown as far as it decodes)"},
       {"OP1.JPG", "OP2.JPG"}, {"OP1.JPG"}},
      {"an entry placed where no member can lie", "vr_se.vro", false,
       [](Archives& a) {
         std::string& b = a.bytes["vr_se.vro"];
         const KitHead h = kit_head(b);
         // PON's entry: the third of the file table (after the root's and KANE's); the last byte
         // of its data offset.
         flip(b, h.ho + h.ft + 2 * 64 + 40 + 7, 1);
       },
       {"error: vr_se.vro is damaged: its member table is damaged: 1 of its 2 members cannot lie where it places "
        "them",
        "error: _start.s:2: sound effect vr_se\\PON.ogg: its archive vr_se.vro is damaged"},
       1, 1,
       {"vr_se.vro is damaged: its member table is damaged: 1 of its 2 members cannot lie where it places them",
        "member PON.ogg: its archive vr_se.vro is damaged"},
       {"KANE.ogg"}, {"KANE.ogg"}},
      {"a packed effect whose data does not unpack", "vr_se.vro", true, [](Archives&) {},
       {"error: _start.s:2: sound effect vr_se\\PON.ogg cannot be decoded (it is not an Ogg Vorbis sound, or it is "
        "damaged)"},
       1, 1, {"member PON.ogg cannot be unpacked (its packed data is damaged)"}, {"KANE.ogg"}, {"KANE.ogg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Archives a = make_archives(c.packed_pon);
    c.damage(a);
    const std::string dir = make_game();
    for (const auto& [file, bytes] : a.bytes) ASSERT_TRUE(testsupport::write_file(dir + "/" + file, bytes));
    EXPECT_EQ(testsupport::shell_in(dir, "'" + kHeadless + "' --frames 200"), 0);
    const std::string err = testsupport::read_or_empty(dir + "/.err");
    for (const std::string& line : c.said)
      EXPECT_EQ(count(err, "varo-headless: " + line + "\n"), 1) << line << "\nin\n" << err;
    EXPECT_EQ(count(err, "\n"), static_cast<int>(c.said.size())) << err;
    if (!c.file) continue;
    // list: the members that are there on standard output (one that does not decode marked
    // damaged), what is wrong said.
    EXPECT_EQ(testsupport::shell_in(dir, "'" + kTool + "' list " + c.file), c.list_status);
    const std::string listed = testsupport::read_or_empty(dir + "/.out");
    const std::string list_err = testsupport::read_or_empty(dir + "/.err");
    for (const std::string& line : c.tool_said)
      EXPECT_EQ(count(list_err, "varo-tool: " + line + "\n"), 1) << line << "\nin\n" << list_err;
    EXPECT_EQ(count(list_err, "\n"), static_cast<int>(c.tool_said.size())) << list_err;
    for (const auto& m : a.members.at(c.file)) {
      const bool whole = std::find(c.listed.begin(), c.listed.end(), m.path) != c.listed.end();
      EXPECT_EQ(count(listed, "\n" + m.path + " "), whole ? 1 : 0) << m.path << "\nin\n" << listed;
    }
    // unpack: the members that are whole written, the rest said (and not written).
    const int unpacked = testsupport::shell_in(dir, "'" + kTool + "' unpack " + c.file + " -o out");
    EXPECT_EQ(unpacked, c.unpack_status);
    const std::string unpack_err = testsupport::read_or_empty(dir + "/.err");
    for (const std::string& line : c.tool_said)
      EXPECT_EQ(count(unpack_err, "varo-tool: " + line), 1) << line << "\nin\n" << unpack_err;
    EXPECT_EQ(files_in(dir + "/out"), c.unpacked);
  }
}
