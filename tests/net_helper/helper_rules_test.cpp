// The helper's rules that need no system: its rate buckets, its table of the
// ARP replies it heard, and which permanent entries it may make at all.
// Explicit times throughout.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "net_helper/pin_rules.h"
#include "net_helper/recent_replies.h"
#include "net_helper/request_limits.h"
#include "net_helper/token_bucket.h"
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

TEST(RecentReplies, GivesTheLatestMacOfAnAddressOnItsInterfaceWithinTheWindow) {
  RecentReplies replies(16, seconds(600));
  const platform::MacAddress first{0x02, 0, 0, 0, 0, 1};
  const platform::MacAddress second{0x02, 0, 0, 0, 0, 2};
  replies.Note(2, Ip("198.18.1.20"), first, kStart);
  EXPECT_EQ(replies.Find(2, Ip("198.18.1.20"), kStart), first);
  EXPECT_FALSE(replies.Find(3, Ip("198.18.1.20"), kStart).has_value()) << "heard on another interface";
  EXPECT_FALSE(replies.Find(2, Ip("198.18.1.21"), kStart).has_value());
  replies.Note(2, Ip("198.18.1.20"), second, kStart + seconds(1));
  EXPECT_EQ(replies.Find(2, Ip("198.18.1.20"), kStart + seconds(1)), second);
  EXPECT_EQ(replies.size(), 1u);
  // The window counts from the latest reply.
  EXPECT_TRUE(replies.Find(2, Ip("198.18.1.20"), kStart + seconds(601)).has_value());
  EXPECT_FALSE(replies.Find(2, Ip("198.18.1.20"), kStart + seconds(602)).has_value());
  EXPECT_EQ(replies.size(), 0u);
}

TEST(RecentReplies, WhenFullTheOldestReplyMakesRoom) {
  RecentReplies replies(3, seconds(600));
  const platform::MacAddress mac{0x02, 0, 0, 0, 0, 1};
  replies.Note(2, Ip("198.18.1.1"), mac, kStart);
  replies.Note(2, Ip("198.18.1.2"), mac, kStart + seconds(1));
  replies.Note(2, Ip("198.18.1.3"), mac, kStart + seconds(2));
  // Heard again: no longer the oldest.
  replies.Note(2, Ip("198.18.1.1"), mac, kStart + seconds(3));
  replies.Note(2, Ip("198.18.1.4"), mac, kStart + seconds(4));
  EXPECT_EQ(replies.size(), 3u);
  const Clock::time_point now = kStart + seconds(4);
  EXPECT_TRUE(replies.Find(2, Ip("198.18.1.1"), now).has_value());
  EXPECT_FALSE(replies.Find(2, Ip("198.18.1.2"), now).has_value());
  EXPECT_TRUE(replies.Find(2, Ip("198.18.1.3"), now).has_value());
  EXPECT_TRUE(replies.Find(2, Ip("198.18.1.4"), now).has_value());
  // However many replies, no more than its capacity.
  for (int i = 0; i < 1000; ++i) replies.Note(2, Ip("198.18.2.1") + (static_cast<uint32_t>(i) << 24), mac, now);
  EXPECT_EQ(replies.size(), 3u);
}

struct PinCase {
  const char* name;
  const char* address;
  platform::MacAddress mac;
  PinVerdict verdict;
};

class PinRules : public testing::TestWithParam<PinCase> {};

TEST_P(PinRules, GiveTheirVerdict) {
  // A /24 and a /20 on two interfaces, a /31 and a /32.
  const std::vector<platform::Ipv4Address> machine = {
      {Ip("198.18.1.10"), Ip("255.255.255.0")},
      {Ip("198.18.16.10"), Ip("255.255.240.0")},
      {Ip("198.18.40.0"), Ip("255.255.255.254")},
      {Ip("198.18.50.1"), Ip("255.255.255.255")},
  };
  EXPECT_EQ(CheckPin(Ip(GetParam().address), GetParam().mac, machine), GetParam().verdict);
}

constexpr platform::MacAddress kHost{0x00, 0x25, 0x9E, 0x01, 0x00, 0x20};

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

}  // namespace
}  // namespace net_helper
