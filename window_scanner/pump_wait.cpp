#include "window_scanner/pump_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <thread>

namespace window_scanner {

namespace {

// Only the UI thread of a running application has events to handle.
bool HasEvents() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void OneWait(std::chrono::microseconds duration) {
  if (!HasEvents()) {
    std::this_thread::sleep_for(duration);
    return;
  }
  // Events that arrive meanwhile are handled as they come; the timer is not
  // restarted by them, so the wait ends once its time is up.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration);
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(static_cast<int>(ms.count()));
  loop.exec();
}

}  // namespace

WaitPlan PlanPumpDelay(int duration, int unit) {
  WaitPlan plan;
  const int64_t amount = duration < 0 ? 0 : duration;
  if (unit == 1) {
    plan.waits = 1;
    plan.each = std::chrono::microseconds(amount);
    return plan;
  }
  plan.each = std::chrono::milliseconds(amount);
  switch (unit) {
    case 0: plan.waits = 1; break;
    case 2: plan.waits = 1000; break;
    case 3: plan.waits = 60000; break;
    case 4: plan.waits = 3600000; break;
    case 5: plan.waits = 86400000; break;
    default: plan.waits = unit < 0 ? 0 : unit; break;
  }
  return plan;
}

void PumpDelay(int duration, int unit, int /*flag*/) {
  const WaitPlan plan = PlanPumpDelay(duration, unit);
  for (int64_t i = 0; i < plan.waits; ++i) OneWait(plan.each);
}

void PumpIfInput() {
  if (HasEvents()) QCoreApplication::processEvents();
}

}  // namespace window_scanner
