// The new-version check's waits and its owned thread: a wait runs out or
// ends at the owner's stop; the owner's end joins a thread that waits.
#include "scanner_dialog/banner_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/host_discovery/scan_fakes.h"

using namespace scanner_dialog;

namespace {

constexpr uint32_t kHour = 3600 * 1000;

struct WaitCase {
  const char* name;
  uint32_t ms;
  enum { kNoStop, kStopBefore, kStopWhileWaiting } stop;
  bool result;
};

class WaitUnlessStoppedTest : public testing::TestWithParam<WaitCase> {};

TEST_P(WaitUnlessStoppedTest, RunsOutOrEndsAtTheStop) {
  const WaitCase& c = GetParam();
  std::stop_source source;
  if (c.stop == WaitCase::kStopBefore) source.request_stop();
  std::jthread stopper;
  if (c.stop == WaitCase::kStopWhileWaiting) stopper = std::jthread([&source] { source.request_stop(); });
  // An hour's wait that the stop does not end fails by the test's time-out.
  EXPECT_EQ(WaitUnlessStopped(c.ms, source.get_token()), c.result);
}

INSTANTIATE_TEST_SUITE_P(Waits, WaitUnlessStoppedTest,
                         testing::Values(WaitCase{"RunsOut", 1, WaitCase::kNoStop, true},
                                         WaitCase{"StoppedBefore", kHour, WaitCase::kStopBefore, false},
                                         WaitCase{"StoppedWhileWaiting", kHour, WaitCase::kStopWhileWaiting, false}),
                         [](const testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// The worker's end while its thread waits half an hour for the next check:
// the wait ends, the thread is joined before the end returns.
TEST(BannerWorkerTest, ItsEndStopsTheWaitAndJoinsTheThread) {
  std::atomic<int> checks{0};
  std::atomic<int> waits{0};
  std::atomic<bool> waiting{false};
  std::atomic<bool> returned{false};
  {
    BannerCollaborators with;
    with.check = [&checks](const char*) { return ++checks, 0; };
    BannerWorker worker(with, [&](uint32_t ms, std::stop_token stop) {
      if (++waits == 1) return true;  // the first check at once
      waiting = true;
      const bool goOn = WaitUnlessStopped(ms, stop);
      returned = true;
      return goOn;
    });
    ASSERT_TRUE(scanfake::WaitFor([&] { return waiting.load(); }));
  }
  EXPECT_TRUE(returned.load()) << "the worker ended before its thread";
  EXPECT_EQ(checks.load(), 1);
}

}  // namespace
