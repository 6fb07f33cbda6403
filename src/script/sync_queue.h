#pragma once
// The voice-synchronised command queue. Until that part is built, queued commands are dropped.
#include <cstdint>
#include <string>

// Start time (get_now_ms) of the voice the queue times its commands against.
extern int64_t SyncVoiceStartTime;
// Queues a timed command: time in ms after the voice start, type 1..6 with its operands.
void QueueSyncCommand(int time_ms, int type, const std::string& name, int a, int b);
