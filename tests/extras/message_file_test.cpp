// The message file: its lines, the reload rule by last-write time, the explanation without a
// file, and the name drawn into the character viewer's name image.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "extras/message_file.h"
#include "extras_fixture.h"
#include "graphics/message_layout.h"
#include "graphics/text_window.h"

using namespace extrasfix;

namespace {

std::string sj(const char* utf8) { return utf8_to_sjis(utf8); }

}  // namespace

TEST(MessageFileLines, CrLfAndCrLfEndLinesAndTheFirstThreeCount) {
  const struct {
    std::string bytes;
    bool ok;
    std::string speaker;
    std::vector<std::string> message;
  } cases[] = {
      {"", false, "", {}},
      {"MINA\r\nLINE1\r\nLINE2\r\nLINE3\r\n", true, "MINA", {"LINE1", "LINE2"}},
      {"MINA\nA\rB", true, "MINA", {"A", "B"}},
      {"ONLY", true, "ONLY", {}},
      {"\r\nTEXT", true, sj("　"), {"TEXT"}},
      {"\n\n\n", true, sj("　"), {"", ""}},
  };
  for (const auto& c : cases) {
    std::string speaker;
    std::vector<std::string> message;
    EXPECT_EQ(ParseMessageFile(SplitMessageFile(c.bytes), speaker, message), c.ok) << c.bytes;
    EXPECT_EQ(speaker, c.speaker) << c.bytes;
    EXPECT_EQ(message, c.message) << c.bytes;
  }
}

class MessageFileTest : public ExtrasTest {
 protected:
  std::string path;
  void SetUp() override {
    ExtrasTest::SetUp();
    install();
    EngineConfig.TextWindowLayout[8] = 200;
    EngineConfig.NamePlateImageSize[0] = 200;
    EngineConfig.NamePlateImageSize[1] = 24;
    path = game.dir + "/" + "メッセージ.txt";
  }
  void write(const std::string& sjis_text, int64_t mtime_s) {
    game.write("メッセージ.txt", sjis_text);
    struct timespec t[2] = {{mtime_s, 0}, {mtime_s, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
  }
};

TEST_F(MessageFileTest, ReloadsOnlyANewerFileAndExplainsWithoutOne) {
  PollMessageFile(0);
  EXPECT_EQ(MessageFile.stamp, 0);
  ASSERT_EQ(MessageFile.lines.size(), 2u);
  EXPECT_EQ(MessageFile.lines[0], sj("インストールフォルダに以下のファイルを作成すると"));
  EXPECT_EQ(NamePlateState, 1);

  write(sj("ミナ\r\nこんにちは。\r\nよろしくね。\r\n捨てる行\r\n"), 1000000);
  PollMessageFile(1);
  EXPECT_EQ(MessageFile.stamp, int64_t(1000000) * 1000000000);
  EXPECT_EQ(MessageFile.lines, (std::vector<std::string>{sj("こんにちは。"), sj("よろしくね。")}));

  // An older time is not picked up; a newer one is, within the next poll.
  write(sj("ハル\nちがう\n"), 999999);
  PollMessageFile(1);
  EXPECT_EQ(MessageFile.lines[0], sj("こんにちは。"));
  write(sj("ハル\nあたらしい\n"), 1000001);
  PollMessageFile(1);
  EXPECT_EQ(MessageFile.lines, (std::vector<std::string>{sj("あたらしい")}));

  // An empty file keeps the text; deleting the file brings the explanation back at once.
  write("", 1000002);
  PollMessageFile(1);
  EXPECT_EQ(MessageFile.lines.size(), 0u);
  std::remove(path.c_str());
  PollMessageFile(1);
  EXPECT_EQ(MessageFile.stamp, 0);
  EXPECT_EQ(MessageFile.lines.size(), 2u);
  // Without a file and after the explanation, mode 1 changes nothing.
  MessageFile.lines.clear();
  PollMessageFile(1);
  EXPECT_TRUE(MessageFile.lines.empty());
}

TEST_F(MessageFileTest, NameImageIsClearedAndAnEmptyNameHidesThePlate) {
  ShowCharaViewName(sj("ミナ"), -1);
  EXPECT_EQ(NamePlateState, 1);
  ASSERT_GE(MessageFile.name_graph, 0);
  int w = 0, h = 0;
  get_soft_image_size(MessageFile.name_image, &w, &h);
  EXPECT_EQ(w, 200);  // the text area's width by the name plate's height
  EXPECT_EQ(h, 24);
  // Whatever the image held is cleared before the name is drawn, and an empty name leaves it clear.
  fill_soft_image(MessageFile.name_image, 255, 255, 255, 255);
  ShowCharaViewName("", -1);
  int lit = 0;
  EXPECT_EQ(NamePlateState, 0);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 200; ++x) lit += image_at(MessageFile.name_image, x, y) != 0;
  EXPECT_EQ(lit, 0);
}
