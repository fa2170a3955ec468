#include "window_scanner/run_time.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>

#include "platform/adapters.h"

namespace window_scanner {

std::vector<AdapterRecord> ListAdapters() {
  std::vector<AdapterRecord> records;
  for (const platform::Adapter& adapter : platform::ListAdapters()) {
    AdapterRecord record;
    if (!adapter.addresses.empty()) record.ipText = adapter.addresses.front().ipText;
    record.gatewayText = adapter.gatewayText;
    records.push_back(std::move(record));
  }
  return records;
}

QString WithTrailingSeparator(const QString& directory) {
  const QString separator = QDir::separator();
  return directory.endsWith(separator) ? directory : directory + separator;
}

QString GetProgramDirectory() {
  return WithTrailingSeparator(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

QStringList SplitText(const QString& text, const QString& separator) {
  return text.split(separator, Qt::KeepEmptyParts);
}

std::string TrimBothEnds(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

double TextToNumber(const QString& text) {
  // Reads the longest leading part that forms a decimal number.
  const QString s = text.trimmed();
  qsizetype i = 0;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
  const qsizetype digitsStart = i;
  while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) ++i;
  bool anyDigit = i > digitsStart;
  if (i < s.size() && s[i] == u'.') {
    qsizetype j = i + 1;
    while (j < s.size() && s[j].isDigit() && s[j].unicode() < 128) ++j;
    if (j > i + 1) anyDigit = true;
    if (anyDigit) i = j;
  }
  if (!anyDigit) return 0.0;
  bool ok = false;
  const double value = s.left(i).toDouble(&ok);
  return ok ? value : 0.0;
}

int TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  if (value <= lo) return std::numeric_limits<int>::min();
  if (value >= hi) return std::numeric_limits<int>::max();
  return static_cast<int>(std::trunc(value));
}

QString TimeToText(const QDateTime& time, TimePart part) {
  return part == TimePart::Date ? time.toString(QStringLiteral("yyyy年MM月dd日"))
                                : time.toString(QStringLiteral("HH时mm分ss秒"));
}

QDateTime CurrentTime() { return QDateTime::currentDateTime(); }

namespace detail {

namespace {

struct UiJob {
  const std::function<void()>* run;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
};

// Jobs that workers have handed to the UI thread, oldest first. A worker
// wakes the UI thread by writing to an event counter that the UI thread's
// event loop watches, so no Qt object is touched off the UI thread.
struct UiJobQueue {
  std::mutex mutex;
  std::deque<UiJob*> jobs;
  int wakeFd = -1;                      // set on the UI thread before any worker asks
  QPointer<QSocketNotifier> notifier;   // UI thread only
};

UiJobQueue& Queue() {
  static UiJobQueue queue;
  return queue;
}

// On the UI thread: runs every job waiting, each once.
void RunWaitingJobs() {
  for (;;) {
    UiJob* job = nullptr;
    {
      const std::lock_guard<std::mutex> lock(Queue().mutex);
      if (Queue().jobs.empty()) return;
      job = Queue().jobs.front();
      Queue().jobs.pop_front();
    }
    (*job->run)();
    const std::lock_guard<std::mutex> lock(job->mutex);
    job->done = true;
    job->finished.notify_one();
  }
}

}  // namespace

bool OnUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

void PrepareUiJobs() {
  UiJobQueue& queue = Queue();
  if (queue.notifier != nullptr || QCoreApplication::instance() == nullptr) return;
  int fd = -1;
  {
    const std::lock_guard<std::mutex> lock(queue.mutex);
    if (queue.wakeFd < 0) queue.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    fd = queue.wakeFd;
  }
  if (fd < 0) return;
  queue.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(queue.notifier.data(), &QSocketNotifier::activated, [fd] {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
    RunWaitingJobs();
  });
}

void RunJobOnUiThread(const std::function<void()>& run) {
  UiJob job;
  job.run = &run;
  int wakeFd = -1;
  {
    const std::lock_guard<std::mutex> lock(Queue().mutex);
    Queue().jobs.push_back(&job);
    wakeFd = Queue().wakeFd;
  }
  const uint64_t one = 1;
  if (wakeFd < 0 || ::write(wakeFd, &one, sizeof one) != sizeof one)
    QMetaObject::invokeMethod(QCoreApplication::instance(), &RunWaitingJobs, Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(job.mutex);
  job.finished.wait(lock, [&job] { return job.done; });
}

}  // namespace detail

}  // namespace window_scanner
