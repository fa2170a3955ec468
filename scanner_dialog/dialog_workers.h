#pragma once
// What the main dialog owns for its worker threads: the port that carries
// their calls to the UI thread, the scan engine and its probe launcher, and
// the static ARP run. The new-version check's thread uses the same port.
// They are made with the dialog and end with it; the dialog must not be
// destroyed while a scan or a run waits for it (the process ends through
// OnExitApp instead).
#include "host_discovery/host_probe.h"
#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_engine.h"
#include "host_discovery/scan_state.h"
#include "host_discovery/static_arp_list.h"
#include "scanner_dialog/dialog_scan_port.h"
#include "scanner_dialog/main_dialog.h"

namespace scanner_dialog {

struct CMACDlg::Workers {
  explicit Workers(CMACDlg* dialog)
      : port(dialog),
        launcher(host_discovery::ProbeEnvironment{&host_discovery::scanState, &host_discovery::NetworkHostQueries(),
                                                  &port}),
        engine(host_discovery::ScanCollaborators{&host_discovery::scanState, &host_discovery::localInterfaces, &port,
                                                 &launcher, &host_discovery::SystemNeighbourTable(),
                                                 &host_discovery::SystemScanClock()}),
        staticArp({&port, &host_discovery::SystemNeighbourTable(), &host_discovery::localInterfaces}) {}

  DialogScanPort port;
  host_discovery::ThreadProbeLauncher launcher;
  host_discovery::ScanEngine engine;
  host_discovery::StaticArpList staticArp;
};

}  // namespace scanner_dialog
