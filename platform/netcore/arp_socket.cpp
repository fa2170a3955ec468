/*
 * Wraps a nonblocking AF_PACKET raw socket for ARP. The constructor attaches the reply filter and
 * then binds to ETH_P_ARP on one interface or all of them. Send broadcasts a marshalled frame,
 * ReadQueued takes a bounded batch of queued frames and TakeDrops reports what the kernel dropped.
 * The descriptor is kept only when every step of construction succeeded; otherwise openError_
 * holds the errno of the step that failed.
 */
#include "platform/netcore/arp_socket.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <vector>

namespace platform {

ArpSocket::ArpSocket(int interfaceIndex, std::optional<uint32_t> sender) {
  // Protocol 0 receives nothing until bind, so no frame slips in before the
  // filter is in place.
  UniqueFd fd(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) {
    openError_ = errno;
    return;
  }
  // The filter is built for the optional sender; code stays alive through setsockopt, which copies
  // the program into the kernel.
  std::vector<sock_filter> code = ArpReplyFilter(sender);
  const sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
  if (setsockopt(fd.get(), SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0) {
    openError_ = errno;
    return;
  }
  sockaddr_ll local{};
  local.sll_family = AF_PACKET;
  local.sll_protocol = htons(ETH_P_ARP);
  local.sll_ifindex = interfaceIndex;  // 0: every interface
  // Binding sets the protocol, so frames start arriving only now, already filtered.
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    openError_ = errno;
    return;
  }
  fd_ = std::move(fd);
}

bool ArpSocket::Send(int interfaceIndex, const ArpFrame& request) const {
  const ArpFrameBytes bytes = MarshalArpFrame(request);
  sockaddr_ll to{};
  to.sll_family = AF_PACKET;
  to.sll_protocol = htons(ETH_P_ARP);
  to.sll_ifindex = interfaceIndex;
  // The destination is the Ethernet broadcast address, six 0xFF bytes.
  to.sll_halen = ETH_ALEN;
  std::fill_n(to.sll_addr, ETH_ALEN, 0xFF);
  // A short send counts as a failure.
  return sendto(fd_.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
         static_cast<ssize_t>(bytes.size());
}

bool ArpSocket::ReadQueued(const std::function<void(const ReceivedArp&)>& onFrame) const {
  for (int taken = 0; taken < kArpFramesPerRead; ++taken) {
    // A frame longer than kArpSnapLen is cut to that size by recvfrom.
    uint8_t buffer[kArpSnapLen];
    sockaddr_ll from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = recvfrom(fd_.get(), buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                               &fromLength);
    if (n < 0) return false;  // EAGAIN: nothing more queued (EINTR: the caller reads again)
    const std::optional<ArpFrame> frame = UnmarshalArpFrame(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
    // A frame that does not unmarshal is skipped but still counts toward the batch bound.
    if (!frame) continue;
    onFrame(ReceivedArp{*frame, from.sll_ifindex, from.sll_pkttype});
  }
  // Reaching the bound returns true: more frames may still be queued.
  return true;
}

std::optional<unsigned> ArpSocket::TakeDrops() const {
  // The kernel resets both counts as it reports them.
  tpacket_stats stats{};
  socklen_t length = sizeof stats;
  if (getsockopt(fd_.get(), SOL_PACKET, PACKET_STATISTICS, &stats, &length) != 0) return std::nullopt;
  // Only tp_drops is reported; the packet count read with it is discarded.
  return stats.tp_drops;
}

}  // namespace platform
