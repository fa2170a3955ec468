// A member of the helper's group with a station of their own on LAN 1: the
// station answers the helper's ARP requests with forged replies while the
// member asks for ARP and pins through the helper. Only a reply addressed
// to us, to a request from the sender address the helper chose, counts as
// what an address said, and an address that said two MACs is pinned to
// neither; the scan's answers stay true. A flood of replies from the
// station does not stall the helper, and reads take a bounded share.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <sched.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/netcore/arp_socket.h"
#include "platform/netcore/neighbour_netlink.h"
#include "platform/netcore/unique_fd.h"
#include "platform/network/neighbour_table.h"
#include "platform/wire/address_text.h"
#include "tests/net_helper/forging_station.h"
#include "tests/net_helper/helper_process.h"
#include "tests/netlab/lab_topology.h"
#include "tests/platform/arp_lab_support.h"
#include "tests/platform/lab_guard.h"
#include "tests/platform/row_printing.h"
#include "tests/run_command.h"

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
  // ARP requests with ids 1 to count for silent addresses of LAN 1.
  bool AskForSilentAddresses(uint32_t count) {
    for (uint32_t id = 1; id <= count; ++id) {
      const std::string silent = "198.18.1." + std::to_string(100 + id % 100);
      if (!helper_.Send(Request{id, ArpRequest{Ip(silent.c_str()), 0}})) return false;
    }
    return true;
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
    // The host's answer may come first: the pin follows the forgery.
    for (int waited = 0; waited < 100 && station_.sent() == 0; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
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

// While it lives, the lab's host of `role` answers ARP only for senders in
// its own subnet (arp_ignore 2), as many hosts do.
class AnswersOnlyItsSubnet {
 public:
  explicit AnswersOnlyItsSubnet(const char* role)
      : namespace_(std::string(std::getenv("NETLAB_NAME") ? std::getenv("NETLAB_NAME") : "") + "-" + role) {
    for (const char* scope : {"all", "eth0"}) {
      const std::string key = std::string("net.ipv4.conf.") + scope + ".arp_ignore";
      const std::string before = Read(key);
      if (before.empty()) return;
      saved_.push_back({key, before});
      if (!Write(key, "2")) return;
    }
    ok_ = true;
  }
  ~AnswersOnlyItsSubnet() {
    for (const auto& [key, value] : saved_) Write(key, value);
  }
  AnswersOnlyItsSubnet(const AnswersOnlyItsSubnet&) = delete;
  AnswersOnlyItsSubnet& operator=(const AnswersOnlyItsSubnet&) = delete;
  bool ok() const { return ok_; }

 private:
  // The host's setting, from its namespace's /proc (a thread that enters it
  // sees it there).
  std::string Read(const std::string& key) const {
    std::string value;
    std::thread([&] {
      platform::UniqueFd ns(open(("/run/netns/" + namespace_).c_str(), O_RDONLY | O_CLOEXEC));
      if (ns.get() < 0 || setns(ns.get(), CLONE_NEWNET) != 0) return;
      std::string path = "/proc/sys/" + key;
      std::replace(path.begin(), path.end(), '.', '/');
      std::ifstream(path) >> value;
    }).join();
    return value;
  }
  bool Write(const std::string& key, const std::string& value) const {
    return testing_support::RunCommand({"ip", "netns", "exec", namespace_, "sysctl", "-qw", key + "=" + value}) == 0;
  }
  std::string namespace_;
  std::vector<std::pair<std::string, std::string>> saved_;
  bool ok_ = false;
};

// While it lives, the scanner's eth0 holds one more address.
class ExtraAddress {
 public:
  explicit ExtraAddress(std::string prefix) : prefix_(std::move(prefix)) {
    ok_ = testing_support::RunCommand({"ip", "address", "add", prefix_, "dev", "eth0"}) == 0;
  }
  ~ExtraAddress() {
    if (ok_) testing_support::RunCommand({"ip", "address", "del", prefix_, "dev", "eth0"});
  }
  ExtraAddress(const ExtraAddress&) = delete;
  ExtraAddress& operator=(const ExtraAddress&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string prefix_;
  bool ok_ = false;
};

// The member asks for the live host from a sender address of the machine's
// outside the host's subnet, which the host does not answer and the
// station does: what the station said vouches for nothing, and the pin
// that follows asks from the helper's own choice of sender, where the host
// answers too.
TEST_F(HelperForgeryLab, AReplyToASenderThePeerChoseConfirmsNothing) {
  AnswersOnlyItsSubnet strict(netlab::kAlpha.role);
  ASSERT_TRUE(strict.ok());
  std::optional<Answer> answer;
  {
    ExtraAddress foreign(std::string(netlab::kForeignSenderAddress) + "/24");
    ASSERT_TRUE(foreign.ok());
    station_.Forge(Ip(netlab::kAlpha.ip), Racing);
    answer = Ask({1, ArpRequest{Ip(netlab::kAlpha.ip), Ip(netlab::kForeignSenderAddress)}});
  }
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(platform::MacText(answer->hardware), platform::MacText(kStationMac)) << "the host answered after all";
  EXPECT_EQ(Pin(netlab::kAlpha.ip, kStationMac), Result::kUnconfirmed);
  EXPECT_EQ(EntryOf(netlab::kAlpha.ip), "not static");
}

// While a station floods us with replies addressed to us that answer
// nothing, every request is still answered, not only once the flood ends:
// the helper takes a bounded number of frames per turn.
TEST_F(HelperForgeryLab, AFloodOfRepliesDoesNotStallTheHelper) {
  constexpr uint32_t kAsked = 1000;
  ASSERT_TRUE(AskForSilentAddresses(kAsked));
  const platform::ArpFrame noAnswer = forge::ReplyAddressedToAsker(
      platform::WhoHas(kOurMac, Ip(netlab::kScannerLan1.ip), Ip("198.18.1.250")), kStationMac);
  station_.Flood(noAnswer, 2);
  uint32_t answered = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (answered < kAsked && std::chrono::steady_clock::now() < giveUp) {
    if (const auto answer = helper_.Receive(1000); answer && answer->op == Op::kArp) ++answered;
  }
  const int flooded = station_.sent();
  station_.StopFlood();
  EXPECT_EQ(answered, kAsked) << "answered while flooded with " << flooded << " frames";
  EXPECT_GT(flooded, static_cast<int>(kAsked)) << "the station sent next to nothing";
}

// A station floods us with its forgery for a live host while a member pins
// the host to the station's MAC: the kernel drops frames, the host's reply
// among them, and what got through names the station alone. The pin is not
// made: a window that may have lost replies confirms nothing. (Requests for
// silent addresses keep the helper busy with each frame, so that the flood
// outruns it.)
TEST_F(HelperForgeryLab, APinAskedDuringAFloodIsNotMade) {
  constexpr uint32_t kBusy = 1000;
  ASSERT_TRUE(AskForSilentAddresses(kBusy));
  const platform::ArpFrame forgery = forge::ReplyAddressedToAsker(
      platform::WhoHas(kOurMac, Ip(netlab::kScannerLan1.ip), Ip(netlab::kAlpha.ip)), kStationMac);
  station_.Flood(forgery, 2);
  ASSERT_TRUE(helper_.Send(Request{kBusy + 1, AddPermanentRequest{Ip(netlab::kAlpha.ip), kStationMac}}));
  std::optional<Answer> pin;
  for (uint32_t answers = 0; answers <= kBusy && !pin; ++answers) {
    const auto answer = helper_.Receive(5000);
    if (!answer) break;
    if (answer->op == Op::kAddPermanent) pin = answer;
  }
  station_.StopFlood();
  ASSERT_TRUE(pin.has_value());
  EXPECT_EQ(pin->result, Result::kUnconfirmed);
  EXPECT_EQ(EntryOf(netlab::kAlpha.ip), "not static");
}

// The programs' own queries read the same way: a read takes at most its
// share of what is queued and returns, so that a query looks at its
// deadline between reads however fast a station sends.
TEST_F(HelperForgeryLab, OneReadTakesABoundedShareOfTheQueuedFrames) {
  const platform::ArpSocket sock(arplab::IndexOf("eth0"), Ip(netlab::kSilentLan1));
  ASSERT_TRUE(sock.ok());
  const int room = 4 << 20;  // every frame fits, whatever the namespace's default
  ASSERT_EQ(setsockopt(sock.fd(), SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room), 0);
  platform::ArpFrame noAnswer = forge::ReplyAddressedToAsker(
      platform::WhoHas(kOurMac, Ip(netlab::kScannerLan1.ip), Ip(netlab::kSilentLan1)), kStationMac);
  noAnswer.targetMac = kUnknownStation;  // passes the socket's filter, answers nothing
  constexpr int kQueued = 3 * platform::kArpFramesPerRead;
  station_.Send(noAnswer, kQueued);
  // Until the kernel has handed every frame to the socket (its count
  // starts again at each look).
  unsigned arrived = 0;
  for (int waited = 0; waited < 200 && arrived < kQueued; ++waited) {
    tpacket_stats stats{};
    socklen_t length = sizeof stats;
    ASSERT_EQ(getsockopt(sock.fd(), SOL_PACKET, PACKET_STATISTICS, &stats, &length), 0);
    arrived += stats.tp_packets;
    if (arrived < kQueued) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(arrived, static_cast<unsigned>(kQueued));
  int seen = 0;
  auto count = [&](const platform::ReceivedArp&) { ++seen; };
  EXPECT_TRUE(sock.ReadQueued(count)) << "the read did not stop at its bound";
  EXPECT_EQ(seen, platform::kArpFramesPerRead);
  while (sock.ReadQueued(count)) {
  }
  EXPECT_EQ(seen, kQueued);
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
