/*
 * Tests the line-list helpers. Text splits on CR LF, lone CR and lone LF, and lists join with CR
 * LF. Lookup returns the first match ignoring case. Saving and loading keep every byte.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/string_list.h"
#include "support/test_support.h"

namespace {

TEST(StringList, LinesSplitOnEveryLineEnd) {
  struct Case {
    std::string text;
    StringList lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},
      {"\n\n", {"", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\x83\x5c\r\n\x95\x5c", {"\x83\x5c", "\x95\x5c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << c.text;
  // Each line, the last included, gets a trailing CR LF, so an empty list joins to an empty
  // string.
  EXPECT_EQ(join_lines_crlf({"a", "", "\x83\x5c"}), "a\r\n\r\n\x83\x5c\r\n");
  EXPECT_EQ(join_lines_crlf({}), "");
}

TEST(StringList, LookupIsFirstMatchWithoutCase) {
  StringList list = {"#Name", "other", "#NAME", "\x83n"};
  EXPECT_EQ(string_list_index_of(list, "#name"), 0);
  EXPECT_EQ(string_list_index_of(list, "OTHER"), 1);
  EXPECT_EQ(string_list_index_of(list, "\x83N"), -1);  // trail bytes are not letters
  EXPECT_EQ(string_list_index_of(list, "#nam"), -1);
}

TEST(StringList, FilesKeepBytesAndUseCrLf) {
  std::string dir = testsupport::make_temp_dir("varo-lines");
  // The save and load calls below use bare names, so they resolve inside this temporary directory.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  StringList lines = {"first", "\x83\x5c\x95\x5c", ""};
  EXPECT_EQ(save_string_list("_LOG_ERR.TXT", lines), 0);
  std::string bytes;
  ASSERT_TRUE(testsupport::read_file(dir + "/_LOG_ERR.TXT", bytes));
  EXPECT_EQ(bytes, "first\r\n\x83\x5c\x95\x5c\r\n\r\n");
  StringList back;
  // The lower-case name still finds the file saved under the upper-case one.
  EXPECT_EQ(load_string_list("_log_err.txt", back), 0);
  EXPECT_EQ(back, lines);
  // A failed load returns -1 and leaves the list empty.
  EXPECT_EQ(load_string_list("missing.txt", back), -1);
  EXPECT_TRUE(back.empty());
  // A name containing "..\" is refused with -1 when the third argument is 1.
  EXPECT_EQ(load_string_list("..\\x.txt", back, 1), -1);
}

}  // namespace
