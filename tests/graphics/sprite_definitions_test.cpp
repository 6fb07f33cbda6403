/*
 * Checks the expansion of grouped sprite and background definitions. A prefix line names a group
 * and a file prefix, and each brace block of body, face and parts lines turns into # entries
 * listing the files each combination draws. The second argument picks the target: 0 for
 * SpriteDefinitions, 1 for BgDefinitions. Body names are collected per group into
 * SpriteVariantLists. with_header supplies the first line, which the expander skips.
 */
#include <gtest/gtest.h>

#include "graphics/sprite_definitions.h"

namespace {
StringList with_header(StringList body) {
  body.insert(body.begin(), "line 0 is never read");
  return body;
}
}  // namespace

TEST(SpriteDefinitions, ExpandsABlockOfBodiesAndFaces) {
  ExpandSpriteDefinitions(with_header({"prefix:a,k", "{", "body:n1,b1", "body:n2,b2,10,20", "face:sm,f1",
                                       "face:cr,f2", "}"}),
                          0);
  // Each body pairs with each face: #A + N1 + SM, then the prefix K joined to the body file with
  // its offsets and to the face file.
  const StringList expect = {"#AN1SM", "KB1",       "KF1", "#AN1CR", "KB1",       "KF2",
                             "#AN2SM", "KB2,10,20", "KF1", "#AN2CR", "KB2,10,20", "KF2"};
  EXPECT_EQ(SpriteDefinitions, expect);
  ASSERT_EQ(SpriteVariantLists.keys, StringList{"A"});
  EXPECT_EQ(SpriteVariantLists.words[0], (StringList{"N1", "N2"}));
}

TEST(SpriteDefinitions, CombinationsOfFacesAndParts) {
  struct Case { const char* what; StringList block; StringList expect; };
  // With faces, each face, part and second-part combination makes an entry, and a part with an
  // empty file adds no line. Without faces, a part line is written even when its file is empty,
  // and second parts add nothing. Bodies alone, or faces alone, write nothing.
  const Case cases[] = {
      {"faces and parts", {"body:b,bb", "face:f,ff", "parts:p,pp", "parts:q,"},
       {"#XBFP", "YBB", "YFF", "YPP", "#XBFQ", "YBB", "YFF"}},
      {"faces, parts and second parts", {"body:b,bb", "face:f,ff", "parts:p,pp", "parts2:r,rr,1,0"},
       {"#XBFPR", "YBB", "YFF", "YPP", "YRR,1,0"}},
      // Without faces a part line is written even when its file is empty.
      {"parts only", {"body:b,bb", "parts:p,", "parts2:r,rr"}, {"#XBP", "YBB", "Y"}},
      {"neither", {"body:b,bb"}, {}},
      {"no bodies", {"face:f,ff"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StringList lines = {"", "prefix:x,y", "{"};
    lines.insert(lines.end(), c.block.begin(), c.block.end());
    lines.push_back("}");
    ExpandSpriteDefinitions(lines, 1);
    EXPECT_EQ(BgDefinitions, c.expect);
  }
}

TEST(SpriteDefinitions, FiltersCommentsPassRegionsAndLinesInsideBlocks) {
  ExpandSpriteDefinitions(with_header({"#HAND", "hand.png", "", "; comment", "x // comment", "PASS_START",
                                       "#HIDDEN", "PASS_END", "{", "stray inside", "}", "after"}),
                          1);
  // Blank lines, ; comments, lines holding //, #HIDDEN after PASS_START and unknown lines inside
  // braces are dropped; the rest are upper-cased.
  EXPECT_EQ(BgDefinitions, (StringList{"#HAND", "HAND.PNG", "PASS_END", "AFTER"}));
  ExpandSpriteDefinitions({"#ZERO", "z"}, 1);
  EXPECT_EQ(BgDefinitions, StringList{"Z"});  // line 0 skipped
}

TEST(SpriteDefinitions, GroupsAcrossBothFiles) {
  // A block before any PREFIX line has no group: its names are left out, nothing breaks.
  ExpandSpriteDefinitions(with_header({"{", "body:lost,l", "face:f,f", "}", "prefix:s1,", "{", "body:a,a", "}"}), 0);
  ExpandSpriteDefinitions(with_header({"prefix:g1,", "{", "body:b,b", "face:f,f", "}"}), 1);
  // Groups from the sprite run and from the background run share one list, in call order.
  EXPECT_EQ(SpriteVariantLists.keys, (StringList{"S1", "G1"}));
  EXPECT_EQ(SpriteVariantLists.words[0], StringList{"A"});
  EXPECT_EQ(SpriteVariantLists.words[1], StringList{"B"});
  // The group-less block still yields #LOSTF, with an empty prefix before each file.
  EXPECT_EQ(SpriteDefinitions, (StringList{"#LOSTF", "L", "F"}));
}

TEST(SpriteDefinitions, BackgroundFileAloneAndTooManyGroups) {
  // Without a sprite run the background run creates the group list.
  SpriteVariantLists = SpriteVariantListsState();
  ExpandSpriteDefinitions(with_header({"prefix:g,", "{", "body:b,b", "face:f,f", "}"}), 1);
  EXPECT_TRUE(SpriteVariantLists.created);
  EXPECT_EQ(SpriteVariantLists.words.at(0), StringList{"B"});
  StringList lines = {""};
  for (int i = 0; i < 310; ++i) lines.push_back("prefix:p" + std::to_string(i) + ",");
  lines.insert(lines.end(), {"{", "body:late,l", "face:f,f", "}"});
  ExpandSpriteDefinitions(lines, 0);
  // The sprite run starts the list afresh and keeps at most 300 keys. The block after the 310th
  // prefix adds its body to none of them, so even the earlier G group's word is gone.
  EXPECT_EQ(SpriteVariantLists.keys.size(), 300u);
  for (const StringList& w : SpriteVariantLists.words) EXPECT_TRUE(w.empty());
}
