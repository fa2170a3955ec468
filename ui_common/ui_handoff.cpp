#include "ui_common/ui_handoff.h"

#include <QCoreApplication>
#include <QEvent>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace ui_common {

namespace {

QEvent::Type DrainEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// A worker waiting for its job.
struct Waiter {
  std::mutex mutex;
  std::condition_variable doneChanged;
  bool done = false;
  bool ran = false;

  void Finish(bool jobRan) {
    const std::lock_guard lock(mutex);
    done = true;
    ran = jobRan;
    doneChanged.notify_one();
  }
};

struct Pending {
  std::function<void()> job;
  Waiter* waiter = nullptr;  // null when nobody waits
};

class Courier;

}  // namespace

struct UiHandoff::Queue {
  std::thread::id uiThread;
  std::mutex mutex;
  std::deque<Pending> jobs;
  Courier* courier = nullptr;  // null once the owner is gone

  // Queues the job and wakes the UI thread; false when the owner is gone.
  bool Push(Pending pending);
  // On the UI thread: runs every waiting job, each once.
  void Drain();
  // On the UI thread, as the owner goes: no job runs any more.
  void Close();
};

namespace {

// Lives on the UI thread as a child of the owner; every event it gets
// drains the queue. It does not look into the event: the event is made on
// a worker thread, and only our own lock orders what crosses.
class Courier final : public QObject {
 public:
  Courier(QObject* owner, std::shared_ptr<UiHandoff::Queue> queue) : QObject(owner), queue_(std::move(queue)) {}
  ~Courier() override { queue_->Close(); }
  bool event(QEvent* event) override {
    queue_->Drain();
    return QObject::event(event);
  }

 private:
  std::shared_ptr<UiHandoff::Queue> queue_;
};

}  // namespace

bool UiHandoff::Queue::Push(Pending pending) {
  const std::lock_guard lock(mutex);
  if (courier == nullptr) return false;
  jobs.push_back(std::move(pending));
  // Posted under the lock, so the courier cannot go between the check and
  // the post (Close takes the lock first).
  QCoreApplication::postEvent(courier, new QEvent(DrainEventType()));
  return true;
}

void UiHandoff::Queue::Drain() {
  for (;;) {
    Pending pending;
    {
      const std::lock_guard lock(mutex);
      if (jobs.empty()) return;
      pending = std::move(jobs.front());
      jobs.pop_front();
    }
    pending.job();
    if (pending.waiter != nullptr) pending.waiter->Finish(true);
  }
}

void UiHandoff::Queue::Close() {
  std::deque<Pending> dropped;
  {
    const std::lock_guard lock(mutex);
    courier = nullptr;
    dropped.swap(jobs);
  }
  for (Pending& pending : dropped) {
    if (pending.waiter != nullptr) pending.waiter->Finish(false);
  }
}

UiHandoff::UiHandoff(QObject* owner) : queue_(std::make_shared<Queue>()) {
  queue_->uiThread = std::this_thread::get_id();
  queue_->courier = new Courier(owner, queue_);
}

bool UiHandoff::OnUiThread() const { return std::this_thread::get_id() == queue_->uiThread; }

bool UiHandoff::Run(const std::function<void()>& job) const {
  if (OnUiThread()) {
    job();
    return true;
  }
  Waiter waiter;
  if (!queue_->Push({job, &waiter})) return false;
  std::unique_lock lock(waiter.mutex);
  waiter.doneChanged.wait(lock, [&waiter] { return waiter.done; });
  return waiter.ran;
}

void UiHandoff::Post(std::function<void()> job) const { queue_->Push({std::move(job), nullptr}); }

void UiHandoff::Close() const { queue_->Close(); }

}  // namespace ui_common
