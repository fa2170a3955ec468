// The budget of kernel resolutions against a scripted neighbour table and
// explicit times: no sockets, no waits.
#include "platform/network/neighbour_budget.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace platform {
namespace {

using Answer = NeighbourBudget::Answer;
using Clock = NeighbourBudget::Clock;

// A table whose entry count the test sets; counts its reads.
struct FakeTable {
  std::optional<int> entries = 0;
  int reads = 0;
  std::function<std::optional<int>()> Reader() {
    return [this] {
      ++reads;
      return entries;
    };
  }
};

TEST(NeighbourBudget, HalfOfTheHardLimit) {
  EXPECT_EQ(NeighbourBudgetLimit(1024), 512);
  EXPECT_EQ(NeighbourBudgetLimit(4096), 2048);
}

TEST(NeighbourBudget, StartsWhileTheTableStaysBelowTheLimit) {
  FakeTable table;
  table.entries = 7;
  NeighbourBudget budget(10, table.Reader());
  const Clock::time_point t = Clock::now();
  EXPECT_EQ(budget.TryStart(t), Answer::kStarted);
  EXPECT_EQ(budget.TryStart(t), Answer::kStarted);
  EXPECT_EQ(budget.TryStart(t), Answer::kFull) << "a tenth entry would reach the limit";
  EXPECT_EQ(table.reads, 1) << "one read serves until it is due again";
}

TEST(NeighbourBudget, SentEntriesCountUntilTheTableIsReadAgain) {
  FakeTable table;
  NeighbourBudget budget(3, table.Reader());
  const Clock::time_point t = Clock::now();
  ASSERT_EQ(budget.TryStart(t), Answer::kStarted);
  budget.Sent();
  ASSERT_EQ(budget.TryStart(t), Answer::kStarted);
  budget.Sent();
  EXPECT_EQ(budget.TryStart(t + NeighbourBudget::kRecount / 2), Answer::kFull);
  // The next read finds both entries; once the kernel has collected them
  // there is room again.
  table.entries = 2;
  EXPECT_EQ(budget.TryStart(t + NeighbourBudget::kRecount), Answer::kFull);
  table.entries = 0;
  EXPECT_EQ(budget.TryStart(t + 2 * NeighbourBudget::kRecount), Answer::kStarted);
}

TEST(NeighbourBudget, StartedButNotYetSentCountsAcrossARead) {
  FakeTable table;
  NeighbourBudget budget(2, table.Reader());
  const Clock::time_point t = Clock::now();
  ASSERT_EQ(budget.TryStart(t), Answer::kStarted);
  // A read before the datagram leaves does not see its entry yet.
  EXPECT_EQ(budget.TryStart(t + NeighbourBudget::kRecount), Answer::kFull);
  budget.Abandoned();
  EXPECT_EQ(budget.TryStart(t + NeighbourBudget::kRecount), Answer::kStarted);
}

TEST(NeighbourBudget, OtherEntriesOfTheMachineLeaveLessRoom) {
  FakeTable table;
  table.entries = 511;
  NeighbourBudget budget(512, table.Reader());
  EXPECT_EQ(budget.TryStart(Clock::now()), Answer::kFull);
}

TEST(NeighbourBudget, AnUnreadableTableIsNotGuessed) {
  FakeTable table;
  table.entries = std::nullopt;
  NeighbourBudget budget(512, table.Reader());
  EXPECT_EQ(budget.TryStart(Clock::now()), Answer::kUnreadable);
  EXPECT_EQ(budget.Start(std::chrono::milliseconds(200)), Answer::kUnreadable) << "no waiting for a read that fails";
}

TEST(NeighbourBudget, StartGivesUpAfterItsPatience) {
  FakeTable table;
  table.entries = 2;
  NeighbourBudget budget(3, table.Reader());
  const auto t0 = Clock::now();
  EXPECT_EQ(budget.Start(std::chrono::milliseconds(120)), Answer::kFull);
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(120));
  EXPECT_GE(table.reads, 2) << "it looked again while it waited";
}

}  // namespace
}  // namespace platform
