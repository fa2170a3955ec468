#pragma once
// The new-version check's thread with an owner: the dialog's workers hold
// it, and when they go it is stopped and joined, so that it never outlives
// the dialog whose port it uses.
//
// Stop: the owner's end requests stop; a wait in progress (the first 3 s,
// the 30 minutes between checks) ends at once and the thread returns. A
// check under way is not cut short: it ends within its fetch's own limits
// (platform/desktop/http_get.h, kSmallFileLimits), after which the thread sees the
// stop. A question that waits for the UI thread must be released before the
// owner goes: the dialog closes its port first.
#include <cstdint>
#include <functional>
#include <stop_token>
#include <thread>

#include "scanner_dialog/banner_check.h"

namespace scanner_dialog {

// A real wait: true after ms, false as soon as stop is requested.
bool WaitUnlessStopped(uint32_t ms, std::stop_token stop);

class BannerWorker {
 public:
  using Wait = std::function<bool(uint32_t ms, std::stop_token stop)>;

  // Starts BannerThread(with) on a thread of its own, its waits through
  // wait (with.wait is replaced), which must return false as soon as stop
  // is requested (WaitUnlessStopped does). When no thread can be started, there is
  // no check; the program works on without it.
  BannerWorker(BannerCollaborators with, Wait wait);
  // Its end requests stop and joins the thread (std::jthread's own end).
  BannerWorker(const BannerWorker&) = delete;
  BannerWorker& operator=(const BannerWorker&) = delete;

 private:
  std::jthread thread_;
};

}  // namespace scanner_dialog
