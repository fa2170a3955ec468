// Lantrova005's scan of a lab /24 side by side with fping (and nmap's ping
// scan): wall time and hosts found. Runs only inside a lab namespace
// (bench/window_scan_bench.sh brings the lab up and starts it there). A
// reference tool that fails is printed as FAILED with its exit status and
// error output, and the benchmark ends with 1.
//
//   window_scan_bench [--helper PATH] [SCREENSHOT.png [ABOUT_SCREENSHOT.png]]
//
// With --helper, every echo and ARP request goes through the network helper
// at PATH, as for a user of the group lantrova.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/network/net_helper_client.h"
#include "platform/network/net_means.h"
#include "window_scanner/scan_window.h"
#include "window_scanner/window_texts.h"

namespace {

using window_scanner::ScanWindow;

constexpr const char* kNet = "198.18.1";  // the lab's first LAN

// The benchmark pings a whole /24: make sure that /24 is the lab's.
bool InsideLab() {
  if (qEnvironmentVariableIsEmpty("NETLAB_NAME")) return false;
  for (const auto& adapter : window_scanner::ListAdapters()) {
    const uint32_t a = ntohl(inet_addr(adapter.ipText.c_str()));
    if ((a & 0xFFFE0000u) == 0xC6120000u) return true;  // 198.18.0.0/15
  }
  return false;
}

struct Outcome {
  double seconds = 0;
  std::set<std::string> hosts;
  std::string failure;  // why nothing was measured; empty after a good run
  std::string errors;   // the failed tool's error output
};

// A reference tool's run; one that does not start, times out, crashes or
// ends with a status above `highestGood` is a failure with its error output.
Outcome RunTool(const QString& program, const QStringList& args, int highestGood) {
  QElapsedTimer timer;
  timer.start();
  QProcess process;
  process.start(program, args);
  const bool finished = process.waitForFinished(120000);
  Outcome outcome;
  outcome.seconds = timer.elapsed() / 1000.0;
  if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() > highestGood) {
    if (process.error() == QProcess::FailedToStart) {
      outcome.failure = "not started: " + process.errorString().toStdString();
    } else if (!finished) {
      process.kill();
      process.waitForFinished();
      outcome.failure = "timed out";
    } else if (process.exitStatus() != QProcess::NormalExit) {
      outcome.failure = "crashed";
    } else {
      outcome.failure = "exit status " + std::to_string(process.exitCode());
    }
    outcome.errors = process.readAllStandardError().toStdString();
    return outcome;
  }
  for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
    const QByteArray t = line.trimmed();
    if (program == "nmap") {
      const QByteArray mark = "Nmap scan report for ";
      if (t.startsWith(mark)) outcome.hosts.insert(t.mid(mark.size()).toStdString());
    } else if (!t.isEmpty()) {
      outcome.hosts.insert(t.toStdString());
    }
  }
  return outcome;
}

Outcome RunWindowScan(const QString& screenshot, const QString& aboutShot) {
  ScanWindow window;
  window.show();
  const char* texts[] = {"198", "18", "1", "1", "254"};
  for (int i = 0; i < 5; ++i)
    window.findChild<QLineEdit*>(QString::fromUtf8("编辑框") + QString::number(i + 1))
        ->setText(texts[i]);
  auto* scan = window.findChild<QPushButton*>(QString::fromUtf8("按钮1"));
  auto* grid = window.findChild<QTableWidget*>(QString::fromUtf8("高级表格1"));
  QElapsedTimer timer;
  timer.start();
  QTest::mouseClick(scan, Qt::LeftButton);
  while (!scan->isEnabled()) QTest::qWait(1);
  Outcome outcome;
  outcome.seconds = timer.elapsed() / 1000.0;
  for (int row = 1; row < grid->rowCount(); ++row)
    outcome.hosts.insert(grid->item(row, 1)->text().toStdString());
  if (!screenshot.isEmpty()) window.grab().save(screenshot);
  if (!aboutShot.isEmpty()) {
    QTest::mouseClick(window.findChild<QPushButton*>(QString::fromUtf8("按钮2")), Qt::LeftButton);
    window.grab().save(aboutShot);
  }
  while (window_scanner::RunningProbeCount() > 0) QTest::qWait(10);
  return outcome;
}

void Print(const char* tool, const Outcome& o, const Outcome& reference) {
  if (!o.failure.empty()) {
    std::printf("%-26s FAILED (%s), its error output:\n", tool, o.failure.c_str());
    for (const QByteArray& line : QByteArray::fromStdString(o.errors).trimmed().split('\n'))
      std::printf("    %s\n", line.constData());
    return;
  }
  if (!reference.failure.empty()) {
    std::printf("%-26s %8.2f s %6zu hosts   missing vs fping: - (fping failed)\n", tool, o.seconds, o.hosts.size());
    return;
  }
  int missed = 0;
  for (const auto& h : reference.hosts) missed += o.hosts.count(h) == 0;
  std::printf("%-26s %8.2f s %6zu hosts   missing vs fping: %d\n", tool, o.seconds, o.hosts.size(),
              missed);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (!InsideLab()) {
    std::fprintf(stderr, "window_scan_bench: runs only inside a lab namespace (see window_scan_bench.sh)\n");
    return 2;
  }
  if (argc > 2 && std::strcmp(argv[1], "--helper") == 0) {
    auto connection = platform::NetHelperConnection::Start(argv[2]);
    if (connection == nullptr) {
      std::fprintf(stderr, "the network helper at %s did not start\n", argv[2]);
      return 1;
    }
    platform::detail::UseNetHelper(std::move(connection));
    argv += 2;
    argc -= 2;
  }
  const QString range = QStringLiteral("%1.1-254").arg(kNet);
  const Outcome ours = RunWindowScan(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(),
                                     argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
  // fping ends with 1 when some address did not answer, as most do here.
  const Outcome fping = RunTool("fping", {"-a", "-q", "-g", QStringLiteral("%1.1").arg(kNet),
                                          QStringLiteral("%1.254").arg(kNet)}, 1);
  const Outcome nmap = RunTool("nmap", {"-sn", "-n", range}, 0);
  using namespace window_scanner;
  // What the scan's own design costs: the spaced starts, then the last
  // start's probe when its address is silent (two echoes, two pauses).
  const double designSeconds =
      (254 * kProbeStartSpacingMs + kEchoAttempts * (kEchoTimeoutMs + kEchoRetryPauseMs)) / 1000.0;
  std::printf("scan of %s.1-254\n", kNet);
  Print("Lantrova005", ours, fping);
  Print("fping -a -g", fping, fping);
  Print("nmap -sn -n", nmap, fping);
  std::printf("design bound for Lantrova005: %.2f s (%s)\n", designSeconds,
              ours.seconds <= designSeconds * 1.05 ? "within" : "slower");
  return fping.failure.empty() && nmap.failure.empty() ? 0 : 1;
}
