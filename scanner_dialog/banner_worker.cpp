#include "scanner_dialog/banner_worker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace scanner_dialog {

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
      with.wait = [&wait, stop](uint32_t ms) { return wait(ms, stop); };
      BannerThread(with);
    });
  } catch (const std::system_error&) {
    // No thread, no check.
  }
}

}  // namespace scanner_dialog
