#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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
  // Names whose first character would make their line a header or a comment.
  for (const char* name : {"[X", ";X", "#X"}) EXPECT_EQ(settings_write_int(key, section, name, 4), 0) << name;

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
  for (const char* name : {"[X", ";X", "#X"}) EXPECT_EQ(settings_read_int(key, section, name, 0), 4) << name;
  EXPECT_EQ(settings_file_refusal(file_), "");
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

// A file of which a line is not of the store's form is read as far as it reads and never
// replaced (varo with VARO_SETTINGS_FILE naming a script replaced it with its settings before);
// the file the store writes, several games' sections in it, is taken and rewritten.
TEST_F(SettingsStore, AFileOfWhichALineDoesNotReadIsNeverReplaced) {
  const struct {
    const char* what;
    std::string text;
    std::string why;  // "" when the file is taken
  } cases[] = {
      {"a script", "!V1=1\n:L\n@GO L\n", "it is not a settings file: line 1 is NAME=VALUE before any [section] header"},
      {"a settings description", "# the game\nGameName = x\n",
       "it is not a settings file: line 2 is NAME=VALUE before any [section] header"},
      {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
       "it is not a settings file: byte 9 is a zero byte, which no text holds"},
      {"a line without =", "[Software\\Tarnwick\\VARO]\nVR_LOG_ERR=1\nno equals sign\n",
       "it is not a settings file: line 3 is neither a [section] header nor NAME=VALUE"},
      {"a header that does not close", "[Software\\Tarnwick\\VARO\nVR_LOG_ERR=1\n",
       "it is not a settings file: line 1 opens a section header \"[\" that does not close"},
      {"bytes that are no UTF-8", "[Software\\Tarnwick\\VARO]\nNAME1=\x83\x7e\n",
       "it is not a settings file: line 2 is not UTF-8 text"},
      {"two games, comments, CR LF and blanks",
       "; mine\r\n[Software\\Other\\GAME]\r\nCFG_SCR=1\r\n\r\n  [Software\\Tarnwick\\VARO]  \nNAME1=\xE3\x81\x82\n", ""},
      {"empty", "", ""},
      {"a byte-order mark before the first header", "\xEF\xBB\xBF[Software\\Tarnwick\\VARO]\nNAME1=x\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(write_file(file_, c.text));
    settings_set_file(file_);
    EXPECT_EQ(settings_file_refusal(file_), c.why);
    EXPECT_EQ(settings_write_int(kKey, kSection, "VR_LOG_INIT", 3), c.why.empty() ? 0 : -1);
    std::string reason, after;
    EXPECT_EQ(settings_write_failed(&reason), !c.why.empty());
    EXPECT_EQ(reason, c.why);
    ASSERT_TRUE(read_file(file_, after));
    if (!c.why.empty()) {
      EXPECT_EQ(after, c.text) << "the file was replaced";
      continue;
    }
    EXPECT_EQ(settings_file_refusal(file_), "") << after;
    if (c.text.find("GAME") != std::string::npos) {
      EXPECT_NE(after.find("[Software\\Other\\GAME]\nCFG_SCR=1\n"), std::string::npos) << after;
      EXPECT_NE(after.find("NAME1=\xE3\x81\x82\nVR_LOG_INIT=3\n"), std::string::npos) << after;
    }
  }
  // The values of a file that is not taken are read as far as its lines read.
  ASSERT_TRUE(write_file(file_, "[Software\\Tarnwick\\VARO]\nVR_LOG_ERR=2\nno equals sign\n"));
  settings_set_file(file_);
  EXPECT_EQ(settings_read_int(kKey, kSection, "VR_LOG_ERR", 0), 2);

  // The store's own file in the user's settings folder holds nothing but settings: a line of it
  // that does not read is left out at the next write, and the player's settings are kept.
  settings_set_file("");
  unsetenv("VARO_SETTINGS_FILE");
  setenv("XDG_CONFIG_HOME", (dir_ + "/own").c_str(), 1);
  ASSERT_TRUE(std::filesystem::create_directories(dir_ + "/own/varo"));
  const std::string own = dir_ + "/own/varo/registry.ini";
  // (a value in Shift-JIS bytes, not UTF-8, is such a line too; under a header in them nothing reads)
  ASSERT_TRUE(write_file(own, "[Software\\Tarnwick\\VARO]\nVR_LOG_ERR=2\nno equals sign\nNAME1=\x83\x7e\n"
                              "[Software\\\x83\x7e]\nCFG_SCR=1\n"));
  EXPECT_EQ(settings_write_int(kKey, kSection, "VR_LOG_INIT", 3), 0);
  EXPECT_FALSE(settings_write_failed());
  std::string after;
  ASSERT_TRUE(read_file(own, after));
  EXPECT_EQ(after, "[Software\\Tarnwick\\VARO]\nVR_LOG_ERR=2\nVR_LOG_INIT=3\n\n");
  unsetenv("XDG_CONFIG_HOME");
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
