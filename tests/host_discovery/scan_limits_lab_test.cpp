// A level-5 scan of the lab's first LAN by the real engine and probes in a
// child process whose descriptors are limited: the probes that cannot get a
// socket at first try again, and a host that stays unasked makes the scan
// say so instead of finishing "扫描完毕" with the host missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "host_discovery/host_probe.h"
#include "host_discovery/local_interfaces.h"
#include "host_discovery/scan_engine.h"
#include "host_discovery/scan_state.h"
#include "tests/child_process.h"
#include "tests/host_discovery/scan_fakes.h"
#include "tests/netlab/lab_topology.h"

using namespace host_discovery;

namespace {

const netlab::LabHost kLan1Hosts[] = {netlab::kRouterLan1, netlab::kAlpha,     netlab::kBravo, netlab::kNoName,
                                      netlab::kNmbd,       netlab::kResponder, netlab::kAgent, netlab::kDns};

// The listed addresses, one per line, then the completion message.
struct ScanReport {
  std::set<std::string> listed;
  std::string message;
};

// Runs the scan in a child that may open `spare` more files than it has
// open when it starts.
ScanReport ScanUnderDescriptorLimit(int spare) {
  const std::string text = testing_support::InChildWithSpareDescriptors(spare, [] {
    localInterfaces.addressCount = CollectLocalAddresses();
    for (int i = 0; i < localInterfaces.addressCount; ++i) {
      LookupNetmask(localInterfaces.ipText[i], localInterfaces.netmaskText[i]);
    }
    scanState.maxSpeedLevel = 5;
    scanState.probeLimit = 512;
    scanfake::FakeDialog dialog;
    ThreadProbeLauncher launcher(ProbeEnvironment{&scanState, &NetworkHostQueries(), &dialog});
    ScanEngine engine(ScanCollaborators{&scanState, &localInterfaces, &dialog, &launcher, &SystemNeighbourTable(),
                                        &SystemScanClock()});
    std::string out;
    if (!engine.OnScan("198.18.1.0", "198.18.1.255", "5")) return out;
    engine.WaitForScanThread();
    for (const scanfake::Row& row : dialog.Rows()) out += row[1] + "\n";
    for (const std::string& message : dialog.Messages()) out += message + "\n";
    return out;
  });
  ScanReport report;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();  // a row after a refused one
    if (line.rfind("198.18.", 0) == 0) {
      report.listed.insert(line);
    } else {
      report.message = line;
    }
  }
  return report;
}

// How many addresses the completion text says could not be probed; 0 when
// it says none.
int NotProbedCount(const std::string& message) {
  const std::string head = "扫描未完成，";
  if (message.rfind(head, 0) != 0) return 0;
  return std::atoi(message.c_str() + head.size());
}

// Sixteen descriptors for 254 probes at once: the first probes (silent
// addresses hold their socket for the whole ARP wait) take them all before
// the lab's hosts come up. What the retries do not recover, the scan's text
// must own up to.
TEST(ScanUnderDescriptorLimit, NoHostGoesMissingSilently) {
  const ScanReport report = ScanUnderDescriptorLimit(16);
  ASSERT_FALSE(report.message.empty()) << "the scan in the child did not finish";
  int missing = 0;
  for (const netlab::LabHost& host : kLan1Hosts) missing += report.listed.count(host.ip) == 0;
  for (const std::string& ip : report.listed) {
    EXPECT_TRUE(std::any_of(std::begin(kLan1Hosts), std::end(kLan1Hosts),
                            [&](const netlab::LabHost& h) { return ip == h.ip; }))
        << ip << " is no lab host";
  }
  if (missing == 0) {
    EXPECT_TRUE(report.message.rfind("扫描完毕，耗时", 0) == 0 || NotProbedCount(report.message) > 0)
        << report.message;
  } else {
    EXPECT_GE(NotProbedCount(report.message), missing) << missing << " lab hosts missing; the scan said: "
                                                        << report.message;
  }
}

}  // namespace
