#pragma once
// What the main dialog owns for its worker threads: the port that carries
// their calls to the UI thread, the scan engine and its probe launcher, the
// static ARP run and the new-version check's thread, all over the services
// the dialog was given. They are made with the dialog and end with it: the
// dialog closes the port first, so that no worker waits for the UI thread
// any more, then each part waits for its thread (the check's thread is
// stopped). A scan or a run should be over before the dialog goes (the
// process ends through OnExitApp instead).
#include <memory>

#include "host_discovery/host_probe.h"
#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_engine.h"
#include "host_discovery/scan_state.h"
#include "host_discovery/static_arp_list.h"
#include "scanner_dialog/banner_worker.h"
#include "scanner_dialog/dialog_scan_port.h"
#include "scanner_dialog/dialog_services.h"
#include "scanner_dialog/main_dialog.h"

namespace scanner_dialog {

struct CMACDlg::Workers {
  Workers(CMACDlg* dialog, const DialogServices& services)
      : port(dialog),
        launcher(host_discovery::ProbeEnvironment{&host_discovery::scanState, services.hosts, &port}),
        engine(host_discovery::ScanCollaborators{&host_discovery::scanState, &host_discovery::localInterfaces, &port,
                                                 &launcher, services.neighbours, services.scanClock}),
        staticArp({&port, services.neighbours, &host_discovery::localInterfaces}) {}

  DialogScanPort port;
  host_discovery::ThreadProbeLauncher launcher;
  host_discovery::ScanEngine engine;
  host_discovery::StaticArpList staticArp;
  // Started by the dialog's start-up; the first to go.
  std::unique_ptr<BannerWorker> banner;
};

}  // namespace scanner_dialog
