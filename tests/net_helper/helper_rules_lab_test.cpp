// What a member of the helper's group can make the helper do to the lab's
// neighbour table and network, asking as no program would: permanent entries
// only for what an address itself answered, never over an entry that the
// kernel did not learn (nor does a program in-process change one), never for
// group MACs, own or subnet addresses; floods held to the rate buckets while
// the programs' own work goes on.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net_helper/request_limits.h"
#include "platform/wire/address_text.h"
#include "platform/netcore/neighbour_netlink.h"
#include "platform/network/neighbour_table.h"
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
using helpertest::HelperProcess;

Request PinOf(const char* address, const char* mac, uint32_t id = 1) {
  return {id, AddPermanentRequest{Ip(address), platform::ParseMacText(mac).value_or(platform::MacAddress{})}};
}

// The neighbour row of an address as "type MAC", or "none".
std::string EntryOf(const char* address) {
  const auto row = arplab::RowFor(Ip(address));
  if (!row) return "none";
  return std::to_string(row->type) + " " + platform::MacText(std::span(row->physAddr, row->physLen));
}

std::string Static(const char* mac) { return std::to_string(platform::kNeighbourStatic) + " " + mac; }

void Forget(const char* address) {
  platform::RouteSocket nl;
  for (const char* name : {"eth0", "eth1"}) platform::DeleteNeighbour(nl, arplab::IndexOf(name), Ip(address));
}

class HelperRulesLab : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_LAB();
    ASSERT_TRUE(helper_.SaidHello()) << "the helper did not start";
    for (const char* a : Touched()) Forget(a);
  }
  void TearDown() override {
    for (const char* a : Touched()) Forget(a);
  }
  static std::vector<const char*> Touched() {
    return {netlab::kRouterLan1.ip, netlab::kAlpha.ip, netlab::kSilentLan1, "198.18.1.0", "198.18.1.255"};
  }

  Result Ask(const Request& request) {
    if (!helper_.Send(request)) return Result::kFailed;
    const auto answer = helper_.Receive();
    return answer ? answer->result : Result::kFailed;
  }

  HelperProcess helper_;
};

// The hole: an administrator's permanent entry for the gateway replaced by a
// MAC of the member's choice. Now that entry decides: the same MAC again is
// done and changes nothing, any other MAC is refused, the real one too.
TEST_F(HelperRulesLab, AnAdministratorsEntryForTheGatewayStaysAsItIs) {
  constexpr const char* kFailoverMac = "02-4C-54-01-00-01";  // the administrator's, held by no lab host
  ASSERT_EQ(platform::AddStaticArpEntry(netlab::kRouterLan1.ip, kFailoverMac), 0);
  EXPECT_EQ(Ask(PinOf(netlab::kRouterLan1.ip, kFailoverMac)), Result::kOk);
  EXPECT_EQ(EntryOf(netlab::kRouterLan1.ip), Static(kFailoverMac));
  EXPECT_EQ(Ask(PinOf(netlab::kRouterLan1.ip, netlab::kAlpha.mac)), Result::kRefused);
  EXPECT_EQ(EntryOf(netlab::kRouterLan1.ip), Static(kFailoverMac));
  // Even the MAC the router really answers with does not replace it.
  EXPECT_EQ(Ask(PinOf(netlab::kRouterLan1.ip, netlab::kRouterLan1.mac)), Result::kRefused);
  EXPECT_EQ(EntryOf(netlab::kRouterLan1.ip), Static(kFailoverMac));
}

// Without an administrator's entry: the gateway is pinned only to the MAC it
// answers the helper with.
TEST_F(HelperRulesLab, TheGatewayIsPinnedOnlyToTheMacItAnswers) {
  EXPECT_EQ(Ask(PinOf(netlab::kRouterLan1.ip, netlab::kAlpha.mac)), Result::kUnconfirmed);
  EXPECT_NE(EntryOf(netlab::kRouterLan1.ip).rfind(std::to_string(platform::kNeighbourStatic), 0), 0u);
  EXPECT_EQ(Ask(PinOf(netlab::kRouterLan1.ip, netlab::kRouterLan1.mac)), Result::kOk);
  EXPECT_EQ(EntryOf(netlab::kRouterLan1.ip), Static(netlab::kRouterLan1.mac));
}

// A scan's own ARP answer is what a pin that follows it relies on: no
// second exchange.
TEST_F(HelperRulesLab, APinAfterTheScansAnswerAsksNothingMore) {
  ASSERT_EQ(Ask({1, ArpRequest{Ip(netlab::kAlpha.ip), 0}}), Result::kOk);
  arplab::ArpWatch watch;
  ASSERT_TRUE(watch.ok());
  EXPECT_EQ(Ask(PinOf(netlab::kAlpha.ip, netlab::kAlpha.mac)), Result::kOk);
  EXPECT_EQ(EntryOf(netlab::kAlpha.ip), Static(netlab::kAlpha.mac));
  EXPECT_EQ(watch.RequestsFor(Ip(netlab::kAlpha.ip)), 0);
}

TEST_F(HelperRulesLab, AnAddressThatNeverAnsweredIsNotPinned) {
  EXPECT_EQ(Ask(PinOf(netlab::kSilentLan1, "02-4C-54-01-00-99")), Result::kUnconfirmed);
  EXPECT_EQ(EntryOf(netlab::kSilentLan1), "none");
}

// Pins that name no host, whatever the address answers.
struct NoHostCase {
  const char* name;
  const char* address;
  const char* mac;
};

class PinsOfNoHost : public HelperRulesLab, public testing::WithParamInterface<NoHostCase> {};

TEST_P(PinsOfNoHost, AreRefusedAndChangeNothing) {
  const std::string before = EntryOf(GetParam().address);
  EXPECT_EQ(Ask(PinOf(GetParam().address, GetParam().mac)), Result::kRefused);
  EXPECT_EQ(EntryOf(GetParam().address), before);
  EXPECT_NE(before.rfind(std::to_string(platform::kNeighbourStatic), 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PinsOfNoHost,
    testing::Values(NoHostCase{"BroadcastMac", netlab::kAlpha.ip, "FF-FF-FF-FF-FF-FF"},
                    NoHostCase{"Ipv4MulticastMac", netlab::kAlpha.ip, "01-00-5E-00-00-01"},
                    NoHostCase{"ZeroMac", netlab::kAlpha.ip, "00-00-00-00-00-00"},
                    NoHostCase{"OwnAddress", netlab::kScannerLan1.ip, netlab::kScannerLan1.mac},
                    NoHostCase{"OwnAddressOfTheOtherInterface", netlab::kScannerLan2.ip, netlab::kScannerLan2.mac},
                    NoHostCase{"SubnetNetworkAddress", "198.18.1.0", "02-4C-54-01-00-00"},
                    NoHostCase{"SubnetBroadcastAddress", "198.18.1.255", "02-4C-54-01-00-FF"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Entries the kernel did not learn: an administrator's or a control
// plane's. Neither the helper nor a program in-process deletes or changes
// them.

enum class Means { kHelper, kInProcess };

void PrintTo(Means m, std::ostream* os) { *os << (m == Means::kHelper ? "Helper" : "InProcess"); }

// The entry of an address on eth0 as the kernel holds it: state, flags,
// extended flags and MAC, or "none".
std::string RawEntryOf(const char* address) {
  platform::RouteSocket nl;
  std::vector<platform::rtnl::Neighbour> entries;
  if (platform::ReadIpv4Neighbours(nl, &entries) != 0) return "unreadable";
  for (const platform::rtnl::Neighbour& e : entries) {
    if (e.destination != Ip(address) || e.interfaceIndex != arplab::IndexOf("eth0")) continue;
    return "state " + std::to_string(e.state) + " flags " + std::to_string(e.flags) + " ext " +
           std::to_string(e.extendedFlags) + " " +
           platform::MacText(std::span(e.hardware.bytes.data(), e.hardware.length));
  }
  return "none";
}

struct SomeonesEntry {
  const char* address;
  const char* mac;  // nullptr: none
  std::vector<std::string> kind;
};

class SomeonesEntries : public HelperRulesLab, public testing::WithParamInterface<Means> {
 protected:
  void SetUp() override {
    HelperRulesLab::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const SomeonesEntry& e : kEntries) {
      Forget(e.address);
      std::vector<std::string> add = {"ip", "neigh", "add", e.address, "dev", "eth0"};
      if (e.mac != nullptr) add.insert(add.end(), {"lladdr", e.mac});
      add.insert(add.end(), e.kind.begin(), e.kind.end());
      ASSERT_EQ(testing_support::RunCommand(add), 0) << e.address;
    }
  }
  void TearDown() override {
    for (const SomeonesEntry& e : kEntries) Forget(e.address);
    HelperRulesLab::TearDown();
  }

  int Flush() {
    const int eth0 = arplab::IndexOf("eth0");
    if (GetParam() == Means::kInProcess) return platform::FlushNeighbourTable(static_cast<uint32_t>(eth0));
    return Ask({1, FlushRequest{static_cast<uint32_t>(eth0)}}) == Result::kOk ? 0 : -1;
  }
  // 0 when done, 1 when refused as taken, -1 otherwise.
  int PinAs(const char* address, const char* mac) {
    if (GetParam() == Means::kInProcess) {
      const int result = platform::AddStaticArpEntry(address, mac);
      return result == 0 ? 0 : result == platform::kStaticEntryRefused ? 1 : -1;
    }
    const Result result = Ask(PinOf(address, mac));
    return result == Result::kOk ? 0 : result == Result::kRefused ? 1 : -1;
  }

  const std::vector<SomeonesEntry> kEntries = {
      {netlab::kFreeLan1, "02:4c:54:01:01:23", {"nud", "permanent"}},
      {netlab::kNoArpEntry, "02:4c:54:01:01:51", {"nud", "noarp"}},
      {netlab::kExternallyLearntEntry, "02:4c:54:01:01:52", {"nud", "stale", "extern_learn"}},
      {netlab::kManagedEntry, nullptr, {"managed"}},
  };
};

TEST_P(SomeonesEntries, AFlushKeepsThemAndTakesWhatTheKernelLearnt) {
  ASSERT_TRUE(arplab::LearnDynamic(Ip(netlab::kAlpha.ip)).has_value());
  std::vector<std::string> before;
  for (const SomeonesEntry& e : kEntries) before.push_back(RawEntryOf(e.address));
  ASSERT_EQ(Flush(), 0);
  for (size_t i = 0; i < kEntries.size(); ++i) {
    // A managed entry of a silent address goes on resolving in the kernel:
    // its state may move, the entry itself stays.
    if (kEntries[i].mac == nullptr) {
      EXPECT_NE(RawEntryOf(kEntries[i].address), "none") << kEntries[i].address;
    } else {
      EXPECT_EQ(RawEntryOf(kEntries[i].address), before[i]) << kEntries[i].address;
    }
  }
  EXPECT_EQ(RawEntryOf(netlab::kAlpha.ip), "none") << "a learnt entry was kept";
}

TEST_P(SomeonesEntries, APinWithAnotherMacIsRefusedAndWithTheSameMacChangesNothing) {
  for (const SomeonesEntry& e : kEntries) {
    if (e.mac == nullptr) continue;
    const std::string before = RawEntryOf(e.address);
    EXPECT_EQ(PinAs(e.address, "02-4C-54-01-01-99"), 1) << e.address;
    EXPECT_EQ(RawEntryOf(e.address), before) << e.address;
    EXPECT_EQ(PinAs(e.address, e.mac), 0) << e.address;
    EXPECT_EQ(RawEntryOf(e.address), before) << e.address;
  }
}

// The gateway with an administrator's noarp entry: even the MAC it really
// answers with does not replace it.
TEST_P(SomeonesEntries, ANoarpEntryForALiveHostStays) {
  constexpr const char* kFailoverMac = "02:4c:54:01:00:01";
  ASSERT_EQ(testing_support::RunCommand({"ip", "neigh", "replace", netlab::kRouterLan1.ip, "dev", "eth0", "lladdr",
                                         kFailoverMac, "nud", "noarp"}),
            0);
  const std::string before = RawEntryOf(netlab::kRouterLan1.ip);
  EXPECT_EQ(PinAs(netlab::kRouterLan1.ip, netlab::kRouterLan1.mac), 1);
  EXPECT_EQ(RawEntryOf(netlab::kRouterLan1.ip), before);
}

INSTANTIATE_TEST_SUITE_P(Means, SomeonesEntries, testing::Values(Means::kHelper, Means::kInProcess),
                         [](const auto& info) { return info.param == Means::kHelper ? "Helper" : "InProcess"; });

// Asks every request until it gets an answer that is not busy; the answers
// by id.
std::map<uint32_t, Result> AskAll(HelperProcess& helper, const std::vector<Request>& requests) {
  std::map<uint32_t, const Request*> byId;
  std::deque<uint32_t> todo;
  for (const Request& r : requests) {
    byId[r.id] = &r;
    todo.push_back(r.id);
  }
  std::map<uint32_t, Result> answers;
  int outstanding = 0;
  while (answers.size() < requests.size()) {
    while (outstanding < 256 && !todo.empty()) {
      if (!helper.Send(*byId[todo.front()])) return answers;
      todo.pop_front();
      ++outstanding;
    }
    const auto answer = helper.Receive(5000);
    if (!answer) return answers;
    --outstanding;
    if (answer->result == Result::kBusy) {
      todo.push_back(answer->id);
    } else {
      answers[answer->id] = answer->result;
    }
  }
  return answers;
}

// 10,000 pins of addresses that no host of a subnet of ours holds: nothing
// is pinned, and the table holds no entry for any of them.
TEST_F(HelperRulesLab, TenThousandPinsOfOffLinkOrSilentAddressesLeaveNothing) {
  std::vector<platform::NeighbourRow> before;
  ASSERT_EQ(platform::ReadNeighbourTable(before), 0);
  std::vector<Request> pins;
  std::set<uint32_t> silent;
  std::set<uint32_t> asked;
  // 100 silent addresses on each of the two LANs, the rest behind the router.
  for (int i = 100; i < 200; ++i) {
    for (int lan : {1, 2}) {
      const std::string address = "198.18." + std::to_string(lan) + "." + std::to_string(i);
      silent.insert(Ip(address.c_str()));
    }
  }
  for (uint32_t address : silent) asked.insert(address);
  for (int third = 8; asked.size() < 10000; ++third) {
    for (int fourth = 1; fourth < 255 && asked.size() < 10000; ++fourth) {
      asked.insert(Ip(("198.18." + std::to_string(third) + "." + std::to_string(fourth)).c_str()));
    }
  }
  uint32_t id = 0;
  for (uint32_t address : asked) {
    const platform::MacAddress mac{0x02, 0x4C, 0x54, static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 8),
                                   static_cast<uint8_t>(id)};
    Request pin;
    pin.id = ++id;
    pin.body = AddPermanentRequest{address, mac};
    pins.push_back(pin);
  }
  const std::map<uint32_t, Result> answers = AskAll(helper_, pins);
  ASSERT_EQ(answers.size(), pins.size());
  int unconfirmed = 0;
  int notOnLink = 0;
  for (const Request& pin : pins) {
    const uint32_t address = std::get<AddPermanentRequest>(pin.body).address;
    const Result expected = silent.count(address) ? Result::kUnconfirmed : Result::kNotOnLink;
    EXPECT_EQ(answers.at(pin.id), expected) << platform::DottedTextOfNetworkOrder(address);
    unconfirmed += answers.at(pin.id) == Result::kUnconfirmed;
    notOnLink += answers.at(pin.id) == Result::kNotOnLink;
  }
  EXPECT_EQ(unconfirmed, 200);
  EXPECT_EQ(notOnLink, 9800);
  std::vector<platform::NeighbourRow> after;
  ASSERT_EQ(platform::ReadNeighbourTable(after), 0);
  for (const platform::NeighbourRow& row : after) {
    EXPECT_EQ(asked.count(row.address), 0u) << platform::DottedTextOfNetworkOrder(row.address) << " left in the table";
  }
  auto statics = [](const std::vector<platform::NeighbourRow>& rows) {
    return std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.type == platform::kNeighbourStatic; });
  };
  EXPECT_EQ(statics(after), statics(before));
}

// Flushes asked at once: the bucket's burst is done, the rest answered busy
// (the scan flushes once as it starts).
TEST_F(HelperRulesLab, FlushesAreHeldToTheirBucket) {
  constexpr int kAsked = 40;
  const auto start = std::chrono::steady_clock::now();
  const auto lan2 = static_cast<uint32_t>(arplab::IndexOf("eth1"));
  for (int i = 0; i < kAsked; ++i) ASSERT_TRUE(helper_.Send(Request{static_cast<uint32_t>(i + 1), FlushRequest{lan2}}));
  int done = 0;
  int busy = 0;
  for (int i = 0; i < kAsked; ++i) {
    const auto answer = helper_.Receive();
    ASSERT_TRUE(answer.has_value());
    done += answer->result == Result::kOk;
    busy += answer->result == Result::kBusy;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(done, net_helper::kFlushBucket.burst);
  EXPECT_LE(done, net_helper::kFlushBucket.burst + net_helper::kFlushBucket.perSecond * seconds + 1);
  EXPECT_EQ(done + busy, kAsked);
}

// Counts the ICMP echo requests that leave the scanner's LAN 1 interface
// for one address, from the kernel's copy of each outgoing frame.
class EchoRequestCounter {
 public:
  explicit EchoRequestCounter(uint32_t target) : target_(target) {
    fd_ = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
    if (fd_ < 0) return;
    const int room = 16 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &room, sizeof room);
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_protocol = htons(ETH_P_ALL);
    at.sll_ifindex = arplab::IndexOf("eth0");
    bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
    reader_ = std::thread([this] { Read(); });
  }
  ~EchoRequestCounter() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  int count() const { return count_.load(); }

 private:
  void Read() {
    uint8_t frame[2048];
    while (!stop_.load()) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      sockaddr_ll from{};
      socklen_t length = sizeof from;
      const ssize_t n = recvfrom(fd_, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n < ETH_HLEN + static_cast<ssize_t>(sizeof(iphdr)) || from.sll_pkttype != PACKET_OUTGOING) continue;
      iphdr ip{};
      std::memcpy(&ip, frame + ETH_HLEN, sizeof ip);
      const size_t icmpAt = ETH_HLEN + ip.ihl * 4u;
      if (ntohs(from.sll_protocol) != ETH_P_IP || ip.protocol != IPPROTO_ICMP || ip.daddr != target_) continue;
      if (static_cast<size_t>(n) > icmpAt && frame[icmpAt] == ICMP_ECHO) ++count_;
    }
  }
  uint32_t target_;
  int fd_ = -1;
  std::atomic<int> count_{0};
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

// An echo flood with no wait and tiny waits, as fast as one peer can ask:
// what leaves the interface stays within the echo bucket, and a scan's ARP
// requests through the same helper meanwhile find every host of LAN 1.
TEST_F(HelperRulesLab, AnEchoFloodIsHeldToItsBucketWhileAScanFindsEveryHost) {
  EchoRequestCounter sent(Ip(netlab::kAlpha.ip));
  ASSERT_TRUE(sent.ok());
  std::map<uint32_t, std::string> live;  // scan id -> MAC text
  for (const netlab::LabHost& h : {netlab::kRouterLan1, netlab::kAlpha, netlab::kBravo, netlab::kNoName, netlab::kNmbd,
                                   netlab::kResponder, netlab::kAgent, netlab::kDns}) {
    live[1000000 + (ntohl(Ip(h.ip)) & 0xFF)] = h.mac;
  }
  std::atomic<int> echoAnswers{0};
  std::atomic<int> echoBusy{0};
  std::map<uint32_t, std::string> found;
  std::atomic<int> scanAnswers{0};
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop.load()) {
      const auto answer = helper_.Receive(100);
      if (!answer) continue;
      if (answer->op == Op::kEcho) {
        ++echoAnswers;
        echoBusy += answer->result == Result::kBusy;
      } else if (answer->op == Op::kArp) {
        if (answer->result == Result::kOk) found[answer->id] = platform::MacText(answer->hardware);
        ++scanAnswers;
      }
    }
  });
  constexpr auto kFlood = std::chrono::seconds(3);
  const auto start = std::chrono::steady_clock::now();
  std::thread flood([&] {
    Request echo{0, EchoRequest{Ip(netlab::kAlpha.ip), 0, std::vector<uint8_t>(kMaxEchoPayload, 'x')}};
    for (uint32_t id = 1; std::chrono::steady_clock::now() - start < kFlood; ++id) {
      echo.id = id;
      std::get<EchoRequest>(echo.body).timeoutMs = id % 2;  // 0 and 1 ms
      if (!helper_.Send(echo)) return;
    }
  });
  // The scan's part: an ARP request for every address of LAN 1 but ours.
  int scanned = 0;
  for (uint32_t last = 1; last <= 254; ++last) {
    if (last == 10) continue;
    const std::string ip = "198.18.1." + std::to_string(last);
    ASSERT_TRUE(helper_.Send(Request{1000000 + last, ArpRequest{Ip(ip.c_str()), 0}}));
    ++scanned;
  }
  flood.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (int waited = 0; scanAnswers.load() < scanned && waited < 5000; waited += 10) usleep(10000);
  stop = true;
  reader.join();

  EXPECT_EQ(scanAnswers.load(), scanned);
  EXPECT_EQ(found, live);
  const double allowed = net_helper::kEchoBucket.burst + net_helper::kEchoBucket.perSecond * seconds;
  // A flood at all: more asked (and answered) than the bucket lets through.
  ASSERT_GT(echoAnswers.load(), 2 * allowed) << "the peer asked too slowly to try the bucket";
  EXPECT_GT(echoBusy.load(), 0) << "the flood was not refused at all";
  EXPECT_GE(sent.count(), net_helper::kEchoBucket.burst) << "the echoes the bucket allows were not sent";
  EXPECT_LE(sent.count(), allowed + 10) << sent.count() << " echo requests in " << seconds << " s";
  std::cout << "flood: " << echoAnswers.load() << " echo requests answered, " << echoBusy.load() << " busy, "
            << sent.count() << " sent in " << seconds << " s\n";
}

}  // namespace
