// Preloaded into a real program that the unprivileged lab test runs as an
// ordinary user: it writes to the file named by LANTROVA_DRIVE_REPORT what
// the program shows and holds, and drives it like a user.
// - Lantrova005 (its label "标签4" exists): the status line at start, then it
//   closes the window.
// - Lantrova: the status line at start; then it types the range and level
//   from LANTROVA_DRIVE_START, _END and _LEVEL, clicks Scan, closes the
//   completion box, writes every result row and the final status; with
//   LANTROVA_DRIVE_STATIC=1 it then clicks "生成静态列表" and writes its box
//   and status; then it clicks Exit. Without LANTROVA_DRIVE_START it clicks
//   Exit right after the status line.
// Both: the process's capability sets as /proc/self/status shows them, and
// the permitted set of the network helper it started, if any (the first
// child of its main thread, which starts the helper before anything else).
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QTextStream>
#include <QTimer>
#include <memory>

namespace {

enum class Step { kStart, kScanning, kStaticList, kDone };

QWidget* TopLevelWith(const QString& childName) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->findChild<QWidget*>(childName) != nullptr) return widget;
  }
  return nullptr;
}

QMessageBox* OpenBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}

void Report(const QString& line) {
  QFile file(qEnvironmentVariable("LANTROVA_DRIVE_REPORT"));
  if (!file.open(QIODevice::Append | QIODevice::Text)) return;
  QTextStream(&file) << line << "\n";
}

// The lines "CapEff:" and "CapPrm:" of a process's status, each under
// `prefix`.
void ReportCapabilitiesOf(const QString& process, const QString& prefix) {
  QFile status(QStringLiteral("/proc/%1/status").arg(process));
  if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("CapEff:") || line.startsWith("CapPrm:")) Report(prefix + QString::fromLatin1(line.simplified()));
  }
}

void ReportCapabilities() {
  ReportCapabilitiesOf(QStringLiteral("self"), QString());
  const QString self = QString::number(QCoreApplication::applicationPid());
  QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(self));
  if (!children.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  const QList<QByteArray> pids = children.readAll().simplified().split(' ');
  if (!pids.isEmpty() && !pids.first().isEmpty()) {
    ReportCapabilitiesOf(QString::fromLatin1(pids.first()), QStringLiteral("HELPER "));
  }
}

template <typename T>
T* Control(QWidget* window, const QString& name) {
  return window->findChild<T*>(name);
}

void Drive() {
  auto* timer = new QTimer(QCoreApplication::instance());
  auto step = std::make_shared<Step>(Step::kStart);
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    if (QWidget* window = TopLevelWith(QStringLiteral("标签4"))) {
      Report(QStringLiteral("NOTICE ") + Control<QLabel>(window, QStringLiteral("标签4"))->text());
      ReportCapabilities();
      timer->stop();
      window->close();
      return;
    }
    QWidget* dialog = TopLevelWith(QStringLiteral("1000"));
    if (dialog == nullptr) return;
    if (*step == Step::kStart) {
      Report(QStringLiteral("NOTICE ") + Control<QLabel>(dialog, QStringLiteral("1022"))->text());
      ReportCapabilities();
      if (qEnvironmentVariable("LANTROVA_DRIVE_START").isEmpty()) {
        *step = Step::kDone;
        timer->stop();
        Control<QAbstractButton>(dialog, QStringLiteral("1010"))->click();
        return;
      }
      Control<QLineEdit>(dialog, QStringLiteral("1027"))->setText(qEnvironmentVariable("LANTROVA_DRIVE_LEVEL"));
      Control<QLineEdit>(dialog, QStringLiteral("1007"))->setText(qEnvironmentVariable("LANTROVA_DRIVE_START"));
      Control<QLineEdit>(dialog, QStringLiteral("1013"))->setText(qEnvironmentVariable("LANTROVA_DRIVE_END"));
      Control<QAbstractButton>(dialog, QStringLiteral("1000"))->click();
      *step = Step::kScanning;
      return;
    }
    if (*step == Step::kStaticList) {
      if (QMessageBox* box = OpenBox()) {
        Report(QStringLiteral("STATICBOX ") + box->text());
        box->accept();
        return;
      }
      const QString status = Control<QLabel>(dialog, QStringLiteral("1022"))->text();
      if (!Control<QAbstractButton>(dialog, QStringLiteral("1079"))->isEnabled() ||
          !status.startsWith(QStringLiteral("ARP静态列表")))
        return;
      Report(QStringLiteral("STATICSTATUS ") + status);
      *step = Step::kDone;
      timer->stop();
      Control<QAbstractButton>(dialog, QStringLiteral("1010"))->click();
      return;
    }
    if (*step != Step::kScanning) return;
    if (QMessageBox* box = OpenBox()) {
      Report(QStringLiteral("BOX ") + box->text());
      box->accept();  // the scan thread goes on once the box is closed
      return;
    }
    const QString status = Control<QLabel>(dialog, QStringLiteral("1022"))->text();
    if (!Control<QAbstractButton>(dialog, QStringLiteral("1000"))->isEnabled() || !status.startsWith(QStringLiteral("扫描")))
      return;
    auto* list = Control<QTableWidget>(dialog, QStringLiteral("1015"));
    for (int row = 0; row < list->rowCount(); ++row) {
      QStringList cells;
      for (int column = 0; column < list->columnCount(); ++column) {
        const QTableWidgetItem* item = list->item(row, column);
        cells << (item != nullptr ? item->text() : QString());
      }
      Report(QStringLiteral("ROW ") + cells.join(QLatin1Char('|')));
    }
    Report(QStringLiteral("STATUS ") + status);
    if (qEnvironmentVariable("LANTROVA_DRIVE_STATIC") == QStringLiteral("1")) {
      *step = Step::kStaticList;
      Control<QAbstractButton>(dialog, QStringLiteral("1079"))->click();
      return;
    }
    *step = Step::kDone;
    timer->stop();
    Control<QAbstractButton>(dialog, QStringLiteral("1010"))->click();
  });
  timer->start(20);
}

}  // namespace

// Runs when the program constructs its application object.
Q_COREAPP_STARTUP_FUNCTION(Drive)
