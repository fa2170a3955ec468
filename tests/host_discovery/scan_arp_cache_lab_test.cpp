// The scan's save, flush and restore of the real ARP cache in the lab's
// scanner namespace, with fake probes: the static entries are exactly as
// they were after the scan, odd ones included.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host_discovery/scan_engine.h"
#include "platform/netcore/neighbour_netlink.h"
#include "platform/network/neighbour_table.h"
#include "tests/host_discovery/scan_fakes.h"
#include "tests/netlab/lab_topology.h"
#include "tests/scanner_dialog/scan_lab_support.h"

using namespace host_discovery;

namespace {

platform::NeighbourRow StaticRow(const char* interfaceName, const char* ip, std::vector<uint8_t> mac) {
  platform::NeighbourRow row;
  row.interfaceIndex = if_nametoindex(interfaceName);
  row.address = inet_addr(ip);
  std::copy(mac.begin(), mac.end(), row.physAddr);
  row.physLen = static_cast<uint32_t>(mac.size());
  row.type = platform::kNeighbourStatic;
  return row;
}

class ScanArpCacheLab : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(if_nametoindex("eth1"), 0u) << "run inside the lab's scanner namespace";
    for (const platform::NeighbourRow& r : odd_) ASSERT_EQ(platform::RestoreStaticEntry(r), 0);
  }
  void TearDown() override {
    platform::RouteSocket nl;
    for (const platform::NeighbourRow& r : odd_) {
      platform::DeleteNeighbour(nl, static_cast<int>(r.interfaceIndex), r.address);
    }
  }

  // An off-link entry, a zero MAC, and an address of eth0's subnet on eth1:
  // entries a user or another tool may have made, which the scan must not
  // lose or move.
  const std::vector<platform::NeighbourRow> odd_ = {
      StaticRow("eth0", netlab::kOffLinkEntry, {0x02, 0x4C, 0x54, 0x03, 0x00, 0x98}),
      StaticRow("eth0", netlab::kZeroMacEntry, {0, 0, 0, 0, 0, 0}),
      StaticRow("eth1", netlab::kOtherInterfaceEntry, {0x02, 0x4C, 0x54, 0x01, 0x01, 0x25})};
};

TEST_F(ScanArpCacheLab, StaticEntriesStayExactlyAsTheyWere) {
  const std::vector<std::string> before = scanlab::StaticEntries();
  ASSERT_GE(before.size(), odd_.size());

  ScanState state;
  state.maxSpeedLevel = 5;
  state.probeLimit = 512;
  LocalInterfaceTable interfaces = scanfake::TwoInterfaces();
  scanfake::FakeDialog dialog;
  scanfake::FakeQueries queries;
  scanfake::FakeLauncher launcher{ProbeEnvironment{&state, &queries, &dialog}};
  scanfake::FakeClock clock;
  ScanEngine engine(ScanCollaborators{&state, &interfaces, &dialog, &launcher, &SystemNeighbourTable(), &clock});
  ASSERT_TRUE(engine.OnScan("198.18.1.1", "198.18.1.2", "5"));
  engine.WaitForScanThread();
  launcher.JoinAll();

  EXPECT_EQ(scanlab::StaticEntries(), before);
}

}  // namespace
