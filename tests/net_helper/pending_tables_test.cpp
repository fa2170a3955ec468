// The helper's tables of pending ARP and echo requests: matching, late and
// duplicate answers, the window an answered ARP request listens on, the
// resend schedule, with explicit times.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>

#include <algorithm>
#include <map>

#include "net_helper/pending_arp.h"
#include "net_helper/pending_echo.h"
#include "platform/network/arp.h"
#include "tests/net_helper/arp_replies.h"

namespace net_helper {
namespace {

using std::chrono::milliseconds;

uint32_t Ip(const char* text) { return inet_addr(text); }

constexpr platform::MacAddress kOwnMac{0x00, 0x1B, 0x21, 0x01, 0x00, 0x0A};
constexpr platform::MacAddress kHostMac{0x00, 0x25, 0x9E, 0x01, 0x00, 0x20};
constexpr platform::MacAddress kOtherMac{0x02, 0x4C, 0x54, 0x01, 0x00, 0x66};

platform::ArpFrame Asking(const char* target) { return platform::WhoHas(kOwnMac, Ip("198.18.1.10"), Ip(target)); }

// The reply `mac` gives to `request`, addressed to us, on interface 2.
platform::ReceivedArp ReplyTo(const platform::ArpFrame& request, const platform::MacAddress& mac) {
  return {helpertest::forge::ReplyAddressedToAsker(request, mac), 2, PACKET_HOST};
}

std::vector<uint32_t> IdsOf(const std::vector<PendingArp>& requests) {
  std::vector<uint32_t> ids;
  for (const PendingArp& p : requests) ids.push_back(p.id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST(PendingArp, AReplyAnswersEveryRequestForItsSenderOnItsInterface) {
  PendingArpTable table;
  const Clock::time_point t = Clock::now();
  table.Add(1, 2, Asking("198.18.1.20"), t, true);
  table.Add(2, 2, Asking("198.18.1.21"), t, true);
  table.Add(3, 2, Asking("198.18.1.20"), t, true);
  table.Add(4, 3, Asking("198.18.1.20"), t, true);  // the same address asked on another interface
  const PendingArpTable::Heard heard = table.Hear(ReplyTo(Asking("198.18.1.20"), kHostMac));
  EXPECT_TRUE(heard.answersUs);
  EXPECT_TRUE(heard.vouched);
  EXPECT_EQ(IdsOf(heard.answered), (std::vector<uint32_t>{1, 3}));
  // A duplicate of that reply is heard, but answers nothing a second time.
  const PendingArpTable::Heard again = table.Hear(ReplyTo(Asking("198.18.1.20"), kHostMac));
  EXPECT_TRUE(again.answersUs);
  EXPECT_TRUE(again.answered.empty());
}

// A reply to a request whose sender address the peer chose is heard, but
// vouches for nothing.
TEST(PendingArp, ARequestFromAPeersSourceDoesNotVouch) {
  PendingArpTable table;
  table.Add(1, 2, Asking("198.18.1.20"), Clock::now(), false);
  const PendingArpTable::Heard heard = table.Hear(ReplyTo(Asking("198.18.1.20"), kHostMac));
  EXPECT_TRUE(heard.answersUs);
  EXPECT_FALSE(heard.vouched);
  EXPECT_EQ(IdsOf(heard.answered), (std::vector<uint32_t>{1}));
}

// Frames that name the asked address but are no answer to us are not heard
// at all (the rule itself is arp_packet_test's).
TEST(PendingArp, AFrameThatIsNoAnswerToUsIsNotHeard) {
  PendingArpTable table;
  table.Add(1, 2, Asking("198.18.1.20"), Clock::now(), true);
  platform::ReceivedArp broadcast = ReplyTo(Asking("198.18.1.20"), kOtherMac);
  broadcast.packetType = PACKET_BROADCAST;
  platform::ReceivedArp toSomeoneElse = ReplyTo(platform::WhoHas(kOtherMac, Ip("198.18.1.66"), Ip("198.18.1.20")),
                                                kOtherMac);
  for (const platform::ReceivedArp& frame : {broadcast, toSomeoneElse}) {
    const PendingArpTable::Heard heard = table.Hear(frame);
    EXPECT_FALSE(heard.answersUs);
    EXPECT_TRUE(heard.answered.empty());
  }
}

// Each request keeps what its own replies said: a second MAC marks only the
// requests that heard both, and replies that may have been lost mark every
// request then waiting.
TEST(PendingArp, EachRequestKeepsWhatItHeard) {
  PendingArpTable table;
  const Clock::time_point t = Clock::now();
  table.Add(1, 2, Asking("198.18.1.20"), t, true);
  EXPECT_FALSE(table.Hear(ReplyTo(Asking("198.18.1.20"), kHostMac)).twoMacs);
  table.Add(2, 2, Asking("198.18.1.20"), t, true);
  EXPECT_TRUE(table.Hear(ReplyTo(Asking("198.18.1.20"), kOtherMac)).twoMacs);
  table.Add(3, 2, Asking("198.18.1.21"), t, true);
  table.MarkAllMayHaveMissed();
  table.Add(4, 2, Asking("198.18.1.22"), t, true);

  std::map<uint32_t, PendingArp> byId;
  const PendingArpTable::Due due = table.TakeDue(t + milliseconds(platform::kArpFirstTimeoutMs));
  for (const auto* list : {&due.settled, &due.resend}) {
    for (const PendingArp& p : *list) byId[p.id] = p;
  }
  ASSERT_EQ(byId.size(), 4u);
  EXPECT_EQ(byId[1].heardMac, kHostMac);
  EXPECT_TRUE(byId[1].heardTwoMacs);
  EXPECT_EQ(byId[2].heardMac, kOtherMac);
  EXPECT_FALSE(byId[2].heardTwoMacs) << "it asked after the first reply";
  EXPECT_FALSE(byId[3].heardMac.has_value());
  EXPECT_TRUE(byId[1].mayHaveMissed && byId[2].mayHaveMissed && byId[3].mayHaveMissed);
  EXPECT_FALSE(byId[4].mayHaveMissed) << "asked after the loss";
}

// Answered, a request listens until the end of its attempt: a second reply
// is still heard then; after it the request settles and nothing is heard.
TEST(PendingArp, AnAnsweredRequestListensUntilItsAttemptEndsThenSettles) {
  PendingArpTable table;
  const Clock::time_point t = Clock::now();
  table.Add(7, 2, Asking("198.18.1.20"), t, true);
  const milliseconds first(platform::kArpFirstTimeoutMs);
  ASSERT_EQ(table.Hear(ReplyTo(Asking("198.18.1.20"), kHostMac)).answered.size(), 1u);
  EXPECT_TRUE(table.Hear(ReplyTo(Asking("198.18.1.20"), kOtherMac)).answersUs) << "a racing reply";
  const std::optional<PendingArp> listening = table.Listening(2, Ip("198.18.1.20"));
  ASSERT_TRUE(listening.has_value());
  EXPECT_EQ(listening->deadline, t + first);
  EXPECT_FALSE(table.Listening(3, Ip("198.18.1.20")).has_value());

  const PendingArpTable::Due due = table.TakeDue(t + first);
  EXPECT_TRUE(due.resend.empty()) << "an answered request is not asked again";
  EXPECT_TRUE(due.expired.empty());
  EXPECT_EQ(IdsOf(due.settled), (std::vector<uint32_t>{7}));
  EXPECT_EQ(table.size(), 0u);
  EXPECT_FALSE(table.Hear(ReplyTo(Asking("198.18.1.20"), kOtherMac)).answersUs);
  EXPECT_FALSE(table.Listening(2, Ip("198.18.1.20")).has_value());
}

TEST(PendingArp, SentAgainWithAGrowingWaitThenGivenUp) {
  PendingArpTable table;
  const Clock::time_point t = Clock::now();
  table.Add(9, 2, Asking("198.18.1.99"), t, true);
  const milliseconds first(platform::kArpFirstTimeoutMs);
  ASSERT_EQ(table.NextDeadline(), t + first);

  PendingArpTable::Due early = table.TakeDue(t + first - milliseconds(1));
  EXPECT_TRUE(early.resend.empty());
  EXPECT_TRUE(early.expired.empty());

  // Even when the loop comes late, the next wait counts from the deadline.
  PendingArpTable::Due second = table.TakeDue(t + first + milliseconds(7));
  ASSERT_EQ(second.resend.size(), 1u);
  EXPECT_EQ(second.resend[0].attempt, 2);
  EXPECT_TRUE(second.expired.empty());
  const Clock::time_point end = t + milliseconds(platform::ArpTotalTimeoutMs());
  ASSERT_EQ(table.NextDeadline(), end);

  PendingArpTable::Due last = table.TakeDue(end);
  EXPECT_TRUE(last.resend.empty());
  EXPECT_TRUE(last.settled.empty());
  ASSERT_EQ(last.expired.size(), 1u);
  EXPECT_EQ(last.expired[0].id, 9u);
  EXPECT_EQ(table.size(), 0u);
  // A reply after the last wait finds nothing.
  EXPECT_FALSE(table.Hear(ReplyTo(Asking("198.18.1.99"), kHostMac)).answersUs);
}

// Only the request given up goes, also where a peer reused its id for
// another request of the same address.
TEST(PendingArp, ARemovedRequestGoesAloneWhateverItsId) {
  PendingArpTable table;
  const Clock::time_point t = Clock::now();
  table.Add(5, 2, Asking("198.18.1.22"), t, true);
  table.Add(5, 2, Asking("198.18.1.22"), t + milliseconds(100), true);
  const PendingArpTable::Due due = table.TakeDue(t + milliseconds(platform::kArpFirstTimeoutMs));
  ASSERT_EQ(due.resend.size(), 1u);
  table.Remove(due.resend[0]);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.NextDeadline(), t + milliseconds(100 + platform::kArpFirstTimeoutMs));
}

// A pin's request carries the MAC it waits for, through its answer and its
// expiry.
TEST(PendingArp, APinsRequestKeepsItsMac) {
  PendingArpTable table;
  const Clock::time_point t = Clock::now();
  table.Add(5, 2, Asking("198.18.1.22"), t, true, kHostMac);
  const PendingArpTable::Heard heard = table.Hear(ReplyTo(Asking("198.18.1.22"), kHostMac));
  ASSERT_EQ(heard.answered.size(), 1u);
  EXPECT_EQ(heard.answered[0].pinTo, kHostMac);

  table.Add(6, 2, Asking("198.18.1.24"), t, true, kHostMac);
  const Clock::time_point end = t + milliseconds(platform::ArpTotalTimeoutMs());
  ASSERT_EQ(table.TakeDue(end).resend.size(), 1u);
  const PendingArpTable::Due due = table.TakeDue(end);
  ASSERT_EQ(due.expired.size(), 1u);
  EXPECT_EQ(due.expired[0].pinTo, kHostMac);
}

// A pin that shares a listening request's window sends nothing and settles
// with the longest window for its address.
TEST(PendingArp, APinSharingAWindowSettlesWithTheLongestOne) {
  PendingArpTable table;
  const Clock::time_point t = Clock::now();
  table.Add(1, 2, Asking("198.18.1.20"), t, true);
  table.Add(2, 2, Asking("198.18.1.20"), t + milliseconds(100), true);
  table.Hear(ReplyTo(Asking("198.18.1.20"), kHostMac));
  const std::optional<PendingArp> longest = table.Listening(2, Ip("198.18.1.20"));
  ASSERT_TRUE(longest.has_value());
  EXPECT_EQ(longest->id, 2u);
  table.AddSharing(9, *longest, kHostMac);

  const milliseconds first(platform::kArpFirstTimeoutMs);
  EXPECT_EQ(IdsOf(table.TakeDue(t + first).settled), (std::vector<uint32_t>{1}));
  const PendingArpTable::Due due = table.TakeDue(t + milliseconds(100) + first);
  EXPECT_TRUE(due.resend.empty());
  ASSERT_EQ(IdsOf(due.settled), (std::vector<uint32_t>{2, 9}));
  EXPECT_FALSE(due.settled[0].pinTo.has_value());
  EXPECT_EQ(due.settled[1].pinTo, kHostMac);
}

TEST(PendingEcho, AnswerMatchesSequenceAndAddress) {
  PendingEchoTable table;
  const Clock::time_point t = Clock::now();
  const auto a = table.Add(1, Ip("198.18.1.20"), t, t + milliseconds(1500));
  const auto b = table.Add(2, Ip("198.18.1.21"), t, t + milliseconds(1500));
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  // The right sequence from the wrong address is someone else's answer.
  EXPECT_FALSE(table.Take(*a, Ip("198.18.1.21")).has_value());
  const auto taken = table.Take(*a, Ip("198.18.1.20"));
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->id, 1u);
  // A duplicate answer finds nothing.
  EXPECT_FALSE(table.Take(*a, Ip("198.18.1.20")).has_value());
  EXPECT_EQ(table.size(), 1u);
}

TEST(PendingEcho, ExpiredRequestsLeaveAndLateAnswersFindNothing) {
  PendingEchoTable table;
  const Clock::time_point t = Clock::now();
  const auto quick = table.Add(1, Ip("198.18.1.99"), t, t + milliseconds(500));
  const auto slow = table.Add(2, Ip("198.18.1.98"), t, t + milliseconds(1500));
  ASSERT_TRUE(quick && slow);
  EXPECT_EQ(table.NextDeadline(), t + milliseconds(500));
  const std::vector<PendingEcho> expired = table.TakeExpired(t + milliseconds(500));
  ASSERT_EQ(expired.size(), 1u);
  EXPECT_EQ(expired[0].id, 1u);
  EXPECT_FALSE(table.Take(*quick, Ip("198.18.1.99")).has_value());
  EXPECT_EQ(table.NextDeadline(), t + milliseconds(1500));
}

TEST(PendingEcho, SequencesStayUniqueAcrossTheWrap) {
  PendingEchoTable table;
  const Clock::time_point t = Clock::now();
  // One request stays pending while 65,535 others come and go: the counter
  // wraps and must step over the one still in use.
  const auto kept = table.Add(1, Ip("198.18.1.20"), t, t + milliseconds(60000));
  ASSERT_TRUE(kept.has_value());
  for (int i = 0; i < 65535; ++i) {
    const auto s = table.Add(2, Ip("198.18.1.21"), t, t + milliseconds(60000));
    ASSERT_TRUE(s.has_value());
    ASSERT_NE(*s, *kept);
    ASSERT_TRUE(table.Take(*s, Ip("198.18.1.21")).has_value());
  }
  const auto next = table.Add(3, Ip("198.18.1.22"), t, t + milliseconds(60000));
  ASSERT_TRUE(next.has_value());
  EXPECT_NE(*next, *kept);
}

}  // namespace
}  // namespace net_helper
