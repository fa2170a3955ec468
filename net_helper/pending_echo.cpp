/*
 * Tracks outstanding echo requests in a vector. Each request gets a 16-bit sequence that no
 * pending request holds, and leaves the table when an answer or its deadline takes it.
 */
#include "net_helper/pending_echo.h"

#include <algorithm>

namespace net_helper {

std::optional<uint16_t> PendingEchoTable::Add(uint32_t id, uint32_t target, Clock::time_point sentAt,
                                               Clock::time_point deadline) {
  constexpr size_t kSequences = 65536;
  // Once all 65,536 sequences are in use, the search below could never end.
  if (pending_.size() >= kSequences) return std::nullopt;
  auto taken = [this](uint16_t s) {
    return std::any_of(pending_.begin(), pending_.end(), [s](const PendingEcho& p) { return p.sequence == s; });
  };
  while (taken(next_)) ++next_;
  const uint16_t sequence = next_++;
  pending_.push_back(PendingEcho{id, sequence, target, sentAt, deadline});
  return sequence;
}

std::optional<PendingEcho> PendingEchoTable::Take(uint16_t sequence, uint32_t destination) {
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const PendingEcho& p) {
    // Both sequence and address must match.
    return p.sequence == sequence && p.target == destination;
  });
  if (it == pending_.end()) return std::nullopt;
  PendingEcho found = *it;
  pending_.erase(it);
  return found;
}

std::vector<PendingEcho> PendingEchoTable::TakeExpired(Clock::time_point now) {
  std::vector<PendingEcho> expired;
  std::erase_if(pending_, [&](const PendingEcho& p) {
    // A deadline equal to now counts as expired.
    if (p.deadline > now) return false;
    expired.push_back(p);
    return true;
  });
  return expired;
}

}  // namespace net_helper
