#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>

namespace host_discovery {

// Detached threads that their owner can wait for. An owner whose threads
// use it waits in its destructor until none of them is alive.
class WorkerThreads {
 public:
  WorkerThreads() = default;
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Runs work on a new thread; false when no thread could be started.
  bool Start(std::function<void()> work);

  // Blocks until every thread started here has returned from its work.
  void WaitUntilNoneAlive();

 private:
  void Ended();

  std::mutex mutex_;
  std::condition_variable changed_;
  int alive_ = 0;
};

}  // namespace host_discovery
