/*
 * Tests the clock layer: an installed ClockInterface drives get_now_ms, sleep_ms and
 * get_date_time, with get_now_ms counting from the install or from restart_now_ms, and
 * set_clock(nullptr) brings back system_clock. The second test checks the system clock for rising
 * milliseconds and a plausible local date.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

// A clock that moves only when told to.
class StepClock final : public ClockInterface {
 public:
  // Starts at 5000, not 0, so the first read showing 0 proves times count from the install.
  int64_t now = 5000;
  int sleeps = 0;
  int64_t now_ms() override { return now; }
  DateTime date_time() override {
    DateTime d;
    d.year = 2026;
    d.month = 12;
    d.day = 24;
    d.hour = 23;
    d.minute = 59;
    d.second = 58;
    return d;
  }
  void sleep(int ms) override {
    ++sleeps;
    // Zero or negative requests leave the time where it is.
    if (ms > 0) now += ms;
  }
};

TEST(Clock, InstalledClockDrivesEveryTimeCall) {
  StepClock fake;
  set_clock(&fake);
  EXPECT_EQ(get_clock(), &fake);
  EXPECT_EQ(get_now_ms(), 0);  // counts from the moment the clock was installed
  sleep_ms(16);
  EXPECT_EQ(get_now_ms(), 16);
  fake.now += 1000;
  EXPECT_EQ(get_now_ms(), 1016);
  restart_now_ms();
  EXPECT_EQ(get_now_ms(), 0);
  DateTime d;
  get_date_time(&d);
  EXPECT_EQ(d.year, 2026);
  // 23:59:58 on day 24 gives 24 * 86400 + 86398 seconds.
  EXPECT_EQ(d.day * 86400 + d.hour * 3600 + d.minute * 60 + d.second, 24 * 86400 + 86398);
  get_date_time(nullptr);
  set_clock(nullptr);
  EXPECT_EQ(get_clock(), system_clock());
  // Only the sleep_ms(16) call reached the fake.
  EXPECT_EQ(fake.sleeps, 1);
}

TEST(Clock, SystemClockIsMonotonicAndGivesALocalDate) {
  set_clock(nullptr);
  int a = get_now_ms();
  sleep_ms(2);
  int b = get_now_ms();
  EXPECT_GE(a, 0);
  EXPECT_GE(b, a + 2);
  DateTime d;
  get_date_time(&d);
  EXPECT_GE(d.year, 2020);
  EXPECT_GE(d.month, 1);
  EXPECT_LE(d.month, 12);
  EXPECT_GE(d.day, 1);
  EXPECT_LE(d.day, 31);
  EXPECT_LE(d.hour, 23);
  EXPECT_LE(d.minute, 59);
  sleep_ms(0);
  sleep_ms(-5);
}

}  // namespace
