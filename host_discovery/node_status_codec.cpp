#include "host_discovery/node_status_codec.h"

namespace host_discovery {

namespace {

constexpr size_t kNameCountOffset = 56;
constexpr size_t kNameTableOffset = 57;
constexpr size_t kNameEntrySize = 18;  // 15-byte name, suffix, 2 flag bytes

}  // namespace

std::array<uint8_t, kNodeStatusRequestSize> BuildNodeStatusRequest() {
  std::array<uint8_t, kNodeStatusRequestSize> request{};
  const uint8_t header[12] = {
      0x80, 0xF0,  // transaction id
      0x00, 0x10,  // query, broadcast bit
      0x00, 0x01,  // one question
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  };
  size_t at = 0;
  for (uint8_t byte : header) request[at++] = byte;
  // The name "*" padded with 15 zero bytes in the first-level encoding of
  // RFC 1001 14.1: each byte as 'A' + high nibble, 'A' + low nibble.
  request[at++] = 0x20;
  for (size_t i = 0; i < 16; ++i) {
    const uint8_t byte = i == 0 ? '*' : 0;
    request[at++] = static_cast<uint8_t>('A' + (byte >> 4));
    request[at++] = static_cast<uint8_t>('A' + (byte & 0x0F));
  }
  request[at++] = 0x00;                       // end of the name
  request[at++] = 0x00; request[at++] = 0x21;  // NBSTAT
  request[at++] = 0x00; request[at++] = 0x01;  // IN
  return request;
}

std::optional<std::array<uint8_t, 6>> ReadNodeStatusMac(std::span<const uint8_t> received) {
  if (received.size() > kNodeStatusReplySize) received = received.first(kNodeStatusReplySize);
  auto byteAt = [&](size_t offset) -> uint8_t { return offset < received.size() ? received[offset] : 0; };
  const size_t names = byteAt(kNameCountOffset);
  const size_t macOffset = kNameTableOffset + kNameEntrySize * names;
  if (macOffset + 6 > kNodeStatusReplySize) return std::nullopt;
  std::array<uint8_t, 6> mac{};
  for (size_t i = 0; i < 6; ++i) mac[i] = byteAt(macOffset + i);
  return mac;
}

}  // namespace host_discovery
