#include "scanner_dialog/banner_worker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace scanner_dialog {

namespace {

// BannerThread's clock: the given waits over the owner's stop.
class StoppableClock final : public BannerClock {
 public:
  StoppableClock(const BannerWorker::Wait& wait, std::stop_token stop) : wait_(wait), stop_(std::move(stop)) {}
  bool SleepMs(uint32_t ms) override { return wait_(ms, stop_); }

 private:
  const BannerWorker::Wait& wait_;
  std::stop_token stop_;
};

}  // namespace

bool WaitUnlessStopped(uint32_t ms, std::stop_token stop) {
  // The stop request notifies the condition variable (a stop callback that
  // wait_for registers), so the wait ends at once, not at its next tick.
  std::mutex mutex;
  std::condition_variable_any stopped;
  std::unique_lock lock(mutex);
  stopped.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
  return !stop.stop_requested();
}

BannerWorker::BannerWorker(BannerCollaborators with, Wait wait) {
  try {
    thread_ = std::jthread([with = std::move(with), wait = std::move(wait)](std::stop_token stop) mutable {
      StoppableClock clock(wait, std::move(stop));
      with.clock = &clock;
      BannerThread(with);
    });
  } catch (const std::system_error&) {
    // No thread, no check.
  }
}

BannerWorker::~BannerWorker() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

}  // namespace scanner_dialog
