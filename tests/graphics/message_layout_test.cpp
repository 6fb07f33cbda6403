// Message layout: line breaking, kinsoku, indentation, tags, ruby, large glyphs, names,
// timing and the auto wait, over CP932 text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mode_cells.h"
#include "engine/input_dispatch.h"
#include "graphics/glyph_atlas.h"
#include "graphics/message_layout.h"
#include "graphics/text_page.h"
#include "core/engine_config.h"
#include "platform/sjis.h"
#include "script/script_vars.h"

namespace {

std::string J(const char* utf8) { return utf8_to_sjis(utf8); }

struct Pos {
  int column, line;
  bool operator==(const Pos& o) const { return column == o.column && line == o.line; }
};
std::ostream& operator<<(std::ostream& os, const Pos& p) { return os << "(" << p.column << "," << p.line << ")"; }

struct LayoutTest : ::testing::Test {
  void SetUp() override {
    SysVar[190] = 10;  // characters per line
    SysVar[191] = 3;   // lines per page
    SysVar[192] = 24;  // pitch x
    SysVar[193] = 30;  // pitch y
    SysVar[14] = 1;    // window shown
    TextSpeed = 180;
    EngineConfig.MessageFontBaseSize = 24;
    ComputeFontMetrics();
    ClearTextPage();
  }
  // Lays out one message on a fresh page; returns the atlas glyphs' (column, line).
  std::vector<Pos> layout(const std::string& msg) {
    PendingMessage = msg;
    LayoutMessage();
    return glyph_positions();
  }
  std::vector<Pos> glyph_positions() {
    std::vector<Pos> out;
    for (int i = 0; i < GlyphList.count; ++i) {
      const GlyphEntry& e = GlyphList.entries[i];
      if (e.kind == 1 || e.size != 0) continue;
      out.push_back({e.x * 2 / SysVar[192], e.line - 1});
    }
    return out;
  }
  std::vector<int> commands() {
    std::vector<int> out;
    for (int i = 0; i < GlyphList.count; ++i)
      if (GlyphList.entries[i].kind == 1) out.push_back(GlyphList.entries[i].command);
    return out;
  }
};

std::vector<Pos> run(int first_column, int first_line, int n, int per_line, int wrap_column) {
  std::vector<Pos> out;
  int c = first_column, l = first_line;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (i % per_line) == 0) {
      c = wrap_column;
      ++l;
    }
    out.push_back({c, l});
    c += 2;
  }
  return out;
}

}  // namespace

TEST_F(LayoutTest, LineBreakingKinsokuAndIndentation) {
  struct Case {
    const char* what;
    int indent;
    std::string msg;
    std::vector<Pos> expect;
  };
  std::vector<Case> cases = {
      {"ten per line", 0, J("ああああああああああああ"), run(0, 0, 12, 10, 0)},
      {"indent: plain text starts at 2, wraps at 2", 1, J("ああああああああああああ"), run(2, 0, 12, 9, 2)},
      {"indent: bracket starts at 0", 1, J("「ああ"), {{0, 0}, {2, 0}, {4, 0}}},
      {"final full stop hangs", 0, J("ああああああああああ。"), run(0, 0, 11, 11, 0)},
      {"a mark that is not last pulls the character before it down", 0, J("ああああああああああ。あ"),
       {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}, {10, 0}, {12, 0}, {14, 0}, {16, 0}, {0, 1}, {2, 1}, {4, 1}}},
      {"a mark after the last column wraps when not last", 0, J("ああああああああああ。"),
       run(0, 0, 11, 11, 0)},
      {"class 0 in the last column moves down with its comma", 0, J("あああああああああか、いい"),
       {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}, {10, 0}, {12, 0}, {14, 0}, {16, 0}, {0, 1}, {2, 1}, {4, 1}, {6, 1}}},
      {"line-break escape", 0, J("あ\\nい\\Nう"), {{0, 0}, {0, 1}, {0, 2}}},
      {"escape-like trail byte is a character", 0, J("ソn表n"), {{0, 0}, {2, 0}, {3, 0}, {5, 0}}},
      {"unterminated bracket drops the next character", 0, J("あ[いう"), {{0, 0}, {2, 0}}},
      {"half-width text takes one column", 0, "abc", {{0, 0}, {1, 0}, {2, 0}}},
      {"tags take no column", 0, J("あ[S 100]い"), {{0, 0}, {2, 0}}},
  };
  for (const Case& c : cases) {
    EngineConfig.TextIndentMode = c.indent;
    ClearTextPage();
    EXPECT_EQ(layout(c.msg), c.expect) << c.what;
  }
}

TEST_F(LayoutTest, MessagesOfAPageContinueWhereTheLastEnded) {
  layout(J("ああ"));
  EXPECT_EQ(TextCursor.line, 1);  // the message ended with a glyph: new line
  EXPECT_EQ(SysVar[183], 1 * 30 + 12);
  PendingMessage = J("い[=]");
  LayoutMessage();
  EXPECT_EQ(TextCursor.line, 1);  // ended with a tag: stays on the line
  EXPECT_EQ(TextCursor.column, 2);
  PendingMessage = J("う");
  LayoutMessage();
  EXPECT_EQ(glyph_positions().back(), (Pos{2, 1}));
  EXPECT_EQ(PageLines.size(), 3u);
  // Over the lines per page the compressed-lines flag is set.
  layout(J("あ\\nあ\\nあ"));
  EXPECT_EQ(TypewriterState.compressed, 1);
}

TEST_F(LayoutTest, TagsBecomeCommandsAndQueuedActions) {
  struct Case {
    std::string msg;
    std::vector<int> commands;
  };
  std::vector<Case> cases = {
      {"[U]", {100}},      {"[U CV]", {101}},       {"[u se]", {102}},     {"[U XX]", {}},
      {"[SEOFF]", {103}},  {"[P]", {104}},          {"[=]", {105}},        {"[W 48]", {106}},
      {"[|]", {108}},      {"[CV a01]", {1}},       {"[UNKNOWN 1]", {}},   {"[]", {}},
  };
  for (const Case& c : cases) {
    ClearTextPage();
    layout(c.msg);
    EXPECT_EQ(commands(), c.commands) << c.msg;
  }

  ClearTextPage();
  layout(J("[CV v01][SE s1][BG bg01,2][FACE f1][SPR chara,3,0][MANP m1,4][NAME 名前][FLASH 3,4][SHAKE 5,6]"));
  ASSERT_EQ(InlineActionQueue.count, 9);
  struct Q { int kind, first, second; std::string text; } q[] = {
      {2, 0, 0, "V01"}, {3, 0, 0, "S1"}, {5, 2, 0, "BG01"}, {4, 4, 0, "F1"}, {1, 3, 4, "CHARA"},
      {9, 4, 0, "M1"}, {8, 0, 0, J("名前")}, {6, 3, 4, ""}, {7, 5, 6, ""},
  };
  for (int i = 0; i < 9; ++i) {
    const InlineAction& a = InlineActionQueue.entries[i + 1];
    EXPECT_EQ(a.kind, q[i].kind) << i;
    EXPECT_EQ(a.first, q[i].first) << i;
    EXPECT_EQ(a.second, q[i].second) << i;
    EXPECT_EQ(a.text, q[i].text) << i;
  }
  EXPECT_EQ(commands(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // Slots outside the five sprite and effect-object slots add nothing.
  ClearTextPage();
  layout("[MANP m1,5][MANP m1,-1][SPR a,5][SPR a,-1]");
  EXPECT_EQ(InlineActionQueue.count, 0);
}

TEST_F(LayoutTest, TagEndsAreFoundByCharacter) {
  // ゾ (83 5D) holds the byte of "]": the tag must not end inside it.
  layout(J("[NAME ゾロ]あ"));
  ASSERT_EQ(InlineActionQueue.count, 1);
  EXPECT_EQ(InlineActionQueue.entries[1].text, J("ゾロ"));
  EXPECT_EQ(glyph_positions(), (std::vector<Pos>{{0, 0}}));
  // A "[" as a trail byte does not start a tag: ソ is 83 5C, ｛ … use 815B (ー) neighbours.
  ClearTextPage();
  EXPECT_EQ(layout(J("ー[S 10]ー")).size(), 2u);
  EXPECT_EQ(VisibleTextLength(J("ゾ[C F00]あ")), 4);
}

TEST_F(LayoutTest, WaitPageSpeedEffectAndColourTags) {
  CtrlHeld = 1;
  layout("[W 1000]");
  EXPECT_EQ(GlyphList.entries[0].timer, 250);
  CtrlHeld = 0;
  MouseButtons = 2;
  ClearTextPage();
  layout("[W 1000]");
  EXPECT_EQ(GlyphList.entries[0].timer, 250);
  MouseButtons = 0;
  ClearTextPage();
  layout("[W 1000]");
  EXPECT_EQ(GlyphList.entries[0].timer, 1000);

  ClearTextPage();
  layout(J("ああ[P]い"));
  EXPECT_EQ(glyph_positions().back(), (Pos{0, 0}));
  EXPECT_EQ(commands(), (std::vector<int>{104}));

  ClearTextPage();
  layout(J("[S 255]あ[S -100]い[S 0][E 3]う[C F00]え"));
  const GlyphEntry* g[4];
  int n = 0;
  for (int i = 0; i < GlyphList.count; ++i)
    if (GlyphList.entries[i].kind != 1) g[n++] = &GlyphList.entries[i];
  ASSERT_EQ(n, 4);
  EXPECT_EQ(g[0]->fade_step, 255);
  EXPECT_EQ(g[1]->fade_step, 1 / 4 + 8);  // negative speeds count as the slowest
  EXPECT_EQ(g[2]->fade_step, 180 / 4 + 8);
  EXPECT_EQ(g[2]->effect, 3);
  EXPECT_EQ(g[3]->colour & 0xFFFFFF, 0xF00000u);
  TextColour = 0xFFFFFFFFu;
}

TEST_F(LayoutTest, GlyphTimingFollowsTheSpeed) {
  struct Case { int speed; int skip; int fade; int first_timer; int step; } cases[] = {
      {180, 0, 53, 255 + 27, 27}, {254, 0, 71, 255 + 2, 2}, {255, 0, 255, 0, 0}, {180, 1, 255, 0, 0},
  };
  for (const Case& c : cases) {
    TextSpeed = c.speed;
    SkipActive = c.skip;
    ClearTextPage();
    layout(J("あい"));
    EXPECT_EQ(GlyphList.entries[0].fade_step, c.fade) << c.speed;
    EXPECT_EQ(GlyphList.entries[0].timer, c.first_timer) << c.speed;
    EXPECT_EQ(GlyphList.entries[1].timer - GlyphList.entries[0].timer, c.step) << c.speed;
    EXPECT_EQ(TypewriterState.fade_step, c.fade);
  }
  SkipActive = 0;
  // Hiragana use the pre-made graphs; other characters get their own images.
  ClearTextPage();
  layout(J("ぁんア"));
  EXPECT_EQ(GlyphList.entries[0].kind, 2);
  EXPECT_EQ(GlyphList.entries[1].kind, 0x82F1 - 0x829D);
  EXPECT_EQ(GlyphList.entries[2].kind, 0);
  EXPECT_GE(GlyphList.entries[2].graph, 0);
  // Codes without a cell take no entry but keep their column.
  ClearTextPage();
  layout(std::string("\xF0\x40") + J("あ"));
  EXPECT_EQ(glyph_positions(), (std::vector<Pos>{{2, 0}}));
}

TEST_F(LayoutTest, LargeGlyphsAndRuby) {
  layout(J("[F 2]ああ"));
  std::vector<int> xs;
  for (int i = 0; i < GlyphList.count; ++i) {
    const GlyphEntry& e = GlyphList.entries[i];
    if (e.kind == 1) continue;
    EXPECT_EQ(e.size, 48);
    EXPECT_EQ(e.line, 0);
    EXPECT_EQ(e.y, 12 - 24 * 3 / 2);
    xs.push_back(e.x);
  }
  EXPECT_EQ(xs, (std::vector<int>{0, 4 * 12}));
  ClearTextPage();
  EXPECT_EQ(LargeGlyphMode, 2);  // survives the page end
  layout("[F 0]");
  EXPECT_EQ(LargeGlyphMode, 0);

  ClearTextPage();
  SysVar[30] = 0x00FF00;
  layout(J("あ[~かな]漢字"));
  std::vector<GlyphEntry> ruby;
  for (int i = 0; i < GlyphList.count; ++i)
    if (GlyphList.entries[i].size != 0) ruby.push_back(GlyphList.entries[i]);
  ASSERT_EQ(ruby.size(), 2u);
  EXPECT_EQ(ruby[0].x, 2 * 12 + 0);
  EXPECT_EQ(ruby[1].x, 2 * 12 + 10);  // byte position 3: 3 x 5 - 5
  EXPECT_EQ(ruby[0].size, 8);         // ruby base 10 x 4 / 5
  EXPECT_EQ(ruby[0].y, 12 - 7);
  EXPECT_EQ(ruby[0].colour, 0x00FF00u);
  EXPECT_EQ(glyph_positions().back(), (Pos{4, 0}));  // ruby takes no column
}

TEST_F(LayoutTest, CapsOnEntriesAndQueuedActions) {
  std::string many;
  for (int i = 0; i < 20; ++i) many += "[SE s]";
  layout(many);
  EXPECT_EQ(InlineActionQueue.count, InlineActionMax);
  EXPECT_EQ(static_cast<int>(commands().size()), InlineActionMax);

  ClearTextPage();
  SysVar[190] = 2000;
  SysVar[191] = 100;
  std::string long_text(2001, 'a');
  layout(long_text + "[SE s][W 5][~ab]");
  EXPECT_EQ(GlyphList.count, GlyphListMax);
  EXPECT_EQ(InlineActionQueue.count, 0);  // no queued action without its command entry
}

TEST_F(LayoutTest, PreWrapWalksCharacters) {
  EngineConfig.PreWrapMode = 1;
  SysVar[190] = 3;
  struct Case { std::string in, out; } cases[] = {
      {J("あいうえ"), J("あいう\\nえ")},
      // The overflowing small kana moves down with the nearest class-0 character before it;
      // the trail byte 9F of ぁ must not be taken for a lead byte.
      {J("あかぁぁ、"), J("あ\\nかぁぁ、")},
      {J("あ[NAME いう]いう"), J("あ[NAME いう]いう")},
      {J("ぁぁぁぁ"), J("ぁぁぁぁ")},
  };
  for (const Case& c : cases) EXPECT_EQ(PreWrapMessage(c.in), c.out);
  layout(J("あいうえ"));
  EXPECT_EQ(glyph_positions(), (std::vector<Pos>{{0, 0}, {2, 0}, {4, 0}, {0, 1}}));
  EngineConfig.PreWrapMode = 0;
}

TEST_F(LayoutTest, PreWrapCountsTheCharacterItMovesDown) {
  EngineConfig.PreWrapMode = 1;
  SysVar[190] = 3;
  // The character that overflows starts the next line and takes its columns there, so every
  // wrapped line holds as many characters as the first.
  EXPECT_EQ(PreWrapMessage(J("あいうえおかきく")), J("あいう\\nえおか\\nきく"));
  EXPECT_EQ(PreWrapMessage(J("あいうえおかきaa")), J("あいう\\nえおか\\nきaa"));
  // Laid out, no line holds a lone character and a page of four lines keeps its line pitch.
  SysVar[191] = 4;
  layout(J("あいうえおかきく"));
  EXPECT_EQ(glyph_positions(), run(0, 0, 8, 3, 0));
  EXPECT_EQ(TypewriterState.compressed, 0);
  EngineConfig.PreWrapMode = 0;
}

TEST_F(LayoutTest, KinsokuClasses) {
  struct Case { const char* ch; int cls; } cases[] = {
      {"、", 2}, {"。", 2}, {"」", 2}, {"』", 2}, {"・", 3}, {"？", 3}, {"！", 3}, {"ー", 3},
      {"―", 3}, {"～", 3}, {"…", 3}, {"】", 3}, {"－", 3}, {"々", 1}, {"ァ", 1}, {"ッ", 1},
      {"ヶ", 1}, {"ぁ", 1}, {"っ", 1}, {"ゎ", 1}, {"あ", 0}, {"「", 0}, {"ア", 0},
  };
  for (const Case& c : cases) {
    std::string s = J(c.ch);
    ASSERT_EQ(s.size(), 2u) << c.ch;
    EXPECT_EQ(GetKinsokuClass(sjis_char_code(s, 0)), c.cls) << c.ch;
  }
}

TEST_F(LayoutTest, NamesAndAutoWait) {
  EngineConfig.EngineConfigNames[0] = J("太郎");
  EngineConfig.EngineConfigNames[1] = "$0";
  EXPECT_EQ(SubstituteNames(J("＄１と$1")), J("$0と$0"));  // not substituted again
  EXPECT_EQ(SubstituteNames(J("＄０$0$4＄")), J("太郎太郎$4＄"));
  EXPECT_EQ(SubstituteNames(J("ソ$0")), J("ソ太郎"));

  AutoWait = 0;
  EXPECT_EQ(SetAutoModeWait(44), 44);
  AutoWait = 3;
  EXPECT_EQ(SetAutoModeWait(45), 32);
  EXPECT_EQ(AutoCounter, 32);
  std::string msg(44, 'a');
  layout(msg);
  EXPECT_EQ(AutoCounter, (45 / 15 + 5) * 4);
  AutoWait = 0;

  EngineConfig.AutoWaitFromPageLength = 1;
  AutoTextLength = 0;
  ClearTextPage();
  layout("abc");
  PendingMessage = "de";
  LayoutMessage();
  EXPECT_EQ(AutoTextLength, 4 + 3);
  EngineConfig.AutoWaitFromPageLength = 0;

  // Forced auto mode.
  SysVar[20] = 5;
  ClearTextPage();
  layout("a");
  EXPECT_EQ(AutoWait, 5);
  SysVar[20] = 0;
  AutoWait = 0;
}

TEST_F(LayoutTest, NothingIsLaidOutUnderASystemScreen) {
  SystemScreenId = 2;
  PendingMessage = J("あ");
  LayoutMessage();
  EXPECT_EQ(GlyphList.count, 0);
  EXPECT_EQ(PendingMessage, J("あ"));
  SystemScreenId = 0;
  LayoutMessage();
  EXPECT_EQ(GlyphList.count, 1);
  EXPECT_EQ(TypingState, 1);
}
