#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/settings_store.h"
#include "platform/sjis.h"
#include "support/test_support.h"

namespace {

using testsupport::make_temp_dir;
using testsupport::read_file;
using testsupport::write_file;

const char* kKey = "Software\\Tarnwick";
const char* kSection = "VARO";

class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("varo-settings");
    ASSERT_FALSE(dir_.empty());
    file_ = dir_ + "/registry.ini";
    settings_set_file(file_);
  }
  std::string dir_, file_;
};

TEST_F(SettingsStore, MissingFileAndValuesGiveTheDefaults) {
  EXPECT_EQ(settings_read_int(kKey, kSection, "VR_LOG_INIT", 0), 0);
  EXPECT_EQ(settings_read_int("Software\\Game", "Title", "ANIM_SAFE", 3), 3);
  EXPECT_EQ(settings_read_string("Software\\Game", "Title", "FONT_NAME", ""), "");
  EXPECT_EQ(settings_read_string("Software\\Game", "Title", "NAME1", "\x83\x5c"), "\x83\x5c");
  // Reading never creates the file.
  struct stat st{};
  EXPECT_NE(stat(file_.c_str(), &st), 0);
}

TEST_F(SettingsStore, IntegersThatAreNotNumbersGiveTheDefault) {
  ASSERT_TRUE(write_file(file_,
                         "[Software\\Game\\Title]\n"
                         "A=12\nB= -7 \nC=+5\nD=12x\nE=\nF=0x10\nG=99999999999\nH=-2147483648\nI=2147483648\n"
                         "J=1 2\nK=-\n"));
  settings_reload();
  struct Case {
    const char* name;
    int value;
  } cases[] = {{"A", 12}, {"B", -7},  {"C", 5},           {"D", 77}, {"E", 77}, {"F", 77},
               {"G", 77}, {"H", INT32_MIN}, {"I", 77}, {"J", 77}, {"K", 77}, {"Z", 77}};
  for (const Case& c : cases) {
    EXPECT_EQ(settings_read_int("Software\\Game", "Title", c.name, 77), c.value) << c.name;
  }
  // A text value reads as written, whatever it holds.
  EXPECT_EQ(settings_read_string("Software\\Game", "Title", "D", ""), "12x");
}

TEST_F(SettingsStore, WritesRoundTripAndLandInTheFile) {
  std::string key = "Software\\" + utf8_to_sjis("ソフト表");
  std::string section = utf8_to_sjis("ゲーム[体験版]");
  EXPECT_EQ(settings_write_int(key, section, "CFG_SCR", 2), 0);
  EXPECT_EQ(settings_write_int(key, section, "FONT_ADJ", -3), 0);
  EXPECT_EQ(settings_write_string(key, section, "NAME1", utf8_to_sjis("太郎")), 0);
  EXPECT_EQ(settings_write_string(key, section, "FONT_NAME", " a=b;%\r\nc "), 0);
  EXPECT_EQ(settings_write_int(kKey, kSection, "VR_LOG_ERR", 1), 0);
  EXPECT_EQ(settings_write_int(key, section, "CFG_SCR", 1), 0);  // replaced, not added

  std::string text;
  ASSERT_TRUE(read_file(file_, text));
  EXPECT_NE(text.find("[Software\\ソフト表\\ゲーム%5B体験版%5D]"), std::string::npos) << text;
  EXPECT_NE(text.find("NAME1=太郎\n"), std::string::npos) << text;
  EXPECT_NE(text.find("CFG_SCR=1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("CFG_SCR=2"), std::string::npos) << text;
  EXPECT_NE(text.find("[Software\\Tarnwick\\VARO]\nVR_LOG_ERR=1\n"), std::string::npos) << text;

  // A fresh read of the file (as the next run would do) sees the same values.
  settings_reload();
  EXPECT_EQ(settings_read_int(key, section, "CFG_SCR", 0), 1);
  EXPECT_EQ(settings_read_int(key, section, "FONT_ADJ", 0), -3);
  EXPECT_EQ(settings_read_string(key, section, "NAME1", ""), utf8_to_sjis("太郎"));
  EXPECT_EQ(settings_read_string(key, section, "FONT_NAME", ""), " a=b;%\r\nc ");
  EXPECT_EQ(settings_read_int(kKey, kSection, "VR_LOG_ERR", 0), 1);
  // Names, keys and sections compare without regard to ASCII case.
  EXPECT_EQ(settings_read_int("SOFTWARE\\TARNWICK", "varo", "vr_log_err", 0), 1);
  EXPECT_EQ(settings_read_int(key, section, "cfg_scr", 0), 1);
  // Other sections do not see the values.
  EXPECT_EQ(settings_read_int(kKey, "OTHER", "VR_LOG_ERR", 5), 5);
}

TEST_F(SettingsStore, HandEditedFilesAreReadLeniently) {
  ASSERT_TRUE(write_file(file_,
                         "; comment\r\n"
                         "orphan=1\r\n"
                         "[software\\tarnwick\\varo]\r\n"
                         "  VR_LOG_SEQ = 4 \r\n"
                         "no equals sign\r\n"
                         "[broken\r\n"
                         "VR_LOG_INIT=9\r\n"
                         "[Software\\Tarnwick\\VARO]\r\n"
                         "VR_LOG_ERR=2\r\n"
                         "\xff\xfe=bad bytes\r\n"));
  settings_reload();
  EXPECT_EQ(settings_read_int(kKey, kSection, "VR_LOG_SEQ", 0), 4);
  EXPECT_EQ(settings_read_int(kKey, kSection, "VR_LOG_ERR", 0), 2);
  EXPECT_EQ(settings_read_int(kKey, kSection, "VR_LOG_INIT", 0), 0);  // under a broken header
  EXPECT_EQ(settings_read_int(kKey, kSection, "orphan", 0), 0);
}

TEST_F(SettingsStore, UnwritableFileReportsFailureAndKeepsTheValue) {
  settings_set_file(dir_ + "/no/such/deep/folder/registry.ini");
  EXPECT_EQ(settings_write_int(kKey, kSection, "VR_LOG_ERR", 1), -1);
  EXPECT_EQ(settings_read_int(kKey, kSection, "VR_LOG_ERR", 0), 1);
}

TEST_F(SettingsStore, FileThatCannotBeReadIsNeverReplaced) {
  // A settings "file" that is a folder holding something: reads give defaults, writes fail.
  ASSERT_EQ(mkdir(file_.c_str(), 0700), 0);
  ASSERT_TRUE(write_file(file_ + "/keep", "x"));
  settings_reload();
  EXPECT_EQ(settings_read_int(kKey, kSection, "VR_LOG_ERR", 4), 4);
  EXPECT_EQ(settings_write_int(kKey, kSection, "VR_LOG_ERR", 1), -1);
  std::string text;
  EXPECT_TRUE(read_file(file_ + "/keep", text));
}

TEST_F(SettingsStore, FileLocationFollowsTheEnvironment) {
  settings_set_file("");
  setenv("VARO_SETTINGS_FILE", (dir_ + "/env.ini").c_str(), 1);
  EXPECT_EQ(settings_file_path(), dir_ + "/env.ini");
  unsetenv("VARO_SETTINGS_FILE");
  setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
  EXPECT_EQ(settings_file_path(), dir_ + "/config/varo/registry.ini");
  // The folders are made on the first write.
  EXPECT_EQ(settings_write_int(kKey, kSection, "VR_LOG_INIT", 1), 0);
  std::string text;
  EXPECT_TRUE(read_file(dir_ + "/config/varo/registry.ini", text));
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", dir_.c_str(), 1);
  EXPECT_EQ(settings_file_path(), dir_ + "/.config/varo/registry.ini");
}

}  // namespace
