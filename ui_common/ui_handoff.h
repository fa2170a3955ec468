#pragma once
// The one way a worker thread reaches the widgets of a window: the work is
// handed to the UI thread, which runs it.
//
// - Queue: jobs wait in one queue of our own under a mutex and run on the
//   UI thread in the order they were handed over, waiting or not. So every
//   hand-over is ordered by our own locks, which ThreadSanitizer follows.
// - Wake-up: a posted event tells the UI thread to drain the queue. It
//   carries no data; the UI thread drains in any event loop, nested ones
//   (a message box, an event-handling wait) too.
// - Wait for completion: Run returns once the job has run. On the UI
//   thread a job runs at once: the UI thread must never wait for itself.
// - The window gone: the hand-off ends with the QObject that owns it (the
//   window), or earlier through Close. From then on queued jobs are dropped
//   unrun, waiting workers are released, and Run reports that the job did
//   not run, so no worker waits for ever on a window that is gone.
#include <QObject>
#include <functional>
#include <memory>

namespace ui_common {

class UiHandoff {
 public:
  // On the UI thread. The hand-off lives as long as `owner` does; copies
  // share it and may be kept by workers beyond it.
  explicit UiHandoff(QObject* owner);

  // Runs job on the UI thread and returns when it has run: true, or false
  // when the owner was gone before the job could run.
  bool Run(const std::function<void()>& job) const;
  // Queues job behind those handed over before and returns at once, also
  // on the UI thread (dropped when the owner is gone).
  void Post(std::function<void()> job) const;
  bool OnUiThread() const;
  // On the UI thread: ends the hand-off now, as the owner's end would. An
  // owner that must join its workers before it goes closes first, so that
  // none of them is left waiting for the thread that joins it.
  void Close() const;

  struct Queue;

 private:
  std::shared_ptr<Queue> queue_;
};

}  // namespace ui_common
