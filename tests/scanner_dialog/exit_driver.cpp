// Preloaded into the real Lantrova program by the end-to-end test: drives the
// main dialog like a user. It types the range and level from
// LANTROVA_DRIVE_START, LANTROVA_DRIVE_END and LANTROVA_DRIVE_LEVEL, clicks
// Scan, and once the status line shows the scan dispatching clicks Exit.
// It reports what it did on stderr.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "scanner_dialog/control_ids.h"

using namespace scanner_dialog;

namespace {

enum class Step { kFindDialog, kWaitForDispatch, kDone };

QWidget* FindMainDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->findChild<QWidget*>(QString::number(kScanButtonId)) != nullptr) return widget;
  }
  return nullptr;
}

template <typename T>
T* ControlOf(QWidget* dialog, int id) {
  return dialog->findChild<T*>(QString::number(id));
}

void Drive() {
  auto* timer = new QTimer(QCoreApplication::instance());
  auto step = std::make_shared<Step>(Step::kFindDialog);
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    QWidget* dialog = FindMainDialog();
    if (dialog == nullptr || !dialog->isVisible()) return;
    if (*step == Step::kFindDialog) {
      ControlOf<QLineEdit>(dialog, kSpeedEditId)->setText(qEnvironmentVariable("LANTROVA_DRIVE_LEVEL", QStringLiteral("1")));
      ControlOf<QLineEdit>(dialog, kStartEditId)->setText(qEnvironmentVariable("LANTROVA_DRIVE_START"));
      ControlOf<QLineEdit>(dialog, kEndEditId)->setText(qEnvironmentVariable("LANTROVA_DRIVE_END"));
      std::fprintf(stderr, "driver: scan %s - %s\n", qPrintable(ControlOf<QLineEdit>(dialog, kStartEditId)->text()),
                   qPrintable(ControlOf<QLineEdit>(dialog, kEndEditId)->text()));
      ControlOf<QAbstractButton>(dialog, kScanButtonId)->click();
      *step = Step::kWaitForDispatch;
      return;
    }
    if (*step == Step::kWaitForDispatch) {
      const QString status = ControlOf<QLabel>(dialog, kStatusTextId)->text();
      if (!status.startsWith(QStringLiteral("L[")) && !status.startsWith(QStringLiteral("O["))) return;
      *step = Step::kDone;
      timer->stop();
      std::fprintf(stderr, "driver: exit while \"%s\"\n", qPrintable(status));
      std::fflush(stderr);
      ControlOf<QAbstractButton>(dialog, kExitButtonId)->click();
    }
  });
  timer->start(10);
}

}  // namespace

// Runs when the program constructs its application object.
Q_COREAPP_STARTUP_FUNCTION(Drive)
