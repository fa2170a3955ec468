#include "host_discovery/scan_engine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "host_discovery/record_text.h"
#include "host_discovery/scan_rules.h"
#include "platform/wire/address_text.h"

namespace host_discovery {

namespace {

constexpr uint32_t kThrottlePollMs = 2;
constexpr uint32_t kWindDownPollMs = 10;
constexpr uint32_t kRetryStartMs = 10;
// A probe's thread cannot start when the process is short of threads or
// memory; the running probes give both back as they end, within seconds.
// After 3 s of refusals (300 starts, 10 ms apart) the address is given up,
// so that the scan, and Exit, which waits for every counted probe, end.
constexpr uint32_t kProbeStartAttempts = 300;
// Record after the last address: never probed, it ends every sweep.
constexpr uint64_t kSentinelRecords = 2;
// The scan reads at most this much of a cell.
constexpr size_t kCellTextLimit = 1023;

class SteadyScanClock final : public ScanClock {
 public:
  uint32_t TickCount() override {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }
  void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

ScanClock& SystemScanClock() {
  static SteadyScanClock clock;
  return clock;
}

int32_t SpeedLevelFromText(const std::string& text) { return std::atoi(text.c_str()); }

struct ScanEngine::RunState {
  ScanRange range;
  uint64_t size = 0;
  std::unique_ptr<HostRecord[]> records;
  size_t cursor = 0;     // every record before it is finished
  uint32_t handled = 0;  // own addresses met plus probes started
};

ScanEngine::ScanEngine(const ScanCollaborators& collaborators) : c_(collaborators) {}

ScanEngine::~ScanEngine() { WaitForScanThread(); }

bool ScanEngine::ScanThreadBusy() const { return busy_.load(std::memory_order_acquire); }

void ScanEngine::WaitForScanThread() { scanThreads_.WaitUntilNoneAlive(); }

bool ScanEngine::OnScan(const std::string& startText, const std::string& endText,
                        const std::string& speedLevelText) {
  // The button is disabled only once the scan thread runs; a click in that
  // moment must not start a second scan on the same state.
  bool expected = false;
  if (!busy_.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return false;
  c_.state->spinnerTick.store(0, std::memory_order_relaxed);
  c_.state->speedLevel.store(SpeedLevelFromText(speedLevelText), std::memory_order_relaxed);
  if (!scanThreads_.Start([this, startText, endText] { ScanThread(startText, endText); })) {
    busy_.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

void ScanEngine::OnStop() {
  c_.dialog->SetControlText(kStatusTextId, kStoppingText);
  c_.dialog->EnableControl(kStopButtonId, false);
  c_.state->scanning.store(0, std::memory_order_relaxed);
  c_.state->stopRequested.store(1, std::memory_order_relaxed);
}

void ScanEngine::SwitchScanControls(bool enable, bool withStopAndInputsLast) {
  std::vector<ControlSwitch> switches;
  for (int id : kScanControls) {
    if (withStopAndInputsLast && (id == kStartEditId || id == kEndEditId)) continue;
    switches.push_back({id, enable});
  }
  if (withStopAndInputsLast) {
    // The end of a scan: Stop goes off before the range inputs come back.
    switches.push_back({kStopButtonId, false});
    switches.push_back({kStartEditId, true});
    switches.push_back({kEndEditId, true});
  }
  c_.dialog->SwitchControls(switches);
}

void ScanEngine::ScanThread(const std::string& startText, const std::string& endText) {
  ScanState& state = *c_.state;
  ScanDialogPort& dialog = *c_.dialog;

  const std::optional<ScanRange> range = CheckScanRange(startText, endText);
  if (!range) {
    dialog.ShowMessage(kBadAddressText, MessageIcon::kWarning);
    busy_.store(false, std::memory_order_release);
    return;
  }

  SwitchScanControls(false, false);
  state.scanning.store(1, std::memory_order_relaxed);
  state.stopRequested.store(0, std::memory_order_relaxed);
  state.hostsFound.store(0, std::memory_order_relaxed);
  state.hostsNotProbed.store(0, std::memory_order_relaxed);
  state.maxAddressesPerScan.store(kMaxAddressesPerScan, std::memory_order_relaxed);

  RunState run;
  run.range = *range;
  run.size = range->Size();
  auto refuse = [&](const std::string& text) {
    dialog.ShowMessage(text, MessageIcon::kWarning);
    state.scanning.store(0, std::memory_order_relaxed);
    busy_.store(false, std::memory_order_release);
    SwitchScanControls(true, false);
  };
  const auto maxAddresses = static_cast<uint32_t>(state.maxAddressesPerScan.load(std::memory_order_relaxed));
  if (run.size > maxAddresses) {
    refuse(RangeLimitText(maxAddresses));
    return;
  }
  // All zero: every record starts pending with empty texts.
  run.records.reset(new (std::nothrow) HostRecord[run.size + kSentinelRecords]);
  if (!run.records) {
    refuse(kNoMemoryText);
    return;
  }

  SaveAndFlushArpCache();

  dialog.EnableControl(kStopButtonId, true);
  const int size = static_cast<int>(run.size);
  dialog.SetProgressRange(0, size);
  dialog.SetProgressPosition(0);
  dialog.SetProgressStep(1);
  state.runningProbes.store(0, std::memory_order_relaxed);
  const uint32_t t0 = c_.clock->TickCount();

  DispatchAll(run);
  WindDown(run);
  Sweep(run);

  dialog.SetProgressPosition(size - 1);
  state.scanning.store(0, std::memory_order_relaxed);
  const uint32_t t1 = c_.clock->TickCount();
  const std::string text = ElapsedText(t1 - t0, state.stopRequested.load(std::memory_order_relaxed) == 1,
                                       state.hostsNotProbed.load(std::memory_order_relaxed));

  RestoreStaticEntries();

  dialog.ShowMessage(text, MessageIcon::kInformation);
  dialog.SetControlText(kStatusTextId, text);
  // The wind-down saw the count at 0: no probe touches the records again.
  run.records.reset();
  // From here on nothing of this scan remains but the last switch; a click
  // that the switch lets through starts the next scan.
  busy_.store(false, std::memory_order_release);
  SwitchScanControls(true, true);
}

void ScanEngine::DispatchAll(RunState& run) {
  ScanState& state = *c_.state;
  ScanDialogPort& dialog = *c_.dialog;
  for (uint64_t k = 0; k < run.size; ++k) {
    while (state.runningProbes.load(std::memory_order_acquire) >= state.probeLimit.load(std::memory_order_relaxed)) {
      c_.clock->SleepMs(kThrottlePollMs);
    }
    HostRecord& record = run.records[k];
    const uint32_t address = run.range.start + static_cast<uint32_t>(k);
    CopyText(record.ipText, platform::DottedTextOfHostOrder(address));
    record.locality = LocalityOf(address, *c_.interfaces);
    if (IsOwnAddress(address, *c_.interfaces)) {
      record.status.store(HostSkipped, std::memory_order_relaxed);
      ++run.handled;
      continue;
    }
    record.status.store(HostPending, std::memory_order_relaxed);
    record.macText[0] = '\0';
    record.vendorText[0] = '\0';
    // Counted before its thread exists, so that neither the throttle nor
    // the wind-down nor the exit wait can miss a probe that is starting.
    state.runningProbes.fetch_add(1, std::memory_order_acq_rel);
    ++run.handled;
    if (!StartProbe(record)) {
      // Handled without a probe: its host is not listed, the progress bar
      // still steps so that the scan reaches its end, and the count taken
      // for the probe is given back (last, as a probe's last act).
      record.status.store(HostSkipped, std::memory_order_relaxed);
      dialog.StepProgress();
      state.runningProbes.fetch_sub(1, std::memory_order_acq_rel);
    }

    dialog.SetControlText(kStatusTextId,
                          DispatchStatusText(static_cast<Locality>(record.locality), run.handled, run.size, record.ipText));
    dialog.SetControlText(kHostCounterId, HostCounterText(state.hostsFound.load(std::memory_order_relaxed)));
    Sweep(run);
    if (state.scanning.load(std::memory_order_relaxed) == 0) break;
  }
}

bool ScanEngine::StartProbe(HostRecord& record) {
  for (uint32_t attempt = 1;; ++attempt) {
    if (c_.launcher->StartProbe(&record)) return true;
    // Stop and Exit want the scan to end: no more waiting for a thread.
    if (attempt == kProbeStartAttempts || c_.state->scanning.load(std::memory_order_relaxed) == 0) return false;
    c_.clock->SleepMs(kRetryStartMs);
  }
}

void ScanEngine::WindDown(RunState& run) {
  ScanState& state = *c_.state;
  int32_t last = 0;
  for (;;) {
    const int32_t running = state.runningProbes.load(std::memory_order_acquire);
    if (running == 0) break;
    if (running == last) {
      c_.clock->SleepMs(kWindDownPollMs);
      continue;
    }
    last = running;
    const int32_t tick = state.spinnerTick.fetch_add(1, std::memory_order_relaxed) + 1;
    c_.dialog->SetControlText(kStatusTextId, WindDownStatusText(run.handled, run.size, tick));
    Sweep(run);
  }
}

void ScanEngine::Sweep(RunState& run) {
  run.cursor = SweepRecords(run.records.get(), run.cursor, [this](HostRecord& record) { ListRecord(record); });
}

void ScanEngine::ListRecord(HostRecord& record) {
  ScanDialogPort& dialog = *c_.dialog;
  const int rows = dialog.RowCount();
  std::string lastMac;
  if (rows > 0) {
    lastMac = dialog.CellText(rows - 1, kMacColumn);
    if (lastMac.size() > kCellTextLimit) lastMac.resize(kCellTextLimit);
  }
  const std::string ipText = RowIpText(record.ipText, lastMac, rows > 0);
  const int32_t number = c_.state->hostsFound.fetch_add(1, std::memory_order_relaxed) + 1;
  dialog.AppendRow({std::to_string(number) + ".", ipText, record.macText, record.hostName, record.vendorText});
  record.status.store(HostListed, std::memory_order_relaxed);
  dialog.SetControlText(kHostCounterId, HostCounterText(number));
}

void ScanEngine::SaveAndFlushArpCache() {
  std::lock_guard lock(arpMutex_);
  savedStaticRows_.clear();
  if (exiting_) return;
  std::vector<platform::NeighbourRow> rows;
  if (c_.neighbours->ReadNeighbourTable(rows) != 0) return;  // silent: no flush, no restore
  for (const platform::NeighbourRow& row : rows) {
    if (row.type == platform::kNeighbourStatic) savedStaticRows_.push_back(row);
  }
  if (!rows.empty()) c_.neighbours->FlushNeighbourTable(rows.front().interfaceIndex);
}

// Exactly what was saved goes back where it was, where it is gone: an entry
// the kernel held is put back even when it is off-link, has a zero MAC, or
// sits on another interface than the one that routes to it now.
void ScanEngine::RestoreStaticEntries() {
  std::lock_guard lock(arpMutex_);
  for (const platform::NeighbourRow& row : savedStaticRows_) c_.neighbours->RestoreStaticEntry(row);
  savedStaticRows_.clear();
}

void ScanEngine::RestoreArpEntriesBeforeExit() {
  {
    std::lock_guard lock(arpMutex_);
    exiting_ = true;
  }
  RestoreStaticEntries();
}

}  // namespace host_discovery
