#include "script/sync_queue.h"

#include "graphics/effect_objects.h"
#include "graphics/graphics_stubs.h"
#include "graphics/scene_objects.h"
#include "platform/clock.h"
#include "sound/sound.h"

SyncQueueRecord SyncQueue;

void QueueSyncCommand(int time_ms, int type, const std::string& text, int a, int b) {
  SyncQueueRecord& q = SyncQueue;
  if (q.count >= kSyncQueueCapacity || q.count < 0) return;
  int i = 0;
  while (i < q.count && q.entries[i].time < time_ms) ++i;
  for (int k = q.count; k > i; --k) q.entries[k] = q.entries[k - 1];
  q.entries[i] = SyncCommand{time_ms, type, a, b, text};
  ++q.count;
}

void ClearSyncCommands() {
  SyncQueue.count = 0;
  SyncQueue.next = 0;
  for (auto& e : SyncQueue.entries) e = SyncCommand{};
}

void RunDueSyncCommands() {
  SyncQueueRecord& q = SyncQueue;
  if (q.next < 0) q.next = 0;
  const int now = get_now_ms();
  for (int i = q.next; i < q.count && i < kSyncQueueCapacity; ++i) {
    SyncCommand& e = q.entries[i];
    if (now - q.voice_start < e.time) break;  // sorted: the rest are not due either
    q.next += 1;
    switch (e.type) {
      case 1:
        if (e.a >= 0 && e.a < kStandingSpriteSlots) SpriteNames[e.a] = e.text;
        if (e.b == 0) e.b = 1;
        SetSprites(e.b);
        break;
      case 2: SetBackground(e.text, e.a); break;
      case 3: PlayCachedSound(e.text); break;
      case 4: StartManpu(e.text, e.a, 0); break;
      case 5: SetFace(e.text, 1); break;
      default: break;
    }
  }
}

void ResetSyncQueue() { SyncQueue = SyncQueueRecord{}; }
