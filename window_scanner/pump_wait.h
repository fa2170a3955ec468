#pragma once
// Waits that keep a window responsive: on the UI thread a wait goes on
// handling events until its time is up; a worker thread has no events of
// its own, so there it is a plain sleep.
#include <chrono>
#include <cstdint>

namespace window_scanner {

// How PumpDelay(duration, unit) spends its time: `waits` waits of `each`.
// Unit 1 counts microseconds, every other unit milliseconds; units 2 to 5
// (seconds, minutes, hours, days) are made of 1000, 60000, 3600000 and
// 86400000 such waits, any other unit of as many waits as its value (none
// when negative). A negative duration waits no time.
struct WaitPlan {
  int64_t waits = 0;
  std::chrono::microseconds each{0};
};
WaitPlan PlanPumpDelay(int duration, int unit);

// The flag is not read; callers pass 1.
void PumpDelay(int duration, int unit, int flag);

// On the UI thread, handles waiting events; on a worker thread (which has
// no input queue) does nothing.
void PumpIfInput();

}  // namespace window_scanner
