// The developer build: composing a background definition, the background and sprite exports
// (BMP files in the game folder) and the build that compiles only what changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config_writer.h"
#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "core/kit_archive_layer.h"
#include "developer_build.h"
#include "engine/engine_reset.h"
#include "engine_archive_writer.h"
#include "graphics/picture_cache.h"
#include "graphics/sprite_definitions.h"
#include "kit_archive_writer.h"
#include "platform/image_decode.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "script_compiler.h"
#include "support/test_support.h"
#include "vro_image_encoder.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun run_tool(const std::string& dir, const std::string& args) {
  const int status = testsupport::shell_in(dir, "'" + kTool + "' " + args);
  return {status, testsupport::read_or_empty(dir + "/.out"), testsupport::read_or_empty(dir + "/.err")};
}

// w x h pixels of one colour 0xAARRGGBB (B, G, R, A bytes).
std::vector<uint8_t> solid(int w, int h, uint32_t argb) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(argb);
    px[i + 1] = static_cast<uint8_t>(argb >> 8);
    px[i + 2] = static_cast<uint8_t>(argb >> 16);
    px[i + 3] = static_cast<uint8_t>(argb >> 24);
  }
  return px;
}

struct Picture {
  std::string name;
  int w, h;
  uint32_t argb;
  bool png;
};

// The CPU blend of the engine for one colour byte.
uint32_t blend(uint32_t d, uint32_t s, uint32_t a) { return (d * (255 - a) + s * a) >> 8; }
// A colour 0xRRGGBB drawn once with alpha a over 0xRRGGBB d.
uint32_t blended(uint32_t d, uint32_t argb) {
  const uint32_t a = argb >> 24;
  uint32_t out = 0;
  for (int sh = 0; sh < 24; sh += 8) out |= blend((d >> sh) & 0xFF, (argb >> sh) & 0xFF, a) << sh;
  return out;
}

// A game folder: the settings file (screen w x h), engine-format pictures in "vr_gra.vro", PNG
// pictures in the kit-format "vr_pg.vro" and the definition files in "vr_scr.vro" (an empty text:
// no such file).
void write_game(const std::string& dir, int w, int h, const std::vector<Picture>& pictures,
                const std::string& bgset_utf8, const std::string& sprset_utf8) {
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildConfigFile("ScreenWidth = " + std::to_string(w) + "\nScreenHeight = " + std::to_string(h) +
                                         "\n",
                                     bytes, error))
      << error;
  ASSERT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", bytes));
  std::vector<vtool::ArchiveMemberInput> gra;
  std::vector<vtool::KitArchiveMember> pg;
  for (const auto& p : pictures) {
    const std::vector<uint8_t> px = solid(p.w, p.h, p.argb);
    if (p.png) {
      std::vector<uint8_t> png;
      ASSERT_TRUE(encode_png(px.data(), p.w, p.h, p.w * 4, true, &png));
      pg.push_back({p.name + ".png", std::string(png.begin(), png.end())});
    } else {
      gra.push_back({p.name, vtool::encode_vro_image_best(px.data(), p.w, p.h), 0});
    }
  }
  ASSERT_TRUE(vtool::BuildEngineArchive(gra, vtool::ArchiveLayout{'N', '1'}, bytes, error)) << error;
  ASSERT_TRUE(testsupport::write_file(dir + "/vr_gra.vro", bytes));
  ASSERT_TRUE(vtool::write_kit_archive(pg, {}, bytes));
  ASSERT_TRUE(testsupport::write_file(dir + "/vr_pg.vro", bytes));
  std::vector<vtool::ArchiveMemberInput> scripts;
  vtool::ScriptCompiler compiler;
  for (const auto& [name, text] : {std::pair{"_BGSET", bgset_utf8}, std::pair{"_SPRSET", sprset_utf8}}) {
    if (text.empty()) continue;
    vtool::CompileOutput compiled = compiler.CompileScriptSource(utf8_to_sjis(text));
    ASSERT_FALSE(compiled.failed());
    scripts.push_back({name, compiled.image, 0});
  }
  ASSERT_TRUE(vtool::BuildEngineArchive(scripts, vtool::ArchiveLayout(), bytes, error)) << error;
  ASSERT_TRUE(testsupport::write_file(dir + "/vr_scr.vro", bytes));
}

// 0xRRGGBB of a soft image pixel, and its alpha.
uint32_t rgb_at(int image, int x, int y) {
  const uint8_t* p = get_soft_image_pixels(image) + static_cast<size_t>(y) * get_soft_image_pitch(image) + x * 4;
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}
uint32_t alpha_at(int image, int x, int y) {
  return get_soft_image_pixels(image)[static_cast<size_t>(y) * get_soft_image_pitch(image) + x * 4 + 3];
}

// A BMP the tool wrote, decoded; 0xRRGGBB and alpha of a pixel.
struct Bitmap {
  DecodedImage image;
  bool ok = false;
  uint32_t rgb(int x, int y) const {
    const uint8_t* p = &image.bgra[(static_cast<size_t>(y) * image.width + x) * 4];
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
  }
};
Bitmap read_bitmap(const std::string& path) {
  Bitmap b;
  std::string bytes;
  b.ok = testsupport::read_file(path, bytes) && decode_image(bytes.data(), bytes.size(), &b.image);
  return b;
}

// Base picture (opaque, the whole screen) and five 10 x 10 layers side by side at y 10, one PNG.
const std::vector<Picture> kLayerPictures = {
    {"BASE", 80, 60, 0xFF204060, false}, {"L1", 10, 10, 0xFFFF0000, false}, {"L2", 10, 10, 0xFF00FF00, true},
    {"L3", 10, 10, 0xFF0000FF, false},   {"L4", 10, 10, 0xFFFFFF00, false}, {"L5", 10, 10, 0xFF00FFFF, false},
    {"HALF", 10, 10, 0x80FFFFFF, false},
};

class DeveloperBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::make_temp_dir("devbuild");
    old_ = fs::current_path();
    write_game(dir_, 80, 60, kLayerPictures, "#RULE_BG\n", "#RULE_SPR\n");
    fs::current_path(dir_);
    std::string error;
    ASSERT_TRUE(vtool::OpenGameForDeveloperBuild(error)) << error;
  }
  void TearDown() override {
    LoadImageCached("");
    EndArchiveLayer();
    fs::current_path(old_);
    ResetEngineState();
  }
  std::string dir_;
  fs::path old_;
};

struct ComposeCase {
  const char* name;
  std::vector<int> layers_drawn;  // of L1..L5 at x = 10 * i
  std::vector<int> layers_absent;
};

TEST_F(DeveloperBuildTest, ComposeTakesTheBaseAndAtMostFiveLinesAfterTheName) {
  BgDefinitions = {"#SIX",   "BASE",  "L1,10,10", "L2,20,10", "L3,30,10", "L4,40,10", "L5,50,10",
                   "#EMPTY", "BASE",  "",         "L2,20,10", "L3,30,10", "L4,40,10", "L5,50,10",
                   "#SHORT", "BASE",  "L1,10,10", "#NEXT",    "L5,50,10", "#LAST",    "BASE",
                   "L3,30,10"};
  const ComposeCase cases[] = {
      {"#SIX", {1, 2, 3, 4}, {5}},      // only the five lines after the name
      {"#EMPTY", {2, 3, 4}, {1, 5}},    // the empty line counts among them
      {"#short", {1}, {5}},             // a "#" line ends it; the name is upper-cased
      {"#LAST", {3}, {1, 2, 4, 5}},     // the end of the list ends it
  };
  const uint32_t colours[] = {0, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF};
  const uint32_t base = blended(0, 0xFF204060);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> missing;
    const int img = vtool::ComposeGraphicDefinition(c.name, &missing);
    ASSERT_GE(img, 0);
    int w = 0, h = 0;
    get_soft_image_size(img, &w, &h);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 60);
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(rgb_at(img, 5, 40), base);
    EXPECT_EQ(alpha_at(img, 5, 40), 0u);  // blends keep the transparent start's alpha
    for (int i : c.layers_drawn) EXPECT_EQ(rgb_at(img, 10 * i + 5, 15), blended(base, 0xFF000000 | colours[i])) << i;
    for (int i : c.layers_absent) EXPECT_EQ(rgb_at(img, 10 * i + 5, 15), base) << i;
    delete_soft_image(img);
  }
}

TEST_F(DeveloperBuildTest, ComposeOfAPictureAMissingDefinitionAndMissingPictures) {
  BgDefinitions = {"#HOLE", "BASE", "NOPE,10,10", "HALF,30,10"};
  // A name without "#" is that picture at (0, 0) on transparent black.
  int img = vtool::ComposeGraphicDefinition("l1");
  ASSERT_GE(img, 0);
  EXPECT_EQ(rgb_at(img, 5, 5), blended(0, 0xFFFF0000));
  EXPECT_EQ(rgb_at(img, 15, 5), 0u);
  EXPECT_EQ(alpha_at(img, 15, 5), 0u);
  delete_soft_image(img);
  // Not in the list: -1.
  EXPECT_EQ(vtool::ComposeGraphicDefinition("#NONE"), -1);
  // A picture that does not load is left out and named; the half transparent one blends.
  std::vector<std::string> missing;
  img = vtool::ComposeGraphicDefinition("#HOLE", &missing);
  ASSERT_GE(img, 0);
  EXPECT_EQ(missing, std::vector<std::string>{"#HOLE: NOPE"});
  const uint32_t base = blended(0, 0xFF204060);
  EXPECT_EQ(rgb_at(img, 15, 15), base);
  EXPECT_EQ(rgb_at(img, 35, 15), blended(base, 0x80FFFFFF));
  delete_soft_image(img);
}

TEST(DeveloperBuildPaths, ExportFilesStayInTheBitmapFolder) {
  const std::string so = utf8_to_sjis("#ソ");  // a trail byte 0x5C is no separator
  const struct {
    std::string line, path;
  } rows[] = {
      {"#HEYA", "BMP\\#HEYA.BMP"},
      {so, "BMP\\" + so + ".BMP"},
      {"#A\\..\\..\\X", ""},
      {"#A/B", ""},
      {"#C:", ""},
      {"..", "BMP\\...BMP"},
  };
  for (const auto& r : rows) EXPECT_EQ(vtool::ExportPathFor(r.line), r.path) << r.line;
}

TEST(VaroToolExport, BackgroundsUpToEndAndSpritesBottomCentred) {
  const std::string dir = testsupport::make_temp_dir("export");
  // 800 x 600 with a 300 x 500 body: the origin is (250, 100), a layer at (10, -20) lands at
  // (260, 80).
  const std::vector<Picture> pictures = {
      {"SKY", 800, 600, 0xFF3070A0, false}, {"SUN", 40, 40, 0xFFFFE040, true},  {"BODY", 300, 500, 0xFFC08060, false},
      {"FACE", 20, 20, 0xFF101010, false},  {"TALL", 100, 700, 0xFF00A000, false},
  };
  write_game(dir, 800, 600, pictures,
             "#RULE_BG\n#SORA\nSKY\nSUN,700,20\n#HIRU\nSUN\n#END\n#AFTER\nSKY\n",
             "#RULE_SPR\n#MINA\nBODY\nFACE,10,-20\n#END\nTALL\n");
  ToolRun bg = run_tool(dir, "export-bg");
  ASSERT_EQ(bg.status, 0) << bg.err;
  EXPECT_EQ(bg.out, "BMP/#SORA.BMP\nBMP/#HIRU.BMP\n");  // nothing after "#END"
  EXPECT_FALSE(fs::exists(dir + "/BMP/#AFTER.BMP"));
  Bitmap sora = read_bitmap(dir + "/BMP/#SORA.BMP");
  ASSERT_TRUE(sora.ok);
  EXPECT_EQ(sora.image.width, 800);
  EXPECT_EQ(sora.image.height, 600);
  const uint32_t sky = blended(0, 0xFF3070A0);
  EXPECT_EQ(sora.rgb(10, 10), sky);
  EXPECT_EQ(sora.rgb(710, 30), blended(sky, 0xFFFFE040));  // the PNG layer
  EXPECT_EQ(sora.rgb(690, 30), sky);
  Bitmap hiru = read_bitmap(dir + "/BMP/#HIRU.BMP");
  ASSERT_TRUE(hiru.ok);
  EXPECT_EQ(hiru.rgb(10, 10), blended(0, 0xFFFFE040));  // the first line is a base at (0, 0)
  EXPECT_EQ(hiru.rgb(50, 50), 0u);

  ToolRun spr = run_tool(dir, "export-sprites");
  ASSERT_EQ(spr.status, 0) << spr.err;
  // Each composite's file is written once (line 0's too); "#END" is a composite here.
  EXPECT_EQ(spr.out, "BMP/#MINA.BMP\nBMP/#END.BMP\n");
  Bitmap mina = read_bitmap(dir + "/BMP/#MINA.BMP");
  ASSERT_TRUE(mina.ok);
  const uint32_t body = blended(0xFFFFFF, 0xFFC08060);
  EXPECT_EQ(mina.rgb(249, 300), 0xFFFFFFu);  // white around the body
  EXPECT_EQ(mina.rgb(250, 100), body);
  EXPECT_EQ(mina.rgb(549, 599), body);
  EXPECT_EQ(mina.rgb(550, 300), 0xFFFFFFu);
  EXPECT_EQ(mina.rgb(260, 80), blended(0xFFFFFF, 0xFF101010));  // above the body's top
  EXPECT_EQ(mina.rgb(279, 99), blended(0xFFFFFF, 0xFF101010));
  EXPECT_EQ(mina.rgb(280, 99), 0xFFFFFFu);
  EXPECT_EQ(mina.rgb(260, 100), body);  // the face ends above the body
  // A picture taller than the screen stands on the bottom edge: its top is above the screen.
  Bitmap end = read_bitmap(dir + "/BMP/#END.BMP");
  ASSERT_TRUE(end.ok);
  EXPECT_EQ(end.rgb(350, 0), blended(0xFFFFFF, 0xFF00A000));
  EXPECT_EQ(end.rgb(349, 0), 0xFFFFFFu);
  EXPECT_EQ(end.rgb(450, 599), 0xFFFFFFu);

  ToolRun one = run_tool(dir, "compose '#sora' -o one.bmp");
  ASSERT_EQ(one.status, 0) << one.err;
  std::string a, b;
  ASSERT_TRUE(testsupport::read_file(dir + "/one.bmp", a));
  ASSERT_TRUE(testsupport::read_file(dir + "/BMP/#SORA.BMP", b));
  EXPECT_EQ(a, b);
  // A file that cannot be written, or a folder that cannot be made, is said with the reason.
  ToolRun unwritten = run_tool(dir, "compose '#sora' -o nofolder/one.bmp");
  EXPECT_EQ(unwritten.status, 1);
  EXPECT_NE(unwritten.err.find("varo-tool: cannot write nofolder/one.bmp: No such file or directory\n"),
            std::string::npos)
      << unwritten.err;
  fs::remove_all(dir + "/BMP");
  ASSERT_TRUE(testsupport::write_file(dir + "/BMP", "a file where the folder goes"));
  ToolRun no_folder = run_tool(dir, "export-bg");
  EXPECT_EQ(no_folder.status, 1);
  EXPECT_NE(no_folder.err.find("varo-tool: cannot make the folder BMP: File exists\n"), std::string::npos)
      << no_folder.err;
  ToolRun none = run_tool(dir, "compose '#NOPE'");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("#NOPE"), std::string::npos) << none.err;
  // Outside a game folder.
  ToolRun lost = run_tool(testsupport::make_temp_dir("empty"), "export-bg");
  EXPECT_EQ(lost.status, 1);
  EXPECT_NE(lost.err.find("_CONFIG.VRO"), std::string::npos) << lost.err;
}

// What there is nothing to draw for ends with its message and status 1 and writes nothing: a
// picture the game's archives do not hold, a "#" composite that _bgset lacks, an export without
// its definition file.
TEST(VaroToolExport, NothingToDrawWritesNothing) {
  const std::vector<Picture> pictures = {{"SKY", 80, 60, 0xFF3070A0, false}, {"SUN", 10, 10, 0xFFFFE040, true}};
  const struct {
    const char* bgset;
    const char* sprset;
    const char* args;
    const char* err;
    const char* unwritten;
  } rows[] = {
      {"#RULE_BG\n#SORA\nSKY\n", "#RULE_SPR\n", "compose moon", "varo-tool compose: picture not found: moon\n",
       "BMP"},
      {"#RULE_BG\n#SORA\nSKY\n", "#RULE_SPR\n", "compose MOON -o one.bmp",
       "varo-tool compose: picture not found: MOON\n", "one.bmp"},
      {"#RULE_BG\n#SORA\nSKY\n", "#RULE_SPR\n", "compose '#yoru'", "varo-tool compose: #yoru is not defined in _bgset\n",
       "BMP"},
      {"", "#RULE_SPR\n#MINA\nSUN\n", "export-bg", "varo-tool: no background definitions (_bgset)\n", "BMP"},
      {"#RULE_BG\n", "#RULE_SPR\n#MINA\nSUN\n", "export-bg", "varo-tool: no background definitions (_bgset)\n",
       "BMP"},
      {"#RULE_BG\n#SORA\nSKY\n", "", "export-sprites", "varo-tool: no sprite definitions (_sprset)\n", "BMP"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.args) + " with _bgset " + row.bgset);
    const std::string dir = testsupport::make_temp_dir("export");
    write_game(dir, 80, 60, pictures, row.bgset, row.sprset);
    const ToolRun r = run_tool(dir, row.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir + "/" + row.unwritten));
  }
  // The same game draws what it holds.
  const std::string dir = testsupport::make_temp_dir("export");
  write_game(dir, 80, 60, pictures, "#RULE_BG\n#SORA\nSKY\n", "#RULE_SPR\n#MINA\nSUN\n");
  for (const char* args : {"compose sun", "compose '#sora'", "export-bg", "export-sprites"}) {
    const ToolRun r = run_tool(dir, args);
    EXPECT_EQ(r.status, 0) << args << ": " << r.err;
  }
}

// A composite with a part that cannot be found (a layer the game lacks) or decoded (a damaged
// picture) is not that composite: compose and the exports write no bitmap for it, name each
// missing part once and end with 1; the other composites are written.
TEST(VaroToolExport, ACompositeWithAPartMissingIsNotWritten) {
  const std::vector<Picture> pictures = {{"SKY", 80, 60, 0xFF3070A0, false}, {"SUN", 10, 10, 0xFFFFE040, true}};
  const char* const kBgset = "#RULE_BG\n#SORA\nSKY\nSUN,5,5\n#YORU\nSKY\nMOON,5,5\nMOON,20,5\n#HOSHI\nSTAR\n#HI\nSUN\n";
  // #MOMO is there twice, as it may be after a block and a line written by hand.
  const char* const kSprset =
      "#RULE_SPR\n#MINA\nSUN\nMOON,1,1\n#KAI\nSUN\n#MOMO\nMOON\nMOON,2,2\n#SORA\nSKY\n#MOMO\nMOON\n";
  // A damaged picture is said in the engine's words when it is read, and the composites that need
  // it are said as left out for it.
  const std::string kSkyUnreadable =
      "varo-tool: picture SKY (vr_gra.vro) cannot be decoded (it is not a picture in the engine's format, or it is "
      "damaged)\n";
  const struct {
    const char* args;
    bool damaged;  // the picture data of vr_gra.vro (SKY) overwritten
    std::string err, out;
    std::vector<std::string> unwritten;
  } rows[] = {
      {"export-bg", false,
       "varo-tool: picture not found: #YORU: MOON\nvaro-tool: picture not found: #HOSHI: STAR\n",
       "BMP/#SORA.BMP\nBMP/#HI.BMP\n", {"BMP/#YORU.BMP", "BMP/#HOSHI.BMP"}},
      {"export-sprites", false,
       "varo-tool: picture not found: #MINA: MOON\nvaro-tool: picture not found: #MOMO: MOON\n",
       "BMP/#KAI.BMP\nBMP/#SORA.BMP\n", {"BMP/#MINA.BMP", "BMP/#MOMO.BMP"}},
      {"compose '#YORU' -o one.bmp", false, "varo-tool compose: picture not found: #YORU: MOON\n", "", {"one.bmp"}},
      {"compose '#HOSHI'", false, "varo-tool compose: picture not found: #HOSHI: STAR\n", "", {"BMP"}},
      {"export-bg", true, kSkyUnreadable + "varo-tool: #SORA: SKY cannot be read\nvaro-tool: #YORU: SKY cannot be read\n"
       "varo-tool: picture not found: #YORU: MOON\nvaro-tool: picture not found: #HOSHI: STAR\n",
       "BMP/#HI.BMP\n", {"BMP/#SORA.BMP", "BMP/#YORU.BMP"}},
      {"export-sprites", true,
       kSkyUnreadable + "varo-tool: picture not found: #MINA: MOON\nvaro-tool: picture not found: #MOMO: MOON\n"
       "varo-tool: #SORA: SKY cannot be read\n",
       "BMP/#KAI.BMP\n", {"BMP/#SORA.BMP"}},
      {"compose '#SORA' -o one.bmp", true, kSkyUnreadable + "varo-tool compose: #SORA: SKY cannot be read\n", "",
       {"one.bmp"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.args) + (row.damaged ? " with vr_gra.vro damaged" : ""));
    const std::string dir = testsupport::make_temp_dir("export");
    write_game(dir, 80, 60, pictures, kBgset, kSprset);
    if (row.damaged) {
      std::string gra;
      ASSERT_TRUE(testsupport::read_file(dir + "/vr_gra.vro", gra));
      const size_t record = static_cast<uint8_t>(gra[4]) | static_cast<uint8_t>(gra[5]) << 8;
      const size_t count = static_cast<uint8_t>(gra[6]) | static_cast<uint8_t>(gra[7]) << 8;
      ASSERT_LT(16 + record * count, gra.size());
      std::fill(gra.begin() + static_cast<long>(16 + record * count), gra.end(), '\xA5');
      ASSERT_TRUE(testsupport::write_file(dir + "/vr_gra.vro", gra));
    }
    const ToolRun r = run_tool(dir, row.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, row.out);
    for (size_t at = 0; at < row.out.size();) {
      const size_t nl = row.out.find('\n', at);
      EXPECT_TRUE(read_bitmap(dir + "/" + row.out.substr(at, nl - at)).ok) << row.out.substr(at, nl - at);
      at = nl + 1;
    }
    for (const std::string& file : row.unwritten) EXPECT_FALSE(fs::exists(dir + "/" + file)) << file;
  }
}

// Sets a file's modification time to now + seconds.
void set_mtime(const std::string& path, int seconds) {
  fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

TEST(VaroToolBuild, ChangedCompilesOnlyMissingOrOlderCompiledFiles) {
  const std::string dir = testsupport::make_temp_dir("changed");
  ASSERT_TRUE(testsupport::write_file(dir + "/A.S", "one\ntwo\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/B.S", "three\n"));
  ToolRun first = run_tool(dir, "build --changed -o vr_scr.vro A.S B.S");
  ASSERT_EQ(first.status, 0) << first.err;
  std::string a1, b1;
  ASSERT_TRUE(testsupport::read_file(dir + "/A.CMP", a1));
  ASSERT_TRUE(testsupport::read_file(dir + "/B.CMP", b1));
  ToolRun l = run_tool(dir, "list vr_scr.vro");
  EXPECT_NE(l.out.find("tag 0"), std::string::npos) << l.out;
  EXPECT_NE(l.out.find("tag 2"), std::string::npos) << l.out;  // B's bits follow A's two lines

  // A's source is newer than its compiled file: compiled again. B's source changed but is
  // older than B.CMP: B.CMP stays and is packed as it is.
  ASSERT_TRUE(testsupport::write_file(dir + "/A.S", "one\ntwo\nfour\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/B.S", "changed\n"));
  set_mtime(dir + "/A.CMP", -100);
  set_mtime(dir + "/B.S", -100);
  ToolRun second = run_tool(dir, "build --changed -o vr_scr.vro A.S B.S");
  ASSERT_EQ(second.status, 0) << second.err;
  std::string a2, b2, archive;
  ASSERT_TRUE(testsupport::read_file(dir + "/A.CMP", a2));
  ASSERT_TRUE(testsupport::read_file(dir + "/B.CMP", b2));
  EXPECT_NE(a2, a1);
  EXPECT_EQ(b2, b1);
  ASSERT_TRUE(testsupport::read_file(dir + "/vr_scr.vro", archive));
  ArchiveSlot listing;
  ASSERT_TRUE(ParseEngineArchiveTable(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(), archive.size(),
                                      EngineArchiveScript, listing))
      << listing.damage;
  ASSERT_EQ(listing.names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(archive.substr(listing.offsets[0], listing.sizes[0]), vtool::CompiledScriptBytes(a2));
  EXPECT_EQ(archive.substr(listing.offsets[1], listing.sizes[1]), vtool::CompiledScriptBytes(b1));
  EXPECT_EQ(listing.tags[1], 3);

  // A missing compiled file is made.
  ASSERT_TRUE(fs::remove(dir + "/B.CMP"));
  ASSERT_EQ(run_tool(dir, "build --changed -o vr_scr.vro A.S B.S").status, 0);
  std::string b3;
  ASSERT_TRUE(testsupport::read_file(dir + "/B.CMP", b3));
  EXPECT_NE(b3, b1);

  // A source that fails leaves its old compiled file, and the archive is not written with it.
  ASSERT_TRUE(testsupport::write_file(dir + "/B.S", "{\n"));
  set_mtime(dir + "/B.S", 100);
  ToolRun bad = run_tool(dir, "build --changed -o vr_scr2.vro A.S B.S");
  EXPECT_EQ(bad.status, 1);
  EXPECT_FALSE(fs::exists(dir + "/vr_scr2.vro"));
  std::string b4;
  ASSERT_TRUE(testsupport::read_file(dir + "/B.CMP", b4));
  EXPECT_EQ(b4, b3);
  // A compiled file that this build did not make (here one that is not a compiled script) is
  // compiled again, though it is newer than its source.
  ASSERT_TRUE(testsupport::write_file(dir + "/B.S", "three\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/B.CMP", std::string(40, '\xFF')));
  set_mtime(dir + "/B.S", -100);
  ToolRun junk = run_tool(dir, "build --changed -o vr_scr2.vro A.S B.S");
  EXPECT_EQ(junk.status, 0) << junk.err;
  std::string b5;
  ASSERT_TRUE(testsupport::read_file(dir + "/B.CMP", b5));
  EXPECT_EQ(b5, b1);  // "three" again
  EXPECT_TRUE(fs::exists(dir + "/vr_scr2.vro"));
}

// After every kind of change to what a compiled file is made from (its source, the definitions,
// the settings file's compiler options), build --changed packs the archive a whole build packs;
// definitions that make a source fail fail both builds.
TEST(VaroToolBuild, ChangedPacksWhatAWholeBuildPacksAfterEveryKindOfChange) {
  const std::string dir = testsupport::make_temp_dir("changed");
  auto settings = [&](const std::string& description) {
    std::string bytes, error;
    ASSERT_TRUE(vtool::BuildConfigFile(description, bytes, error)) << error;
    ASSERT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", bytes));
  };
  settings("CompilerOption = 1\n");
  ASSERT_TRUE(testsupport::write_file(dir + "/_DEF.S", "definitions\n#WHO\tあん\n#SPEED\t100\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/A.S", "【#WHO】こんにちは\n@SLEEP #SPEED\nまたね\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/B.S", "ただの行\n@BG #WHO\n"));
  const std::string options = "--utf8 --defs _DEF.S --config _CONFIG.VRO";
  const struct {
    const char* change;
    std::function<void()> apply;
    bool builds;
  } steps[] = {
      {"first build", [] {}, true},
      {"a source", [&] { ASSERT_TRUE(testsupport::write_file(dir + "/A.S", "【#WHO】やあ\n@SLEEP #SPEED\n")); }, true},
      {"a definition", [&] { ASSERT_TRUE(testsupport::write_file(dir + "/_DEF.S", "definitions\n#WHO\tべん\n#SPEED\t100\n")); },
       true},
      {"the definitions back as they were",
       [&] { ASSERT_TRUE(testsupport::write_file(dir + "/_DEF.S", "definitions\n#WHO\tあん\n#SPEED\t100\n")); }, true},
      {"the speaker brackets", [&] { settings("CompilerOption = 2\n"); }, true},
      {"the page-length auto wait", [&] { settings("CompilerOption = 2\nAutoWaitFromPageLength = 1\n"); }, true},
      {"another setting", [&] { settings("CompilerOption = 2\nAutoWaitFromPageLength = 1\nWindowTitle = x\n"); },
       true},
      {"definitions that break a source",
       [&] { ASSERT_TRUE(testsupport::write_file(dir + "/_DEF.S", "definitions\n#WHO\tあん\n#SPEED\t99999\n")); },
       false},
      {"the definitions mended", [&] { ASSERT_TRUE(testsupport::write_file(dir + "/_DEF.S", "definitions\n#WHO\tう\n#SPEED\t5\n")); },
       true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply();
    fs::remove(dir + "/changed.vro");
    fs::remove(dir + "/whole.vro");
    ToolRun changed = run_tool(dir, "build --changed " + options + " -o changed.vro A.S B.S");
    ToolRun whole = run_tool(dir, "build " + options + " -o whole.vro A.S B.S");
    EXPECT_EQ(whole.status, step.builds ? 0 : 1) << whole.err;
    EXPECT_EQ(changed.status, whole.status) << changed.err;
    if (!step.builds) {
      EXPECT_NE(changed.err.find("A.S:2: operand 1 of SLEEP is 99999"), std::string::npos) << changed.err;
      EXPECT_NE(whole.err.find("A.S:2: operand 1 of SLEEP is 99999"), std::string::npos) << whole.err;
    }
    std::string a, b;
    EXPECT_EQ(testsupport::read_file(dir + "/changed.vro", a), step.builds);
    EXPECT_EQ(testsupport::read_file(dir + "/whole.vro", b), step.builds);
    EXPECT_TRUE(a == b) << "the archives differ";
  }
}

TEST(VaroToolBuild, ASourceWithErrorsKeepsNoCompiledFileAndNoArchiveUntilItIsFixed) {
  const std::string dir = testsupport::make_temp_dir("changed");
  ASSERT_TRUE(testsupport::write_file(dir + "/A.S", "one\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/S01.S", "two\n@FOO 1,2\n"));
  // Run twice: the second run finds no compiled file that looks up to date, so it reports the
  // error again rather than pack the broken script.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ToolRun r = run_tool(dir, "build --changed -o vr_scr.vro A.S S01.S");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("S01.S:2: Syntax: @FOO 1,2"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/S01.CMP"));
    EXPECT_TRUE(fs::exists(dir + "/A.CMP"));
    EXPECT_FALSE(fs::exists(dir + "/vr_scr.vro"));
  }
  // Without --changed the archive is not written either.
  ToolRun whole = run_tool(dir, "build -o vr_scr.vro A.S S01.S");
  EXPECT_EQ(whole.status, 1);
  EXPECT_FALSE(fs::exists(dir + "/vr_scr.vro"));
  // Fixed, it is compiled and packed.
  ASSERT_TRUE(testsupport::write_file(dir + "/S01.S", "two\n"));
  ToolRun fixed = run_tool(dir, "build --changed -o vr_scr.vro A.S S01.S");
  EXPECT_EQ(fixed.status, 0) << fixed.err;
  EXPECT_TRUE(fs::exists(dir + "/S01.CMP"));
  EXPECT_TRUE(fs::exists(dir + "/vr_scr.vro"));
}

}  // namespace

// The tools that read a game (compose, export-bg, export-sprites) say what the engine says of its
// damaged files, in the engine's words, and end with 1: a settings file of another size or with a
// value out of range (the bitmaps are still drawn at the size the engine would use), an archive
// damaged or cut short, a PNG archive damaged. Before, they said nothing of them and ended with 0,
// writing bitmaps of another size, or "picture not found" for every part of a damaged archive.
TEST(VaroToolExport, TheGamesDamagedFilesAreSaidInTheEnginesWords) {
  const std::vector<Picture> pictures = {{"SKY", 80, 60, 0xFF3366CCu, false}, {"SUN", 10, 10, 0xFFFFCC00u, true}};
  const struct {
    const char* what;
    void (*hit)(const std::string& dir);
    std::string said;    // the engine's line, said once by each command
    bool drawn;          // the composites are still written
  } rows[] = {
      {"a settings file cut short",
       [](const std::string& dir) {
         std::string c;
         ASSERT_TRUE(testsupport::read_file(dir + "/_CONFIG.VRO", c));
         ASSERT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", c.substr(0, 100)));
       },
       "varo-tool: _CONFIG.VRO holds 100 bytes, not 4096: the settings past its end read as 0\n", true},
      {"a settings value out of range",
       [](const std::string& dir) {
         std::string c;
         ASSERT_TRUE(testsupport::read_file(dir + "/_CONFIG.VRO", c));
         c[1532] = 30;  // QuickSavePage
         ASSERT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", c));
       },
       "varo-tool: _CONFIG.VRO is damaged: the setting QuickSavePage holds 30 (it must lie in 0..20)\n", true},
      {"a picture archive whose tag was hit",
       [](const std::string& dir) {
         std::string g;
         ASSERT_TRUE(testsupport::read_file(dir + "/vr_gra.vro", g));
         g[3] = '7';
         ASSERT_TRUE(testsupport::write_file(dir + "/vr_gra.vro", g));
       },
       "varo-tool: vr_gra.vro is damaged: it does not begin as a picture archive does (\"VR\", then the kind digit "
       "1)\n",
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const char* args : {"export-bg", "export-sprites", "compose '#SORA' -o one.bmp"}) {
      SCOPED_TRACE(args);
      const std::string dir = testsupport::make_temp_dir("damaged-game");
      write_game(dir, 80, 60, pictures, "#RULE_BG\n#SORA\nSKY\n", "#RULE_SPR\n#MINA\nSKY\n");
      row.hit(dir);
      const ToolRun r = run_tool(dir, args);
      EXPECT_EQ(r.status, 1);
      size_t said = 0;
      for (size_t at = r.err.find(row.said); at != std::string::npos; at = r.err.find(row.said, at + 1)) ++said;
      EXPECT_EQ(said, 1u) << r.err;
      EXPECT_EQ(r.err.find("picture not found"), std::string::npos) << r.err;
      EXPECT_EQ(!r.out.empty(), row.drawn) << r.out;
    }
  }
}
