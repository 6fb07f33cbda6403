/*
 * Implements the clock of clock.h: a system clock reading the monotonic and real-time clocks, an
 * optional installed clock, and the origin of the get_now_ms counter. Every call goes through
 * active(), which falls back to the system clock when none is installed; get_now_ms takes its
 * origin on first use, set_clock retakes it, and reset_clock clears it.
 */
#include "platform/clock.h"

#include <ctime>

#include <cerrno>

namespace {

class SystemClock final : public ClockInterface {
 public:
  int64_t now_ms() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Nanoseconds are truncated to whole milliseconds: 2 s and 999999999 ns give 2999.
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
  DateTime date_time() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t t = ts.tv_sec;
    tm local{};
    localtime_r(&t, &local);
    DateTime d;
    d.year = local.tm_year + 1900;
    d.month = local.tm_mon + 1;
    d.day = local.tm_mday;
    d.hour = local.tm_hour;
    d.minute = local.tm_min;
    d.second = local.tm_sec;
    d.milliseconds = static_cast<int>(ts.tv_nsec / 1000000);
    d.day_of_week = local.tm_wday;
    return d;
  }
  void sleep(int ms) override {
    if (ms <= 0) return;
    // 1500 ms becomes 1 s and 500000000 ns.
    timespec req{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // When a signal interrupts nanosleep, the loop sleeps again for the remaining time left in
    // rem.
    timespec rem{};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
  }
};

SystemClock TheSystemClock;
ClockInterface* CurrentClock = nullptr;
int64_t NowOrigin = 0;
bool NowOriginSet = false;

ClockInterface* active() { return CurrentClock ? CurrentClock : &TheSystemClock; }

}  // namespace

ClockInterface* system_clock() { return &TheSystemClock; }

void set_clock(ClockInterface* clock) {
  CurrentClock = clock;
  restart_now_ms();
}

ClockInterface* get_clock() { return active(); }

void restart_now_ms() {
  NowOrigin = active()->now_ms();
  NowOriginSet = true;
}

int get_now_ms() {
  if (!NowOriginSet) restart_now_ms();
  // The 64-bit difference is narrowed to int.
  return static_cast<int>(active()->now_ms() - NowOrigin);
}

void get_date_time(DateTime* out) {
  if (out) *out = active()->date_time();
}

void sleep_ms(int ms) { active()->sleep(ms); }

void reset_clock() {
  CurrentClock = nullptr;
  NowOrigin = 0;
  NowOriginSet = false;
}
