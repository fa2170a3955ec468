// The rtnetlink socket against the lab's kernel, in the scanner namespace:
// a dump of many parts read whole, one socket serving changes, queries and
// dumps in turn, and the kernel's refusals told apart from our failures.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/neighbour.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/netcore/interface_list.h"
#include "platform/netcore/neighbour_netlink.h"
#include "platform/wire/address_text.h"
#include "tests/platform/arp_lab_support.h"
#include "tests/platform/lab_guard.h"
#include "tests/run_command.h"

namespace {

using arplab::Ip;

// Permanent entries on eth1 for addresses of 198.19.200.0/21, which no LAN
// of the lab uses: enough of them that the table's dump takes several
// datagrams of 32 KiB.
constexpr int kEntries = 2000;
uint32_t EntryAddress(int i) { return htonl(ntohl(Ip("198.19.200.0")) + static_cast<uint32_t>(i)); }
std::vector<uint8_t> EntryMac(int i) {
  return {0x02, 0x4C, 0x54, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i), 0x01};
}

// A route that the kernel answers with "unreachable".
constexpr const char* kUnreachableNet = "198.19.251.0/24";
constexpr const char* kUnreachableHost = "198.19.251.7";

class RouteSocketLab : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_LAB();
    eth1_ = arplab::IndexOf("eth1");
    ASSERT_GT(eth1_, 0);
    ASSERT_TRUE(sock_.ok());
    Clean();
  }
  void TearDown() override {
    if (lab_guard::InsideLab()) Clean();
  }
  void Clean() {
    for (int i = 0; i < kEntries; ++i) platform::DeleteNeighbour(sock_, eth1_, EntryAddress(i));
    testing_support::RunCommand({"ip", "route", "del", kUnreachableNet});  // of any type
  }

  platform::RouteSocket sock_;
  int eth1_ = 0;
};

TEST_F(RouteSocketLab, ReadsADumpOfManyPartsWhole) {
  for (int i = 0; i < kEntries; ++i) {
    const std::vector<uint8_t> mac = EntryMac(i);
    ASSERT_EQ(arplab::AddPermanentEntry(sock_, eth1_, EntryAddress(i), mac), 0) << i;
  }
  std::vector<platform::rtnl::Neighbour> entries;
  ASSERT_EQ(platform::ReadIpv4Neighbours(sock_, &entries), 0);
  std::map<uint32_t, std::vector<uint8_t>> ours;  // address in host order -> MAC
  for (const platform::rtnl::Neighbour& e : entries) {
    const uint32_t address = ntohl(e.destination);
    if (address < ntohl(EntryAddress(0)) || address >= ntohl(EntryAddress(kEntries))) continue;
    EXPECT_EQ(e.interfaceIndex, eth1_);
    EXPECT_EQ(e.state, NUD_PERMANENT);
    EXPECT_TRUE(ours.emplace(address, std::vector<uint8_t>(e.hardware.bytes.begin(),
                                                           e.hardware.bytes.begin() + e.hardware.length))
                    .second)
        << "listed twice";
  }
  ASSERT_EQ(ours.size(), static_cast<size_t>(kEntries));
  for (int i = 0; i < kEntries; ++i) EXPECT_EQ(ours[ntohl(EntryAddress(i))], EntryMac(i)) << i;

  // The same socket goes on serving queries and other dumps.
  int error = -1;
  const std::optional<platform::NeighbourEntry> one = platform::GetNeighbour(sock_, eth1_, EntryAddress(77), &error);
  EXPECT_EQ(error, 0);
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(std::vector<uint8_t>(one->hardwareAddr, one->hardwareAddr + one->hardwareLen), EntryMac(77));
  const auto interfaces = platform::ReadInterfaces(sock_);
  ASSERT_TRUE(interfaces.has_value());
  EXPECT_TRUE(std::any_of(interfaces->begin(), interfaces->end(),
                          [&](const platform::InterfaceInfo& i) { return i.index == eth1_ && i.name == "eth1"; }));

  // A flush of what the kernel learnt on eth1 leaves ours and nothing else
  // there.
  ASSERT_EQ(platform::FlushNeighbours(sock_, eth1_), 0);
  ASSERT_EQ(platform::ReadIpv4Neighbours(sock_, &entries), 0);
  const auto onEth1 = std::count_if(entries.begin(), entries.end(),
                                    [&](const platform::rtnl::Neighbour& e) { return e.interfaceIndex == eth1_; });
  EXPECT_EQ(onEth1, kEntries);
}

TEST_F(RouteSocketLab, KernelRefusalsAreAnswers) {
  // No entry: an answer, not a failure.
  int error = -1;
  EXPECT_FALSE(platform::GetNeighbour(sock_, eth1_, EntryAddress(5), &error).has_value());
  EXPECT_EQ(error, 0);
  EXPECT_EQ(platform::DeleteNeighbour(sock_, eth1_, EntryAddress(5)), 0);
  // An interface that does not exist: the kernel's errno, and the socket
  // goes on.
  const std::vector<uint8_t> mac = EntryMac(5);
  EXPECT_EQ(arplab::AddPermanentEntry(sock_, 0x7fffffff, EntryAddress(5), mac), -ENODEV);
  EXPECT_TRUE(platform::CountIpv4Neighbours(sock_).has_value());
  // A route the kernel answers "unreachable": no route, not a failed lookup.
  ASSERT_EQ(testing_support::RunCommand({"ip", "route", "add", "unreachable", kUnreachableNet}), 0);
  EXPECT_EQ(platform::LookUpRoute(sock_, Ip(kUnreachableHost), 0).kind, platform::RouteToHost::kNoRoute);
  EXPECT_EQ(platform::LookUpRoute(sock_, Ip(netlab::kAlpha.ip), 0).kind, platform::RouteToHost::kOnLink);
}

// A static entry is made only where nobody's stands: the kernel refuses a
// create-only request over any entry (EEXIST) and leaves that entry be, so
// an entry made between the look and the change is never replaced.
TEST_F(RouteSocketLab, ACreateOnlyEntryNeverReplacesOneThatStands) {
  const std::vector<uint8_t> mac = EntryMac(6);
  const std::vector<uint8_t> other = EntryMac(7);
  // Someone's noarp entry with the MAC `other`.
  std::string otherText = platform::MacText(other);
  std::replace(otherText.begin(), otherText.end(), '-', ':');  // as ip takes it
  ASSERT_EQ(testing_support::RunCommand({"ip", "neigh", "replace", platform::DottedTextOfNetworkOrder(EntryAddress(6)),
                                         "dev", "eth1", "lladdr", otherText, "nud", "noarp"}),
            0);
  EXPECT_EQ(sock_.Exchange(platform::rtnl::AddPermanentNeighbourRequest(eth1_, EntryAddress(6), mac,
                                                                        platform::rtnl::NeighbourWrite::kCreateOnly),
                           [](const platform::rtnl::Message&) {}),
            -EEXIST);
  const auto kept = platform::GetNeighbour(sock_, eth1_, EntryAddress(6));
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(std::vector<uint8_t>(kept->hardwareAddr, kept->hardwareAddr + kept->hardwareLen), other);
  EXPECT_EQ(platform::PlaceStaticEntry(sock_, eth1_, EntryAddress(6), mac), platform::StaticPlacement::kTaken);
  EXPECT_EQ(platform::PlaceStaticEntry(sock_, eth1_, EntryAddress(6), other), platform::StaticPlacement::kAlreadyThere);
  ASSERT_EQ(platform::DeleteNeighbour(sock_, eth1_, EntryAddress(6)), 0);
  EXPECT_EQ(platform::PlaceStaticEntry(sock_, eth1_, EntryAddress(6), mac), platform::StaticPlacement::kMade);
  const auto made = platform::GetNeighbour(sock_, eth1_, EntryAddress(6));
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->state, NUD_PERMANENT);
  EXPECT_EQ(std::vector<uint8_t>(made->hardwareAddr, made->hardwareAddr + made->hardwareLen), mac);
}

// Every kind of route that leads nowhere, as "ip route get" meets it: the
// kernel's answer (no route), not a failed lookup. A throw route with
// nothing behind it reads as no route at all.
TEST_F(RouteSocketLab, EveryRouteThatLeadsNowhereIsAnAnswer) {
  for (const char* type : {"unreachable", "prohibit", "blackhole", "throw"}) {
    ASSERT_EQ(testing_support::RunCommand({"ip", "route", "add", type, kUnreachableNet}), 0) << type;
    EXPECT_EQ(platform::LookUpRoute(sock_, Ip(kUnreachableHost), 0).kind, platform::RouteToHost::kNoRoute) << type;
    ASSERT_EQ(testing_support::RunCommand({"ip", "route", "del", type, kUnreachableNet}), 0) << type;
  }
  EXPECT_EQ(platform::LookUpRoute(sock_, Ip(netlab::kAlpha.ip), 0).kind, platform::RouteToHost::kOnLink);
}

}  // namespace
