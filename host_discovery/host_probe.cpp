/*
 * Runs one host's probe on its own thread. ThreadProbeLauncher hands each detached thread a heap
 * ProbeStart, which the thread copies and frees before calling RunHostProbe. RunHostProbe runs
 * ProbeHost on the record, counts a host that could not be probed, steps the dialog's progress and
 * decrements runningProbes. ProbeHost chains the MAC queries that the record's locality and the
 * speed level call for, then fills the vendor and host name. It publishes the outcome with a
 * release store of status.
 */
#include "host_discovery/host_probe.h"

#include <pthread.h>

#include <cstring>
#include <new>

#include "host_discovery/probes.h"
#include "host_discovery/record_text.h"
#include "host_discovery/scan_dialog_port.h"
#include "host_discovery/scan_rules.h"
#include "platform/wire/address_text.h"

namespace host_discovery {

namespace {

bool IsZeroMac(const char* macText) { return std::strcmp(macText, platform::kZeroMacText) == 0; }

// No MAC yet: the last query failed or gave the all-zero address.
bool NoMac(int32_t result, const char* macText) { return result < 0 || IsZeroMac(macText); }

struct ProbeStart {
  HostRecord* record;
  ProbeEnvironment environment;
};

void* ProbeThreadMain(void* argument) {
  ProbeStart* start = static_cast<ProbeStart*>(argument);
  // The thread owns the heap block from here on, so it copies the start and frees it before the
  // probe runs.
  const ProbeStart copy = *start;
  delete start;
  RunHostProbe(*copy.record, copy.environment);
  return nullptr;
}

}  // namespace

bool ProbeHost(HostRecord& record, int32_t speedLevel, int32_t maxSpeedLevel, HostQueries& queries) {
  char* mac = record.macText;
  int32_t result = 0;
  bool notAsked = false;
  // Records whether any query in the chain could not be asked locally, so that a skipped host can
  // be reported as not probed.
  auto note = [&](int32_t r) {
    notAsked = notAsked || r == kQueryFailedLocally;
    return r;
  };
  if (record.locality == LocalSubnet) {
    result = note(queries.QueryMacByArp(record.ipText, mac));
  } else {
    result = note(queries.QueryMacByNetBios(record.ipText, mac));
    if (NoMac(result, mac)) result = note(queries.QueryMacByArp(record.ipText, mac));
    // SNMP only at the slow levels (below maxSpeedLevel - 1).
    if (speedLevel < maxSpeedLevel - 1 && NoMac(result, mac)) result = note(queries.QueryMacBySnmp(record.ipText, mac));
  }
  // ARP writes the MacText without a terminator; keep the field a string.
  record.macText[sizeof record.macText - 1] = '\0';

  // Only a failure that left a non-zero MAC counts as silence; a failure that left the all-zero
  // MAC goes on as an answer without a usable address.
  if (result < 0 && !IsZeroMac(mac)) {
    // Nobody answered.
    record.vendorText[0] = '\0';
    record.status.store(HostSkipped, std::memory_order_release);
    return !notAsked;
  }
  // Answered; without a usable address the host counts as refusing.
  const bool hasAddress = !IsZeroMac(mac) && std::strchr(mac, '-') != nullptr;
  if (hasAddress) queries.LookupVendor(mac, record.vendorText);
  // With maxSpeedLevel 5, levels 1 to 4 resolve the name and level 5 writes " ". SNMP runs only at
  // levels 1 to 3.
  if (speedLevel < maxSpeedLevel) {
    queries.ResolveHostName(record.ipText, record.hostName);
  } else {
    CopyText(record.hostName, " ");
  }
  if (!hasAddress) {
    CopyText(record.macText, kRefusedMacText);
    record.vendorText[0] = '\0';
  }
  record.status.store(HostFound, std::memory_order_release);
  return true;
}

void RunHostProbe(HostRecord& record, const ProbeEnvironment& environment) {
  ScanState& state = *environment.state;
  if (!ProbeHost(record, state.speedLevel.load(std::memory_order_relaxed),
                 state.maxSpeedLevel.load(std::memory_order_relaxed), *environment.queries)) {
    state.hostsNotProbed.fetch_add(1, std::memory_order_relaxed);
  }
  // The record is the scan thread's from here on.
  if (environment.dialog != nullptr) environment.dialog->StepProgress();
  // Last, because the scan thread may take the record back as soon as the count drops.
  state.runningProbes.fetch_sub(1, std::memory_order_acq_rel);
}

bool ThreadProbeLauncher::StartProbe(HostRecord* record) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, kProbeStackBytes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // A failed allocation returns false instead of throwing. If pthread_create fails, the thread
  // never took the block, so it is deleted here.
  auto* start = new (std::nothrow) ProbeStart{record, environment_};
  if (start == nullptr) {
    pthread_attr_destroy(&attributes);
    return false;
  }
  pthread_t thread;
  const int error = pthread_create(&thread, &attributes, ProbeThreadMain, start);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete start;
    return false;
  }
  return true;
}

}  // namespace host_discovery
