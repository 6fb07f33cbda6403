// The demo game folder that the build makes holds what the demo's sources describe.
#include <gtest/gtest.h>

#include <string>

#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "demo_art.h"
#include "demo_palette.h"
#include "graphics/vro_image.h"
#include "integration/demo_support.h"
#include "platform/sjis.h"
#include "support/test_support.h"

namespace {

// The folder path is computed once, when the program starts, and every test below reads its files
// under it.
const std::string kGame = demotest::DemoGameDir();

}  // namespace

TEST(DemoGameFolder, SettingsFileAsTheDescriptionSays) {
  std::string bytes;
  ASSERT_TRUE(testsupport::read_file(kGame + "/_CONFIG.VRO", bytes)) << "no _CONFIG.VRO in " << kGame;
  // The settings file has a fixed size of 4096 bytes; decoding it fills the global EngineConfig,
  // which the checks below then read.
  ASSERT_EQ(bytes.size(), 4096u);
  DecodeConfigFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(EngineConfig.ScreenWidth, demo::kScreenW);
  EXPECT_EQ(EngineConfig.ScreenHeight, demo::kScreenH);
  EXPECT_EQ(sjis_to_utf8(EngineConfig.GameName), "ヴァロ体験版");
  EXPECT_EQ(sjis_to_utf8(EngineConfig.DefaultNames[0]), "ミナ");
  EXPECT_EQ(sjis_to_utf8(EngineConfig.DefaultNames[1]), "ハル");
  // The window layout agrees with the window picture the generator draws.
  EXPECT_EQ(EngineConfig.TextWindowLayout[4], demo::kWindowW);
  EXPECT_EQ(EngineConfig.TextWindowLayout[5], demo::kWindowH);
  EXPECT_EQ(EngineConfig.TextWindowLayout[6], demo::kWindowX);
  EXPECT_EQ(EngineConfig.TextWindowLayout[7], demo::kWindowY);
  // The text position is stored relative to the window: offset [10] plus the window's X gives the
  // text's X on screen, and [11] plus the window's Y gives its Y.
  EXPECT_EQ(EngineConfig.TextWindowLayout[10] + demo::kWindowX, demo::kTextX);
  EXPECT_EQ(EngineConfig.TextWindowLayout[11] + demo::kWindowY, demo::kTextY);
  EXPECT_EQ(EngineConfig.ClickWaitIconConfig[1], demo::kClickFrames);
}

TEST(DemoGameFolder, ScriptArchiveHoldsEveryScript) {
  ArchiveSlot slot;
  ASSERT_EQ(ReadEngineArchiveFile(kGame + "/vr_scr.vro", EngineArchiveScript, slot), 0);
  // _START only has to be present, while each named scene script must also be larger than 16
  // bytes.
  ASSERT_GE(FindArchiveMember(slot, "_START"), 0);
  for (const char* name : {"S01_ASA", "S02_IRO", "S03_HEYA", "S04_MACHI", "S05_ZOOM", "S06_SHIKUMI", "S07_YORU", "S08_OWARI", "_SPRSET", "_BGSET"}) {
    int i = FindArchiveMember(slot, name);
    ASSERT_GE(i, 0) << name;
    EXPECT_GT(slot.sizes[i], 16) << name;
  }
}

TEST(DemoGameFolder, PictureArchiveHoldsWhatTheGeneratorDrew) {
  ArchiveSlot slot;
  ASSERT_EQ(ReadEngineArchiveFile(kGame + "/vr_gra.vro", EngineArchivePicture, slot), 0);
  // The slot's path is filled in by hand after the read, before any member is read from it.
  slot.path = kGame + "/vr_gra.vro";
  int checked = 0;
  for (const demo::Picture& p : demo::MakeDemoPictures()) {
    SCOPED_TRACE(p.name);
    if (p.jpeg) continue;  // lossy frames of "vr_jpg.vro", checked on screen
    int i = FindArchiveMember(slot, p.name);
    // A PNG picture must be absent from this archive; only the remaining pictures are looked up
    // and decoded.
    if (p.png) {
      EXPECT_LT(i, 0) << "a PNG picture also went into vr_gra.vro";
      continue;
    }
    ASSERT_GE(i, 0);
    std::string member;
    ASSERT_TRUE(ReadArchiveMember(slot, i, member));
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(DecodeVroImagePixels(reinterpret_cast<const uint8_t*>(member.data()), member.size(), w, h, px));
    ASSERT_EQ(w, p.width);
    ASSERT_EQ(h, p.height);
    // The decoded BGRA bytes must equal the drawn ones exactly, so these pictures must come back
    // without loss.
    EXPECT_TRUE(px == p.bgra) << "decoded pixels differ from the drawn ones";
    ++checked;
  }
  // This guards against the skips above leaving almost nothing compared.
  EXPECT_GT(checked, 10);
}
