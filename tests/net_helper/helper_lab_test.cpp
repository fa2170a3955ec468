// The network helper itself, in the lab's scanner namespace: what it accepts
// and refuses, how it answers, what it keeps of its privileges, and that
// many requests share its few sockets.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/wire/address_text.h"
#include "platform/network/icmp_echo.h"
#include "platform/netcore/neighbour_netlink.h"
#include "platform/network/neighbour_table.h"
#include "tests/net_helper/helper_process.h"
#include "tests/netlab/lab_topology.h"
#include "tests/platform/arp_lab_support.h"
#include "tests/platform/lab_guard.h"
#include "tests/platform/row_printing.h"

namespace {

PRINT_TABLE_ROWS_BY_NAME()

using namespace platform::helper;
using arplab::Ip;
using helpertest::HelperProcess;


Request ArpFor(const char* target, const char* source = "0.0.0.0") { return {1, ArpRequest{Ip(target), Ip(source)}}; }
Request EchoTo(const char* target, uint32_t waitMs) {
  return {1, EchoRequest{Ip(target), waitMs, std::vector<uint8_t>(32, ' ')}};
}
Request FlushOf(uint32_t index) { return {1, FlushRequest{index}}; }
Request Permanent(const char* address, const char* mac) {
  return {1, AddPermanentRequest{Ip(address), platform::ParseMacText(mac).value_or(platform::MacAddress{})}};
}
// A permanent-entry record of the first version: it named an interface, on
// which any address could be pinned to any hardware address.
std::vector<uint8_t> PermanentByIndexOfTheFirstVersion(uint32_t index, const char* address) {
  std::vector<uint8_t> record = {'L', 'T', 'N', 'H', 1, 0, 4, 0, 1, 0, 0, 0};
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<uint8_t>(index >> (8 * i)));
  const uint32_t ip = Ip(address);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&ip);
  record.insert(record.end(), bytes, bytes + 4);
  record.insert(record.end(), {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  return record;
}
uint32_t IndexOf(const char* name) { return if_nametoindex(name); }

std::string MacText(const Answer& a) { return platform::MacText(a.hardware); }

class HelperLab : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_LAB();
    ASSERT_TRUE(helper_.SaidHello()) << "the helper did not start";
    // A resolution of the silent address left by earlier work could fail
    // inside an echo's wait, and the kernel would answer "unreachable".
    platform::RouteSocket nl;
    platform::DeleteNeighbour(nl, static_cast<int>(IndexOf("eth0")), Ip(netlab::kSilentLan1));
  }
  void TearDown() override {
    platform::RouteSocket nl;
    for (const char* a : {netlab::kFreeLan1, netlab::kFreeLan3, netlab::kBravo.ip}) {
      platform::DeleteNeighbour(nl, static_cast<int>(IndexOf("eth0")), Ip(a));
      platform::DeleteNeighbour(nl, static_cast<int>(IndexOf("eth1")), Ip(a));
    }
  }
  HelperProcess helper_;
};

// One request in, one answer out, for every rule of the helper.
struct ValidationCase {
  const char* name;
  std::function<std::vector<uint8_t>()> record;
  Result result;
  std::function<void(const Answer&)> check = nullptr;
};

class HelperValidation : public HelperLab, public testing::WithParamInterface<ValidationCase> {};

TEST_P(HelperValidation, AnswersAsTheRulesSay) {
  std::vector<uint8_t> record = GetParam().record();
  ASSERT_TRUE(helper_.Send(record));
  const std::optional<Answer> answer = helper_.Receive();
  ASSERT_TRUE(answer.has_value()) << "no answer";
  EXPECT_EQ(answer->id, RecordId(record));
  EXPECT_EQ(static_cast<int>(answer->result), static_cast<int>(GetParam().result));
  if (GetParam().check) GetParam().check(*answer);
  // A refusal does not end the service.
  ASSERT_TRUE(helper_.Send(ArpFor(netlab::kScannerLan1.ip)));
  const std::optional<Answer> next = helper_.Receive();
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(next->result, Result::kOk);
}

auto Bytes(Request request) {
  return [request] { return WriteRequest(request); };
}
auto Spoilt(Request request, std::function<void(std::vector<uint8_t>&)> spoil) {
  return [request, spoil] {
    std::vector<uint8_t> bytes = WriteRequest(request);
    spoil(bytes);
    return bytes;
  };
}
auto HasMac(const char* mac) {
  return [mac](const Answer& a) {
    EXPECT_EQ(a.hardwareLength, 6);
    EXPECT_EQ(MacText(a), mac);
  };
}
auto EchoStatus(uint32_t status) { return [status](const Answer& a) { EXPECT_EQ(a.echoStatus, status); }; }

INSTANTIATE_TEST_SUITE_P(
    Requests, HelperValidation,
    testing::Values(
        // ARP: unicast, on-link, from an address of the interface only.
        ValidationCase{"ArpLiveHost", Bytes(ArpFor(netlab::kAlpha.ip)), Result::kOk, HasMac(netlab::kAlpha.mac)},
        ValidationCase{"ArpSecondInterface", Bytes(ArpFor(netlab::kLan2Host.ip)), Result::kOk,
                       HasMac(netlab::kLan2Host.mac)},
        ValidationCase{"ArpOwnAddress", Bytes(ArpFor(netlab::kScannerLan2.ip)), Result::kOk,
                       HasMac(netlab::kScannerLan2.mac)},
        ValidationCase{"ArpGivenOwnSource", Bytes(ArpFor(netlab::kBravo.ip, netlab::kScannerLan1.ip)), Result::kOk,
                       HasMac(netlab::kBravo.mac)},
        ValidationCase{"ArpSilent", Bytes(ArpFor(netlab::kSilentLan1)), Result::kNoAnswer},
        ValidationCase{"ArpBehindRouter", Bytes(ArpFor(netlab::kRemoteAgent.ip)), Result::kNotOnLink},
        ValidationCase{"ArpSubnetBroadcast", Bytes(ArpFor("198.18.1.255")), Result::kNotOnLink},
        ValidationCase{"ArpAnySource", Bytes(ArpFor("0.0.0.0")), Result::kRefused},
        ValidationCase{"ArpBroadcast", Bytes(ArpFor("255.255.255.255")), Result::kRefused},
        ValidationCase{"ArpMulticast", Bytes(ArpFor("224.0.0.1")), Result::kRefused},
        // Another interface's address as sender: refused, or no route for it.
        ValidationCase{"ArpSourceOfOtherInterface", Bytes(ArpFor(netlab::kAlpha.ip, netlab::kScannerLan2.ip)),
                       Result::kRefused},
        // Echo: unicast targets, waits within bounds.
        ValidationCase{"EchoLiveHost", Bytes(EchoTo(netlab::kAlpha.ip, 1500)), Result::kOk,
                       [](const Answer& a) {
                         EXPECT_EQ(a.echoStatus, platform::kIpSuccess);
                         EXPECT_EQ(a.address, Ip(netlab::kAlpha.ip));
                         EXPECT_EQ(a.dataSize, 32);
                       }},
        ValidationCase{"EchoBehindRouter", Bytes(EchoTo(netlab::kRemoteAgent.ip, 1500)), Result::kOk,
                       EchoStatus(platform::kIpSuccess)},
        ValidationCase{"EchoSilent", Bytes(EchoTo(netlab::kSilentLan1, 300)), Result::kOk,
                       EchoStatus(platform::kIpReqTimedOut)},
        ValidationCase{"EchoNoWait", Bytes(EchoTo(netlab::kSilentLan1, 0)), Result::kOk,
                       EchoStatus(platform::kIpReqTimedOut)},
        // A wait below the floor is served as the floor: the live host's
        // answer comes within it.
        ValidationCase{"EchoNoWaitLiveHost", Bytes(EchoTo(netlab::kAlpha.ip, 0)), Result::kOk,
                       EchoStatus(platform::kIpSuccess)},
        // The kernel refuses a raw socket's send to a broadcast address.
        ValidationCase{"EchoSubnetBroadcast", Bytes(EchoTo("198.18.1.255", 300)), Result::kOk,
                       EchoStatus(platform::kIpGeneralFailure)},
        ValidationCase{"EchoWaitTooLong", Bytes(EchoTo(netlab::kAlpha.ip, kMaxEchoTimeoutMs + 1)), Result::kRefused},
        ValidationCase{"EchoBroadcast", Bytes(EchoTo("255.255.255.255", 300)), Result::kRefused},
        // The neighbour table: existing interfaces; by route only on-link.
        ValidationCase{"FlushInterface", Bytes(FlushOf(IndexOf("eth1"))), Result::kOk},
        ValidationCase{"FlushNoInterface", Bytes(FlushOf(0)), Result::kRefused},
        ValidationCase{"FlushUnknownInterface", Bytes(FlushOf(999)), Result::kRefused},
        // Permanent entries: only what the address itself answered.
        ValidationCase{"PinLiveHostToItsMac", Bytes(Permanent(netlab::kBravo.ip, netlab::kBravo.mac)), Result::kOk,
                       [](const Answer&) {
                         const auto row = arplab::RowFor(Ip(netlab::kBravo.ip));
                         ASSERT_TRUE(row.has_value());
                         EXPECT_EQ(row->type, platform::kNeighbourStatic);
                       }},
        ValidationCase{"PinBehindRouter", Bytes(Permanent(netlab::kFreeLan3, "02-4C-54-03-01-23")), Result::kNotOnLink},
        ValidationCase{"PinZeroMac", Bytes(Permanent(netlab::kFreeLan1, "00-00-00-00-00-00")), Result::kRefused},
        ValidationCase{"PinSilentAddress", Bytes(Permanent(netlab::kFreeLan1, "02-4C-54-01-01-23")), Result::kUnconfirmed,
                       [](const Answer&) { EXPECT_FALSE(arplab::RowFor(Ip(netlab::kFreeLan1)).has_value()); }},
        // No interface can be named any more: the old record is no request.
        ValidationCase{"PinByIndexOfTheFirstVersion",
                       [] { return PermanentByIndexOfTheFirstVersion(IndexOf("eth0"), netlab::kFreeLan3); }, Result::kRefused,
                       [](const Answer&) { EXPECT_FALSE(arplab::RowFor(Ip(netlab::kFreeLan3)).has_value()); }},
        // Records that are not what the programs send.
        ValidationCase{"RecordOneShort", Spoilt(ArpFor(netlab::kAlpha.ip), [](auto& b) { b.pop_back(); }),
                       Result::kRefused},
        ValidationCase{"RecordTooLongForAnyKind",
                       Spoilt(EchoTo(netlab::kAlpha.ip, 100), [](auto& b) { b.resize(kEchoRequestSize + 40); }),
                       Result::kRefused},
        ValidationCase{"WrongMagic", Spoilt(ArpFor(netlab::kAlpha.ip), [](auto& b) { b[1] = 'X'; }),
                       Result::kRefused},
        ValidationCase{"WrongVersion", Spoilt(ArpFor(netlab::kAlpha.ip), [](auto& b) { b[4] = 9; }),
                       Result::kRefused},
        ValidationCase{"UnknownKind", Spoilt(ArpFor(netlab::kAlpha.ip), [](auto& b) { b[6] = 77; }),
                       Result::kRefused}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever a peer asks, the requests on the wire name us as their sender,
// never an address the peer chose: neighbours learn from requests.
TEST_F(HelperLab, ArpRequestsCarryOnlyOurOwnSender) {
  arplab::ArpWatch watch;
  ASSERT_TRUE(watch.ok());
  for (const char* source : {netlab::kSilentLan1, netlab::kRouterLan1.ip, netlab::kScannerLan2.ip, "10.0.0.1"}) {
    ASSERT_TRUE(helper_.Send(ArpFor(netlab::kBravo.ip, source)));
    const auto answer = helper_.Receive();
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->result, Result::kOk) << source;
  }
  ASSERT_TRUE(helper_.Send(ArpFor(netlab::kBravo.ip)));
  ASSERT_TRUE(helper_.Receive().has_value());
  ASSERT_GE(watch.RequestsFor(Ip(netlab::kBravo.ip)), 1);
  for (const platform::ArpFrame& frame : watch.Requests()) {
    EXPECT_EQ(frame.senderIp, Ip(netlab::kScannerLan1.ip));
    EXPECT_EQ(frame.senderMac, arplab::MacOf(netlab::kScannerLan1));
  }
}

// Flushing through the helper takes what the kernel learnt and leaves the
// user's static entries.
TEST_F(HelperLab, FlushLeavesPermanentEntries) {
  ASSERT_TRUE(arplab::LearnDynamic(Ip(netlab::kAlpha.ip)).has_value());
  ASSERT_EQ(platform::AddStaticArpEntry(netlab::kFreeLan1, "02-4C-54-01-01-23"), 0);
  ASSERT_TRUE(helper_.Send(FlushOf(IndexOf("eth0"))));
  const auto answer = helper_.Receive();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->result, Result::kOk);
  EXPECT_FALSE(arplab::RowFor(Ip(netlab::kAlpha.ip)).has_value());
  const auto kept = arplab::RowFor(Ip(netlab::kFreeLan1));
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->type, platform::kNeighbourStatic);
}

// Every address of LAN 1 at once: one answer per request, the lab's hosts
// with their MACs, the rest silent, on the helper's few descriptors.
TEST_F(HelperLab, ManyRequestsShareItsSockets) {
  const int before = helper_.OpenDescriptors();
  std::map<uint32_t, std::string> expected;  // id -> MAC text, "" for silence
  const netlab::LabHost live[] = {netlab::kRouterLan1, netlab::kAlpha,     netlab::kBravo, netlab::kNoName,
                                  netlab::kNmbd,       netlab::kResponder, netlab::kAgent, netlab::kDns};
  for (uint32_t last = 1; last <= 254; ++last) {
    const std::string ip = "198.18.1." + std::to_string(last);
    if (ip == netlab::kScannerLan1.ip) continue;
    const uint32_t id = last;
    expected[id] = "";
    for (const netlab::LabHost& host : live) {
      if (ip == host.ip) expected[id] = host.mac;
    }
    Request request = ArpFor(ip.c_str());
    request.id = id;
    ASSERT_TRUE(helper_.Send(request));
  }
  std::map<uint32_t, std::string> got;
  int most = 0;
  while (got.size() < expected.size()) {
    most = std::max(most, helper_.OpenDescriptors());
    const auto answer = helper_.Receive(5000);
    ASSERT_TRUE(answer.has_value()) << got.size() << " answers of " << expected.size();
    ASSERT_EQ(got.count(answer->id), 0u) << "answered twice: " << answer->id;
    got[answer->id] = answer->result == Result::kOk ? MacText(*answer) : "";
    if (answer->result != Result::kOk) {
      EXPECT_EQ(answer->result, Result::kNoAnswer) << answer->id;
    }
  }
  EXPECT_EQ(got, expected);
  EXPECT_LE(most, before + 2) << "descriptors grew with the requests";
}

// The cap on waiting requests holds whatever their rate: echo requests that
// never get an answer, sent a little slower than their bucket refills so
// that only the cap can refuse them.
TEST_F(HelperLab, TooManyPendingRequestsAreBusy) {
  // A permanent entry to a MAC nobody holds: no resolution that could fail
  // and end the waits early, no answer.
  ASSERT_EQ(platform::AddStaticArpEntry(netlab::kFreeLan1, "02-4C-54-01-01-23"), 0);
  // Our reader keeps up, so the helper never blocks on its answers.
  std::atomic<int> busy{0};
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop.load()) {
      const auto answer = helper_.Receive(100);
      if (answer && answer->result == Result::kBusy) ++busy;
    }
  });
  constexpr int kOverTheCap = 16;
  const int requests = 4096 + kOverTheCap;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < requests; ++i) {
    // The echo bucket's burst at once, then 480 a second against its 500.
    const int paced = std::max(0, i - 512);
    std::this_thread::sleep_until(start + std::chrono::microseconds(paced * 1000000LL / 480));
    Request request = EchoTo(netlab::kFreeLan1, kMaxEchoTimeoutMs);
    request.id = static_cast<uint32_t>(i + 1);
    ASSERT_TRUE(helper_.Send(request));
  }
  for (int waited = 0; busy.load() < kOverTheCap && waited < 5000; waited += 10) usleep(10000);
  stop = true;
  reader.join();
  EXPECT_EQ(busy.load(), kOverTheCap);
}

TEST_F(HelperLab, KeepsOnlyNetAdminPermittedAndNothingEffective) {
  EXPECT_EQ(helper_.StatusField("CapEff"), "0000000000000000");
  EXPECT_EQ(helper_.StatusField("CapInh"), "0000000000000000");
  // CAP_NET_ADMIN (12) stays for the neighbour table; CAP_NET_RAW went once
  // its sockets were made.
  EXPECT_EQ(helper_.StatusField("CapPrm"), "0000000000001000");
}

TEST_F(HelperLab, EndsWhenItsPeerCloses) {
  helper_.Close();
  EXPECT_EQ(helper_.Wait(3000), 0);
}

TEST(HelperStart, WithoutItsSocketItEndsAtOnce) {
  REQUIRE_LAB();
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(devNull, 0);
  HelperProcess helper(devNull);
  EXPECT_EQ(helper.Wait(3000), 2);
  close(devNull);
}

}  // namespace
