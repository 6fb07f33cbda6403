/*
 * Runs the voice-synchronised commands whose time has come, handing each one by its type to the
 * sprite, background, sound, effect or face unit.
 */
#include "interpreter/sync_commands.h"

#include "graphics/effect_objects.h"
#include "graphics/background.h"
#include "graphics/scene_objects.h"
#include "platform/clock.h"
#include "script/sync_queue.h"
#include "sound/sound.h"

void RunDueSyncCommands() {
  SyncQueueRecord& q = SyncQueue;
  if (q.next < 0) q.next = 0;
  const int now = get_now_ms();
  for (int i = q.next; i < q.count && i < kSyncQueueCapacity; ++i) {
    SyncCommand& e = q.entries[i];
    // Times count from the voice's start: with voice_start 1000 and now 1500, an entry at 600
    // still waits.
    if (now - q.voice_start < e.time) break;  // sorted: the rest are not due either
    // The cursor moves before the command runs, so a later call starts past this entry.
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
