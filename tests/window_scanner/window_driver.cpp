// Preloaded into the real Lantrova005 by its program tests: drives the window
// like a user. LANTROVA005_DRIVE chooses what it does:
//   close-during-scan  clicks 扫描 and, once the progress bar has moved but
//                      the scan has not finished, closes the window;
//   report-status      sets the range to LANTROVA005_DRIVE_FIRST ..
//                      LANTROVA005_DRIVE_LAST, clicks 扫描, waits for the scan
//                      to end, prints the status line and the number of
//                      result rows on stdout and closes the window.
// It tells what it did on stderr.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

enum class Step { kStart, kScanning, kDone };

QWidget* FindScanWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->findChild<QWidget*>(QString::fromUtf8("按钮1")) != nullptr) return widget;
  }
  return nullptr;
}

template <typename T>
T* Control(QWidget* window, const char* name) {
  return window->findChild<T*>(QString::fromUtf8(name));
}

void Drive() {
  const QString mode = qEnvironmentVariable("LANTROVA005_DRIVE");
  auto* timer = new QTimer(QCoreApplication::instance());
  auto step = std::make_shared<Step>(Step::kStart);
  QObject::connect(timer, &QTimer::timeout, [timer, step, mode] {
    QWidget* window = FindScanWindow();
    if (window == nullptr || !window->isVisible()) return;
    auto* scan = Control<QAbstractButton>(window, "按钮1");
    auto* bar = Control<QProgressBar>(window, "进度条1");
    if (*step == Step::kStart) {
      if (mode == QStringLiteral("report-status")) {
        Control<QLineEdit>(window, "编辑框4")->setText(qEnvironmentVariable("LANTROVA005_DRIVE_FIRST"));
        Control<QLineEdit>(window, "编辑框5")->setText(qEnvironmentVariable("LANTROVA005_DRIVE_LAST"));
      }
      std::fprintf(stderr, "driver: scan %s\n", qPrintable(mode));
      scan->click();
      *step = Step::kScanning;
      return;
    }
    if (*step != Step::kScanning) return;
    if (mode == QStringLiteral("close-during-scan")) {
      if (bar->value() == 0 || scan->isEnabled()) return;
      *step = Step::kDone;
      timer->stop();
      std::fprintf(stderr, "driver: close at progress %d of %d\n", bar->value(), bar->maximum());
      std::fflush(stderr);
      window->close();
      return;
    }
    if (!scan->isEnabled()) return;
    *step = Step::kDone;
    timer->stop();
    std::printf("status=%s\nrows=%d\n", qPrintable(Control<QLabel>(window, "标签4")->text()),
                Control<QTableWidget>(window, "高级表格1")->rowCount() - 1);
    std::fflush(stdout);
    window->close();
  });
  timer->start(10);
}

}  // namespace

// Runs when the program constructs its application object.
Q_COREAPP_STARTUP_FUNCTION(Drive)
