#pragma once
#include <cstdint>

#include "host_discovery/scan_state.h"

namespace host_discovery {

class ScanDialogPort;

// The per-host queries that a probe chains. The real ones are the functions
// of probes.h and vendor_lookup.h; tests put fakes in their place.
class HostQueries {
 public:
  virtual ~HostQueries() = default;
  virtual int32_t QueryMacByArp(const char* ipText, char* macText) = 0;
  virtual int32_t QueryMacByNetBios(const char* ipText, char* macText) = 0;
  virtual int32_t QueryMacBySnmp(const char* ipText, char* macText) = 0;
  virtual void LookupVendor(const char* macText, char* vendorText) = 0;
  virtual void ResolveHostName(const char* ipText, char* hostName) = 0;
};

// The queries of probes.h and the vendor directory.
HostQueries& NetworkHostQueries();

// What a probe works with besides its record.
struct ProbeEnvironment {
  ScanState* state = nullptr;
  HostQueries* queries = nullptr;
  ScanDialogPort* dialog = nullptr;  // its progress bar is stepped; may be null
};

// Fills one record: learns the MAC by the queries that its locality and the
// speed level call for, looks up the maker, the host name (levels below
// maxSpeedLevel; " " above), and publishes the outcome with a release store
// of status (HostFound or HostSkipped), its last write to the record.
// Returns false when the host was skipped although one of its queries could
// not be asked (kQueryFailedLocally): the host may be there.
bool ProbeHost(HostRecord& record, int32_t speedLevel, int32_t maxSpeedLevel, HostQueries& queries);

// One probe from start to end: ProbeHost (a host it could not probe counts
// in hostsNotProbed), the progress step (not waiting), and, as the last act,
// the decrement of runningProbes. The scan thread
// counts the probe in runningProbes before it starts the probe's thread, so
// the count never misses a probe that has started.
void RunHostProbe(HostRecord& record, const ProbeEnvironment& environment);

// Starts the thread of one probe. Returns false when no thread could be
// started; the probe has then not run.
class ProbeLauncher {
 public:
  virtual ~ProbeLauncher() = default;
  virtual bool StartProbe(HostRecord* record) = 0;
};

// Detached threads with small stacks, each running RunHostProbe.
class ThreadProbeLauncher : public ProbeLauncher {
 public:
  explicit ThreadProbeLauncher(ProbeEnvironment environment) : environment_(environment) {}
  bool StartProbe(HostRecord* record) override;

 private:
  ProbeEnvironment environment_;
};

// A probe's stack: the queries use a few KiB; 512 probes at once must stay
// far below 100 MB of memory.
inline constexpr std::size_t kProbeStackBytes = 256 * 1024;

}  // namespace host_discovery
