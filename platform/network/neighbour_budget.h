#pragma once
// How many kernel resolutions may run: every one leaves an entry in the
// kernel's neighbour table, which the whole machine shares up to gc_thresh3
// entries (1,024 by default); beyond that every connection of the machine
// fails to resolve. Without CAP_NET_ADMIN our entries cannot be deleted and
// live on until the kernel collects them, so the budget is taken from the
// table itself: the entries it holds as last read, plus the resolutions
// started since, stay below the limit.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace platform {

// The bound our resolutions hold the table below: half the kernel's hard
// limit, so that the rest of the machine keeps the other half.
int NeighbourBudgetLimit(int gcThresh3);

class NeighbourBudget {
 public:
  using Clock = std::chrono::steady_clock;
  // countEntries reads the table's IPv4 entries (nothing when it cannot).
  NeighbourBudget(int limit, std::function<std::optional<int>()> countEntries);

  enum class Answer { kStarted, kFull, kUnreadable };

  // Takes one resolution when the table, as read at most kRecount ago, has
  // room for it. Never blocks but for the table read.
  Answer TryStart(Clock::time_point now);
  // The resolution's datagram went out (its entry is in the table from now
  // on), or it was not sent after all.
  void Sent();
  void Abandoned();

  // TryStart, waiting up to `patience` while the table is full.
  Answer Start(std::chrono::milliseconds patience);

  // A table read serves this long before it is read again.
  static constexpr std::chrono::milliseconds kRecount{50};

 private:
  const int limit_;
  const std::function<std::optional<int>()> countEntries_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Clock::time_point> lastRead_;
  int known_ = 0;      // entries at the last read
  int sentSince_ = 0;  // datagrams sent since then
  int pending_ = 0;    // started, datagram not sent yet
};

}  // namespace platform
