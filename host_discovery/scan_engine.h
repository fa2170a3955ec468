#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host_discovery/host_probe.h"
#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_dialog_port.h"
#include "host_discovery/scan_state.h"
#include "host_discovery/worker_threads.h"
#include "platform/network/neighbour_table.h"

namespace host_discovery {

// The system's ARP cache as the scan uses it.
class NeighbourTablePort {
 public:
  virtual ~NeighbourTablePort() = default;
  virtual int ReadNeighbourTable(std::vector<platform::NeighbourRow>& rows) = 0;
  virtual int FlushNeighbourTable(uint32_t interfaceIndex) = 0;
  virtual int AddStaticArpEntry(const std::string& ipText, const std::string& macText) = 0;
  // Puts a saved static row back exactly: address, hardware address and
  // interface as read.
  virtual int RestoreStaticEntry(const platform::NeighbourRow& row) = 0;
};

// The platform's neighbour table (platform/network/neighbour_table.h).
NeighbourTablePort& SystemNeighbourTable();

// Millisecond tick count (wraps at 2^32) and sleeps.
class ScanClock {
 public:
  virtual ~ScanClock() = default;
  virtual uint32_t TickCount() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
};

// A monotonic clock and real sleeps.
ScanClock& SystemScanClock();

struct ScanCollaborators {
  ScanState* state = nullptr;
  const LocalInterfaceTable* interfaces = nullptr;
  ScanDialogPort* dialog = nullptr;
  ProbeLauncher* launcher = nullptr;
  NeighbourTablePort* neighbours = nullptr;
  ScanClock* clock = nullptr;
};

// One scan at a time over an address range: a scan thread starts one probe
// per address (at most probeLimit at once), lists the finished records in
// address order, and puts back the static ARP entries it saved before its
// flush where they are gone.
class ScanEngine {
 public:
  explicit ScanEngine(const ScanCollaborators& collaborators);
  // Waits until the scan thread has ended.
  ~ScanEngine();
  ScanEngine(const ScanEngine&) = delete;
  ScanEngine& operator=(const ScanEngine&) = delete;

  // UI thread, the Scan button: spinnerTick = 0, the speed level from the
  // head of its text, then a scan thread over the range. A click while a
  // scan thread still runs (before it has disabled the button, or as it
  // ends) starts nothing and returns false.
  bool OnScan(const std::string& startText, const std::string& endText, const std::string& speedLevelText);

  // UI thread, the Stop button.
  void OnStop();

  // UI thread, as the process is about to exit (the probes have ended): the
  // static ARP entries that a running scan saved are put back now, and a
  // scan that has not flushed yet will not flush. Waits for nothing but a
  // restore that the scan thread has under way.
  void RestoreArpEntriesBeforeExit();

  // True from an accepted OnScan until its scan thread has done its work.
  bool ScanThreadBusy() const;

  // Blocks until no scan thread of this engine is alive. Not for the UI
  // thread: a scan thread may be waiting for it.
  void WaitForScanThread();

  // The scan thread's procedure (run on its own thread by OnScan).
  void ScanThread(const std::string& startText, const std::string& endText);

 private:
  struct RunState;
  void DispatchAll(RunState& run);
  // Starts the record's probe, retrying a refused start a bounded number of
  // times; false when it never started.
  bool StartProbe(HostRecord& record);
  void WindDown(RunState& run);
  void Sweep(RunState& run);
  void ListRecord(HostRecord& record);
  void SaveAndFlushArpCache();
  void RestoreStaticEntries();
  void SwitchScanControls(bool enable, bool withStopAndInputsLast);

  ScanCollaborators c_;

  std::atomic<bool> busy_{false};
  WorkerThreads scanThreads_;

  // The static rows saved before the flush; guarded, never across a call
  // into the dialog (the UI thread takes the lock on exit).
  std::mutex arpMutex_;
  std::vector<platform::NeighbourRow> savedStaticRows_;
  bool exiting_ = false;
};

// The leading decimal number of a text as atoi reads it; 0 for none.
int32_t SpeedLevelFromText(const std::string& text);

}  // namespace host_discovery
