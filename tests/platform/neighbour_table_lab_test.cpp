// The neighbour (ARP) table of the lab's scanner namespace: reading, flushing
// one interface and static entries, against the real kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/network/arp.h"
#include "platform/network/arp_paths.h"
#include "platform/netcore/neighbour_netlink.h"
#include "platform/network/neighbour_table.h"
#include "tests/platform/arp_lab_support.h"
#include "tests/platform/lab_guard.h"
#include "tests/platform/row_printing.h"

namespace {

PRINT_TABLE_ROWS_BY_NAME()

using namespace arplab;

// Addresses in the lab's LANs that no host uses: room for static entries.
using netlab::kFreeLan1;
using netlab::kFreeLan2;
// The same address that kStaticMacText spells out; rows are compared against this array after
// entries are added from text.
constexpr platform::MacAddress kStaticMac{0x02, 0x00, 0x5E, 0x10, 0x00, 0x7B};
constexpr const char* kStaticMacText = "02-00-5E-10-00-7B";

class NeighbourTable : public testing::Test {
 protected:
  // The lab check comes first, so outside the lab no interface lookup or cleanup is run. Clean
  // runs before each test so that entries an earlier run left behind cannot change its result.
  void SetUp() override {
    REQUIRE_LAB();
    eth0_ = IndexOf("eth0");
    eth1_ = IndexOf("eth1");
    ASSERT_GT(eth0_, 0);
    ASSERT_GT(eth1_, 0);
    Clean();
  }
  // Guarded because SetUp may have skipped outside the lab, leaving both indices at 0.
  void TearDown() override {
    if (lab_guard::InsideLab()) Clean();
  }

  // Takes out whatever this suite may have put in.
  void Clean() {
    // Deletes every address on both interfaces, because RestoreStaticEntry can put an address on
    // the interface of the other LAN. Results are ignored, since most of these entries are usually
    // absent.
    platform::RouteSocket nl;
    for (const char* a : {kFreeLan1, kFreeLan2, netlab::kAlpha.ip, netlab::kLan2Host.ip, netlab::kSilentLan1,
                          netlab::kSilentLan3}) {
      platform::DeleteNeighbour(nl, eth0_, Ip(a));
      platform::DeleteNeighbour(nl, eth1_, Ip(a));
    }
  }

  // Uses EXPECT because a function that returns a value cannot use ASSERT; a failed read fails the
  // test and hands back whatever rows were filled.
  std::vector<platform::NeighbourRow> Read() {
    std::vector<platform::NeighbourRow> rows;
    EXPECT_EQ(platform::ReadNeighbourTable(rows), 0);
    return rows;
  }

  int eth0_ = 0;
  int eth1_ = 0;
};

// Copies the first six bytes of physAddr whatever physLen says, so callers use it only on rows
// that carry an address.
platform::MacAddress macOf(const platform::NeighbourRow& row) {
  platform::MacAddress m{};
  std::copy_n(row.physAddr, m.size(), m.begin());
  return m;
}

// AddStaticArpEntry chooses the interface from the address's subnet: kFreeLan1 goes to eth0 and
// kFreeLan2 to eth1. Both the dash and the colon spellings of the MAC are accepted.
TEST_F(NeighbourTable, StaticEntryLandsOnTheInterfaceOfItsSubnet) {
  ASSERT_EQ(platform::AddStaticArpEntry(kFreeLan1, kStaticMacText), 0);
  ASSERT_EQ(platform::AddStaticArpEntry(kFreeLan2, "02:00:5e:10:00:7b"), 0);
  for (auto [address, index] : {std::pair{kFreeLan1, eth0_}, std::pair{kFreeLan2, eth1_}}) {
    auto row = RowFor(Ip(address));
    ASSERT_TRUE(row.has_value()) << address;
    EXPECT_EQ(static_cast<int>(row->interfaceIndex), index) << address;
    EXPECT_EQ(row->type, platform::kNeighbourStatic) << address;
    EXPECT_EQ(row->physLen, 6u) << address;
    EXPECT_EQ(macOf(*row), kStaticMac) << address;
  }
}

TEST_F(NeighbourTable, ReadsDynamicAndIncompleteEntriesWithTheirTypes) {
  auto learnt = LearnDynamic(Ip(netlab::kAlpha.ip));
  ASSERT_TRUE(learnt.has_value());
  EXPECT_EQ(static_cast<int>(learnt->interfaceIndex), eth0_);
  EXPECT_EQ(learnt->physLen, 6u);
  EXPECT_EQ(macOf(*learnt), MacOf(netlab::kAlpha));

  // Nobody answers: while the kernel still asks, the entry is incomplete.
  Nudge(Ip(netlab::kSilentLan1));
  // Read right after Nudge, while resolution of the silent address is still pending, so the row
  // has no hardware address.
  auto pending = RowFor(Ip(netlab::kSilentLan1));
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(pending->type, platform::kNeighbourInvalid);
  EXPECT_EQ(pending->physLen, 0u);
}

TEST_F(NeighbourTable, StaticEntryReplacesDynamicOne) {
  ASSERT_TRUE(LearnDynamic(Ip(netlab::kAlpha.ip)).has_value());
  ASSERT_EQ(platform::AddStaticArpEntry(netlab::kAlpha.ip, kStaticMacText), 0);
  std::vector<platform::NeighbourRow> rows = Read();
  auto count = std::count_if(rows.begin(), rows.end(),
                             [](const platform::NeighbourRow& r) { return r.address == Ip(netlab::kAlpha.ip); });
  // Exactly one row for the address shows that the static entry took the learnt one's place rather
  // than adding to it.
  EXPECT_EQ(count, 1);
  auto row = RowFor(Ip(netlab::kAlpha.ip));
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->type, platform::kNeighbourStatic);
  EXPECT_EQ(macOf(*row), kStaticMac);
}

struct RefusedCase {
  const char* name;
  const char* ip;
  std::string mac;
};

// Inherits the fixture so that every refused case gets the same lab check and cleanup.
class StaticEntryRefused : public NeighbourTable, public testing::WithParamInterface<RefusedCase> {};

TEST_P(StaticEntryRefused, NegativeAndNothingAdded) {
  std::vector<platform::NeighbourRow> before = Read();
  EXPECT_LT(platform::AddStaticArpEntry(GetParam().ip, GetParam().mac), 0);
  std::vector<platform::NeighbourRow> after = Read();
  uint32_t ip = Ip(GetParam().ip);
  // A zero from Ip counts as never present, so cases with malformed address text compare false
  // with false.
  auto has = [ip](const std::vector<platform::NeighbourRow>& rows) {
    return ip != 0 && std::any_of(rows.begin(), rows.end(), [ip](const auto& r) {
             return r.address == ip && r.type == platform::kNeighbourStatic;
           });
  };
  EXPECT_FALSE(has(after));
  // Also shows that no static entry for the address existed beforehand, so the call had nothing of
  // its own to leave behind.
  EXPECT_EQ(has(before), has(after));
}

// The first cases are bad MAC text and bad address text; the last three are well-formed addresses
// that cannot take a static entry: behind the router, the scanner's own address and the subnet
// broadcast.
INSTANTIATE_TEST_SUITE_P(
    Inputs, StaticEntryRefused,
    testing::Values(RefusedCase{"RefusedQueryTextAsMac", kFreeLan1, "目标主机拒绝查询"},
                    RefusedCase{"NoMacLearnt", kFreeLan1, "00-00-00-00-00-00"},
                    RefusedCase{"ShortMac", kFreeLan1, "02-00-5E-10-00"},
                    RefusedCase{"IpWithThreeParts", "198.18.1", kStaticMacText},
                    RefusedCase{"IpOctetTooLarge", "198.18.1.256", kStaticMacText},
                    RefusedCase{"IpWithTrailingSpace", "198.18.1.123 ", kStaticMacText},
                    RefusedCase{"BehindTheRouter", netlab::kSilentLan3, kStaticMacText},
                    RefusedCase{"OwnAddress", netlab::kScannerLan1.ip, kStaticMacText},
                    RefusedCase{"SubnetBroadcast", "198.18.1.255", kStaticMacText}),
    [](const testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

// A flush takes what the kernel learnt on one interface; a static entry
// there stays, and the other interface keeps everything.
TEST_F(NeighbourTable, FlushTakesTheLearntEntriesOfOneInterfaceOnly) {
  ASSERT_EQ(platform::AddStaticArpEntry(kFreeLan1, kStaticMacText), 0);
  ASSERT_EQ(platform::AddStaticArpEntry(kFreeLan2, kStaticMacText), 0);
  ASSERT_TRUE(LearnDynamic(Ip(netlab::kAlpha.ip)).has_value());
  ASSERT_TRUE(LearnDynamic(Ip(netlab::kLan2Host.ip)).has_value());
  Nudge(Ip(netlab::kSilentLan1));  // an incomplete entry, learnt too

  // Only eth0 is flushed, so everything set up on eth1 above serves as the check that the other
  // interface stays untouched.
  ASSERT_EQ(platform::FlushNeighbourTable(static_cast<uint32_t>(eth0_)), 0);

  std::vector<platform::NeighbourRow> rows = Read();
  // The incomplete entry from Nudge counts as learnt, so after the flush any eth0 row that is not
  // static fails the test.
  for (const auto& r : rows) {
    if (static_cast<int>(r.interfaceIndex) != eth0_) continue;
    EXPECT_EQ(r.type, platform::kNeighbourStatic) << "learnt entry left on eth0";
  }
  auto lan1Static = RowFor(Ip(kFreeLan1), eth0_);
  ASSERT_TRUE(lan1Static.has_value());
  EXPECT_EQ(macOf(*lan1Static), kStaticMac);
  auto lan2Static = RowFor(Ip(kFreeLan2), eth1_);
  ASSERT_TRUE(lan2Static.has_value());
  EXPECT_EQ(lan2Static->type, platform::kNeighbourStatic);
  auto lan2Dynamic = RowFor(Ip(netlab::kLan2Host.ip), eth1_);
  ASSERT_TRUE(lan2Dynamic.has_value());
  EXPECT_EQ(lan2Dynamic->type, platform::kNeighbourDynamic);
}

// The scan's round: save, flush, put the static entries back. The static
// entry never left.
TEST_F(NeighbourTable, StaticEntrySurvivesFlushAndReAdd) {
  ASSERT_EQ(platform::AddStaticArpEntry(kFreeLan1, kStaticMacText), 0);
  ASSERT_EQ(platform::FlushNeighbourTable(static_cast<uint32_t>(eth0_)), 0);
  ASSERT_TRUE(RowFor(Ip(kFreeLan1)).has_value());
  // Adding the same static entry again still returns 0, so the scan can put back entries that the
  // flush never removed.
  ASSERT_EQ(platform::AddStaticArpEntry(kFreeLan1, kStaticMacText), 0);

  // A query of the address answers from the static entry and leaves it be.
  ArpWatch watch;
  ASSERT_TRUE(watch.ok());
  // The buffer is larger than a MAC; length goes in as 6 and the call sets it to the length it
  // returns.
  uint8_t mac[8] = {};
  uint32_t len = 6;
  ASSERT_EQ(platform::SendArpVia(platform::ArpPath::kKernelResolver, Ip(kFreeLan1), 0, mac, &len), 0);
  EXPECT_EQ(len, 6u);
  EXPECT_TRUE(std::equal(kStaticMac.begin(), kStaticMac.end(), mac));
  EXPECT_EQ(watch.RequestsFor(Ip(kFreeLan1)), 0);

  auto row = RowFor(Ip(kFreeLan1));
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->type, platform::kNeighbourStatic);
  EXPECT_EQ(macOf(*row), kStaticMac);
}

// A saved static row goes back exactly as read, where AddStaticArpEntry
// would refuse it or put it elsewhere: off-link, a zero MAC, an address of
// LAN 1 on eth1.
TEST_F(NeighbourTable, RestoreStaticEntryPutsTheRowBackAsItWas) {
  auto row = [](int index, const char* ip, platform::MacAddress mac) {
    platform::NeighbourRow r;
    r.interfaceIndex = static_cast<uint32_t>(index);
    r.address = Ip(ip);
    std::copy(mac.begin(), mac.end(), r.physAddr);
    r.physLen = 6;
    r.type = platform::kNeighbourStatic;
    return r;
  };
  // The three rows AddStaticArpEntry would refuse or misplace: off-link, a zero MAC, and an
  // address of LAN 1 on eth1.
  const std::vector<platform::NeighbourRow> saved = {row(eth0_, netlab::kSilentLan3, kStaticMac),
                                                     row(eth0_, kFreeLan1, platform::MacAddress{}),
                                                     row(eth1_, netlab::kSilentLan1, kStaticMac)};
  for (const platform::NeighbourRow& r : saved) {
    ASSERT_EQ(platform::RestoreStaticEntry(r), 0);
    // Looks the row up on its saved interface, so a row that landed on the other interface does
    // not count.
    auto back = RowFor(r.address, static_cast<int>(r.interfaceIndex));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->type, platform::kNeighbourStatic);
    EXPECT_EQ(back->physLen, 6u);
    EXPECT_TRUE(std::equal(r.physAddr, r.physAddr + 6, back->physAddr));
  }
}

// Where a saved row goes back, an entry the kernel learnt makes way; a
// static entry made since stays as it is.
TEST_F(NeighbourTable, RestoreStaticEntryReplacesALearntEntryAndLeavesAStaticOne) {
  platform::NeighbourRow saved;
  saved.interfaceIndex = static_cast<uint32_t>(eth0_);
  saved.address = Ip(netlab::kAlpha.ip);
  std::copy(kStaticMac.begin(), kStaticMac.end(), saved.physAddr);
  saved.physLen = 6;
  saved.type = platform::kNeighbourStatic;

  ASSERT_TRUE(LearnDynamic(saved.address).has_value());
  ASSERT_EQ(platform::RestoreStaticEntry(saved), 0);
  auto restored = RowFor(saved.address, eth0_);
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->type, platform::kNeighbourStatic);
  EXPECT_EQ(macOf(*restored), kStaticMac);

  // Static now: another MAC does not replace it.
  EXPECT_EQ(platform::AddStaticArpEntry(netlab::kAlpha.ip, netlab::kAlpha.mac), platform::kStaticEntryRefused);
  platform::RouteSocket nl;
  platform::DeleteNeighbour(nl, eth0_, saved.address);
  ASSERT_EQ(platform::AddStaticArpEntry(netlab::kAlpha.ip, netlab::kAlpha.mac), 0);
  // Returns 0 even though it leaves the newer static entry alone; the check below shows kAlpha's
  // own MAC is still there.
  ASSERT_EQ(platform::RestoreStaticEntry(saved), 0);
  auto kept = RowFor(saved.address, eth0_);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(macOf(*kept), MacOf(netlab::kAlpha));
}

TEST_F(NeighbourTable, FlushOfInterfaceWithoutEntriesSucceeds) {
  ASSERT_EQ(platform::FlushNeighbourTable(static_cast<uint32_t>(eth1_)), 0);
  // A second flush with nothing left to take still returns 0.
  EXPECT_EQ(platform::FlushNeighbourTable(static_cast<uint32_t>(eth1_)), 0);
}

}  // namespace
