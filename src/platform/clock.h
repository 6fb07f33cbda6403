#pragma once
// Time for the engine: a millisecond counter, the local date and time, and sleeping.
// All three go through one clock interface. The system clock is used by default; the headless
// host installs a fake clock with set_clock so that tests control time.
#include <cstdint>

// Local calendar date and time.
struct DateTime {
  int year = 0;        // e.g. 2026
  int month = 0;       // 1..12
  int day = 0;         // 1..31
  int hour = 0;        // 0..23
  int minute = 0;      // 0..59
  int second = 0;      // 0..59 (60 on a leap second)
  int milliseconds = 0;
  int day_of_week = 0; // 0 Sunday .. 6 Saturday
};

// What a clock provides. Implementations need not be thread-safe beyond what they document;
// the engine calls them from the main thread.
class ClockInterface {
 public:
  virtual ~ClockInterface() = default;
  // Milliseconds since some fixed start, never decreasing.
  virtual int64_t now_ms() = 0;
  // The local date and time.
  virtual DateTime date_time() = 0;
  // Blocks (or, for a fake clock, advances time) for ms milliseconds; ms <= 0 returns at once.
  virtual void sleep(int ms) = 0;
};

// Installs a clock (nullptr restores the system clock). The clock stays owned by the caller
// and must outlive its use. The counter of get_now_ms restarts at the new clock's time.
void set_clock(ClockInterface* clock);
// The clock in use (the system clock when none was installed).
ClockInterface* get_clock();

// Restarts the get_now_ms counter at 0 (called when the platform starts).
void restart_now_ms();
// Milliseconds since the platform started (since the last restart_now_ms or set_clock).
// Used only in differences; does not wrap within 24 days.
int get_now_ms();
// The local date and time.
void get_date_time(DateTime* out);
// Sleeps ms milliseconds.
void sleep_ms(int ms);

// The system clock itself (monotonic counter, localtime_r, nanosleep), for hosts that wrap it.
ClockInterface* system_clock();

// Program start for the clock: the system clock, no origin taken yet.
void reset_clock();
