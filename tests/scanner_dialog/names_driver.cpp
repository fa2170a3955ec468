// Preloaded into the real Lantrova program by the program-name test: it
// reports the caption and text of every message box and the file of the
// program's profile, then ends the program as a user would (OK on a box,
// Exit on the dialog).
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

void Report(const QString& line) {
  std::fprintf(stderr, "%s\n", line.toUtf8().constData());
  std::fflush(stderr);
}

void Drive() {
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      Report(QStringLiteral("box: %1 | %2").arg(box->windowTitle(), box->text()));
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
      return;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* exitButton = widget->findChild<QAbstractButton*>(QStringLiteral("1010"));
      if (exitButton == nullptr || !widget->isVisible()) continue;
      Report(QStringLiteral("profile: ") + QSettings().fileName());
      exitButton->click();
      return;
    }
  });
  timer->start(10);
}

}  // namespace

// Runs when the program constructs its application object.
Q_COREAPP_STARTUP_FUNCTION(Drive)
