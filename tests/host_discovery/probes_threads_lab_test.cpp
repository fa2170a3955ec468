// Many probes of the lab at once, each filling its own HostRecord and
// publishing it with a release store of status, while a reader sweeps the
// records in order with acquire loads, as the scan thread does. Run under
// ThreadSanitizer this shows the queries share no unsynchronised state.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_discovery/probes.h"
#include "host_discovery/scan_state.h"
#include "platform/network/socket_startup.h"
#include "tests/netlab/lab_topology.h"

using namespace host_discovery;

namespace {

struct Expected {
  const char* ipText;
  const char* macText;   // nullptr: ARP gets no answer and the record is skipped
  std::string hostName;
};

const std::vector<Expected>& LabHosts() {
  static const std::vector<Expected> hosts = {
      {netlab::kAlpha.ip, netlab::kAlpha.mac, netlab::kAlphaPtr},
      {netlab::kBravo.ip, netlab::kBravo.mac, netlab::kBravoPtr},
      {netlab::kNoName.ip, netlab::kNoName.mac, "Unknown"},
      {netlab::kAgent.ip, netlab::kAgent.mac, std::string(netlab::kAgentSysName) + "(SNMP)"},
      {netlab::kNmbd.ip, netlab::kNmbd.mac, "Unknown"},
      {netlab::kLan2Host.ip, netlab::kLan2Host.mac, "Unknown"},
      {netlab::kSilentLan1, nullptr, ""},
  };
  return hosts;
}

// The probe side: fill the record, then publish it.
void Probe(HostRecord* record) {
  scanState.runningProbes.fetch_add(1);
  int32_t status = HostSkipped;
  if (QueryMacByArp(record->ipText, record->macText) == 0) {
    ResolveHostName(record->ipText, record->hostName);
    status = HostFound;
  }
  record->status.store(status, std::memory_order_release);
  scanState.runningProbes.fetch_sub(1);
}

TEST(ProbesInParallel, RecordsReadAfterTheirStatusAreComplete) {
  constexpr int kProbes = 64;
  const auto& hosts = LabHosts();
  auto records = std::make_unique<HostRecord[]>(kProbes);
  for (int i = 0; i < kProbes; ++i) {
    std::strcpy(records[i].ipText, hosts[i % hosts.size()].ipText);
  }
  const int startCount = platform::SocketStartCount();
  scanState.runningProbes.store(0);

  // The reader lists finished records strictly in order, like the sweep.
  std::vector<std::string> problems;
  int listed = 0;
  int skipped = 0;
  std::thread reader([&] {
    for (int next = 0; next < kProbes;) {
      const int32_t status = records[next].status.load(std::memory_order_acquire);
      if (status == HostPending) {
        std::this_thread::yield();
        continue;
      }
      const Expected& want = hosts[next % hosts.size()];
      const HostRecord& r = records[next];
      if (status == HostFound) {
        if (want.macText == nullptr || std::string(r.macText) != want.macText ||
            std::string(r.hostName) != want.hostName) {
          problems.push_back(std::string(r.ipText) + " found as " + r.macText + " " + r.hostName);
        }
        ++listed;
      } else if (want.macText != nullptr || r.macText[0] != '\0' || r.hostName[0] != '\0') {
        problems.push_back(std::string(r.ipText) + " skipped");
      } else {
        ++skipped;
      }
      ++next;
    }
  });

  std::vector<std::thread> probes;
  for (int i = 0; i < kProbes; ++i) probes.emplace_back(Probe, &records[i]);
  for (auto& probe : probes) probe.join();
  reader.join();

  EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
  int expectedSkipped = 0;
  for (int i = 0; i < kProbes; ++i) expectedSkipped += hosts[i % hosts.size()].macText == nullptr;
  EXPECT_EQ(skipped, expectedSkipped);
  EXPECT_EQ(listed, kProbes - expectedSkipped);
  EXPECT_EQ(scanState.runningProbes.load(), 0);
  EXPECT_EQ(platform::SocketStartCount(), startCount);
}

}  // namespace
