#pragma once
// Helpers for the window program's widget tests.
#include <QApplication>
#include <QTest>
#include <chrono>
#include <functional>
#include <ostream>

// Lets GoogleTest show QString values as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace gui_test {

// Handles events until pred holds or the time is up; true when it held.
inline bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QTest::qWait(10);
  }
  return true;
}

}  // namespace gui_test
