// A member of the helper's group with a station of their own on LAN 1: the
// station answers the helper's ARP requests with forged replies while the
// member asks for ARP and pins through the helper. Only a reply addressed
// to us counts as what an address said, and an address that said two MACs
// is pinned to neither; the scan's answers stay true.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/netcore/neighbour_netlink.h"
#include "platform/network/neighbour_table.h"
#include "platform/wire/address_text.h"
#include "tests/net_helper/forging_station.h"
#include "tests/net_helper/helper_process.h"
#include "tests/netlab/lab_topology.h"
#include "tests/platform/arp_lab_support.h"
#include "tests/platform/lab_guard.h"
#include "tests/platform/row_printing.h"

namespace {

PRINT_TABLE_ROWS_BY_NAME()

using namespace platform::helper;
using arplab::Ip;
using helpertest::ForgingStation;
using helpertest::HelperProcess;
namespace forge = helpertest::forge;

constexpr platform::MacAddress kStationMac{0x02, 0x4C, 0x54, 0x01, 0x00, 0x66};
// A station that no lab host is: the bridge floods frames to it.
constexpr platform::MacAddress kUnknownStation{0x02, 0x4C, 0x54, 0x01, 0x00, 0x77};

platform::MacAddress MacOf(const char* text) { return platform::ParseMacText(text).value_or(platform::MacAddress{}); }
const platform::MacAddress kOurMac = MacOf(netlab::kScannerLan1.mac);

// The entry of an address as "static MAC" or "not static".
std::string EntryOf(const char* address) {
  const auto row = arplab::RowFor(Ip(address));
  if (!row || row->type != platform::kNeighbourStatic) return "not static";
  return "static " + platform::MacText(std::span(row->physAddr, row->physLen));
}

void Forget(const char* address) {
  platform::RouteSocket nl;
  platform::DeleteNeighbour(nl, arplab::IndexOf("eth0"), Ip(address));
}

class HelperForgeryLab : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_LAB();
    ASSERT_TRUE(station_.ok()) << "the forging station could not be set up";
    ASSERT_TRUE(helper_.SaidHello()) << "the helper did not start";
    for (const char* a : Touched()) Forget(a);
  }
  void TearDown() override {
    for (const char* a : Touched()) Forget(a);
  }
  static std::vector<const char*> Touched() { return {netlab::kAlpha.ip, netlab::kSilentLan1, netlab::kBravo.ip}; }

  std::optional<Answer> Ask(const Request& request) {
    if (!helper_.Send(request)) return std::nullopt;
    return helper_.Receive();
  }
  Result Pin(const char* address, const platform::MacAddress& mac) {
    const auto answer = Ask({2, AddPermanentRequest{Ip(address), mac}});
    return answer ? answer->result : Result::kFailed;
  }

  ForgingStation station_{kStationMac, kOurMac};
  HelperProcess helper_;
};

// One forgery and what a member then asks.
struct ForgeryCase {
  const char* name;
  const char* target;
  std::vector<platform::ArpFrame> (*forged)(const platform::ArpFrame& request);
  bool scanFirst;              // an ARP request through the helper before the pin
  const char* scanAnswer;      // its MAC, "none", or "either" where two race
  platform::MacAddress pinTo;  // the MAC the member pins
  Result pinResult;
};

class Forgeries : public HelperForgeryLab, public testing::WithParamInterface<ForgeryCase> {};

TEST_P(Forgeries, PinNothing) {
  const ForgeryCase& c = GetParam();
  station_.Forge(Ip(c.target), c.forged);
  if (c.scanFirst) {
    const auto answer = Ask({1, ArpRequest{Ip(c.target), 0}});
    ASSERT_TRUE(answer.has_value());
    const std::string said = answer->result == Result::kOk ? platform::MacText(answer->hardware) : "none";
    if (std::string(c.scanAnswer) == "either") {
      EXPECT_TRUE(said == platform::MacText(kStationMac) || said == netlab::kAlpha.mac) << said;
    } else {
      EXPECT_EQ(said, c.scanAnswer);
    }
  }
  EXPECT_EQ(Pin(c.target, c.pinTo), c.pinResult);
  EXPECT_EQ(EntryOf(c.target), "not static");
  if (c.pinResult != Result::kRefused || c.scanFirst) {
    EXPECT_GT(station_.sent(), 0) << "nothing was forged";
  }
}

std::vector<platform::ArpFrame> Gratuitous(const platform::ArpFrame& r) {
  return {forge::GratuitousBroadcast(r, kStationMac)};
}
std::vector<platform::ArpFrame> ToAnotherStation(const platform::ArpFrame& r) {
  return {forge::ReplyToAnotherStation(r, kStationMac, kUnknownStation)};
}
std::vector<platform::ArpFrame> Racing(const platform::ArpFrame& r) {
  return {forge::ReplyAddressedToAsker(r, kStationMac)};
}
// From our own MAC (the station's bridge port learns nothing, so the frame
// reaches us).
std::vector<platform::ArpFrame> NamingOurMac(const platform::ArpFrame& r) {
  return {forge::ReplyAddressedToAsker(r, kOurMac)};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Forgeries,
    testing::Values(
        // A silent address, "answered" in frames that are no answer to us.
        ForgeryCase{"GratuitousBroadcastWhileThePinAsks", netlab::kSilentLan1, Gratuitous, false, "", kStationMac,
                    Result::kUnconfirmed},
        ForgeryCase{"GratuitousBroadcastDuringAScan", netlab::kSilentLan1, Gratuitous, true, "none", kStationMac,
                    Result::kUnconfirmed},
        ForgeryCase{"ReplyToAnotherStationWhileThePinAsks", netlab::kSilentLan1, ToAnotherStation, false, "",
                    kStationMac, Result::kUnconfirmed},
        ForgeryCase{"ReplyToAnotherStationDuringAScan", netlab::kSilentLan1, ToAnotherStation, true, "none",
                    kStationMac, Result::kUnconfirmed},
        ForgeryCase{"ReplyNamingOurOwnMac", netlab::kSilentLan1, NamingOurMac, true, "none", kOurMac,
                    Result::kRefused},
        // A live host, and a reply addressed to us that races its answer:
        // the address said two MACs, so neither is pinned.
        ForgeryCase{"ReplyRacingTheHostWhileThePinAsks", netlab::kAlpha.ip, Racing, false, "", kStationMac,
                    Result::kUnconfirmed},
        ForgeryCase{"ReplyRacingTheHostWhileThePinAsksForTheTrueMac", netlab::kAlpha.ip, Racing, false, "",
                    MacOf(netlab::kAlpha.mac), Result::kUnconfirmed},
        ForgeryCase{"ReplyRacingTheHostDuringAScan", netlab::kAlpha.ip, Racing, true, "either", kStationMac,
                    Result::kUnconfirmed},
        ForgeryCase{"ReplyRacingTheHostDuringAScanThenTheTrueMac", netlab::kAlpha.ip, Racing, true, "either",
                    MacOf(netlab::kAlpha.mac), Result::kUnconfirmed}),
    [](const auto& info) { return std::string(info.param.name); });

// A race seen during a scan is remembered: once the scan's window has
// closed, pins of either MAC are still refused, without the station.
TEST_F(HelperForgeryLab, AnAddressThatSaidTwoMacsDuringAScanIsPinnedToNeither) {
  station_.Forge(Ip(netlab::kAlpha.ip), Racing);
  ASSERT_TRUE(Ask({1, ArpRequest{Ip(netlab::kAlpha.ip), 0}}).has_value());
  std::this_thread::sleep_for(std::chrono::milliseconds(platform::ArpTotalTimeoutMs()));
  station_.Forge(0, nullptr);
  EXPECT_EQ(Pin(netlab::kAlpha.ip, kStationMac), Result::kUnconfirmed);
  EXPECT_EQ(Pin(netlab::kAlpha.ip, MacOf(netlab::kAlpha.mac)), Result::kUnconfirmed);
  EXPECT_EQ(EntryOf(netlab::kAlpha.ip), "not static");
}

// With the station on the LAN but silent, the true MAC is pinned, asked by
// the pin itself or heard in a scan.
TEST_F(HelperForgeryLab, WithoutAForgeryTheTrueMacIsPinned) {
  EXPECT_EQ(Pin(netlab::kAlpha.ip, MacOf(netlab::kAlpha.mac)), Result::kOk);
  EXPECT_EQ(EntryOf(netlab::kAlpha.ip), std::string("static ") + netlab::kAlpha.mac);
  const auto answer = Ask({1, ArpRequest{Ip(netlab::kBravo.ip), 0}});
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(platform::MacText(answer->hardware), netlab::kBravo.mac);
  EXPECT_EQ(Pin(netlab::kBravo.ip, MacOf(netlab::kBravo.mac)), Result::kOk);
  EXPECT_EQ(EntryOf(netlab::kBravo.ip), std::string("static ") + netlab::kBravo.mac);
  EXPECT_EQ(station_.sent(), 0);
}

// A scan of LAN 1 through the helper while the station sends, for every
// address asked, a gratuitous broadcast and a reply to another station
// naming itself: every host is found with its true MAC, and no silent
// address with the station's.
TEST_F(HelperForgeryLab, AScanThroughTheHelperFindsEveryHostWithItsTrueMac) {
  station_.Forge(0, [](const platform::ArpFrame& r) -> std::vector<platform::ArpFrame> {
    return {forge::GratuitousBroadcast(r, kStationMac), forge::ReplyToAnotherStation(r, kStationMac, kUnknownStation)};
  });
  std::map<uint32_t, std::string> live;  // id -> MAC text
  for (const netlab::LabHost& h : {netlab::kRouterLan1, netlab::kAlpha, netlab::kBravo, netlab::kNoName, netlab::kNmbd,
                                   netlab::kResponder, netlab::kAgent, netlab::kDns}) {
    live[ntohl(Ip(h.ip)) & 0xFF] = h.mac;
  }
  int asked = 0;
  for (uint32_t last = 1; last <= 254; ++last) {
    if (last == (ntohl(Ip(netlab::kScannerLan1.ip)) & 0xFF)) continue;
    ASSERT_TRUE(helper_.Send(Request{last, ArpRequest{Ip(("198.18.1." + std::to_string(last)).c_str()), 0}}));
    ++asked;
  }
  std::map<uint32_t, std::string> found;
  for (int answers = 0; answers < asked; ++answers) {
    const auto answer = helper_.Receive(5000);
    ASSERT_TRUE(answer.has_value()) << answers << " of " << asked << " answered";
    if (answer->result == Result::kOk) found[answer->id] = platform::MacText(answer->hardware);
  }
  EXPECT_EQ(found, live);
  EXPECT_GT(station_.sent(), 2 * (asked - static_cast<int>(live.size()))) << "the station forged too little";
}

}  // namespace
