// The platform's calls through a real network helper in the lab's scanner
// namespace: the programs' contracts hold, 512 threads share one helper and
// its few descriptors, and a helper that dies leaves the calls working
// in-process.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host_discovery/static_arp_list.h"
#include "platform/wire/address_text.h"
#include "platform/network/arp.h"
#include "platform/network/icmp_echo.h"
#include "platform/netcore/neighbour_netlink.h"
#include "platform/network/neighbour_table.h"
#include "platform/network/net_helper_client.h"
#include "platform/network/net_means.h"
#include "tests/host_discovery/scan_fakes.h"
#include "tests/netlab/lab_topology.h"
#include "tests/platform/arp_lab_support.h"
#include "tests/platform/lab_guard.h"

namespace {

using arplab::Ip;

int OpenDescriptors() {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    (void)entry;
    ++count;
  }
  return count;
}

std::string MacText(const uint8_t* mac) { return platform::MacText(std::span(mac, 6)); }

// The platform with the built helper in charge, as a test asks for it.
class ThroughHelper : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_LAB();
    Forget();
    auto helper = platform::NetHelperConnection::Start(LANTROVA_NET_HELPER);
    ASSERT_NE(helper, nullptr) << "the helper did not start";
    child_ = helper->child();
    platform::detail::UseNetHelper(std::move(helper));
    ASSERT_EQ(platform::CurrentNetMeans(), platform::NetMeans::kHelper);
  }
  void TearDown() override {
    platform::detail::UseNetHelper(nullptr);
    Forget();
  }
  static void Forget() {
    platform::RouteSocket nl;
    for (const char* a :
         {netlab::kFreeLan1, netlab::kFreeLan3, netlab::kAlpha.ip, netlab::kSilentLan1, netlab::kRouterLan1.ip}) {
      platform::DeleteNeighbour(nl, static_cast<int>(if_nametoindex("eth0")), Ip(a));
    }
  }
  pid_t child_ = -1;
};

struct ArpResult {
  int result = -1;
  uint32_t length = 6;
  uint8_t mac[8] = {};
};

ArpResult Ask(const char* ip) {
  ArpResult r;
  std::fill(std::begin(r.mac), std::end(r.mac), 0xFF);
  r.result = platform::SendArp(Ip(ip), 0, r.mac, &r.length);
  return r;
}

TEST_F(ThroughHelper, SendArpKeepsItsContract) {
  const ArpResult alpha = Ask(netlab::kAlpha.ip);
  EXPECT_EQ(alpha.result, 0);
  EXPECT_EQ(alpha.length, 6u);
  EXPECT_EQ(MacText(alpha.mac), netlab::kAlpha.mac);
  EXPECT_EQ(alpha.mac[6], 0xFF) << "bytes after the address stay";

  const ArpResult own = Ask(netlab::kScannerLan1.ip);
  EXPECT_EQ(own.result, 0);
  EXPECT_EQ(MacText(own.mac), netlab::kScannerLan1.mac);

  const ArpResult silent = Ask(netlab::kSilentLan1);
  EXPECT_EQ(silent.result, platform::kArpNoAnswer);
  EXPECT_EQ(silent.length, 0u);
  EXPECT_EQ(silent.mac[0], 0xFF);

  const ArpResult remote = Ask(netlab::kRemoteAgent.ip);
  EXPECT_EQ(remote.result, platform::kArpNotOnLink);
  EXPECT_EQ(remote.length, 0u);
}

TEST_F(ThroughHelper, SendEchoKeepsItsContract) {
  const std::string payload(32, ' ');
  platform::EchoReply reply;
  ASSERT_TRUE(platform::SendEcho(Ip(netlab::kAlpha.ip), payload.data(), payload.size(), 1500, &reply));
  EXPECT_EQ(reply.status, platform::kIpSuccess);
  EXPECT_EQ(reply.address, Ip(netlab::kAlpha.ip));
  EXPECT_EQ(reply.dataSize, 32);
  // An entry for the silent address left by earlier work can fail its
  // resolution within the wait, and the kernel then answers "unreachable"
  // itself: a fresh resolution outlasts the 300 ms.
  platform::RouteSocket nl;
  platform::DeleteNeighbour(nl, arplab::IndexOf("eth0"), Ip(netlab::kSilentLan1));
  ASSERT_TRUE(platform::SendEcho(Ip(netlab::kSilentLan1), payload.data(), payload.size(), 300, &reply));
  EXPECT_EQ(reply.status, platform::kIpReqTimedOut);
}

TEST_F(ThroughHelper, NeighbourTableWork) {
  // A host is pinned to the MAC it answers with; an address behind the
  // router, or one that never answered, is not.
  ASSERT_EQ(platform::AddStaticArpEntry(netlab::kAlpha.ip, netlab::kAlpha.mac), 0);
  EXPECT_LT(platform::AddStaticArpEntry(netlab::kFreeLan3, "02-4C-54-03-01-23"), 0) << "behind the router";
  EXPECT_EQ(platform::AddStaticArpEntry(netlab::kFreeLan1, "02-4C-54-01-01-23"), platform::kStaticEntryUnconfirmed);
  EXPECT_FALSE(arplab::RowFor(Ip(netlab::kFreeLan1)).has_value());
  // Through the helper a restore changes nothing: its flush removed no
  // permanent entry, and it places none on a named interface.
  platform::NeighbourRow offLink;
  offLink.interfaceIndex = if_nametoindex("eth0");
  offLink.address = Ip(netlab::kFreeLan3);
  offLink.physLen = 6;  // all zero
  offLink.type = platform::kNeighbourStatic;
  EXPECT_EQ(platform::RestoreStaticEntry(offLink), 0);
  EXPECT_FALSE(arplab::RowFor(Ip(netlab::kFreeLan3)).has_value()) << "an entry placed by interface";
  ASSERT_TRUE(arplab::LearnDynamic(Ip(netlab::kBravo.ip)).has_value());

  ASSERT_EQ(platform::FlushNeighbourTable(if_nametoindex("eth0")), 0);
  EXPECT_FALSE(arplab::RowFor(Ip(netlab::kBravo.ip)).has_value()) << "a learnt entry stayed";
  const auto kept = arplab::RowFor(Ip(netlab::kAlpha.ip));
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->type, platform::kNeighbourStatic);
}

// "生成静态列表" through the helper over the scanner's own row and these
// result rows; the dialog's log once the list is done.
std::vector<std::string> MakeStaticList(const std::vector<scanfake::Row>& rows) {
  scanfake::FakeDialog dialog;
  dialog.AddRow({"本机", netlab::kScannerLan1.ip, netlab::kScannerLan1.mac, "scanner", "maker"});
  for (const scanfake::Row& row : rows) dialog.AddRow(row);
  const host_discovery::LocalInterfaceTable interfaces = scanfake::TwoInterfaces();
  host_discovery::StaticArpList list({&dialog, &host_discovery::SystemNeighbourTable(), &interfaces});
  if (!list.Start()) return {};
  list.WaitForThread();
  return dialog.Log();
}

// The static-ARP list through the helper: the host that answered gets its
// entry; one that never answered is counted and named by its reason.
TEST_F(ThroughHelper, TheStaticListNamesAHostThatNeverAnswered) {
  const std::vector<std::string> log = MakeStaticList({{"1.", netlab::kAlpha.ip, netlab::kAlpha.mac, "alpha", "maker"},
                                                       {"2.", netlab::kSilentLan1, "02-4C-54-01-00-99", "forged", "maker"}});
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[3],
            "warning ARP静态列表有1条未能生成（共2条），原因：主机未以所列MAC应答本机的ARP请求。"
            "可用arp -a命令查看结果，跨网段地址已被排除");
  const auto made = arplab::RowFor(Ip(netlab::kAlpha.ip));
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->type, platform::kNeighbourStatic);
  EXPECT_FALSE(arplab::RowFor(Ip(netlab::kSilentLan1)).has_value());
}

// An administrator's permanent entry for the router with another MAC stays:
// the helper refuses the router's row, and the list names its rule, not a
// failing interface.
TEST_F(ThroughHelper, TheStaticListNamesAnEntryTheHelperRefused) {
  constexpr const char* kAdministratorsMac = "02-4C-54-01-00-01";  // held by no lab host
  const std::optional<platform::MacAddress> mac = platform::ParseMacText(kAdministratorsMac);
  ASSERT_TRUE(mac.has_value());
  platform::RouteSocket nl;
  ASSERT_EQ(arplab::AddPermanentEntry(nl, static_cast<int>(if_nametoindex("eth0")), Ip(netlab::kRouterLan1.ip), *mac), 0);
  const std::vector<std::string> log =
      MakeStaticList({{"1.", netlab::kRouterLan1.ip, netlab::kRouterLan1.mac, "router", "maker"},
                      {"2.", netlab::kAlpha.ip, netlab::kAlpha.mac, "alpha", "maker"}});
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[3],
            "warning ARP静态列表有1条未能生成（共2条），原因：已有其他MAC的静态条目，或该条目不允许生成。"
            "可用arp -a命令查看结果，跨网段地址已被排除");
  const auto kept = arplab::RowFor(Ip(netlab::kRouterLan1.ip));
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->type, platform::kNeighbourStatic);
  EXPECT_EQ(MacText(kept->physAddr), kAdministratorsMac);
  const auto made = arplab::RowFor(Ip(netlab::kAlpha.ip));
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->type, platform::kNeighbourStatic);
}

// A level-5 scan's worth of probes at once, each on its own thread as the
// scan runs them: every answer right, and no socket per thread.
TEST_F(ThroughHelper, FiveHundredTwelveThreadsShareOneHelper) {
  std::map<std::string, std::string> live;
  for (const netlab::LabHost& h : {netlab::kRouterLan1, netlab::kAlpha, netlab::kBravo, netlab::kNoName, netlab::kNmbd,
                                   netlab::kResponder, netlab::kAgent, netlab::kDns}) {
    live[h.ip] = h.mac;
  }
  // Every look at /proc/self/fd takes a descriptor of its own: not counted.
  const int before = OpenDescriptors() - 1;
  std::atomic<bool> done{false};
  int most = before;
  std::thread sampler([&] {
    while (!done.load()) {
      most = std::max(most, OpenDescriptors() - 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::atomic<int> wrong{0};
  std::vector<std::thread> probes;
  for (int i = 0; i < 512; ++i) {
    probes.emplace_back([&, i] {
      // LAN 1 twice over: 198.18.1.1 to .254, the scanner's .10 included.
      const std::string ip = "198.18.1." + std::to_string(1 + i % 254);
      const ArpResult r = Ask(ip.c_str());
      const auto it = live.find(ip);
      const bool own = ip == netlab::kScannerLan1.ip;
      const bool right = it != live.end() ? r.result == 0 && MacText(r.mac) == it->second
                         : own            ? r.result == 0
                                          : r.result == platform::kArpNoAnswer && r.length == 0;
      if (!right) ++wrong;
    });
  }
  for (std::thread& t : probes) t.join();
  done = true;
  sampler.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(most, before + 2) << "descriptors grew with the threads";
}

// The helper goes away mid-run: the calls go on in-process (this test runs
// privileged) and the process no longer counts as served by a helper.
TEST_F(ThroughHelper, AfterTheHelperDiesCallsGoOnInProcess) {
  ASSERT_GT(child_, 0);
  kill(child_, SIGKILL);
  for (int i = 0; i < 200 && platform::CurrentNetMeans() == platform::NetMeans::kHelper; ++i) usleep(10000);
  EXPECT_EQ(platform::CurrentNetMeans(), platform::NetMeans::kPrivileged);
  const ArpResult alpha = Ask(netlab::kAlpha.ip);
  EXPECT_EQ(alpha.result, 0);
  EXPECT_EQ(MacText(alpha.mac), netlab::kAlpha.mac);
}

}  // namespace
