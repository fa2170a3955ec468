// ICMP echo against the lab's hosts, through both kinds of socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/network/icmp_echo.h"
#include "platform/network/icmp_echo_internal.h"
#include "tests/netlab/lab_topology.h"
#include "tests/platform/lab_guard.h"
#include "tests/platform/row_printing.h"

namespace platform {
namespace {

PRINT_TABLE_ROWS_BY_NAME()

using detail::EchoSocketKind;
using Clock = std::chrono::steady_clock;

uint32_t Ip(const char* text) { return ::inet_addr(text); }

const std::string kSpaces(32, ' ');

struct EchoCase {
  const char* name;
  const char* destination;
  uint32_t timeoutMs;
  std::set<uint32_t> allowedStatuses;
  const char* replyFrom;  // who answers an echo reply
  const char* errorFrom;  // who sends a host-unreachable error
};

// A silent address gives a time-out, or the host-unreachable error of the
// machine that gave up resolving it (ARP gives up after about 3 s, so this
// depends on what ran before): this machine for its own LAN, the router for
// the remote one.
const EchoCase kCases[] = {
    {"Neighbour", netlab::kAlpha.ip, 1500, {kIpSuccess}, netlab::kAlpha.ip, nullptr},
    {"OwnAddress", netlab::kScannerLan1.ip, 1500, {kIpSuccess}, netlab::kScannerLan1.ip, nullptr},
    {"SecondLan", netlab::kLan2Host.ip, 1500, {kIpSuccess}, netlab::kLan2Host.ip, nullptr},
    {"ThroughRouter", netlab::kRemoteAgent.ip, 1500, {kIpSuccess}, netlab::kRemoteAgent.ip, nullptr},
    {"SilentNeighbour", netlab::kSilentLan1, 800, {kIpReqTimedOut, kIpDestHostUnreachable}, nullptr,
     netlab::kScannerLan1.ip},
    {"SilentRemote", netlab::kSilentLan3, 1500, {kIpReqTimedOut, kIpDestHostUnreachable}, nullptr,
     netlab::kRouterLan1.ip},
    // Inside the lab's block but on no lab LAN: the router has no route for
    // it (it has no default route) and says so at once.
    {"NoRouteAtRouter", netlab::kUnroutedLabAddress, 1500, {kIpDestNetUnreachable}, nullptr, netlab::kRouterLan1.ip},
};

// Rows that run through one kind of socket; the datagram kind needs ping
// sockets opened to us in the lab namespace.
template <typename Row>
class EchoKindTest : public testing::TestWithParam<std::tuple<EchoSocketKind, Row>> {
 protected:
  void SetUp() override {
    REQUIRE_LAB();
    if (std::get<0>(this->GetParam()) == EchoSocketKind::kDatagram) range_ = lab_guard::PingGroupRange::Open();
  }
  std::unique_ptr<lab_guard::PingGroupRange> range_;
};

std::string KindName(EchoSocketKind kind) { return kind == EchoSocketKind::kRaw ? "Raw" : "Datagram"; }

using EchoLabTest = EchoKindTest<EchoCase>;

TEST_P(EchoLabTest, GivesTheHostsAnswer) {
  const auto& [kind, c] = GetParam();
  EchoReply reply;
  reply.status = 12345;  // the call must overwrite every field
  reply.roundTripTimeMs = 12345;
  const auto start = Clock::now();
  ASSERT_TRUE(detail::SendEchoWith(kind, Ip(c.destination), kSpaces.data(), kSpaces.size(), c.timeoutMs, &reply));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();

  ASSERT_TRUE(c.allowedStatuses.count(reply.status)) << "status " << reply.status;
  if (reply.status == kIpSuccess) {
    EXPECT_EQ(reply.address, Ip(c.replyFrom));
    EXPECT_EQ(reply.dataSize, kSpaces.size());
    EXPECT_LT(reply.roundTripTimeMs, 200u) << "a lab host answers at once";
    EXPECT_LE(reply.roundTripTimeMs, static_cast<uint32_t>(elapsed));
  } else if (reply.status == kIpReqTimedOut) {
    EXPECT_GE(elapsed, c.timeoutMs) << "gave up before the time-out";
    EXPECT_LT(elapsed, c.timeoutMs + 1000) << "waited well past the time-out";
  } else {
    EXPECT_EQ(reply.address, Ip(c.errorFrom));
    EXPECT_LT(elapsed, c.timeoutMs) << "an error after the time-out";
  }
}

INSTANTIATE_TEST_SUITE_P(Lab, EchoLabTest,
                         testing::Combine(testing::Values(EchoSocketKind::kRaw, EchoSocketKind::kDatagram),
                                          testing::ValuesIn(kCases)),
                         [](const auto& info) {
                           return KindName(std::get<0>(info.param)) + std::get<1>(info.param).name;
                         });

using EchoPayloadTest = EchoKindTest<size_t>;

TEST_P(EchoPayloadTest, HostEchoesEveryByte) {
  const auto& [kind, size] = GetParam();
  const std::string payload(size, 'x');
  EchoReply reply;
  ASSERT_TRUE(detail::SendEchoWith(kind, Ip(netlab::kAlpha.ip), payload.data(), payload.size(), 1500, &reply));
  EXPECT_EQ(reply.status, kIpSuccess);
  EXPECT_EQ(reply.dataSize, size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EchoPayloadTest,
                         testing::Combine(testing::Values(EchoSocketKind::kRaw, EchoSocketKind::kDatagram),
                                          testing::Values(size_t{0}, size_t{1}, size_t{1472}, size_t{4000})),
                         [](const auto& info) {
                           return KindName(std::get<0>(info.param)) + std::to_string(std::get<1>(info.param)) + "Bytes";
                         });

// Which socket the automatic choice can use, by what the machine allows.
struct PrivilegeCase {
  const char* name;
  bool pingSocketsOpen;
  bool rawSocketsAllowed;
  bool sends;
};

class EchoPrivilegeTest : public testing::TestWithParam<PrivilegeCase> {};

TEST_P(EchoPrivilegeTest, UsesWhateverSocketIsAllowed) {
  REQUIRE_LAB();
  const PrivilegeCase& c = GetParam();
  const auto range = c.pingSocketsOpen ? lab_guard::PingGroupRange::Open() : lab_guard::PingGroupRange::Closed();
  std::optional<lab_guard::WithoutRawSockets> noRaw;
  if (!c.rawSocketsAllowed) noRaw.emplace();
  EchoReply reply;
  reply.status = 777;
  ASSERT_EQ(SendEcho(Ip(netlab::kRemoteAgent.ip), kSpaces.data(), kSpaces.size(), 1500, &reply), c.sends);
  if (c.sends) {
    EXPECT_EQ(reply.status, kIpSuccess);
    EXPECT_EQ(reply.address, Ip(netlab::kRemoteAgent.ip));
  } else {
    EXPECT_EQ(reply.status, 777u) << "a failed call must leave the reply alone";
  }
}

INSTANTIATE_TEST_SUITE_P(Privileges, EchoPrivilegeTest,
                         testing::Values(PrivilegeCase{"Both", true, true, true},
                                         PrivilegeCase{"PingSocketsOnly", true, false, true},
                                         PrivilegeCase{"RawSocketsOnly", false, true, true},
                                         PrivilegeCase{"Neither", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
