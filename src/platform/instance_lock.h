#pragma once
// Single instance per user: an advisory lock (flock) on a per-user lock file, in place of a
// named mutex. The lock file lives in $XDG_RUNTIME_DIR, else in a private folder
// /tmp/varo-<uid> (mode 0700); it is opened without following links. The kernel drops the
// lock when the process ends. VARO_LOCK_DIR overrides the folder (tests).
#include <string>

// Takes the lock called name (e.g. "VARO_EXEC"). Returns a handle >= 0 when this process now
// holds it, -1 when another holder has it or the lock cannot be made (the caller then ends
// silently). Two acquisitions in one process conflict as well.
int create_instance_lock(const char* name);
// Releases a lock taken by create_instance_lock; -1 and unknown handles are ignored.
void release_instance_lock(int handle);
// Overrides the folder of lock files ("" restores the default).
void set_instance_lock_folder(const std::string& folder);

// Program start for the instance locks: every lock released, the default folder.
void reset_instance_locks();
