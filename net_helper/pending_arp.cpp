#include "net_helper/pending_arp.h"

#include <algorithm>

#include "platform/wire/arp_packet.h"

namespace net_helper {

void PendingArpTable::Add(uint32_t id, uint32_t target, int interfaceIndex, const platform::ArpFrameBytes& frame,
                          Clock::time_point sentAt, std::optional<platform::MacAddress> pinTo) {
  const std::chrono::milliseconds wait(platform::kArpFirstTimeoutMs);
  pending_.push_back(PendingArp{id, target, interfaceIndex, frame, 1, wait, sentAt + wait, pinTo});
}

std::vector<PendingArp> PendingArpTable::Answered(uint32_t sender, int interfaceIndex) {
  std::vector<PendingArp> answered;
  std::erase_if(pending_, [&](const PendingArp& p) {
    if (p.target != sender || p.interfaceIndex != interfaceIndex) return false;
    answered.push_back(p);
    return true;
  });
  return answered;
}

PendingArpTable::Due PendingArpTable::TakeDue(Clock::time_point now) {
  Due due;
  std::erase_if(pending_, [&](PendingArp& p) {
    if (p.deadline > now) return false;
    if (p.attempt >= platform::kArpAttempts) {
      due.expired.push_back(p);
      return true;
    }
    // The next wait counts from the end of this one, not from now, so that
    // a busy moment does not stretch the whole query.
    ++p.attempt;
    p.wait = p.wait * platform::kArpBackoffPercent / 100;
    p.deadline += p.wait;
    due.resend.push_back(p);
    return false;
  });
  return due;
}

void PendingArpTable::Remove(const PendingArp& request) {
  // A peer may reuse an id: the ARP request and a pin's request of one id
  // are told apart by what they ask.
  std::erase_if(pending_, [&](const PendingArp& p) {
    return p.id == request.id && p.target == request.target && p.pinTo == request.pinTo;
  });
}

}  // namespace net_helper
