#pragma once
// The ARP requests the helper has sent and waits on. A reply counts only
// when it answers one of them, addressed to us (AnswersRequest); it answers
// every request it matches at once, so that late and duplicate replies find
// nothing new. A request that has its answer stays a while: it listens
// until the end of the attempt it was answered in, so that a second reply
// for the same address (a station racing the real host) is heard too, and
// a permanent entry is decided only once that window is closed. Each
// request keeps what it heard itself, whatever a shared table forgets.
// Each request is sent kArpAttempts times, the wait growing by half each
// time. Values in, values out: the caller sends, receives and keeps the
// time. A request may ask on behalf of a permanent entry (pinTo): its
// window's end then decides the entry, not an ARP answer to the peer.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "net_helper/pending_echo.h"
#include "platform/wire/arp_packet.h"

namespace net_helper {

struct PendingArp {
  uint32_t id = 0;  // the request's record id
  int interfaceIndex = 0;
  platform::ArpFrame request{};  // what is sent, and sent again; its target is the address asked
  int attempt = 1;                    // attempts sent so far
  std::chrono::milliseconds wait{0};  // the wait of the current attempt
  Clock::time_point deadline;
  bool vouches = false;  // sent from the sender address the helper chose, not the peer
  std::optional<platform::MacAddress> pinTo;  // the MAC a permanent entry waits to see confirmed
  bool answered = false;                      // a reply came; listening until the deadline
  // What the replies to this request said: the first MAC, whether another
  // one came too, and whether replies may have been lost while it waited
  // (the socket dropped frames).
  std::optional<platform::MacAddress> heardMac;
  bool heardTwoMacs = false;
  bool mayHaveMissed = false;
  uint64_t serial = 0;  // the table's own number of this request
  uint32_t target() const { return request.targetIp; }
};

class PendingArpTable {
 public:
  // A request whose first attempt went out at sentAt; `vouches` when the
  // helper chose its sender address.
  void Add(uint32_t id, int interfaceIndex, const platform::ArpFrame& request, Clock::time_point sentAt, bool vouches,
           std::optional<platform::MacAddress> pinTo = std::nullopt);

  // A pin that sends nothing of its own: it shares the window of `heard`,
  // a request for its address that has its answer and still listens, and
  // is decided when that window closes.
  void AddSharing(uint32_t id, const PendingArp& heard, const platform::MacAddress& pinTo);

  // What one received frame does to the table.
  struct Heard {
    bool answersUs = false;            // it answered at least one request, listening or not
    bool vouched = false;              // one of them vouches (PendingArp::vouches)
    bool twoMacs = false;              // one of them has now heard two MACs
    std::vector<PendingArp> answered;  // the requests it answered first; they listen on
  };
  Heard Hear(const platform::ReceivedArp& reply);

  // Replies may have been lost (the socket dropped frames): no request now
  // waiting or listening can tell what its address said.
  void MarkAllMayHaveMissed();

  // The request for the address on the interface that has its answer and
  // listens longest, if any.
  std::optional<PendingArp> Listening(int interfaceIndex, uint32_t address) const;

  struct Due {
    std::vector<PendingArp> resend;   // to send again now (already rescheduled)
    std::vector<PendingArp> expired;  // their last wait is over: no answer
    std::vector<PendingArp> settled;  // answered, and their window is closed
  };
  Due TakeDue(Clock::time_point now);

  // Gives up a request (its resend failed).
  void Remove(const PendingArp& request);

  std::optional<Clock::time_point> NextDeadline() const { return EarliestDeadline(pending_); }
  size_t size() const { return pending_.size(); }

 private:
  void Push(PendingArp request);

  std::vector<PendingArp> pending_;
  uint64_t nextSerial_ = 0;
};

}  // namespace net_helper
