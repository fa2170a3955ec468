// The helper's rules that need no system: its rate buckets, its table of the
// ARP replies it heard (and the addresses that gave two MACs), and which
// permanent entries it may make at all.
// Explicit times throughout.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>

#include <algorithm>
#include <vector>

#include "net_helper/pin_rules.h"
#include "net_helper/recent_replies.h"
#include "net_helper/request_limits.h"
#include "net_helper/token_bucket.h"
#include "tests/net_helper/arp_replies.h"
#include "tests/platform/row_printing.h"

namespace net_helper {
namespace {

PRINT_TABLE_ROWS_BY_NAME()

using std::chrono::milliseconds;
using std::chrono::seconds;

uint32_t Ip(const char* text) { return inet_addr(text); }

const Clock::time_point kStart = Clock::now();

// How many of `requests` asked at once are served.
int TakeAtOnce(TokenBucket& bucket, int requests, Clock::time_point at) {
  int served = 0;
  for (int i = 0; i < requests; ++i) served += bucket.Take(at);
  return served;
}

TEST(TokenBucket, ServesItsBurstAtOnceThenNothingUntilItRefills) {
  TokenBucket bucket({8, 1000});
  EXPECT_EQ(TakeAtOnce(bucket, 20, kStart), 8);
  EXPECT_FALSE(bucket.Take(kStart + std::chrono::microseconds(999)));
  EXPECT_TRUE(bucket.Take(kStart + milliseconds(1)));
  EXPECT_FALSE(bucket.Take(kStart + milliseconds(1)));
  // Idle for long enough it is full again, and no fuller.
  EXPECT_EQ(TakeAtOnce(bucket, 20, kStart + seconds(10)), 8);
}

TEST(TokenBucket, HoldsAFloodToItsRate) {
  TokenBucket bucket({100, 1000});
  // A request every 10 µs for 2 s: 200,001 asked, burst + 2 s × 1,000 served.
  int served = 0;
  for (int i = 0; i <= 200000; ++i) served += bucket.Take(kStart + std::chrono::microseconds(10) * i);
  EXPECT_EQ(served, 100 + 2000);
}

TEST(TokenBucket, ARefusedRequestCostsNothing) {
  TokenBucket bucket({1, 1});
  EXPECT_TRUE(bucket.Take(kStart));
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(bucket.Take(kStart + milliseconds(i)));
  EXPECT_TRUE(bucket.Take(kStart + seconds(1)));
}

// The programs' own work, request by request, never meets an empty bucket.
TEST(TokenBucket, TheProgramsOwnScansAreNeverRefused) {
  // Lantrova, level 5, a /16 of silent addresses: 512 probes at once, then
  // each probe's next request as its last one gives up (1.25 s).
  TokenBucket arp(kArpBucket);
  int refused = 0;
  for (int k = 0; k < 65536; ++k) {
    refused += !arp.Take(kStart + milliseconds(1250) * (k / 512));
  }
  EXPECT_EQ(refused, 0);
  // Lantrova005, a /24: a probe every 15 ms; a silent address's second echo
  // 1.5 s + 1 s after its first.
  TokenBucket echo(kEchoBucket);
  std::vector<Clock::time_point> echoes;
  for (int k = 0; k < 254; ++k) {
    echoes.push_back(kStart + milliseconds(15) * k);
    echoes.push_back(kStart + milliseconds(15) * k + milliseconds(2500));
  }
  std::sort(echoes.begin(), echoes.end());
  for (Clock::time_point at : echoes) refused += !echo.Take(at);
  EXPECT_EQ(refused, 0);
}

TEST(RecentReplies, GivesTheMacOfAnAddressOnItsInterfaceWithinTheWindow) {
  RecentReplies replies(16, seconds(600));
  const platform::MacAddress mac{0x02, 0, 0, 0, 0, 1};
  replies.Note(2, Ip("198.18.1.20"), mac, true, false, kStart);
  const auto heard = replies.Find(2, Ip("198.18.1.20"), kStart);
  ASSERT_TRUE(heard.has_value());
  EXPECT_EQ(heard->mac, mac);
  EXPECT_FALSE(heard->conflicted);
  EXPECT_FALSE(replies.Find(3, Ip("198.18.1.20"), kStart).has_value()) << "heard on another interface";
  EXPECT_FALSE(replies.Find(2, Ip("198.18.1.21"), kStart).has_value());
  // The same MAC again is no conflict, and the window counts from it.
  replies.Note(2, Ip("198.18.1.20"), mac, true, false, kStart + seconds(1));
  EXPECT_FALSE(replies.Find(2, Ip("198.18.1.20"), kStart + seconds(1))->conflicted);
  EXPECT_EQ(replies.size(), 1u);
  EXPECT_TRUE(replies.Find(2, Ip("198.18.1.20"), kStart + seconds(601)).has_value());
  EXPECT_FALSE(replies.Find(2, Ip("198.18.1.20"), kStart + seconds(602)).has_value());
  EXPECT_EQ(replies.size(), 0u);
}

// Two MACs for one address: conflicted for as long as its entry lives,
// whatever it says later; after the window it starts afresh.
TEST(RecentReplies, AnAddressThatGaveTwoMacsStaysConflictedUntilItsEntryExpires) {
  RecentReplies replies(16, seconds(600));
  const platform::MacAddress real{0x02, 0, 0, 0, 0, 1};
  const platform::MacAddress forged{0x02, 0, 0, 0, 0, 2};
  replies.Note(2, Ip("198.18.1.20"), forged, true, false, kStart);
  replies.Note(2, Ip("198.18.1.20"), real, true, false, kStart + milliseconds(1));
  replies.Note(3, Ip("198.18.1.20"), real, true, false, kStart + milliseconds(1));
  EXPECT_TRUE(replies.Find(2, Ip("198.18.1.20"), kStart + seconds(1))->conflicted);
  EXPECT_FALSE(replies.Find(3, Ip("198.18.1.20"), kStart + seconds(1))->conflicted) << "another interface";
  replies.Note(2, Ip("198.18.1.20"), real, true, false, kStart + seconds(300));
  EXPECT_TRUE(replies.Find(2, Ip("198.18.1.20"), kStart + seconds(900))->conflicted);
  EXPECT_FALSE(replies.Find(2, Ip("198.18.1.20"), kStart + seconds(901)).has_value());
  replies.Note(2, Ip("198.18.1.20"), real, true, false, kStart + seconds(901));
  const auto fresh = replies.Find(2, Ip("198.18.1.20"), kStart + seconds(901));
  ASSERT_TRUE(fresh.has_value());
  EXPECT_FALSE(fresh->conflicted);
  EXPECT_EQ(fresh->mac, real);
}

// Replies to a request from a sender address the peer chose vouch for
// nothing until one to a request of the helper's own choice agrees; a MAC
// they name still counts against the address.
TEST(RecentReplies, OnlyARequestThatVouchesConfirmsAMac) {
  RecentReplies replies(16, seconds(600));
  const platform::MacAddress station{0x02, 0, 0, 0, 0, 2};
  const platform::MacAddress host{0x02, 0, 0, 0, 0, 1};
  replies.Note(2, Ip("198.18.1.20"), station, false, false, kStart);
  EXPECT_FALSE(replies.Find(2, Ip("198.18.1.20"), kStart)->vouched);
  replies.Note(2, Ip("198.18.1.20"), station, true, false, kStart + seconds(1));
  EXPECT_TRUE(replies.Find(2, Ip("198.18.1.20"), kStart + seconds(1))->vouched);
  replies.Note(2, Ip("198.18.1.21"), station, false, false, kStart);
  replies.Note(2, Ip("198.18.1.21"), host, true, false, kStart + seconds(1));
  EXPECT_TRUE(replies.Find(2, Ip("198.18.1.21"), kStart + seconds(1))->conflicted);
}

// A station that answers for many other addresses cannot push a conflict
// out of a full table: plain entries make room, and when only conflicts
// are left a new address is not noted at all.
TEST(RecentReplies, AConflictIsNeverPushedOutToMakeRoom) {
  RecentReplies replies(3, seconds(600));
  const platform::MacAddress host{0x02, 0, 0, 0, 0, 1};
  const platform::MacAddress station{0x02, 0, 0, 0, 0, 2};
  replies.Note(2, Ip("198.18.1.20"), host, true, false, kStart);
  replies.Note(2, Ip("198.18.1.20"), station, true, false, kStart);
  for (int i = 0; i < 1000; ++i) {
    replies.Note(2, Ip("198.18.2.1") + (static_cast<uint32_t>(i) << 24), station, true, false, kStart + seconds(1));
  }
  EXPECT_EQ(replies.size(), 3u);
  const auto kept = replies.Find(2, Ip("198.18.1.20"), kStart + seconds(2));
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(kept->conflicted);

  RecentReplies conflicts(2, seconds(600));
  for (const char* a : {"198.18.1.20", "198.18.1.21"}) {
    conflicts.Note(2, Ip(a), host, true, false, kStart);
    conflicts.Note(2, Ip(a), station, true, false, kStart);
  }
  conflicts.Note(2, Ip("198.18.1.22"), host, true, false, kStart);
  EXPECT_FALSE(conflicts.Find(2, Ip("198.18.1.22"), kStart).has_value());
  EXPECT_TRUE(conflicts.Find(2, Ip("198.18.1.20"), kStart)->conflicted);
  EXPECT_TRUE(conflicts.Find(2, Ip("198.18.1.21"), kStart)->conflicted);
}

// Replies that may have been lost leave what the address said without a
// voucher, until a request that vouches hears it again.
TEST(RecentReplies, ADoubtedAddressVouchesForNothingUntilHeardAgain) {
  RecentReplies replies(16, seconds(600));
  const platform::MacAddress host{0x02, 0, 0, 0, 0, 1};
  replies.Note(2, Ip("198.18.1.20"), host, true, false, kStart);
  replies.Doubt(2, Ip("198.18.1.20"));
  replies.Doubt(2, Ip("198.18.1.99"));  // nothing noted: nothing to doubt
  EXPECT_FALSE(replies.Find(2, Ip("198.18.1.20"), kStart)->vouched);
  EXPECT_FALSE(replies.Find(2, Ip("198.18.1.99"), kStart).has_value());
  replies.Note(2, Ip("198.18.1.20"), host, true, false, kStart + seconds(1));
  EXPECT_TRUE(replies.Find(2, Ip("198.18.1.20"), kStart + seconds(1))->vouched);
}

TEST(RecentReplies, WhenFullTheOldestReplyMakesRoom) {
  RecentReplies replies(3, seconds(600));
  const platform::MacAddress mac{0x02, 0, 0, 0, 0, 1};
  replies.Note(2, Ip("198.18.1.1"), mac, true, false, kStart);
  replies.Note(2, Ip("198.18.1.2"), mac, true, false, kStart + seconds(1));
  replies.Note(2, Ip("198.18.1.3"), mac, true, false, kStart + seconds(2));
  // Heard again: no longer the oldest.
  replies.Note(2, Ip("198.18.1.1"), mac, true, false, kStart + seconds(3));
  replies.Note(2, Ip("198.18.1.4"), mac, true, false, kStart + seconds(4));
  EXPECT_EQ(replies.size(), 3u);
  const Clock::time_point now = kStart + seconds(4);
  EXPECT_TRUE(replies.Find(2, Ip("198.18.1.1"), now).has_value());
  EXPECT_FALSE(replies.Find(2, Ip("198.18.1.2"), now).has_value());
  EXPECT_TRUE(replies.Find(2, Ip("198.18.1.3"), now).has_value());
  EXPECT_TRUE(replies.Find(2, Ip("198.18.1.4"), now).has_value());
  // However many replies, no more than its capacity.
  for (int i = 0; i < 1000; ++i) replies.Note(2, Ip("198.18.2.1") + (static_cast<uint32_t>(i) << 24), mac, true, false, now);
  EXPECT_EQ(replies.size(), 3u);
}

struct PinCase {
  const char* name;
  const char* address;
  platform::MacAddress mac;
  PinVerdict verdict;
};

class PinRules : public testing::TestWithParam<PinCase> {};

platform::InterfaceInfo Interface(int index, const platform::MacAddress& mac,
                                  std::vector<platform::Ipv4Address> addresses) {
  platform::InterfaceInfo i;
  i.index = index;
  std::copy(mac.begin(), mac.end(), i.hardwareAddr);
  i.hardwareLen = static_cast<uint32_t>(mac.size());
  i.ipv4 = std::move(addresses);
  return i;
}

constexpr platform::MacAddress kHost{0x00, 0x25, 0x9E, 0x01, 0x00, 0x20};
constexpr platform::MacAddress kFirstOwn{0x00, 0x1B, 0x21, 0x01, 0x00, 0x0A};
constexpr platform::MacAddress kSecondOwn{0x00, 0xE0, 0x4C, 0x02, 0x00, 0x0A};
constexpr platform::MacAddress kAddresslessOwn{0x02, 0x4C, 0x54, 0x09, 0x00, 0x0A};

TEST_P(PinRules, GiveTheirVerdict) {
  // A /24 and a /20 on two interfaces, a /31 and a /32 on a third, and an
  // interface without addresses.
  const std::vector<platform::InterfaceInfo> machine = {
      Interface(1, {}, {{Ip("127.0.0.1"), Ip("255.0.0.0")}}),
      Interface(2, kFirstOwn, {{Ip("198.18.1.10"), Ip("255.255.255.0")}}),
      Interface(3, kSecondOwn, {{Ip("198.18.16.10"), Ip("255.255.240.0")}}),
      Interface(4, {0x02, 0x4C, 0x54, 0x04, 0x00, 0x01},
                {{Ip("198.18.40.0"), Ip("255.255.255.254")}, {Ip("198.18.50.1"), Ip("255.255.255.255")}}),
      Interface(5, kAddresslessOwn, {}),
  };
  EXPECT_EQ(CheckPin(Ip(GetParam().address), GetParam().mac, machine), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PinRules,
    testing::Values(PinCase{"HostOfTheSubnet", "198.18.1.20", kHost, PinVerdict::kAllowed},
                    PinCase{"LastHostOfTheSubnet", "198.18.1.254", kHost, PinVerdict::kAllowed},
                    PinCase{"HostOfTheWiderSubnet", "198.18.17.0", kHost, PinVerdict::kAllowed},
                    PinCase{"BroadcastMac", "198.18.1.20", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                            PinVerdict::kNotAHostMac},
                    PinCase{"Ipv4MulticastMac", "198.18.1.20", {0x01, 0x00, 0x5E, 0x7F, 0x00, 0x01},
                            PinVerdict::kNotAHostMac},
                    PinCase{"ZeroMac", "198.18.1.20", {0, 0, 0, 0, 0, 0}, PinVerdict::kNotAHostMac},
                    // Traffic for the host would stay on this machine.
                    PinCase{"MacOfTheInterfaceThatReachesIt", "198.18.1.20", kFirstOwn, PinVerdict::kOwnMac},
                    PinCase{"MacOfAnotherInterface", "198.18.1.20", kSecondOwn, PinVerdict::kOwnMac},
                    PinCase{"MacOfAnInterfaceWithoutAddresses", "198.18.1.20", kAddresslessOwn, PinVerdict::kOwnMac},
                    PinCase{"OwnAddress", "198.18.1.10", kHost, PinVerdict::kOwnAddress},
                    PinCase{"OwnAddressOfAnotherInterface", "198.18.16.10", kHost, PinVerdict::kOwnAddress},
                    PinCase{"NetworkAddress", "198.18.1.0", kHost, PinVerdict::kSubnetNetwork},
                    PinCase{"BroadcastAddress", "198.18.1.255", kHost, PinVerdict::kSubnetBroadcast},
                    PinCase{"NetworkOfTheWiderSubnet", "198.18.16.0", kHost, PinVerdict::kSubnetNetwork},
                    PinCase{"BroadcastOfTheWiderSubnet", "198.18.31.255", kHost, PinVerdict::kSubnetBroadcast},
                    // RFC 3021: both addresses of a /31 are hosts.
                    PinCase{"PeerOfAPointToPointLink", "198.18.40.1", kHost, PinVerdict::kAllowed},
                    PinCase{"OutsideEverySubnet", "198.18.2.0", kHost, PinVerdict::kAllowed}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Whether what an address said confirms a pin

struct ConfirmCase {
  const char* name;
  bool vouches;
  std::optional<platform::MacAddress> heard;
  bool twoMacs;
  bool missed;
  std::optional<HeardMac> earlier;
  bool backlog;
  bool confirmed;
};

class PinConfirmation : public testing::TestWithParam<ConfirmCase> {};

constexpr platform::MacAddress kPinned{0x00, 0x25, 0x9E, 0x01, 0x00, 0x20};
constexpr platform::MacAddress kStation{0x02, 0x4C, 0x54, 0x01, 0x00, 0x66};

TEST_P(PinConfirmation, NeedsOneVouchedMacAndNothingAgainstIt) {
  const ConfirmCase& c = GetParam();
  PendingArp pin;
  pin.pinTo = kPinned;
  pin.vouches = c.vouches;
  pin.heardMac = c.heard;
  pin.heardTwoMacs = c.twoMacs;
  pin.mayHaveMissed = c.missed;
  EXPECT_EQ(PinConfirmed(pin, c.earlier, c.backlog), c.confirmed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PinConfirmation,
    testing::Values(
        ConfirmCase{"HeardItAlone", true, kPinned, false, false, std::nullopt, false, true},
        ConfirmCase{"HeardItBeforeToo", true, kPinned, false, false, HeardMac{kPinned, false, true}, false, true},
        ConfirmCase{"HeardNothing", true, std::nullopt, false, false, std::nullopt, false, false},
        ConfirmCase{"HeardAnotherMac", true, kStation, false, false, std::nullopt, false, false},
        ConfirmCase{"HeardTwoMacs", true, kPinned, true, false, std::nullopt, false, false},
        ConfirmCase{"FromASenderThePeerChose", false, kPinned, false, false, std::nullopt, false, false},
        ConfirmCase{"RepliesMayHaveBeenLost", true, kPinned, false, true, std::nullopt, false, false},
        ConfirmCase{"FramesStillUnread", true, kPinned, false, false, std::nullopt, true, false},
        ConfirmCase{"AnotherMacBefore", true, kPinned, false, false, HeardMac{kStation, false, true}, false, false},
        ConfirmCase{"AConflictBefore", true, kPinned, false, false, HeardMac{kPinned, true, true}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A station answers for enough other addresses that the recent replies
// forget the real host's reply while the pin's window is open: the pin's
// own request still heard both MACs, and brings the conflict back into the
// table with the station's.
TEST(PinConfirmation, SurvivesTheRecentRepliesForgettingTheHost) {
  RecentReplies replies(3, seconds(600));
  PendingArpTable pending;
  const Clock::time_point t = kStart;
  // Two conflicts the station made elsewhere fill most of the table.
  for (const char* other : {"198.18.1.31", "198.18.1.32"}) {
    replies.Note(2, Ip(other), kPinned, true, false, t);
    replies.Note(2, Ip(other), kStation, true, false, t);
  }
  const platform::ArpFrame request =
      platform::WhoHas({0x00, 0x1B, 0x21, 0x01, 0x00, 0x0A}, Ip("198.18.1.10"), Ip("198.18.1.20"));
  pending.Add(1, 2, request, t, true, kStation);
  // What the helper's loop does with each reply addressed to us.
  auto hear = [&](const platform::MacAddress& mac) {
    const platform::ArpFrame f = helpertest::forge::ReplyAddressedToAsker(request, mac);
    const PendingArpTable::Heard heard = pending.Hear({f, 2, PACKET_HOST});
    if (heard.answersUs) replies.Note(2, f.senderIp, mac, heard.vouched, heard.twoMacs, t);
  };
  hear(kPinned);                                                     // the real host
  replies.Note(2, Ip("198.18.1.33"), kStation, true, false, t);      // pushes the host's reply out
  ASSERT_FALSE(replies.Find(2, Ip("198.18.1.20"), t).has_value());
  hear(kStation);                                                    // the station's forgery
  const std::vector<PendingArp> settled = pending.TakeDue(t + milliseconds(platform::kArpFirstTimeoutMs)).settled;
  ASSERT_EQ(settled.size(), 1u);
  const std::optional<HeardMac> earlier = replies.Find(2, Ip("198.18.1.20"), t);
  ASSERT_TRUE(earlier.has_value());
  EXPECT_TRUE(earlier->conflicted);
  EXPECT_FALSE(PinConfirmed(settled[0], earlier, false));
}

}  // namespace
}  // namespace net_helper
