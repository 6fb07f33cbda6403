#pragma once
// Picture caches: the soft-image cache (FIFO of at most 50 pictures under a KB budget, with the
// colour filters applied at load) and three graph caches with ageing on top of it.
#include <cstdint>
#include <string>

inline constexpr int kImageCacheEntries = 50;
inline constexpr int kImageCacheBudgetKb = 40000;
inline constexpr int kImageCacheLowMemoryBudgetKb = 20000;
inline constexpr int kBgPartCacheSlots = 10;
inline constexpr int kSpriteGraphCacheSlots = 40;
inline constexpr int kSpritePartCacheSlots = 40;

struct ImageCacheRecord {
  std::string names[kImageCacheEntries];
  int images[kImageCacheEntries];
  int sizes_kb[kImageCacheEntries];
  int widths[kImageCacheEntries];
  int heights[kImageCacheEntries];
  int total_kb = 0;
  int count = 0;
  ImageCacheRecord() {
    for (int i = 0; i < kImageCacheEntries; ++i) images[i] = -1, sizes_kb[i] = widths[i] = heights[i] = 0;
  }
};
extern ImageCacheRecord ImageCache;
// S15 and S26 as they were when the cached pictures were loaded.
struct CacheFilterStateRecord {
  int32_t tone = 0;
  int32_t negative = 0;
};
extern CacheFilterStateRecord CacheFilterState;

struct GraphCacheSlot {
  std::string name;
  int graph = -1;
  int image = -1;  // a reference into ImageCache, which owns it; -1 once the picture cache let it go
  int width = 0;
  int height = 0;
  int age = 0;     // 0 = free
  int x = 0;       // position on the background / part offset
  int y = 0;
};
extern GraphCacheSlot BgPartCache[kBgPartCacheSlots];
extern GraphCacheSlot SpriteGraphCache[kSpriteGraphCacheSlots];
extern GraphCacheSlot SpritePartCache[kSpritePartCacheSlots];

// The soft image of a picture by name (loaded when not cached), its size through w and h
// (0 x 0 on failure). "" empties the cache and returns -1.
int LoadImageCached(const std::string& name, int* w = nullptr, int* h = nullptr);
// Slot of a graph cache holding the picture, or -1. "" empties the cache.
int GetBgPartGraph(const std::string& name);
int GetSpriteGraphSlot(const std::string& name);
int GetSpritePartGraphSlot(const std::string& name);
// The soft image of a graph-cache slot in use: the picture cache's own, loaded again by the slot's
// name when the picture cache has let it go since the slot was filled (the slot's graph stays as it
// is); -1 for a free slot or a picture that no longer loads. Valid until the next picture load.
int GraphCacheSlotImage(GraphCacheSlot& slot);
// Forgets every graph of the graph caches without deleting them (after the graphs were lost).
void ForgetGraphCacheGraphs();

// Every cache emptied (program start); the handles they held are not deleted here.
void ResetPictureCaches();

// Empties the picture cache and stops the loop voices (the argument is not used).
void ReleaseSceneResources(int mode = 0);
