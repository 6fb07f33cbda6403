// Data that is there but does not decode, through the real engine: small games made with our
// tools, one damaged file each, run by varo-headless with the error log on. What the player does
// not get is said once, as what it is, on standard error and (for sounds and the settings file)
// in the error log: a picture or a sound that cannot be decoded is no longer said "not found" nor
// passed over in silence, a WAV effect cut short is not played short, and a settings file of
// another size than 4096 bytes is read as it always was but said. Good data beside it is not
// mentioned.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config_writer.h"
#include "engine_archive_writer.h"
#include "graphics/picture_fixtures.h"
#include "kit_archive_writer.h"
#include "platform/image_decode.h"
#include "platform/sjis.h"
#include "sound_writer.h"
#include "support/test_support.h"
#include "vro_image_encoder.h"

namespace {

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

using testsupport::count;

std::string settings_file() {
  std::string bytes, error;
  EXPECT_TRUE(vtool::BuildConfigFile("GameName = damaged\nWindowTitle = damaged\nScreenWidth = 160\n"
                                     "ScreenHeight = 120\n",
                                     bytes, error))
      << error;
  EXPECT_EQ(bytes.size(), 4096u);
  return bytes;
}

std::string solid_jpeg(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0x60);
  std::vector<uint8_t> out;
  EXPECT_TRUE(encode_jpeg(px.data(), w, h, w * 4, 90, false, false, &out));
  return std::string(out.begin(), out.end());
}

std::string ogg_tone(double seconds) {
  std::string out;
  EXPECT_TRUE(vtool::encode_ogg_vorbis(vtool::make_sine(22050, 1, seconds, 880, 8000), out));
  return out;
}

// A picture of the engine's format whose packed bytes were changed: its header is whole, its LZ
// data asks to copy from before the start of the picture.
std::string changed_vro() {
  std::string bytes = picfix::vro(64, 48, 0xFF336699);
  for (size_t i = 16; i < bytes.size(); ++i) bytes[i] = '\xFF';
  return bytes;
}

// What a game folder holds besides its start script; empty members leave an archive out.
struct GameFiles {
  std::string config = settings_file();
  std::vector<vtool::ArchiveMemberInput> pictures;  // vr_gra.vro
  std::vector<vtool::KitArchiveMember> png;         // vr_pg.vro
  std::vector<vtool::KitArchiveMember> effects;     // vr_se.vro
  std::vector<vtool::KitArchiveMember> voices;      // vr_cv.vro
  std::vector<vtool::KitArchiveMember> frames;      // vr_jpg.vro
};

std::string make_game(const std::string& start, const GameFiles& files) {
  const std::string dir = testsupport::make_temp_dir("damaged");
  EXPECT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", files.config));
  std::string bytes, error;
  if (!files.pictures.empty()) {
    vtool::ArchiveLayout layout;
    layout.kind_digit = '1';
    EXPECT_TRUE(vtool::BuildEngineArchive(files.pictures, layout, bytes, error)) << error;
    EXPECT_TRUE(testsupport::write_file(dir + "/vr_gra.vro", bytes));
  }
  const std::pair<const char*, const std::vector<vtool::KitArchiveMember>*> kits[] = {
      {"vr_pg.vro", &files.png},
      {"vr_se.vro", &files.effects},
      {"vr_cv.vro", &files.voices},
      {"vr_jpg.vro", &files.frames}};
  for (const auto& [file, members] : kits) {
    if (members->empty()) continue;
    EXPECT_TRUE(vtool::write_kit_archive(*members, {}, bytes));
    EXPECT_TRUE(testsupport::write_file(dir + "/" + file, bytes));
  }
  EXPECT_TRUE(testsupport::write_file(dir + "/_start.S", start));
  EXPECT_TRUE(testsupport::write_file(dir + "/_bgset.S", "#RULE_BG\n#COMBO\nGOOD\nBROKEN,10,20\n"));
  EXPECT_TRUE(testsupport::write_file(dir + "/registry.ini", "[Software\\Tarnwick\\VARO]\nVR_LOG_ERR=1\n"));
  EXPECT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build -o vr_scr.vro _start.S _bgset.S"), 0)
      << testsupport::read_or_empty(dir + "/.err");
  return dir;
}

const char* const kIdle = "@LOOP V10<100000\n{\n!V10=V10+1\n@VSYNC\n}\n";

}  // namespace

// Each row: one damaged file, the script that asks for it, what standard error and the error log
// must say (each exactly once), and what must not be said (the old words, and good files by name).
// Before, the rows said: the picture of the engine's format, the composite's part, the sprite, the
// layer object and the rule picture nothing (black, status 0); the PNG "not found: picture
// BADPNG"; the first JPEG frame of @ANIM "ANIM:OP がない", of @BG_ANIM and a later one of @ANIM
// or of @BG_ANIM nothing; the cut Ogg effect, the text file named PON.ogg, the loop effects, the
// timed sound, the packed effect that does not unpack, the cut voice and the loop voice "not
// found: ..." and "sound not found: NAME.ogg" in the log; the cut WAV effect nothing (it played
// its first 0.17 s); the settings files of 0, 100 and 8192 bytes nothing.
TEST(DamagedData, WhatIsThereButDoesNotDecodeIsSaidOnceAsWhatItIs) {
  const std::string good_ogg = ogg_tone(0.5);
  const std::string wav = vtool::wav_bytes(vtool::make_sine(44100, 2, 1.0, 660, 8000));
  ASSERT_EQ(wav.size(), 176444u);
  const std::string cut_wav = wav.substr(0, 30000);
  const std::string not_decoded = " cannot be decoded (it is not an Ogg Vorbis sound, or it is damaged)";
  const std::string picture_not_decoded =
      " cannot be decoded (it is not a picture in the engine's format, or it is damaged)";
  const std::string config = settings_file();

  GameFiles pictures;
  pictures.pictures = {{"GOOD", picfix::vro(160, 120, 0xFF204060), 0}, {"BROKEN", changed_vro(), 0}};
  const std::string grey_png = picfix::png(16, 16, 0x80808080);
  pictures.png = {{"OKPNG.png", grey_png}, {"BADPNG.png", grey_png.substr(0, 60)}};

  auto with_effect = [&](const std::string& pon) {
    GameFiles f;
    f.effects = {{"PON.ogg", pon}, {"KANE.ogg", good_ogg}};
    return f;
  };
  auto with_voice = [&](const std::string& a01) {
    GameFiles f;
    f.voices = {{"A01.ogg", a01}, {"A02.ogg", good_ogg}};
    return f;
  };
  auto with_config = [&](const std::string& bytes) {
    GameFiles f;
    f.config = bytes;
    return f;
  };
  // A packed member whose record promises more bytes than its tokens give: it does not unpack.
  std::string short_record = vtool::kit_lz_encode(reinterpret_cast<const uint8_t*>(good_ogg.data()), good_ogg.size());
  const uint32_t promised = static_cast<uint32_t>(good_ogg.size() + 1000);
  for (int i = 0; i < 4; ++i) short_record[i] = static_cast<char>(promised >> (8 * i));
  GameFiles packed;
  packed.effects = {vtool::kit_lz_member("PON.ogg", short_record, promised), {"KANE.ogg", good_ogg}};
  GameFiles timed = with_effect("PON! (a note, not a sound)\n");
  timed.voices = {{"A02.ogg", good_ogg}};
  const std::string jpeg = solid_jpeg(160, 120);
  GameFiles first_frame_cut, second_frame_cut;
  first_frame_cut.frames = {{"OP1.JPG", jpeg.substr(0, 200)}, {"OP2.JPG", jpeg}};
  second_frame_cut.frames = {{"OP1.JPG", jpeg}, {"OP2.JPG", jpeg.substr(0, 200)}, {"OP3.JPG", jpeg}};
  std::string long_config = config + std::string(4096, 'x');

  const struct Case {
    const char* what;
    std::string script;
    GameFiles files;
    std::vector<std::string> said;    // on standard error, after "varo-headless: "
    std::vector<std::string> logged;  // lines of _LOG_ERR.TXT
    std::vector<std::string> unsaid;  // anywhere on standard error
  } cases[] = {
      {"a picture of the engine's format with changed bytes, as a background",
       "@BG GOOD,0\n@BG BROKEN,0\n",
       pictures,
       {"error: _start.s:2: picture BROKEN (vr_gra.vro)" + picture_not_decoded},
       {},
       {"GOOD", "not found"}},
      {"the same as the part of a composite", "@BG #COMBO,0\n", pictures,
       {"error: _start.s:1: picture BROKEN (vr_gra.vro)" + picture_not_decoded}, {}, {"GOOD", "not found"}},
      {"the same as a sprite", "@BG GOOD,0\n@SPR BROKEN,0\n", pictures,
       {"error: _start.s:2: picture BROKEN (vr_gra.vro)" + picture_not_decoded}, {}, {"GOOD", "not found"}},
      {"the same as a layer object", "@OBJ_SET 0,BROKEN,10,10\n", pictures,
       {"error: _start.s:1: picture BROKEN (vr_gra.vro)" + picture_not_decoded}, {}, {"not found"}},
      {"the same as a rule picture", "@MASK BROKEN\n", pictures,
       {"error: _start.s:1: picture BROKEN (vr_gra.vro)" + picture_not_decoded}, {}, {"not found"}},
      {"a PNG that does not decode", "@BG OKPNG,0\n@BG BADPNG,0\n", pictures,
       {"error: _start.s:2: picture vr_pg\\BADPNG.png cannot be decoded (it is not a PNG picture, or it is "
        "damaged)"},
       {},
       {"OKPNG", "not found"}},
      {"the first frame of a JPEG sequence cut short", "@ANIM OP\n", first_frame_cut,
       {"error: _start.s:1: animation frame vr_jpg\\OP1.JPG cannot be decoded (it is not a JPEG picture, or it is "
        "damaged)"},
       {},
       {"OP2", "がない"}},
      {"the same as the background animation", "@BG_ANIM OP,0\n", first_frame_cut,
       {"error: _start.s:1: animation frame vr_jpg\\OP1.JPG cannot be decoded (it is not a JPEG picture, or it is "
        "damaged)"},
       {},
       {"OP2"}},
      // A later frame is loaded by the composer between instructions, where no place is said; the
      // sequence ends there, as it does at a missing frame (the sound of its name is looked for
      // quietly, and the log names it).
      {"a later frame of a JPEG sequence cut short", "@ANIM OP\n", second_frame_cut,
       {"error: animation frame vr_jpg\\OP2.JPG cannot be decoded (it is not a JPEG picture, or it is damaged)"},
       {"sound not found: OP.ogg"},
       {"OP1", "OP3"}},
      // The background animation loops back at the damaged frame, again and again: it is said once.
      {"the same as the background animation", "@BG_ANIM OP,0\n", second_frame_cut,
       {"error: animation frame vr_jpg\\OP2.JPG cannot be decoded (it is not a JPEG picture, or it is damaged)"},
       {},
       {"OP1", "OP3"}},
      {"an Ogg sound effect cut in its middle", "@SE KANE\n@SE PON\n",
       with_effect(good_ogg.substr(0, good_ogg.size() / 2)),
       {"error: _start.s:2: sound effect vr_se\\PON.ogg" + not_decoded},
       {"sound cannot be decoded: PON.ogg"},
       {"KANE", "not found"}},
      {"a text file named PON.ogg", "@SE PON\n", with_effect("PON! (a note, not a sound)\n"),
       {"error: _start.s:1: sound effect vr_se\\PON.ogg" + not_decoded},
       {"sound cannot be decoded: PON.ogg"},
       {"not found"}},
      {"a packed sound effect whose data does not unpack", "@SE KANE\n@SE PON\n", packed,
       {"error: _start.s:2: sound effect vr_se\\PON.ogg" + not_decoded},
       {"sound cannot be decoded: PON.ogg"},
       {"KANE", "not found"}},
      {"the same as a loop effect", "@SELOOP PON,1\n", with_effect("PON! (a note, not a sound)\n"),
       {"error: _start.s:1: sound effect vr_se\\PON.ogg" + not_decoded},
       {"sound cannot be decoded: PON.ogg"},
       {"not found"}},
      {"the same as a loop effect that fades in", "@LPSEFI PON,1000,2\n", with_effect("PON! (a note, not a sound)\n"),
       {"error: _start.s:1: sound effect vr_se\\PON.ogg" + not_decoded},
       {"sound cannot be decoded: PON.ogg"},
       {"not found"}},
      // The timed sound starts between instructions, where a missing one is said without a place.
      {"the same as the sound of a timed command", "@CV A02\n@SYNC 100,S,PON\n", timed,
       {"error: sound effect vr_se\\PON.ogg" + not_decoded},
       {"sound cannot be decoded: PON.ogg"},
       {"not found"}},
      {"a cut WAV sound effect", "@SE PON\n", with_effect(cut_wav),
       {"error: _start.s:1: sound effect vr_se\\PON.ogg is cut short: 29956 of the 176400 bytes of sound its "
        "header promises (146444 missing)"},
       {"sound cut short: PON.ogg"},
       {"not found"}},
      {"a voice cut in its headers", "@CV A02\n@CV A01\n", with_voice(good_ogg.substr(0, 3000)),
       {"error: _start.s:2: voice vr_cv\\A01.ogg" + not_decoded},
       {"sound cannot be decoded: A01.ogg"},
       {"A02", "not found"}},
      {"the same as a loop voice", "@BGCV A01\n", with_voice(good_ogg.substr(0, 3000)),
       {"error: _start.s:1: voice vr_cv\\A01.ogg" + not_decoded},
       {"sound cannot be decoded: A01.ogg"},
       {"not found"}},
      {"an empty settings file", "", with_config(""),
       {"error: _CONFIG.VRO holds 0 bytes, not 4096: the settings past its end read as 0"},
       {"_CONFIG.VRO holds 0 bytes, not 4096: the settings past its end read as 0"},
       {}},
      {"a settings file of 100 bytes", "", with_config(config.substr(0, 100)),
       {"error: _CONFIG.VRO holds 100 bytes, not 4096: the settings past its end read as 0"},
       {"_CONFIG.VRO holds 100 bytes, not 4096: the settings past its end read as 0"},
       {}},
      {"a settings file of 8192 bytes", "", with_config(long_config),
       {"error: _CONFIG.VRO holds 8192 bytes, not 4096: the bytes past 4096 are not used"},
       {"_CONFIG.VRO holds 8192 bytes, not 4096: the bytes past 4096 are not used"},
       {}},
      {"a settings file of 4096 bytes", "", with_config(config), {}, {}, {"_CONFIG.VRO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = make_game(c.script + kIdle, c.files);
    EXPECT_EQ(testsupport::shell_in(dir, "'" + kHeadless + "' --frames 40 --settings registry.ini"), 0);
    const std::string err = testsupport::read_or_empty(dir + "/.err");
    for (const std::string& line : c.said)
      EXPECT_EQ(count(err, "varo-headless: " + line + "\n"), 1) << line << "\nin\n" << err;
    for (const std::string& word : c.unsaid) EXPECT_EQ(err.find(word), std::string::npos) << word << "\nin\n" << err;
    // Nothing else is said: every line of standard error is one the row expects.
    EXPECT_EQ(count(err, "\n"), static_cast<int>(c.said.size())) << err;
    const std::string log = sjis_to_utf8(testsupport::read_or_empty(dir + "/_LOG_ERR.TXT"));
    for (const std::string& line : c.logged) EXPECT_EQ(count(log, line + "\r\n"), 1) << line << "\nin\n" << log;
    EXPECT_EQ(count(log, "\r\n"), static_cast<int>(c.logged.size())) << log;
  }
}
