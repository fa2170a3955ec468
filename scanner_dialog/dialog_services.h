#pragma once
// What the main dialog needs from the machine, handed in from outside: the
// program fills it with the system's own services (SystemDialogServices),
// tests with fakes, so that a dialog under test reaches no network.
#include <cstdint>
#include <functional>
#include <stop_token>

#include "platform/network/net_means.h"

namespace host_discovery {
class HostQueries;
class NeighbourTablePort;
class ScanClock;
}  // namespace host_discovery

namespace scanner_dialog {

struct DialogServices {
  // Start-up: fills the local interface table with the machine's own
  // addresses and gives their count; one address's netmask.
  std::function<int32_t()> collectLocalAddresses;
  std::function<int32_t(const char* ipText, char* netmaskText)> lookupNetmask;
  // How the process reaches the network; without privileges the status
  // line says what that costs.
  std::function<platform::NetMeans()> netMeans;
  // Whether a helper beside the program was left unstarted because others
  // could have planted or changed it (the status line names that).
  std::function<bool()> helperRefusedAsUnsafe;
  // The queries of a host: the local rows' MACs (start-up, filter, Clear)
  // and every probe's.
  host_discovery::HostQueries* hosts = nullptr;
  // The ARP cache: saved, flushed and restored by a scan, written by the
  // static ARP list.
  host_discovery::NeighbourTablePort* neighbours = nullptr;
  host_discovery::ScanClock* scanClock = nullptr;
  // The new-version check: one check of the banner file (CheckBanner's
  // results), and its waits: true after ms, false as soon as stop is
  // requested (the thread then ends).
  std::function<int(const char* url)> checkBanner;
  std::function<bool(uint32_t ms, std::stop_token stop)> bannerWait;
};

// The machine's own: the host-discovery queries, the system's neighbour
// table and clock, the net means in force, the check over HTTP and real
// waits.
DialogServices SystemDialogServices();

}  // namespace scanner_dialog
