// Scan and Stop: the dialog's side of the scan engine.
#include <QObject>

#include "host_discovery/host_probe.h"
#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_engine.h"
#include "host_discovery/scan_state.h"
#include "scanner_dialog/dialog_scan_port.h"
#include "scanner_dialog/main_dialog.h"
#include "scanner_dialog/result_filter.h"

using namespace host_discovery;

namespace {

// The engine of one dialog and what it works with, kept as a child of the
// dialog so that it lives as long as the dialog. The dialog must not be
// destroyed while a scan runs (the process ends through OnExitApp instead).
class ScanWiring : public QObject {
 public:
  explicit ScanWiring(CMACDlg* dialog)
      : QObject(dialog),
        port(dialog),
        launcher(ProbeEnvironment{&scanState, &NetworkHostQueries(), &port}),
        engine(ScanCollaborators{&scanState, &localInterfaces, &port, &launcher, &SystemNeighbourTable(),
                                 &SystemScanClock()}) {
    setObjectName(QString::fromLatin1(kName));
  }

  static constexpr const char* kName = "scanEngine";
  DialogScanPort port;
  ThreadProbeLauncher launcher;
  ScanEngine engine;
};

ScanWiring* FindWiring(const CMACDlg* dialog) {
  return static_cast<ScanWiring*>(
      dialog->findChild<QObject*>(QString::fromLatin1(ScanWiring::kName), Qt::FindDirectChildrenOnly));
}

ScanWiring& WiringOf(CMACDlg* dialog) {
  ScanWiring* wiring = FindWiring(dialog);
  return wiring != nullptr ? *wiring : *new ScanWiring(dialog);
}

}  // namespace

void CMACDlg::OnScan() {
  UpdateData(true);
  // The new rows join the filter's copy at the next filter edit, not before.
  resultFilterCache.cacheBuilt = 0;
  WiringOf(this).engine.OnScan(startAddressText.toStdString(), endAddressText.toStdString(), speedLevelText.toStdString());
}

void CMACDlg::OnStop() { WiringOf(this).engine.OnStop(); }

// Called by OnExitApp before the process ends, once the probes have ended:
// the static ARP entries that a running scan flushed are put back.
void CMACDlg::RestoreScanArpEntriesBeforeExit() {
  if (ScanWiring* wiring = FindWiring(this)) wiring->engine.RestoreArpEntriesBeforeExit();
}
