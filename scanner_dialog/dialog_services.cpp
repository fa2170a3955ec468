/*
 * Fills DialogServices with the machine's own implementations: the host-discovery address and
 * netmask queries, the platform's net means and helper check, the shared host queries, neighbour
 * table and scan clock, and the HTTP banner check with waits that end on a stop request.
 */
#include "scanner_dialog/dialog_services.h"

#include "host_discovery/host_probe.h"
#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_engine.h"
#include "scanner_dialog/banner_check.h"
#include "scanner_dialog/banner_worker.h"

namespace scanner_dialog {

DialogServices SystemDialogServices() {
  DialogServices services;
  services.collectLocalAddresses = host_discovery::CollectLocalAddresses;
  services.lookupNetmask = host_discovery::LookupNetmask;
  services.netMeans = platform::CurrentNetMeans;
  services.helperRefusedAsUnsafe = platform::NetHelperRefusedAsUnsafe;
  services.hosts = &host_discovery::NetworkHostQueries();
  services.neighbours = &host_discovery::SystemNeighbourTable();
  services.scanClock = &host_discovery::SystemScanClock();
  services.checkBanner = CheckBanner;
  services.bannerWait = WaitUnlessStopped;
  return services;
}

}  // namespace scanner_dialog
