/*
 * Keeps the helper's outstanding ARP requests in one vector and moves each from waiting, to
 * answered and listening, to gone. Add and AddSharing pass through Push, which gives every entry a
 * fresh serial. Hear marks what a received reply matches. TakeDue, given the caller's clock,
 * resends, expires or settles entries whose deadline has passed. Remove drops a single entry by
 * its serial.
 */
#include "net_helper/pending_arp.h"

#include <algorithm>

namespace net_helper {

void PendingArpTable::Push(PendingArp request) {
  // Serials start at 1 and never repeat within a table, so entries that share a peer's id stay
  // apart.
  request.serial = ++nextSerial_;
  pending_.push_back(std::move(request));
}

void PendingArpTable::Add(uint32_t id, int interfaceIndex, const platform::ArpFrame& request, Clock::time_point sentAt,
                          bool vouches, std::optional<platform::MacAddress> pinTo) {
  PendingArp p;
  p.id = id;
  p.interfaceIndex = interfaceIndex;
  p.request = request;
  p.wait = std::chrono::milliseconds(platform::kArpFirstTimeoutMs);
  // With the first wait of 500 ms, a request sent at t is due at t + 500 ms.
  p.deadline = sentAt + p.wait;
  p.vouches = vouches;
  p.pinTo = pinTo;
  Push(std::move(p));
}

void PendingArpTable::AddSharing(uint32_t id, const PendingArp& heard, const platform::MacAddress& pinTo) {
  // The copy carries the heard request's deadline, vouches, heardMac and flags, so the pin closes
  // with that window and starts from what it already heard. Push replaces the copied serial.
  PendingArp pin = heard;
  pin.id = id;
  pin.pinTo = pinTo;
  pin.answered = true;
  Push(std::move(pin));
}

PendingArpTable::Heard PendingArpTable::Hear(const platform::ReceivedArp& reply) {
  Heard heard;
  for (PendingArp& p : pending_) {
    // Every matching request records the MAC, including those already answered, so a second,
    // different MAC is still caught while they listen.
    if (!platform::AnswersRequest(p.request, p.interfaceIndex, reply)) continue;
    heard.answersUs = true;
    heard.vouched = heard.vouched || p.vouches;
    const platform::MacAddress& mac = reply.frame.senderMac;
    p.heardTwoMacs = p.heardTwoMacs || (p.heardMac && *p.heardMac != mac);
    if (!p.heardMac) p.heardMac = mac;
    heard.twoMacs = heard.twoMacs || p.heardTwoMacs;
    // An already answered request is reported in `answered` only the first time.
    if (p.answered) continue;
    p.answered = true;
    heard.answered.push_back(p);
  }
  return heard;
}

void PendingArpTable::MarkAllMayHaveMissed() {
  for (PendingArp& p : pending_) p.mayHaveMissed = true;
}

std::optional<PendingArp> PendingArpTable::Listening(int interfaceIndex, uint32_t address) const {
  std::optional<PendingArp> longest;
  for (const PendingArp& p : pending_) {
    if (!p.answered || p.interfaceIndex != interfaceIndex || p.target() != address) continue;
    // Among matches, the one with the latest deadline wins.
    if (!longest || p.deadline > longest->deadline) longest = p;
  }
  return longest;
}

PendingArpTable::Due PendingArpTable::TakeDue(Clock::time_point now) {
  Due due;
  std::erase_if(pending_, [&](PendingArp& p) {
    // A deadline equal to now counts as due.
    if (p.deadline > now) return false;
    if (p.answered) {
      due.settled.push_back(p);
      return true;
    }
    // Attempts start at 1, so with kArpAttempts at 2 a request is resent once and then expires.
    if (p.attempt >= platform::kArpAttempts) {
      due.expired.push_back(p);
      return true;
    }
    // The next wait counts from the end of this one, not from now, so that
    // a busy moment does not stretch the whole query.
    ++p.attempt;
    // With a wait growing by half, 500 ms becomes 750 ms: sent at t, resent at t + 500, expired at
    // t + 1250. The copy in resend already holds the new deadline.
    p.wait = p.wait * platform::kArpBackoffPercent / 100;
    p.deadline += p.wait;
    due.resend.push_back(p);
    return false;
  });
  return due;
}

void PendingArpTable::Remove(const PendingArp& request) {
  // A peer may reuse an id: only this very request goes.
  std::erase_if(pending_, [&](const PendingArp& p) { return p.serial == request.serial; });
}

}  // namespace net_helper
