// Many probes at once, as a scan runs them: every call must get its own
// host's answer, never another call's.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/network/icmp_echo.h"
#include "platform/network/icmp_echo_internal.h"
#include "platform/network/reverse_dns.h"
#include "tests/netlab/lab_topology.h"
#include "tests/platform/lab_guard.h"

namespace platform {
namespace {

using detail::EchoSocketKind;

// inet_addr gives network byte order; reply addresses are compared in that same form.
uint32_t Ip(const char* text) { return ::inet_addr(text); }

// answers marks a live host; a silent one may time out or draw a host-unreachable error.
struct Target {
  const char* ip;
  bool answers;
  const char* ptr;  // reverse name, nullptr when none
};

// Live hosts on both sides of the router, and silent addresses among them.
const Target kTargets[] = {
    {netlab::kAlpha.ip, true, netlab::kAlphaPtr},     {netlab::kBravo.ip, true, netlab::kBravoPtr},
    {netlab::kNoName.ip, true, nullptr},              {netlab::kSilentLan1, false, nullptr},
    {netlab::kRemoteAgent.ip, true, nullptr},         {netlab::kRouterLan1.ip, true, nullptr},
    {netlab::kLan2Host.ip, true, nullptr},            {netlab::kAgent.ip, true, nullptr},
};
// With eight targets picked by i % 8, each address is probed by eight threads at the same moment.
constexpr int kThreads = 64;
constexpr uint32_t kTimeoutMs = 1000;

struct Result {
  bool sent = false;
  EchoReply reply;
};

// Datagram echo needs ping sockets opened to us; range_ keeps that opening for as long as the
// fixture lives.
class ConcurrentEchoTest : public testing::TestWithParam<EchoSocketKind> {
 protected:
  void SetUp() override {
    REQUIRE_LAB();
    if (GetParam() == EchoSocketKind::kDatagram) range_ = lab_guard::PingGroupRange::Open();
  }
  std::unique_ptr<lab_guard::PingGroupRange> range_;
};

TEST_P(ConcurrentEchoTest, EachCallGetsItsOwnHostsAnswer) {
  const std::string payload(32, ' ');
  std::vector<Result> results(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // i is captured by value because the loop variable moves on; each thread writes only
    // results[i], so no lock is needed.
    threads.emplace_back([&, i] {
      const Target& t = kTargets[i % std::size(kTargets)];
      results[i].sent = detail::SendEchoWith(GetParam(), Ip(t.ip), payload.data(), payload.size(), kTimeoutMs,
                                             &results[i].reply);
    });
  }
  // All threads must finish before any result is read.
  for (auto& t : threads) t.join();

  for (int i = 0; i < kThreads; ++i) {
    const Target& t = kTargets[i % std::size(kTargets)];
    SCOPED_TRACE(std::string("thread ") + std::to_string(i) + " to " + t.ip);
    ASSERT_TRUE(results[i].sent);
    if (t.answers) {
      EXPECT_EQ(results[i].reply.status, kIpSuccess);
      // The reply must come from the asked host itself, not from any other call's target.
      EXPECT_EQ(results[i].reply.address, Ip(t.ip));
    } else if (results[i].reply.status != kIpReqTimedOut) {
      // This machine gave up resolving the silent address meanwhile.
      EXPECT_EQ(results[i].reply.status, kIpDestHostUnreachable);
      EXPECT_EQ(results[i].reply.address, Ip(netlab::kScannerLan1.ip));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConcurrentEchoTest,
                         testing::Values(EchoSocketKind::kAutomatic, EchoSocketKind::kRaw, EchoSocketKind::kDatagram),
                         [](const auto& info) {
                           switch (info.param) {
                             case EchoSocketKind::kRaw: return std::string("Raw");
                             case EchoSocketKind::kDatagram: return std::string("Datagram");
                             // default covers kAutomatic.
                             default: return std::string("Automatic");
                           }
                         });

TEST(ConcurrentReverseLookup, EachCallGetsItsOwnName) {
  REQUIRE_LAB();
  std::vector<std::string> names(kThreads);
  // vector<char> rather than vector<bool>: bools are packed into shared bits, so threads writing
  // neighbouring flags would race.
  std::vector<char> found(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      std::string name;
      found[i] = ReverseLookup(Ip(kTargets[i % std::size(kTargets)].ip), name);
      names[i] = name;
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    const Target& t = kTargets[i % std::size(kTargets)];
    SCOPED_TRACE(t.ip);
    // A name must be found exactly when the target has a reverse name.
    ASSERT_EQ(found[i] != 0, t.ptr != nullptr);
    if (t.ptr != nullptr) {
      EXPECT_EQ(names[i], t.ptr);
    }
  }
}

}  // namespace
}  // namespace platform
