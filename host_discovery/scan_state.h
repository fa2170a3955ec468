#pragma once
#include <atomic>
#include <cstdint>

namespace host_discovery {

// How far the probe of one address has come.
enum HostStatus : int32_t {
  HostPending = 0,   // not finished; the first such record ends every sweep
  HostFound = 1,     // answered; to be listed
  HostSkipped = -1,  // own address, or nobody answered; never listed
  HostListed = 2,    // its row is in the list
};

enum Locality : int32_t {
  LocalSubnet = 1,   // inside the subnet of one of the machine's addresses
  OtherSubnet = -1,
};

// One scanned address. A probe fills the texts and publishes them with a
// release store of status; the scan thread reads status (acquire) first.
struct HostRecord {
  std::atomic<int32_t> status{HostPending};
  int32_t rowNumber = 0;
  int32_t locality = 0;
  char ipText[16] = {};
  // A MacText (17 characters) or the refusal text "目标主机拒绝查询" (24
  // bytes of UTF-8), with its terminating zero.
  char macText[28] = {};
  char vendorText[128] = {};
  char hostName[64] = {};
};

// The process-wide scan variables shared by the dialog, the scan thread and
// the probes. Every member is one word; there is no lock. The probes reach
// the dialog through the port that their launcher hands them, not through
// this state.
struct ScanState {
  std::atomic<int32_t> speedLevel{0};
  std::atomic<int32_t> maxSpeedLevel{0};
  std::atomic<int32_t> probeLimit{0};
  std::atomic<int32_t> maxAddressesPerScan{0};
  std::atomic<int32_t> scanning{0};
  std::atomic<int32_t> stopRequested{0};
  std::atomic<int32_t> runningProbes{0};
  std::atomic<int32_t> hostsFound{0};
  // Addresses whose probe could not ask (our own side failed), so that the
  // scan does not report itself complete with hosts missing.
  std::atomic<int32_t> hostsNotProbed{0};
  std::atomic<int32_t> spinnerTick{0};
};

extern ScanState scanState;

}  // namespace host_discovery
