// The picture caches.
#include "graphics/picture_cache.h"

#include "graphics/picture_loader.h"
#include "platform/graph.h"
#include "platform/soft_image.h"
#include "script/script_vars.h"
#include "sound/sound.h"

// Soft-image cache kept as a FIFO: entries 0..count-1 run from oldest to newest, and total_kb is
// the sum of their sizes_kb.
ImageCacheRecord ImageCache;
CacheFilterStateRecord CacheFilterState;
GraphCacheSlot BgPartCache[kBgPartCacheSlots];
GraphCacheSlot SpriteGraphCache[kSpriteGraphCacheSlots];
GraphCacheSlot SpritePartCache[kSpritePartCacheSlots];

namespace {

// The picture cache deletes a soft image: the graph-cache slots that refer to it forget it, so
// that none of them ever offers a soft image that is gone (their graphs stay).
void delete_cached_image(int image) {
  // -1 marks an empty entry, so a slot that was never filled deletes nothing and leaves the graph
  // caches as they are.
  if (image == -1) return;
  for (GraphCacheSlot& s : BgPartCache)
    if (s.image == image) s.image = -1;
  for (GraphCacheSlot& s : SpriteGraphCache)
    if (s.image == image) s.image = -1;
  for (GraphCacheSlot& s : SpritePartCache)
    if (s.image == image) s.image = -1;
  delete_soft_image(image);
}

// Walks all entries, not only the first count; unused ones hold -1 and are skipped by
// delete_cached_image.
void empty_image_cache() {
  for (int i = 0; i < kImageCacheEntries; ++i) {
    delete_cached_image(ImageCache.images[i]);
    ImageCache.names[i].clear();
    ImageCache.images[i] = -1;
    ImageCache.sizes_kb[i] = ImageCache.widths[i] = ImageCache.heights[i] = 0;
  }
  ImageCache.total_kb = 0;
  ImageCache.count = 0;
}

// Entry 0 is always the oldest, so dropping it shifts the rest down one place to keep the FIFO
// order, then blanks the freed last entry.
void drop_oldest() {
  if (ImageCache.count <= 0) return;
  delete_cached_image(ImageCache.images[0]);
  ImageCache.total_kb -= ImageCache.sizes_kb[0];
  for (int i = 1; i < ImageCache.count; ++i) {
    ImageCache.names[i - 1] = std::move(ImageCache.names[i]);
    ImageCache.images[i - 1] = ImageCache.images[i];
    ImageCache.sizes_kb[i - 1] = ImageCache.sizes_kb[i];
    ImageCache.widths[i - 1] = ImageCache.widths[i];
    ImageCache.heights[i - 1] = ImageCache.heights[i];
  }
  const int last = ImageCache.count - 1;
  ImageCache.names[last].clear();
  ImageCache.images[last] = -1;
  ImageCache.sizes_kb[last] = ImageCache.widths[last] = ImageCache.heights[last] = 0;
  --ImageCache.count;
}

// Pixels are four bytes with q[0] taking the blue factor and q[2] the red; q[3] is never touched.
// Bits 24..26 of tone pick the mode: 0 greys the pixel and then tints it, 1 scales each channel,
// and any other mode leaves colours alone. For example, grey 200 with bb 128 gives 200*128/256 =
// 100. Bit 0 of negative then inverts the result.
void apply_filters(int image, int32_t tone, int32_t negative) {
  uint8_t* p = get_soft_image_pixels(image);
  int w = 0, h = 0;
  if (!p || get_soft_image_size(image, &w, &h) != 0) return;
  const int pitch = get_soft_image_pitch(image);
  const int mode = (tone >> 24) & 7;
  const unsigned rr = (tone >> 16) & 0xFF, gg = (tone >> 8) & 0xFF, bb = tone & 0xFF;
  for (int y = 0; y < h; ++y) {
    uint8_t* q = p + static_cast<size_t>(y) * pitch;
    for (int x = 0; x < w; ++x, q += 4) {
      if (tone != 0) {
        if (mode == 0) {
          const unsigned grey = (q[0] + q[1] + q[2]) / 3u;
          q[0] = static_cast<uint8_t>(grey * bb / 256);
          q[1] = static_cast<uint8_t>(grey * gg / 256);
          q[2] = static_cast<uint8_t>(grey * rr / 256);
        } else if (mode == 1) {
          q[0] = static_cast<uint8_t>(q[0] * bb / 256);
          q[1] = static_cast<uint8_t>(q[1] * gg / 256);
          q[2] = static_cast<uint8_t>(q[2] * rr / 256);
        }
      }
      if (negative & 1) {
        q[0] = static_cast<uint8_t>(255 - q[0]);
        q[1] = static_cast<uint8_t>(255 - q[1]);
        q[2] = static_cast<uint8_t>(255 - q[2]);
      }
    }
  }
}

// Only the graph is deleted; the soft image belongs to ImageCache and is just forgotten here.
void free_slot(GraphCacheSlot& s) {
  delete_graph(s.graph);
  s.name.clear();
  s.graph = -1;
  s.image = -1;
  s.age = 0;
}

// Every lookup ages each slot in use by one, so a slot filled at age 10 and never hit again is
// freed on the tenth lookup after it was filled.
void age_slots(GraphCacheSlot* slots, int n) {
  for (int i = 0; i < n; ++i) {
    if (slots[i].age == 0) continue;
    if (--slots[i].age == 0) free_slot(slots[i]);
  }
}

// Loads the picture into slot i of a cache with a fresh graph and the given age; -1 when the
// picture cannot be loaded (the slot is left as it was).
int fill_slot(GraphCacheSlot* slots, int i, const std::string& name, int age) {
  int w, h;
  const int s = LoadImageCached(name, &w, &h);
  if (s == -1) return -1;
  GraphCacheSlot& v = slots[i];
  // The graph already in the slot is deleted first; its soft image stays in ImageCache.
  delete_graph(v.graph);
  v.graph = make_graph_from_soft_image(s);
  v.image = s;
  v.name = name;
  v.width = w;
  v.height = h;
  v.age = age;
  return i;
}

// Shared path of the two caches that evict the lowest age.
int lowest_age_cache(GraphCacheSlot* slots, int n, const std::string& name) {
  age_slots(slots, n);
  // A free slot has age 0 and so always wins; among equal ages the lowest index is kept. A hit
  // returns before the victim matters.
  int victim = 0;
  for (int i = 0; i < n; ++i) {
    if (slots[i].age != 0 && slots[i].name == name) {
      slots[i].age = 10;
      return i;
    }
    if (slots[i].age < slots[victim].age) victim = i;
  }
  return fill_slot(slots, victim, name, 10);
}

}  // namespace

int LoadImageCached(const std::string& name, int* w, int* h) {
  if (w) *w = 0;
  if (h) *h = 0;
  // S15 and S26 are the colour filters; cached pixels already carry the filters in force when they
  // were loaded.
  const int32_t tone = SysVar[15], negative = SysVar[26];
  // A change of filter makes every cached picture stale, so the soft-image cache and all three
  // graph caches are emptied before going on.
  if (tone != CacheFilterState.tone || negative != CacheFilterState.negative) {
    CacheFilterState.tone = tone;
    CacheFilterState.negative = negative;
    empty_image_cache();
    GetBgPartGraph("");
    GetSpriteGraphSlot("");
    GetSpritePartGraphSlot("");
  }
  if (name.empty()) {
    empty_image_cache();
    return -1;
  }
  // Filtered pictures are never looked up by name; each filtered load decodes and filters the file
  // afresh.
  const bool filtered = tone != 0 || negative != 0;
  if (!filtered) {
    for (int i = 0; i < ImageCache.count; ++i) {
      if (ImageCache.names[i] == name) {
        if (w) *w = ImageCache.widths[i];
        if (h) *h = ImageCache.heights[i];
        return ImageCache.images[i];
      }
    }
  }
  // Eviction runs before the load, so the total may go past the budget once the new picture is
  // added. At 50 entries one is dropped, leaving index 49 free for the new one.
  const int budget = VarG[64] ? kImageCacheLowMemoryBudgetKb : kImageCacheBudgetKb;
  while (ImageCache.count > 0 && (ImageCache.total_kb > budget || ImageCache.count == kImageCacheEntries))
    drop_oldest();
  const int s = LoadImageByName(name);
  // Entries evicted to make room stay evicted when the load fails.
  if (s == -1) return -1;
  int iw = 0, ih = 0;
  get_soft_image_size(s, &iw, &ih);
  if (filtered) apply_filters(s, tone, negative);
  const int i = ImageCache.count;
  // Filtered pictures are stored under a placeholder rather than their name, so the name lookup
  // above skips them.
  ImageCache.names[i] = filtered ? "$$$$$" : name;
  ImageCache.images[i] = s;
  // Size in KB at four bytes per pixel: 800 x 600 gives 800*600*4/1024 = 1875.
  ImageCache.sizes_kb[i] = static_cast<int>(static_cast<int64_t>(iw) * ih * 4 / 1024);
  ImageCache.widths[i] = iw;
  ImageCache.heights[i] = ih;
  ImageCache.total_kb += ImageCache.sizes_kb[i];
  ++ImageCache.count;
  if (w) *w = iw;
  if (h) *h = ih;
  return s;
}

// Unlike the two sprite caches, an empty name returns 0 here.
int GetBgPartGraph(const std::string& name) {
  if (name.empty()) {
    for (GraphCacheSlot& s : BgPartCache) free_slot(s);
    return 0;
  }
  return lowest_age_cache(BgPartCache, kBgPartCacheSlots, name);
}

int GetSpriteGraphSlot(const std::string& name) {
  if (name.empty()) {
    for (GraphCacheSlot& s : SpriteGraphCache) {
      // Only slots in use have their graph deleted; width, height, x and y keep their old values.
      if (s.age != 0) delete_graph(s.graph);
      s.graph = -1;
      s.image = -1;
      s.age = 0;
      s.name.clear();
    }
    return -1;
  }
  return lowest_age_cache(SpriteGraphCache, kSpriteGraphCacheSlots, name);
}

int GetSpritePartGraphSlot(const std::string& name) {
  if (name.empty()) {
    for (GraphCacheSlot& s : SpritePartCache)
      if (s.age != 0) free_slot(s);
    return -1;
  }
  // Part slots live for 39 lookups. A new picture only takes the first free slot, and no slot is
  // ever evicted for it.
  age_slots(SpritePartCache, kSpritePartCacheSlots);
  int free = -1;
  for (int i = 0; i < kSpritePartCacheSlots; ++i)
    if (SpritePartCache[i].age == 0) {
      free = i;
      break;
    }
  if (free < 0) return -1;  // refused, even when the name is cached
  for (int i = 0; i < kSpritePartCacheSlots; ++i) {
    if (SpritePartCache[i].age != 0 && SpritePartCache[i].name == name) {
      SpritePartCache[i].age = 39;
      return i;
    }
  }
  return fill_slot(SpritePartCache, free, name, 39);
}

int GraphCacheSlotImage(GraphCacheSlot& slot) {
  if (slot.age == 0 || slot.name.empty()) return -1;
  if (slot.image != -1) return slot.image;
  // The name is copied because the load below may empty this slot through a filter change.
  const std::string name = slot.name;
  const int s = LoadImageCached(name);
  // A change of the colour filters empties the graph caches on the way; the slot is free then.
  if (slot.age != 0 && slot.name == name) slot.image = s;
  return s;
}

// Both sprite caches use kSpriteGraphCacheSlots, which equals kSpritePartCacheSlots (40).
void ForgetGraphCacheGraphs() {
  for (GraphCacheSlot* c : {BgPartCache, SpriteGraphCache, SpritePartCache}) {
    const int n = c == BgPartCache ? kBgPartCacheSlots : kSpriteGraphCacheSlots;
    for (int i = 0; i < n; ++i) c[i] = GraphCacheSlot();
  }
}

void ResetPictureCaches() {
  ImageCache = ImageCacheRecord{};
  CacheFilterState = CacheFilterStateRecord{};
  for (GraphCacheSlot& s : BgPartCache) s = GraphCacheSlot{};
  for (GraphCacheSlot& s : SpriteGraphCache) s = GraphCacheSlot{};
  for (GraphCacheSlot& s : SpritePartCache) s = GraphCacheSlot{};
}

// The soft images go, but the graph caches keep their graphs; delete_cached_image sets their image
// fields to -1, so GraphCacheSlotImage loads them again when asked.
void ReleaseSceneResources(int) {
  LoadImageCached("");
  ReleaseLoopVoices();
}
