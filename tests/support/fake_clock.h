#pragma once
// A clock for core tests: time moves only when the test (or a sleep) moves it.
#include <vector>

#include "platform/clock.h"

class TestClock : public ClockInterface {
 public:
  int64_t now = 0;
  std::vector<int> sleeps;
  int64_t per_query = 0;  // time that passes after every reading
  int64_t now_ms() override {
    int64_t t = now;
    now += per_query;
    return t;
  }
  DateTime date_time() override {
    DateTime d;
    d.year = 2026;
    d.month = 1;
    d.day = 2;
    d.hour = 3;
    d.minute = 4;
    d.second = 5;
    return d;
  }
  void sleep(int ms) override {
    if (ms > 0) {
      sleeps.push_back(ms);
      now += ms;
    }
  }
};
