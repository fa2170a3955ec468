#include "platform/network/neighbour_budget.h"

#include <algorithm>

namespace platform {

int NeighbourBudgetLimit(int gcThresh3) { return gcThresh3 / 2; }

NeighbourBudget::NeighbourBudget(int limit, std::function<std::optional<int>()> countEntries)
    : limit_(limit), countEntries_(std::move(countEntries)) {}

NeighbourBudget::Answer NeighbourBudget::TryStart(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (!lastRead_ || now - *lastRead_ >= kRecount) {
    const std::optional<int> entries = countEntries_();
    if (!entries) return Answer::kUnreadable;  // what cannot be read cannot be bounded
    known_ = *entries;
    sentSince_ = 0;  // those entries are in the count now
    lastRead_ = now;
  }
  // One more entry must still leave the table below the limit.
  if (known_ + sentSince_ + pending_ + 1 >= limit_) return Answer::kFull;
  ++pending_;
  return Answer::kStarted;
}

void NeighbourBudget::Sent() {
  std::lock_guard lock(mutex_);
  --pending_;
  ++sentSince_;
}

void NeighbourBudget::Abandoned() {
  {
    std::lock_guard lock(mutex_);
    --pending_;
  }
  changed_.notify_all();
}

NeighbourBudget::Answer NeighbourBudget::Start(std::chrono::milliseconds patience) {
  const Clock::time_point giveUp = Clock::now() + patience;
  for (;;) {
    const Clock::time_point now = Clock::now();
    const Answer answer = TryStart(now);
    if (answer != Answer::kFull || now >= giveUp) return answer;
    // The kernel collects entries on its own schedule; look again when the
    // read is due.
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, std::min(giveUp, now + kRecount));
  }
}

}  // namespace platform
