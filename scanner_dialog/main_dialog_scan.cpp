// Scan and Stop. The scan is wired in with the scan engine; until then
// Scan starts nothing and Stop has nothing to stop.
#include "scanner_dialog/main_dialog.h"

void CMACDlg::OnScan() {}

void CMACDlg::OnStop() {}

// Called by OnExitApp before the process ends: the scan engine puts back
// here the static ARP entries that a running scan flushed.
void CMACDlg::RestoreScanArpEntriesBeforeExit() {}
