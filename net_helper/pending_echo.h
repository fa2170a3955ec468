#pragma once
// The echo requests the helper has sent and waits on. Every request gets a
// sequence number of its own under the helper's one identifier; an answer
// (echo reply or ICMP error quoting the request) matches by sequence and by
// the address the request went to, as nmap's raw scan engine does, so that
// late and duplicate answers find nothing and are dropped. Values in,
// values out.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace net_helper {

using Clock = std::chrono::steady_clock;

// The soonest deadline among pending entries, nothing when there are none.
template <typename Entries>
std::optional<Clock::time_point> EarliestDeadline(const Entries& entries) {
  std::optional<Clock::time_point> earliest;
  for (const auto& entry : entries) {
    if (!earliest || entry.deadline < *earliest) earliest = entry.deadline;
  }
  return earliest;
}

struct PendingEcho {
  uint32_t id = 0;
  uint16_t sequence = 0;
  uint32_t target = 0;  // network byte order
  Clock::time_point sentAt;
  Clock::time_point deadline;
};

class PendingEchoTable {
 public:
  // Registers a request and gives its sequence number: one that no pending
  // request holds. Nothing when all 65,536 are taken.
  std::optional<uint16_t> Add(uint32_t id, uint32_t target, Clock::time_point sentAt, Clock::time_point deadline);

  // The request an answer for (sequence, destination) belongs to; it is done.
  std::optional<PendingEcho> Take(uint16_t sequence, uint32_t destination);

  // Requests whose wait is over; they are done.
  std::vector<PendingEcho> TakeExpired(Clock::time_point now);

  std::optional<Clock::time_point> NextDeadline() const { return EarliestDeadline(pending_); }
  size_t size() const { return pending_.size(); }

 private:
  std::vector<PendingEcho> pending_;
  uint16_t next_ = 0;
};

}  // namespace net_helper
