/*
 * Keeps the voice-timed commands sorted by time by inserting each new one in place, and empties or
 * resets the queue.
 */
#include "script/sync_queue.h"

#include "platform/clock.h"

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

void ResetSyncQueue() { SyncQueue = SyncQueueRecord{}; }
