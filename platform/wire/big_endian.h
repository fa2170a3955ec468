#pragma once
// 16-bit fields of network packets, which carry them in network byte order
// (big-endian, RFC 1700), at a named offset into the packet's bytes.
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

inline uint16_t ReadBigEndian16(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

inline void WriteBigEndian16(std::span<uint8_t> bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value >> 8);
  bytes[offset + 1] = static_cast<uint8_t>(value & 0xFF);
}

}  // namespace platform
