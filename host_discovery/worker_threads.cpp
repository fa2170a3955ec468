#include "host_discovery/worker_threads.h"

#include <system_error>
#include <thread>

namespace host_discovery {

WorkerThreads::~WorkerThreads() { WaitUntilNoneAlive(); }

bool WorkerThreads::Start(std::function<void()> work) {
  {
    // Counted before the thread exists, so that no wait can miss it.
    std::lock_guard lock(mutex_);
    ++alive_;
  }
  try {
    std::thread([this, work = std::move(work)] {
      work();
      Ended();
    }).detach();
  } catch (const std::system_error&) {
    Ended();
    return false;
  }
  return true;
}

void WorkerThreads::Ended() {
  // Notified under the lock: a waiter that owns this object can destroy it
  // only once this thread has let go of it.
  std::lock_guard lock(mutex_);
  --alive_;
  changed_.notify_all();
}

void WorkerThreads::WaitUntilNoneAlive() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return alive_ == 0; });
}

}  // namespace host_discovery
