/*
 * Converts between ArpFrame values and the 42-byte Ethernet frame that carries ARP for IPv4, and
 * builds who-has requests. MarshalArpFrame and UnmarshalArpFrame use the same fixed offsets:
 * 16-bit fields are big-endian through WriteBigEndian16 and ReadBigEndian16, while IPv4 addresses
 * are copied as the network-order bytes they already are. ArpReplyFilter gives a classic BPF
 * program that screens frames in the kernel using those offsets. AnswersRequest then makes the
 * final decision on each frame the filter lets through.
 */
#include "platform/wire/arp_packet.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>

#include <algorithm>
#include <cstring>

#include "platform/wire/big_endian.h"

namespace platform {
namespace {

// Field offsets inside the 42-byte frame.
constexpr size_t kOffDestination = 0;
constexpr size_t kOffSource = 6;
constexpr size_t kOffEtherType = 12;
// ar$hrd and ar$pro lie next to each other, so the filter loads both as one 32-bit word at 14. In
// the same way ar$hln and ar$pln are loaded as one 16-bit word at 18.
constexpr size_t kOffHardwareType = 14;
constexpr size_t kOffProtocolType = 16;
constexpr size_t kOffHardwareLen = 18;
constexpr size_t kOffProtocolLen = 19;
constexpr size_t kOffOperation = 20;
constexpr size_t kOffSenderMac = 22;
constexpr size_t kOffSenderIp = 28;
constexpr size_t kOffTargetMac = 32;
constexpr size_t kOffTargetIp = 38;

// Writes six bytes at off. Every caller passes a constant offset whose six bytes end within the
// 42-byte frame.
void PutMac(ArpFrameBytes& b, size_t off, const MacAddress& mac) {
  std::copy(mac.begin(), mac.end(), b.begin() + static_cast<std::ptrdiff_t>(off));
}

// Reads without a bounds check: the caller must ensure the span holds at least 42 bytes.
// UnmarshalArpFrame checks this before its first read.
MacAddress GetMac(std::span<const uint8_t> b, size_t off) {
  MacAddress mac{};
  std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(off), mac.size(), mac.begin());
  return mac;
}

// Addresses are kept in network byte order, so they go to the wire as the
// bytes they already are.
void PutIp(ArpFrameBytes& b, size_t off, uint32_t ip) { std::memcpy(b.data() + off, &ip, 4); }

// No ntohl: the four bytes stay in network byte order, matching what PutIp writes.
uint32_t GetIp(std::span<const uint8_t> b, size_t off) {
  uint32_t ip = 0;
  std::memcpy(&ip, b.data() + off, 4);
  return ip;
}

}  // namespace

// The twelve fields fill bytes 0 to 41 with no gap, so every byte of the result comes from f.
ArpFrameBytes MarshalArpFrame(const ArpFrame& f) {
  ArpFrameBytes b{};
  PutMac(b, kOffDestination, f.destination);
  PutMac(b, kOffSource, f.source);
  WriteBigEndian16(b, kOffEtherType, f.etherType);
  WriteBigEndian16(b, kOffHardwareType, f.hardwareType);
  WriteBigEndian16(b, kOffProtocolType, f.protocolType);
  b[kOffHardwareLen] = f.hardwareLen;
  b[kOffProtocolLen] = f.protocolLen;
  WriteBigEndian16(b, kOffOperation, f.operation);
  PutMac(b, kOffSenderMac, f.senderMac);
  PutIp(b, kOffSenderIp, f.senderIp);
  PutMac(b, kOffTargetMac, f.targetMac);
  PutIp(b, kOffTargetIp, f.targetIp);
  return b;
}

// The fields not set here keep ArpFrame's defaults: EtherType ARP, Ethernet/IPv4, lengths 6 and 4.
// targetMac stays all zero.
ArpFrame WhoHas(const MacAddress& ownMac, uint32_t ownIp, uint32_t targetIp) {
  ArpFrame f;
  f.destination.fill(0xFF);  // Ethernet broadcast
  f.source = ownMac;
  f.operation = kArpOpRequest;
  f.senderMac = ownMac;
  f.senderIp = ownIp;
  f.targetIp = targetIp;
  return f;
}

ArpFrameBytes MarshalArpRequest(const MacAddress& ownMac, uint32_t ownIp, uint32_t targetIp) {
  return MarshalArpFrame(WhoHas(ownMac, ownIp, targetIp));
}

// Only the first 42 bytes are read, so a frame padded to 60 bytes passes. The five header fields
// are checked before the addresses are read.
std::optional<ArpFrame> UnmarshalArpFrame(std::span<const uint8_t> b) {
  if (b.size() < kArpFrameLen) return std::nullopt;
  ArpFrame f;
  f.destination = GetMac(b, kOffDestination);
  f.source = GetMac(b, kOffSource);
  f.etherType = ReadBigEndian16(b, kOffEtherType);
  f.hardwareType = ReadBigEndian16(b, kOffHardwareType);
  f.protocolType = ReadBigEndian16(b, kOffProtocolType);
  f.hardwareLen = b[kOffHardwareLen];
  f.protocolLen = b[kOffProtocolLen];
  if (f.etherType != kEtherTypeArp || f.hardwareType != kArpHardwareEthernet ||
      f.protocolType != kEtherTypeIpv4 || f.hardwareLen != 6 || f.protocolLen != 4) {
    return std::nullopt;
  }
  f.operation = ReadBigEndian16(b, kOffOperation);
  f.senderMac = GetMac(b, kOffSenderMac);
  f.senderIp = GetIp(b, kOffSenderIp);
  f.targetMac = GetMac(b, kOffTargetMac);
  f.targetIp = GetIp(b, kOffTargetIp);
  return f;
}

std::vector<sock_filter> ArpReplyFilter(std::optional<uint32_t> sender) {
  // Each failed test jumps to the last instruction (drop); the sender test
  // adds two instructions before the accepting return.
  const uint8_t extra = sender ? 2 : 0;
  // These are ten instructions, at indices 0 to 9. A false branch skips jf instructions after the
  // next one. From index 1, jf 9 lands on index 11, the drop without a sender; with a sender,
  // extra makes it 11, which lands on index 13. 0x00010800 is ar$hrd 1 followed by ar$pro 0x0800,
  // and 0x0604 is ar$hln 6 followed by ar$pln 4.
  std::vector<sock_filter> code = {
      // Frames to another station, broadcasts and our own outgoing copies
      // never answer us.
      BPF_STMT(BPF_LD | BPF_B | BPF_ABS, static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_PKTTYPE)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PACKET_HOST, 0, static_cast<uint8_t>(9 + extra)),
      BPF_STMT(BPF_LD | BPF_H | BPF_ABS, kOffEtherType),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kEtherTypeArp, 0, static_cast<uint8_t>(7 + extra)),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kOffHardwareType),  // ar$hrd, ar$pro
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0x00010800, 0, static_cast<uint8_t>(5 + extra)),
      BPF_STMT(BPF_LD | BPF_H | BPF_ABS, kOffHardwareLen),  // ar$hln, ar$pln
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0x0604, 0, static_cast<uint8_t>(3 + extra)),
      BPF_STMT(BPF_LD | BPF_H | BPF_ABS, kOffOperation),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArpOpReply, 0, static_cast<uint8_t>(1 + extra)),
  };
  if (sender) {
    // BPF loads words in network order: compare with the host-order number.
    code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kOffSenderIp));
    // On a match, jt 0 falls through to the accepting return at the next index. Otherwise, jf 1
    // skips that return and reaches the drop.
    code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ntohl(*sender), 0, 1));
  }
  // Accept keeps at most kArpSnapLen bytes of the frame; the final return of 0 drops it.
  code.push_back(BPF_STMT(BPF_RET | BPF_K, kArpSnapLen));
  code.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
  return code;
}

bool AnswersRequest(const ArpFrame& request, int requestInterface, const ReceivedArp& reply) {
  const ArpFrame& f = reply.frame;
  // The packet type and interface come from the socket, not from the frame. These checks fail
  // first for traffic that was not sent to us.
  if (reply.packetType != PACKET_HOST || reply.interfaceIndex != requestInterface) return false;
  if (f.operation != kArpOpReply || f.senderIp != request.targetIp) return false;
  if (f.targetIp != request.senderIp || f.targetMac != request.senderMac) return false;
  // A reply whose sender hardware address is our own request's sender MAC is refused, even when
  // every other field matches.
  return f.source == f.senderMac && f.senderMac != request.senderMac && IsHostMac(f.senderMac);
}

}  // namespace platform
