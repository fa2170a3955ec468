// SendArp against the kernel's ARP in the lab's scanner namespace, on both
// ways of asking: our own requests on a packet socket, and the kernel's.
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/network/arp.h"
#include "platform/network/arp_paths.h"
#include "platform/netcore/neighbour_netlink.h"
#include "tests/platform/arp_lab_support.h"
#include "tests/platform/lab_guard.h"
#include "tests/platform/row_printing.h"
#include "tests/child_process.h"

namespace netlab {
inline void PrintTo(const LabHost& h, std::ostream* os) { *os << h.role << " " << h.ip; }
}  // namespace netlab

namespace {

PRINT_TABLE_ROWS_BY_NAME()

using namespace arplab;
using platform::ArpPath;
using Clock = std::chrono::steady_clock;

std::string pathName(ArpPath p) { return testing::PrintToString(p); }

// The caller's buffer as the probes hand it over: 8 bytes of 0xFF, length 6.
struct Answer {
  std::array<uint8_t, 8> bytes;
  uint32_t len = 6;
  int result = -1;
  Answer() { bytes.fill(0xFF); }
  bool untouched() const {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; });
  }
  platform::MacAddress mac() const {
    platform::MacAddress m{};
    std::copy_n(bytes.begin(), m.size(), m.begin());
    return m;
  }
};

Answer ask(ArpPath path, uint32_t dest) {
  Answer a;
  a.result = platform::SendArpVia(path, dest, 0, a.bytes.data(), &a.len);
  return a;
}

// Forgets what the kernel knows of address, so each query starts from
// nothing as after the scan's flush.
void forget(uint32_t address) {
  platform::RouteSocket nl;
  platform::DeleteNeighbour(nl, IndexOf("eth0"), address);
  platform::DeleteNeighbour(nl, IndexOf("eth1"), address);
}

// Every test here sends real requests: only inside the lab.
class ArpLab : public testing::Test {
 protected:
  void SetUp() override { REQUIRE_LAB(); }
};

template <typename Param>
class ArpLabP : public ArpLab, public testing::WithParamInterface<Param> {};

struct HostCase {
  netlab::LabHost host;
  netlab::LabHost scanner;  // our address on the host's LAN
  ArpPath path;
};

void PrintTo(const HostCase& c, std::ostream* os) {
  *os << c.host.ip << " by " << testing::PrintToString(c.path);
}

using SendArpLearns = ArpLabP<HostCase>;

TEST_P(SendArpLearns, MacOfLiveHostAndLeavesNoEntry) {
  const HostCase& c = GetParam();
  uint32_t dest = Ip(c.host.ip);
  forget(dest);
  ArpWatch watch;
  ASSERT_TRUE(watch.ok());
  Answer a = ask(c.path, dest);
  ASSERT_EQ(a.result, 0);
  ASSERT_EQ(a.len, 6u);
  EXPECT_EQ(a.mac(), MacOf(c.host));
  // The request left through the interface of the host's LAN, from our
  // address there.
  ASSERT_GE(watch.RequestsFor(dest), 1);
  for (const platform::ArpFrame& f : watch.Requests()) {
    if (f.targetIp != dest) continue;
    EXPECT_EQ(f.senderIp, Ip(c.scanner.ip));
    EXPECT_EQ(f.senderMac, MacOf(c.scanner));
  }
  EXPECT_EQ(a.bytes[6], 0xFF) << "bytes after the address stay as they were";
  EXPECT_EQ(a.bytes[7], 0xFF);
  // Neither way leaves an entry behind: a /16 scan must not fill the table.
  EXPECT_FALSE(RowFor(dest).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Lan, SendArpLearns,
    testing::Values(HostCase{netlab::kAlpha, netlab::kScannerLan1, ArpPath::kRawSocket},
                    HostCase{netlab::kAlpha, netlab::kScannerLan1, ArpPath::kKernelResolver},
                    HostCase{netlab::kLan2Host, netlab::kScannerLan2, ArpPath::kRawSocket},
                    HostCase{netlab::kLan2Host, netlab::kScannerLan2, ArpPath::kKernelResolver}),
    [](const testing::TestParamInfo<HostCase>& i) {
      return std::string(i.param.host.role) + "_" + pathName(i.param.path);
    });

using SendArpSilent = ArpLabP<ArpPath>;

TEST_P(SendArpSilent, GivesUpAfterTheAttemptsAndLeavesNoEntry) {
  uint32_t dest = Ip(netlab::kSilentLan1);
  forget(dest);
  ArpWatch watch;
  ASSERT_TRUE(watch.ok());
  Clock::time_point t0 = Clock::now();
  Answer a = ask(GetParam(), dest);
  long ms = MsSince(t0);
  EXPECT_NE(a.result, 0);
  EXPECT_EQ(a.len, 0u);
  EXPECT_TRUE(a.untouched());
  // It waited through every attempt, and not for the kernel's 3 s.
  EXPECT_GE(ms, platform::ArpTotalTimeoutMs() - 20);
  EXPECT_LT(ms, 3000);
  if (GetParam() == ArpPath::kRawSocket) {
    EXPECT_EQ(watch.RequestsFor(dest), platform::kArpAttempts);
  } else {
    EXPECT_GE(watch.RequestsFor(dest), 1);
  }
  EXPECT_FALSE(RowFor(dest).has_value());
}

INSTANTIATE_TEST_SUITE_P(Paths, SendArpSilent, testing::Values(ArpPath::kRawSocket, ArpPath::kKernelResolver),
                         [](const testing::TestParamInfo<ArpPath>& i) { return pathName(i.param); });

// Addresses that no ARP request can reach give length 0 at once, with no
// request on the wire, on either way of asking.
struct UnreachableCase {
  const char* name;
  const char* ip;
  ArpPath path;
};

using SendArpUnreachable = ArpLabP<UnreachableCase>;

TEST_P(SendArpUnreachable, LengthZeroAtOnceWithoutTraffic) {
  uint32_t dest = Ip(GetParam().ip);
  ArpWatch watch;
  ASSERT_TRUE(watch.ok());
  Clock::time_point t0 = Clock::now();
  Answer a = ask(GetParam().path, dest);
  long ms = MsSince(t0);
  EXPECT_EQ(a.result, platform::kArpNotOnLink);
  EXPECT_EQ(a.len, 0u);
  EXPECT_TRUE(a.untouched());
  EXPECT_LT(ms, platform::kArpFirstTimeoutMs);
  EXPECT_EQ(watch.RequestsFor(dest), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SendArpUnreachable,
    testing::Values(UnreachableCase{"SilentBehindRouterRaw", netlab::kSilentLan3, ArpPath::kRawSocket},
                    UnreachableCase{"SilentBehindRouterKernel", netlab::kSilentLan3, ArpPath::kKernelResolver},
                    UnreachableCase{"LiveBehindRouterRaw", netlab::kRemoteAgent.ip, ArpPath::kRawSocket},
                    UnreachableCase{"LiveBehindRouterKernel", netlab::kRemoteAgent.ip, ArpPath::kKernelResolver},
                    UnreachableCase{"SubnetBroadcast", "198.18.1.255", ArpPath::kAutomatic},
                    UnreachableCase{"Multicast", "224.0.0.1", ArpPath::kAutomatic}),
    [](const testing::TestParamInfo<UnreachableCase>& i) { return std::string(i.param.name); });

using SendArpOwnAddress = ArpLabP<netlab::LabHost>;

TEST_P(SendArpOwnAddress, AnswersInterfaceMacWithoutTraffic) {
  uint32_t dest = Ip(GetParam().ip);
  ArpWatch watch;
  ASSERT_TRUE(watch.ok());
  Answer a = ask(ArpPath::kAutomatic, dest);
  ASSERT_EQ(a.result, 0);
  ASSERT_EQ(a.len, 6u);
  EXPECT_EQ(a.mac(), MacOf(GetParam()));
  EXPECT_EQ(watch.RequestsFor(dest), 0);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, SendArpOwnAddress, testing::Values(netlab::kScannerLan1, netlab::kScannerLan2),
                         [](const testing::TestParamInfo<netlab::LabHost>& i) {
                           return std::string(i.param.ip == netlab::kScannerLan1.ip ? "Eth0" : "Eth1");
                         });

TEST_F(ArpLab, AutomaticWayLearnsLiveHost) {
  uint32_t dest = Ip(netlab::kBravo.ip);
  Answer a;
  a.result = platform::SendArp(dest, 0, a.bytes.data(), &a.len);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.len, 6u);
  EXPECT_EQ(a.mac(), MacOf(netlab::kBravo));
}

TEST_F(ArpLab, RefusesUnusableArgumentsWithoutTraffic) {
  ArpWatch watch;
  ASSERT_TRUE(watch.ok());
  uint32_t alpha = Ip(netlab::kAlpha.ip);
  uint32_t len = 6;
  EXPECT_EQ(platform::SendArp(alpha, 0, nullptr, &len), platform::kArpBadArgument);
  std::array<uint8_t, 8> buf{};
  EXPECT_EQ(platform::SendArp(alpha, 0, buf.data(), nullptr), platform::kArpBadArgument);
  for (uint32_t dest : {uint32_t{INADDR_ANY}, uint32_t{INADDR_NONE}}) {
    Answer a = ask(ArpPath::kAutomatic, dest);
    EXPECT_NE(a.result, 0);
    EXPECT_EQ(a.len, 0u);
    EXPECT_TRUE(a.untouched());
  }
  Answer small;
  small.len = 4;  // no room for an Ethernet address
  small.result = platform::SendArp(alpha, 0, small.bytes.data(), &small.len);
  EXPECT_EQ(small.result, platform::kArpBufferTooSmall);
  EXPECT_EQ(small.len, 0u);
  EXPECT_TRUE(small.untouched());
  EXPECT_EQ(watch.RequestsFor(alpha), 0);
}

// Without CAP_NET_RAW the raw way is refused and the automatic way lets the
// kernel resolve instead.
TEST_F(ArpLab, WithoutRawSocketsTheKernelResolves) {
  uint32_t dest = Ip(netlab::kAlpha.ip);
  forget(dest);
  lab_guard::WithoutRawSockets unprivileged;
  Answer raw = ask(ArpPath::kRawSocket, dest);
  EXPECT_NE(raw.result, 0);
  EXPECT_EQ(raw.len, 0u);
  EXPECT_TRUE(raw.untouched());
  Answer automatic = ask(ArpPath::kAutomatic, dest);
  ASSERT_EQ(automatic.result, 0);
  EXPECT_EQ(automatic.len, 6u);
  EXPECT_EQ(automatic.mac(), MacOf(netlab::kAlpha));
}

// Our own failure is not silence: without a descriptor the query fails with
// kArpLocalFailure and leaves the length as it was, so that the caller asks
// again. The limit is set in a child, so the test process keeps its own.
struct DescriptorCase {
  const char* name;
  ArpPath path;
  int spare;  // descriptors left free below the limit
};

struct ChildAnswer {
  int result = -1;
  uint32_t len = 0;
  bool untouched = false;
};

ChildAnswer askWithDescriptorLimit(ArpPath path, uint32_t dest, int spare) {
  const std::string out = testing_support::InChildWithSpareDescriptors(spare, [&] {
    Answer a = ask(path, dest);
    const ChildAnswer answer{a.result, a.len, a.untouched()};
    return std::string(reinterpret_cast<const char*>(&answer), sizeof answer);
  });
  ChildAnswer answer;
  if (out.size() == sizeof answer) std::memcpy(&answer, out.data(), sizeof answer);
  return answer;
}

using SendArpWithoutDescriptors = ArpLabP<DescriptorCase>;

TEST_P(SendArpWithoutDescriptors, OwnFailureKeepsTheLength) {
  const uint32_t dest = Ip(netlab::kAlpha.ip);
  forget(dest);
  ChildAnswer a = askWithDescriptorLimit(GetParam().path, dest, GetParam().spare);
  EXPECT_EQ(a.result, platform::kArpLocalFailure);
  EXPECT_EQ(a.len, 6u) << "the length stays, so the query is tried again";
  EXPECT_TRUE(a.untouched);
  // With descriptors to spare the same query answers.
  EXPECT_EQ(ask(GetParam().path, dest).result, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SendArpWithoutDescriptors,
    testing::Values(DescriptorCase{"RawNoneFree", ArpPath::kRawSocket, 0},
                    DescriptorCase{"KernelNoneFree", ArpPath::kKernelResolver, 0},
                    // One descriptor: the route is looked up, but the kernel
                    // path's datagram needs a second.
                    DescriptorCase{"KernelDatagramRefused", ArpPath::kKernelResolver, 1}),
    [](const testing::TestParamInfo<DescriptorCase>& i) { return std::string(i.param.name); });

// A query given one of our own addresses as the source asks from it.
TEST_F(ArpLab, RequestCarriesGivenSource) {
  uint32_t dest = Ip(netlab::kAlpha.ip);
  ArpWatch watch;
  ASSERT_TRUE(watch.ok());
  Answer a;
  a.result = platform::SendArpVia(ArpPath::kRawSocket, dest, Ip(netlab::kScannerLan1.ip), a.bytes.data(), &a.len);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.mac(), MacOf(netlab::kAlpha));
  ASSERT_EQ(watch.RequestsFor(dest), 1);
  EXPECT_EQ(watch.Requests().back().senderIp, Ip(netlab::kScannerLan1.ip));
}

}  // namespace
