#pragma once
// The ARP requests the helper has sent and waits on, matched to replies by
// the answering address and the interface it answered on, as arp-scan does:
// a reply answers every request for its sender at once, and a reply that
// finds nothing waiting (late, or a duplicate) is dropped. Each request is
// sent kArpAttempts times, the wait growing by half each time. Values in,
// values out: the caller sends, receives and keeps the time. A request may
// ask on behalf of a permanent entry (pinTo): its answer then decides the
// entry, not an ARP answer to the peer.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "net_helper/pending_echo.h"
#include "platform/wire/arp_packet.h"

namespace net_helper {

struct PendingArp {
  uint32_t id = 0;       // the request's record id
  uint32_t target = 0;   // network byte order
  int interfaceIndex = 0;
  platform::ArpFrameBytes frame{};  // what is sent, and sent again
  int attempt = 1;                  // attempts sent so far
  std::chrono::milliseconds wait{0};  // the wait of the current attempt
  Clock::time_point deadline;
  std::optional<platform::MacAddress> pinTo;  // the MAC a permanent entry waits to see confirmed
};

class PendingArpTable {
 public:
  // A request whose first attempt went out at sentAt.
  void Add(uint32_t id, uint32_t target, int interfaceIndex, const platform::ArpFrameBytes& frame,
           Clock::time_point sentAt, std::optional<platform::MacAddress> pinTo = std::nullopt);

  // The requests a reply from `sender` on the interface answers; they are done.
  std::vector<PendingArp> Answered(uint32_t sender, int interfaceIndex);

  struct Due {
    std::vector<PendingArp> resend;   // to send again now (already rescheduled)
    std::vector<PendingArp> expired;  // their last wait is over: no answer
  };
  Due TakeDue(Clock::time_point now);

  // Gives up a request (its resend failed).
  void Remove(const PendingArp& request);

  std::optional<Clock::time_point> NextDeadline() const { return EarliestDeadline(pending_); }
  size_t size() const { return pending_.size(); }

 private:
  std::vector<PendingArp> pending_;
};

}  // namespace net_helper
