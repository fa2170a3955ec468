#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_dialog_port.h"
#include "host_discovery/scan_engine.h"
#include "host_discovery/worker_threads.h"

namespace host_discovery {

// The static ARP list: the listed hosts of the local subnets become
// permanent entries of the system's ARP cache, each bound to the MAC that
// the list shows.

inline constexpr const char* kOnlyLocalRowsText = "请先扫描，只有有扫描结果后才能生成静态列表！";
inline constexpr const char* kMakingStaticArpText = "正在生成ARP静态列表...";

using ListRow = std::array<std::string, kResultColumns>;

struct StaticArpEntry {
  std::string ipText;
  std::string macText;
  bool operator==(const StaticArpEntry&) const = default;
};

// How many rows at the head of the list are the machine's own ("本机").
// A local address whose MAC was not learnt has no row, so this can be fewer
// than the table's addressCount.
size_t LeadingLocalRows(const std::vector<ListRow>& rows);

// The entries for the rows of a list, in list order: one per result row
// whose address lies in the subnet of any local address and whose MAC cell
// holds a MAC address. The local rows, rows of other subnets and rows whose
// MAC cell holds no MAC (the refusal text, an empty cell, the all-zero MAC)
// give none. The address is taken without the space that the scan may put
// after it.
std::vector<StaticArpEntry> SelectStaticArpEntries(const std::vector<ListRow>& rows,
                                                   const LocalInterfaceTable& table);

// How making the entries went.
struct StaticArpOutcome {
  int made = 0;
  int failed = 0;
  bool notPermitted = false;  // some failed for want of privilege
  bool otherFailure = false;  // some failed for another reason
  bool unconfirmed = false;   // some hosts did not answer with their listed MAC
  // some entries were refused by rule: an entry someone made (not the
  // kernel's own) stands there with another MAC, or, through the network
  // helper, the row names no host's MAC or address
  bool refused = false;
};

// The status line and the completion box: the plain completion texts when
// nothing failed, else how many entries could not be made and why.
std::string StaticArpStatusText(const StaticArpOutcome& outcome);
std::string StaticArpBoxText(const StaticArpOutcome& outcome);

struct StaticArpCollaborators {
  ScanDialogPort* dialog = nullptr;
  NeighbourTablePort* neighbours = nullptr;
  const LocalInterfaceTable* interfaces = nullptr;
};

// Runs the static ARP list on a thread of its own, one run at a time.
class StaticArpList {
 public:
  explicit StaticArpList(const StaticArpCollaborators& collaborators);
  // Waits until the thread has ended (not on the UI thread while the
  // thread may still wait for it).
  ~StaticArpList();
  StaticArpList(const StaticArpList&) = delete;
  StaticArpList& operator=(const StaticArpList&) = delete;

  // UI thread: starts StaticArpThread. A click while a run is under way (the
  // button is disabled only once the thread runs) or a thread that cannot
  // be started starts nothing and returns false.
  bool Start();

  // True from an accepted Start until the run's last switch of the controls.
  bool Busy() const;

  // Blocks until no thread of this list is alive.
  void WaitForThread();

  // The thread's procedure: disables the scan controls, makes the entries,
  // shows the outcome in the status line and in a box that it waits for,
  // then enables the controls again.
  void StaticArpThread();

 private:
  void SwitchScanControls(bool enable);

  StaticArpCollaborators c_;
  std::atomic<bool> busy_{false};
  WorkerThreads threads_;
};

}  // namespace host_discovery
