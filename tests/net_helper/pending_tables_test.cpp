// The helper's tables of pending ARP and echo requests: matching, late and
// duplicate answers, the resend schedule, with explicit times.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "net_helper/pending_arp.h"
#include "net_helper/pending_echo.h"
#include "platform/network/arp.h"

namespace net_helper {
namespace {

using std::chrono::milliseconds;

uint32_t Ip(const char* text) { return inet_addr(text); }

const platform::ArpFrameBytes kFrame{};

TEST(PendingArp, AReplyAnswersEveryRequestForItsSenderOnItsInterface) {
  PendingArpTable table;
  const Clock::time_point t = Clock::now();
  table.Add(1, Ip("198.18.1.20"), 2, kFrame, t);
  table.Add(2, Ip("198.18.1.21"), 2, kFrame, t);
  table.Add(3, Ip("198.18.1.20"), 2, kFrame, t);
  table.Add(4, Ip("198.18.1.20"), 3, kFrame, t);  // the same address asked on another interface
  std::vector<uint32_t> ids;
  for (const PendingArp& p : table.Answered(Ip("198.18.1.20"), 2)) ids.push_back(p.id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(table.size(), 2u);
  // A duplicate of that reply finds nothing left to answer.
  EXPECT_TRUE(table.Answered(Ip("198.18.1.20"), 2).empty());
}

TEST(PendingArp, SentAgainWithAGrowingWaitThenGivenUp) {
  PendingArpTable table;
  const Clock::time_point t = Clock::now();
  table.Add(9, Ip("198.18.1.99"), 2, kFrame, t);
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
  ASSERT_EQ(last.expired.size(), 1u);
  EXPECT_EQ(last.expired[0].id, 9u);
  EXPECT_EQ(table.size(), 0u);
  // A reply after the last wait finds nothing.
  EXPECT_TRUE(table.Answered(Ip("198.18.1.99"), 2).empty());
}

TEST(PendingArp, RemovedRequestIsNoLongerDue) {
  PendingArpTable table;
  const Clock::time_point t = Clock::now();
  table.Add(5, Ip("198.18.1.22"), 2, kFrame, t);
  table.Remove(PendingArp{5, Ip("198.18.1.22")});
  EXPECT_FALSE(table.NextDeadline().has_value());
  EXPECT_TRUE(table.TakeDue(t + milliseconds(5000)).expired.empty());
}

// A pin's request carries the MAC it waits for, through its answer and its
// expiry; a peer's ARP request of the same id is another request.
TEST(PendingArp, APinsRequestKeepsItsMacAndIsToldApartFromAnArpRequestOfTheSameId) {
  PendingArpTable table;
  const Clock::time_point t = Clock::now();
  const platform::MacAddress mac{0x02, 0x4C, 0x54, 0x01, 0x00, 0x22};
  table.Add(5, Ip("198.18.1.22"), 2, kFrame, t, mac);
  table.Add(5, Ip("198.18.1.23"), 2, kFrame, t);
  table.Remove(PendingArp{5, Ip("198.18.1.23")});
  ASSERT_EQ(table.size(), 1u);
  const std::vector<PendingArp> answered = table.Answered(Ip("198.18.1.22"), 2);
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0].pinTo, mac);

  table.Add(6, Ip("198.18.1.24"), 2, kFrame, t, mac);
  const Clock::time_point end = t + milliseconds(platform::ArpTotalTimeoutMs());
  ASSERT_EQ(table.TakeDue(end).resend.size(), 1u);
  const PendingArpTable::Due due = table.TakeDue(end);
  ASSERT_EQ(due.expired.size(), 1u);
  EXPECT_EQ(due.expired[0].pinTo, mac);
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
