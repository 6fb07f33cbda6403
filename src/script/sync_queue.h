#pragma once
// The voice-synchronised command queue: "SYNC" commands queue picture and sound actions timed
// from the start of the current voice; the game step runs them when they are due.
#include <cstdint>
#include <string>

constexpr int kSyncQueueCapacity = 16;

struct SyncCommand {
  int32_t time = 0;  // ms after the voice start
  int32_t type = 0;  // 1 sprite, 2 background, 3 sound, 4 effect object, 5 face, 6 and 0 nothing
  int32_t a = 0;
  int32_t b = 0;
  std::string text;
};

struct SyncQueueRecord {
  int32_t count = 0;
  int32_t next = 0;
  int32_t voice_start = 0;  // get_now_ms when "CV" last started a voice
  SyncCommand entries[kSyncQueueCapacity];
};
extern SyncQueueRecord SyncQueue;

// Queues a command in time order: it runs after every command of an earlier time and before
// those of an equal or later time queued before it. A seventeenth command is dropped.
void QueueSyncCommand(int time_ms, int type, const std::string& text, int a, int b);
// Empties the queue (a voice started or stopped).
void ClearSyncCommands();
// The queue and its voice start time back to program start.
void ResetSyncQueue();
