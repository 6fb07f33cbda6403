#include <gtest/gtest.h>

#include <cstring>

#include "graphics/picture_cache.h"
#include "picture_fixtures.h"
#include "platform/graph.h"
#include "platform/soft_image.h"
#include "script/script_vars.h"

namespace {

uint32_t colour_of(int image) {
  uint32_t v = 0;
  if (image >= 0) std::memcpy(&v, get_soft_image_pixels(image), 4);
  return v;
}

// n pictures "P0".. in the engine picture archive, w x h, colour i.
void add_pictures(picfix::Game& g, int n, int w, int h) {
  for (int i = 0; i < n; ++i) g.vro_member(0, "P" + std::to_string(i), picfix::vro(w, h, 0xFF000000u | i));
}

}  // namespace

TEST(PictureCache, BudgetOf640x480Pictures) {
  for (int low_memory : {0, 1}) {
    SCOPED_TRACE(low_memory);
    picfix::Game g;
    add_pictures(g, 40, 640, 480);
    g.apply();
    LoadImageCached("");
    VarG[64] = low_memory;
    int w, h;
    ASSERT_GE(LoadImageCached("P0", &w, &h), 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(ImageCache.sizes_kb[0], 1200);
    for (int i = 1; i < 40; ++i) LoadImageCached("P" + std::to_string(i));
    // The budget test runs before each load: 34 (or 17) pictures fit.
    EXPECT_EQ(ImageCache.count, low_memory ? 17 : 34);
    EXPECT_EQ(ImageCache.names[ImageCache.count - 1], "P39");
  }
}

TEST(PictureCache, FirstInFirstOutWithoutRefreshOnHits) {
  picfix::Game g;
  add_pictures(g, 52, 2, 2);
  g.apply();
  int first = -1;
  for (int i = 0; i < 50; ++i) {
    const int s = LoadImageCached("P" + std::to_string(i));
    if (i == 0) first = s;
  }
  EXPECT_EQ(LoadImageCached("P0"), first);  // a hit, not refreshed
  LoadImageCached("P50");                   // the oldest (P0) goes
  EXPECT_EQ(ImageCache.count, 50);
  EXPECT_EQ(ImageCache.names[0], "P1");
  EXPECT_EQ(get_soft_image_format(first), -1);  // deleted
  for (int i = 1; i <= 50; ++i) EXPECT_EQ(ImageCache.names[i - 1], "P" + std::to_string(i));
  int w = 7, h = 7;
  EXPECT_EQ(LoadImageCached("MISSING", &w, &h), -1);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(LoadImageCached(""), -1);
  EXPECT_EQ(ImageCache.count, 0);
}

TEST(PictureCache, ColourFilters) {
  picfix::Game g;
  g.vro_member(0, "C", picfix::vro(1, 1, 0x80306090));  // A 0x80, R 0x30, G 0x60, B 0x90
  g.apply();
  struct Case { int32_t tone, negative; uint32_t expect; };
  const Case cases[] = {
      {0, 0, 0x80306090},
      {0x0008040, 0, 0x80000000u | (0x60 * 0x00 / 256) << 16 | (0x60 * 0x80 / 256) << 8 | (0x60 * 0x40 / 256)},
      {0x1FF8040, 0, 0x80000000u | (0x30 * 0xFF / 256) << 16 | (0x60 * 0x80 / 256) << 8 | (0x90 * 0x40 / 256)},
      {0x2112233, 0, 0x80306090},  // other modes leave the pixels
      {0, 1, 0x80CF9F6F},
      {0, 2, 0x80306090},  // bit 0 off
  };
  for (const Case& c : cases) {
    SysVar[15] = c.tone;
    SysVar[26] = c.negative;
    const int a = LoadImageCached("C");
    EXPECT_EQ(colour_of(a), c.expect) << std::hex << c.tone << " " << c.negative;
    if (c.tone || c.negative) {
      EXPECT_NE(LoadImageCached("C"), a);  // every request loads anew while a filter is on
      EXPECT_EQ(ImageCache.names[0], "$$$$$");
    }
  }
}

TEST(PictureCache, FilterChangeEmptiesEveryCache) {
  picfix::Game g;
  add_pictures(g, 3, 2, 2);
  g.apply();
  ASSERT_GE(GetBgPartGraph("P0"), 0);
  ASSERT_GE(GetSpriteGraphSlot("P1"), 0);
  ASSERT_GE(GetSpritePartGraphSlot("P2"), 0);
  const int graph = BgPartCache[0].graph;
  SysVar[26] = 1;
  LoadImageCached("P0");
  EXPECT_EQ(BgPartCache[0].age, 0);
  EXPECT_EQ(BgPartCache[0].graph, -1);
  EXPECT_EQ(is_graph_valid(graph), 0);
  for (const auto& s : SpriteGraphCache) EXPECT_EQ(s.age, 0);
  for (const auto& s : SpritePartCache) EXPECT_EQ(s.age, 0);
  EXPECT_EQ(ImageCache.count, 1);
}

TEST(PictureCache, GraphCacheAgeing) {
  picfix::Game g;
  add_pictures(g, 45, 2, 2);
  g.apply();
  // Eleven distinct names: the eleventh replaces the lowest age (the first, aged to 1).
  for (int i = 0; i < 10; ++i) EXPECT_EQ(GetBgPartGraph("P" + std::to_string(i)), i);
  EXPECT_EQ(BgPartCache[0].age, 1);
  EXPECT_EQ(GetBgPartGraph("P10"), 0);
  EXPECT_EQ(BgPartCache[0].name, "P10");
  EXPECT_EQ(GetBgPartGraph("P5"), 5);  // a hit
  EXPECT_EQ(BgPartCache[5].age, 10);
  EXPECT_EQ(GetBgPartGraph("MISSING"), -1);
  EXPECT_EQ(GetBgPartGraph(""), 0);
  for (const auto& s : BgPartCache) EXPECT_EQ(s.graph, -1);
  // Sprite parts: the first free slot after ageing; age 39 frees a slot 39 requests later.
  for (int i = 0; i < 39; ++i) EXPECT_EQ(GetSpritePartGraphSlot("P" + std::to_string(i)), i);
  EXPECT_EQ(GetSpritePartGraphSlot("P39"), 0);  // slot 0 reached age 0 on this request
  EXPECT_EQ(SpritePartCache[0].name, "P39");
  // With every slot in use (all refreshed recently), a request is refused, even for a cached name.
  for (auto& slot : SpritePartCache) {
    if (slot.age == 0) {
      slot.name = "FILLER";
      slot.age = 1;
    }
    slot.age += 20;
  }
  EXPECT_EQ(GetSpritePartGraphSlot("P39"), -1);
  EXPECT_EQ(GetSpritePartGraphSlot("P40"), -1);
  // A hit sets the age back to 39.
  SpritePartCache[7].age = 1;  // becomes free on the next request
  EXPECT_EQ(GetSpritePartGraphSlot("P5"), 5);
  EXPECT_EQ(SpritePartCache[5].age, 39);
  EXPECT_EQ(GetSpritePartGraphSlot(""), -1);
  for (const auto& s : SpritePartCache) EXPECT_EQ(s.age, 0);
  // Whole sprites: lowest age, 40 slots.
  for (int i = 0; i < 41; ++i) EXPECT_GE(GetSpriteGraphSlot("P" + std::to_string(i)), 0);
  EXPECT_EQ(GetSpriteGraphSlot(""), -1);
}

// A graph-cache slot never offers a soft image that the picture cache let go: whether the picture
// cache was emptied or its oldest entry dropped, the slot's image is forgotten and taken again by
// name, the same picture, while its graph stays; a free slot offers none.
TEST(PictureCache, GraphSlotsNeverOfferAPictureTheCacheLetGo) {
  picfix::Game g;
  add_pictures(g, 52, 2, 2);
  g.apply();
  struct Case {
    const char* how;
    void (*let_go)();
  };
  const Case cases[] = {
      {"emptied", [] { LoadImageCached(""); }},
      {"oldest dropped", [] { for (int i = 1; i <= 50; ++i) LoadImageCached("P" + std::to_string(i)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    LoadImageCached("");
    GetSpriteGraphSlot("");
    GetSpritePartGraphSlot("");
    GetBgPartGraph("");
    GraphCacheSlot* slots[3] = {&SpriteGraphCache[GetSpriteGraphSlot("P0")], &SpritePartCache[GetSpritePartGraphSlot("P0")],
                                &BgPartCache[GetBgPartGraph("P0")]};
    const int before = slots[0]->image;
    ASSERT_GE(before, 0);
    const int graphs[3] = {slots[0]->graph, slots[1]->graph, slots[2]->graph};
    c.let_go();
    EXPECT_EQ(get_soft_image_format(before), -1);  // deleted by the picture cache
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(slots[k]->image, -1);
      const int again = GraphCacheSlotImage(*slots[k]);
      ASSERT_GE(again, 0);
      ASSERT_NE(get_soft_image_format(again), -1);
      EXPECT_EQ(colour_of(again), 0xFF000000u);  // P0's colour
      EXPECT_EQ(slots[k]->image, again);
      EXPECT_EQ(slots[k]->graph, graphs[k]);
    }
  }
  GetSpriteGraphSlot("");
  EXPECT_EQ(GraphCacheSlotImage(SpriteGraphCache[0]), -1);
}
