// The author's guide (docs/authoring.md) names every command keyword of the compiler's table and
// every key of the settings-file writer, read from the tables themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/engine_config.h"
#include "script/script_format.h"
#include "support/test_support.h"

namespace {

std::string guide() {
  std::string text;
  EXPECT_TRUE(testsupport::read_file(std::string(VARO_SOURCE_DIR) + "/docs/authoring.md", text));
  return text;
}

std::string trimmed(const char* keyword) {
  std::string s = keyword;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

TEST(AuthoringGuide, NamesEveryCommandKeyword) {
  const std::string text = guide();
  int named = 0;
  for (int i = 0; i < CommandKeywordCount; ++i) {
    const CommandKeyword& k = CommandKeywordTable[i];
    if (k.opcode == OP_UNKNOWN_COMMAND) continue;  // the table's end mark, not a command
    const std::string word = trimmed(k.text);
    EXPECT_NE(text.find("`@" + word + "`"), std::string::npos) << "@" << word << " is not in docs/authoring.md";
    ++named;
  }
  EXPECT_GT(named, 90);
}

TEST(AuthoringGuide, NamesEverySettingsKey) {
  const std::string text = guide();
  int named = 0;
  for (const ConfigFieldDef* f = kConfigFields; f->name; ++f, ++named)
    EXPECT_NE(text.find(std::string("`") + f->name + "`"), std::string::npos)
        << f->name << " is not in docs/authoring.md";
  EXPECT_GT(named, 40);
}
