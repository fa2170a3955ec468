#pragma once
// The raw ARP socket of the programs' own queries and of the network
// helper: one packet socket that sends who-has requests and hears only ARP
// replies addressed to this host (ArpReplyFilter), and the reader that takes
// them with the interface and packet type they came with. Which reply
// answers which request is AnswersRequest's decision (arp_packet.h); both
// callers apply it to every frame this reader gives.
#include <functional>
#include <optional>

#include "platform/netcore/unique_fd.h"
#include "platform/wire/arp_packet.h"

namespace platform {

// Frames taken per read: a station that floods us with replies must not
// keep the reader from its deadlines and its other work; the kernel drops
// what the socket cannot hold (TakeDrops counts them).
inline constexpr int kArpFramesPerRead = 64;

class ArpSocket {
 public:
  // A socket that hears the replies on one interface, or on every one
  // (interfaceIndex 0), only those from `sender` when one is given. Needs
  // CAP_NET_RAW; the filter is in place before the socket hears anything.
  // Never blocks.
  ArpSocket(int interfaceIndex, std::optional<uint32_t> sender);
  bool ok() const { return fd_.get() >= 0; }
  // The errno of the step that failed, when !ok().
  int openError() const { return openError_; }
  int fd() const { return fd_.get(); }

  // Broadcasts the request on the interface. System call: sendto.
  bool Send(int interfaceIndex, const ArpFrame& request) const;

  // Takes the frames queued, at most kArpFramesPerRead of them, and hands
  // each ARP frame to onFrame. True when it stopped at that bound: more
  // may be queued. System call: recvfrom.
  bool ReadQueued(const std::function<void(const ReceivedArp&)>& onFrame) const;

  // The frames the kernel dropped for want of room since the last call;
  // nothing when it cannot tell. System call: getsockopt(PACKET_STATISTICS).
  std::optional<unsigned> TakeDrops() const;

 private:
  UniqueFd fd_;
  int openError_ = 0;
};

}  // namespace platform
