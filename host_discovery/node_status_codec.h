#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace host_discovery {

// NetBIOS name service node status (NBSTAT), RFC 1002 4.2.17/4.2.18.
inline constexpr uint16_t kNetBiosNamePort = 137;
inline constexpr size_t kNodeStatusRequestSize = 50;
// Only the first 256 bytes of a reply are kept; bytes that did not arrive
// read as 0.
inline constexpr size_t kNodeStatusReplySize = 256;

// The query for the wildcard name "*" with the broadcast flag set.
std::array<uint8_t, kNodeStatusRequestSize> BuildNodeStatusRequest();

// The adapter address that follows the name table of a reply, read at fixed
// offsets: byte 56 counts the 18-byte name entries that start at byte 57.
// received holds the bytes that arrived (only the first 256 count). Nothing
// when the address would end beyond byte 256 (11 names or more).
std::optional<std::array<uint8_t, 6>> ReadNodeStatusMac(std::span<const uint8_t> received);

}  // namespace host_discovery
