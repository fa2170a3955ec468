// Scan and Stop: the dialog's side of the scan engine.
#include "scanner_dialog/dialog_workers.h"
#include "scanner_dialog/main_dialog.h"
#include "scanner_dialog/result_filter.h"

using namespace host_discovery;

namespace scanner_dialog {

void CMACDlg::OnScan() {
  UpdateData(true);
  // The new rows join the filter's copy at the next filter edit, not before.
  resultFilterCache.cacheBuilt = 0;
  workers_->engine.OnScan(startAddressText.toStdString(), endAddressText.toStdString(), speedLevelText.toStdString());
}

void CMACDlg::OnStop() { workers_->engine.OnStop(); }

// Called by OnExitApp before the process ends, once the probes have ended:
// the static ARP entries that a running scan saved are put back.
void CMACDlg::RestoreScanArpEntriesBeforeExit() { workers_->engine.RestoreArpEntriesBeforeExit(); }

}  // namespace scanner_dialog
