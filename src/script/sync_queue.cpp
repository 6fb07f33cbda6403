#include "script/sync_queue.h"

int64_t SyncVoiceStartTime;

void QueueSyncCommand(int, int, const std::string&, int, int) {}
