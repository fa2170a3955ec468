#pragma once
// ARP over Ethernet (RFC 826): building and reading the 42-byte frame and reply
// matching. Values in, values out; no sockets here.
#include <linux/filter.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/wire/address_text.h"

namespace platform {

// Each unanswered ARP request is repeated this many times in all; the wait
// for an answer grows by half after each attempt (500 ms, then 750 ms), so a
// dead address costs 1.25 s. A host on the LAN answers within milliseconds;
// half a second covers a busy or dozing device, and the second request
// covers one lost frame. The kernel's own resolution (3 requests 1 s apart)
// would make every dead address cost 3 s and a /16 scan at 512 probes at a
// time take over six minutes instead of under three.
inline constexpr int kArpAttempts = 2;
inline constexpr int kArpFirstTimeoutMs = 500;
inline constexpr int kArpBackoffPercent = 150;

// The whole wait for one address, summed over the attempts.
constexpr int ArpTotalTimeoutMs() {
  int total = 0;
  int wait = kArpFirstTimeoutMs;
  for (int i = 0; i < kArpAttempts; ++i) {
    total += wait;
    wait = wait * kArpBackoffPercent / 100;
  }
  return total;
}

inline constexpr size_t kEthernetHeaderLen = 14;  // destination, source, EtherType
inline constexpr size_t kArpPacketLen = 28;       // RFC 826 for Ethernet and IPv4
inline constexpr size_t kArpFrameLen = kEthernetHeaderLen + kArpPacketLen;
inline constexpr uint16_t kEtherTypeArp = 0x0806;
inline constexpr uint16_t kEtherTypeIpv4 = 0x0800;
inline constexpr uint16_t kArpHardwareEthernet = 1;  // ar$hrd
inline constexpr uint16_t kArpOpRequest = 1;         // ar$op
inline constexpr uint16_t kArpOpReply = 2;

// One frame as read from the wire. IPv4 addresses stay in network byte
// order, as every socket call in this layer takes them.
struct ArpFrame {
  MacAddress destination{};
  MacAddress source{};
  uint16_t etherType = kEtherTypeArp;
  uint16_t hardwareType = kArpHardwareEthernet;  // ar$hrd
  uint16_t protocolType = kEtherTypeIpv4;        // ar$pro
  uint8_t hardwareLen = 6;                       // ar$hln
  uint8_t protocolLen = 4;                       // ar$pln
  uint16_t operation = kArpOpRequest;            // ar$op
  MacAddress senderMac{};                        // ar$sha
  uint32_t senderIp = 0;                         // ar$spa
  MacAddress targetMac{};                        // ar$tha
  uint32_t targetIp = 0;                         // ar$tpa
};

using ArpFrameBytes = std::array<uint8_t, kArpFrameLen>;

ArpFrameBytes MarshalArpFrame(const ArpFrame& frame);

// A broadcast who-has request for targetIp from ownMac/ownIp. The target
// hardware address is zero: RFC 826 leaves it unused in a request.
ArpFrame WhoHas(const MacAddress& ownMac, uint32_t ownIp, uint32_t targetIp);
ArpFrameBytes MarshalArpRequest(const MacAddress& ownMac, uint32_t ownIp, uint32_t targetIp);

// Reads the first 42 bytes of an Ethernet frame; nothing when the frame is
// shorter or is not ARP for Ethernet and IPv4 (EtherType, ar$hrd, ar$pro,
// ar$hln, ar$pln must all fit). Trailing padding is ignored.
std::optional<ArpFrame> UnmarshalArpFrame(std::span<const uint8_t> bytes);

// One ARP frame as a packet socket received it: the interface it came in
// on and the packet type the kernel gave it (PACKET_HOST when its Ethernet
// destination is that interface's own address, linux/if_packet.h).
struct ReceivedArp {
  ArpFrame frame;
  int interfaceIndex = 0;
  uint8_t packetType = 0;
};

// True when `reply` is the answer to `request`, the who-has we sent on
// requestInterface, addressed to us (RFC 826: the answering host swaps the
// request's sender into the target fields and sends the reply to it alone):
// - an ARP reply received as PACKET_HOST on the request's interface;
// - its sender protocol address is the address we asked for, its sender
//   hardware address a station's (not zero, broadcast or multicast) other
//   than the one we asked from;
// - its target protocol and hardware addresses are the request's sender's;
// - its Ethernet source is its sender hardware address.
// A gratuitous or broadcast reply, a reply meant for another station, or
// one that answers someone else's request is not an answer to us, whatever
// address it names. Late and duplicate replies pass: each names the same
// pair. Both the programs' queries and the network helper decide by this.
bool AnswersRequest(const ArpFrame& request, int requestInterface, const ReceivedArp& reply);

// Bytes a packet socket keeps of each frame that the reply filter passes:
// 42 for Ethernet + ARP, the rest is padding to the 60-byte minimum frame.
inline constexpr unsigned kArpSnapLen = 64;

// A socket filter (classic BPF) that passes ARP replies for Ethernet/IPv4
// addressed to this host (packet type PACKET_HOST), only those whose sender
// is `sender` when one is given, so that a socket wakes only for answers.
// Offsets are those of the 42-byte frame. AnswersRequest still decides.
std::vector<sock_filter> ArpReplyFilter(std::optional<uint32_t> sender);

}  // namespace platform
