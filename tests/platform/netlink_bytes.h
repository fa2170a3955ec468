#pragma once
// Kernel answers and requests written out by hand for the rtnetlink tests,
// field by field after the kernel's struct layouts (linux/netlink.h,
// linux/rtnetlink.h, linux/neighbour.h, linux/if_link.h, linux/if_addr.h),
// independent of the code under test. Numbers little-endian as on the
// machines we build for; addresses in network byte order.
#include <arpa/inet.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace netlinkbytes {

static_assert(std::endian::native == std::endian::little, "the hand-written layouts are little-endian");

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes U16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
inline Bytes U32(uint32_t v) { return U16(static_cast<uint16_t>(v)) + U16(static_cast<uint16_t>(v >> 16)); }
inline Bytes Ip(const char* text) {
  const uint32_t networkOrder = inet_addr(text);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&networkOrder);
  return Bytes(bytes, bytes + 4);
}
inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline Bytes Zeros(size_t n) { return Bytes(n, 0); }

// Padded with zeros to the next 4-byte boundary.
inline Bytes Padded(Bytes b) {
  b.resize((b.size() + 3) & ~size_t{3}, 0);
  return b;
}

// struct nlattr, then the data, padded.
inline Bytes Attr(uint16_t type, const Bytes& data) {
  return Padded(U16(static_cast<uint16_t>(4 + data.size())) + U16(type) + data);
}

// struct nlmsghdr (len, type, flags, seq, pid 0), then the body.
inline Bytes Msg(uint16_t type, uint16_t flags, uint32_t sequence, const Bytes& body) {
  return U32(static_cast<uint32_t>(16 + body.size())) + U16(type) + U16(flags) + U32(sequence) + U32(0) + body;
}

// struct ndmsg: family, pad1, pad2, ifindex, state, flags, type.
inline Bytes NdMsg(uint8_t family, int32_t ifindex, uint16_t state, uint8_t flags = 0) {
  return Bytes{family, 0, 0, 0} + U32(static_cast<uint32_t>(ifindex)) + U16(state) + Bytes{flags, 0};
}
// struct rtmsg: family, dst_len, src_len, tos, table, protocol, scope, type, flags.
inline Bytes RtMsg(uint8_t family, uint8_t dstLen, uint8_t table, uint8_t type) {
  return Bytes{family, dstLen, 0, 0, table, 0, 0, type} + U32(0);
}
// struct ifinfomsg: family, pad, type, index, flags, change.
inline Bytes IfInfoMsg(uint16_t type, int32_t index, uint32_t flags) {
  return Bytes{0, 0} + U16(type) + U32(static_cast<uint32_t>(index)) + U32(flags) + U32(0);
}
// struct ifaddrmsg: family, prefixlen, flags, scope, index.
inline Bytes IfAddrMsg(uint8_t family, uint8_t prefixLength, uint32_t index) {
  return Bytes{family, prefixLength, 0, 0} + U32(index);
}
// struct ndtmsg: family, pad1, pad2.
inline Bytes NdtMsg(uint8_t family) { return Bytes{family, 0, 0, 0}; }
// struct rtnexthop: len, flags, hops, ifindex; then its attributes.
inline Bytes NextHop(int32_t ifindex, const Bytes& attributes) {
  return U16(static_cast<uint16_t>(8 + attributes.size())) + Bytes{0, 0} + U32(static_cast<uint32_t>(ifindex)) +
         attributes;
}

// "30000000 1c00" and the like: hex digits, spaces ignored.
inline Bytes Hex(const std::string& text) {
  Bytes out;
  std::string digits;
  for (char c : text) {
    if (c != ' ' && c != '\n') digits += c;
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
  }
  return out;
}

}  // namespace netlinkbytes
