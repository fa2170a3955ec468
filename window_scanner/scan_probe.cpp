// The scan: one probe thread per value of the fourth octet, started 15 ms
// apart while the window keeps handling events; each probe writes its row
// and steps the progress bar under the results lock.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <limits>
#include <system_error>
#include <thread>

#include "window_scanner/pump_wait.h"
#include "window_scanner/scan_window.h"
#include "window_scanner/window_logic.h"
#include "window_scanner/window_texts.h"

namespace window_scanner {

namespace {

std::atomic<int> runningProbes{0};

// Counts a probe thread from before its start until its last act.
struct ProbeCount {
  ProbeCount() { runningProbes.fetch_add(1); }
  ~ProbeCount() { runningProbes.fetch_sub(1); }
  ProbeCount(const ProbeCount&) = delete;
  ProbeCount& operator=(const ProbeCount&) = delete;
};

QTableWidgetItem* CellItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

int RunningProbeCount() { return runningProbes.load(); }

void ScanWindow::StartScan() {
  // The scan button is disabled while a scan runs; a call made anyway must
  // not reset the grid under the probes of the running scan.
  if (scanRunning_) return;
  scanButton_->setEnabled(false);
  scanStatus_ = QString::fromUtf8(kScanStartText);
  statusLabel_->setText(scanStatus_);
  auto run = std::make_shared<ScanRun>();
  run->startTime = CurrentTime();
  ResetGrid();
  const int first = TruncateToInt(TextToNumber(firstValueEdit_->text()));
  const int last = TruncateToInt(TextToNumber(lastValueEdit_->text()));
  run->total = last >= first ? int64_t{last} - first + 1 : 0;
  // The bar spans the scan's own size, so that every range ends exactly
  // once, when its last probe has stepped the bar.
  progress_->setRange(0, run->total > 0 ? static_cast<int>(std::min<int64_t>(
                                              run->total, std::numeric_limits<int>::max()))
                                        : kProgressDefaultMax);
  progress_->setValue(0);
  scanRunning_ = true;
  if (run->total == 0) {
    FinishScan(*run);
    return;
  }
  for (int64_t value = first; value <= last; ++value) {
    if (closing_) break;
    StartProbe(run, static_cast<int>(value));
    PumpDelay(shared_->pacing.probeStartSpacingMs, 0, 1);
    QCoreApplication::processEvents();
  }
}

void ScanWindow::StartProbe(const std::shared_ptr<ScanRun>& run, int value) {
  try {
    std::thread(ProbeHost, shared_, run, value).detach();
  } catch (const std::system_error&) {
    // A probe that cannot start still counts toward the end of the scan.
    StepProgress(*run);
  }
}

void ScanWindow::AppendRow(const QString& address, const QString& mac, const QString& hostName,
                           const QString& maker, uint32_t replyTimeMs) {
  const QString own = ownAddressEdit_->text();
  const int row = grid_->rowCount();
  grid_->insertRow(row);
  grid_->setItem(row, kTypeColumn, CellItem(RowTypeText(address, own, row)));
  grid_->setItem(row, kIpColumn, CellItem(address));
  grid_->setItem(row, kMacColumn, CellItem(mac));
  grid_->setItem(row, kHostNameColumn, CellItem(hostName));
  grid_->setItem(row, kMakerColumn, CellItem(maker));
  grid_->setItem(row, kReplyTimeColumn, CellItem(QString::number(replyTimeMs)));
}

void ScanWindow::StepProgress(ScanRun& run, bool noEchoSocket) {
  progress_->setValue(std::min(progress_->value() + 1, progress_->maximum()));
  run.noEchoSocket += noEchoSocket;
  if (++run.stepped == run.total) FinishScan(run);
}

void ScanWindow::FinishScan(ScanRun& run) {
  scanRunning_ = false;
  scanButton_->setEnabled(true);
  // The header row and at least two hosts.
  if (grid_->rowCount() > 2) saveButton_->setEnabled(true);
  // The scan's own text, whatever a save wrote in between. A scan whose
  // probes could not open an ICMP socket says so in place of the start text,
  // rather than end as if nobody had answered.
  const qint64 seconds = run.startTime.secsTo(CurrentTime());
  const QString text = run.noEchoSocket > 0 ? NoEchoSocketText(run.noEchoSocket)
                                            : QString::fromUtf8(kScanStartText);
  scanStatus_ = CompletionText(text, seconds);
  statusLabel_->setText(scanStatus_);
}

void ProbeHost(std::shared_ptr<ScanShared> shared, std::shared_ptr<ScanRun> run, int value) {
  const ProbeCount counted;
  // Texts cross between threads as std::string only: the QStrings of the
  // controls are made and freed on the UI thread.
  std::optional<std::array<std::string, 3>> octets;
  shared->ui.Run([&] {
    if (shared->window == nullptr) return;
    const std::array<QString, 3> texts = shared->window->OctetTexts();
    octets = {texts[0].toStdString(), texts[1].toStdString(), texts[2].toStdString()};
  });
  if (!octets) return;
  std::string address =
      (*octets)[0] + '.' + (*octets)[1] + '.' + (*octets)[2] + '.' + std::to_string(value);

  const ProbeServices& net = shared->net;
  const std::string payload(kEchoPayloadSpaces, ' ');
  platform::EchoReply reply{};
  int result = 0;
  for (int attempt = 1; attempt <= kEchoAttempts; ++attempt) {
    result = PingHost(net, address, payload, reply, shared->pacing.echoTimeoutMs, true);
    if (result <= 0) break;
    PumpDelay(shared->pacing.echoRetryPauseMs, 0, 1);
  }
  std::string mac;
  if (result == 0) mac = QueryMac(net, address);

  if (shared->closed.load()) return;
  const std::lock_guard<std::mutex> lock(shared->resultsLock);
  if (result == 0) {
    std::string maker;
    std::string hostName;
    const std::ptrdiff_t match = FindVendor(shared->vendors, mac);
    if (match >= 0) {
      maker = shared->vendors.names[static_cast<std::size_t>(match)];
      if (HasPcMakerMarker(maker)) hostName = IpToHostName(net, address);
    }
    const uint32_t replyTime = reply.roundTripTimeMs;
    shared->ui.Run([&] {
      if (shared->window != nullptr)
        shared->window->AppendRow(QString::fromStdString(address), QString::fromStdString(mac),
                                  QString::fromStdString(hostName), QString::fromStdString(maker),
                                  replyTime);
    });
  }
  shared->ui.Run([&] {
    if (shared->window != nullptr) shared->window->StepProgress(*run, result == kNoEchoSocket);
  });
}

}  // namespace window_scanner
