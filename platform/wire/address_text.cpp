/*
 * Converts IPv4 addresses between integers and dotted text, and MAC addresses to and from
 * hexadecimal text. It also tells host MACs from group addresses, and finds a cut length that
 * never splits a UTF-8 sequence.
 */
#include "platform/wire/address_text.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}  // namespace

std::string DottedTextOfNetworkOrder(uint32_t networkOrder) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr address{};
  address.s_addr = networkOrder;
  ::inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

std::string DottedTextOfHostOrder(uint32_t hostOrder) { return DottedTextOfNetworkOrder(htonl(hostOrder)); }

std::optional<uint32_t> HostOrderOfDottedText(std::string_view text) {
  // inet_addr reads a C string: a zero byte would end the text before its end.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string terminated(text);
  const in_addr_t value = ::inet_addr(terminated.c_str());
  if (value == INADDR_NONE) return std::nullopt;
  return ntohl(value);
}

std::string MacText(std::span<const uint8_t> bytes) {
  std::string text;
  // At most six bytes; for example, {0x0A, 0xFF} gives "0A-FF".
  const size_t count = std::min(bytes.size(), MacAddress{}.size());
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += '-';
    text += kHexDigits[bytes[i] >> 4];
    text += kHexDigits[bytes[i] & 0x0F];
  }
  return text;
}

void WriteMacText(std::span<const uint8_t, 6> mac, char* text) {
  const std::string formatted = MacText(mac);
  // text needs 18 bytes for six octets: 12 digits, 5 dashes and the terminating zero.
  std::memcpy(text, formatted.c_str(), formatted.size() + 1);
}

std::optional<MacAddress> ParseMacText(std::string_view text) {
  if (text.size() != kMacTextLength) return std::nullopt;
  const char sep = text[2];
  // The separator at index 2 sets the one every other group must use, so mixed '-' and ':' fail.
  if (sep != '-' && sep != ':') return std::nullopt;
  MacAddress mac{};
  for (size_t i = 0; i < mac.size(); ++i) {
    const size_t at = i * 3;
    const int hi = HexDigitValue(text[at]);
    const int lo = HexDigitValue(text[at + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // The last group has no separator after it.
    if (i + 1 < mac.size() && text[at + 2] != sep) return std::nullopt;
    mac[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  // An all-zero address is refused even when it is well formed.
  if (std::all_of(mac.begin(), mac.end(), [](uint8_t v) { return v == 0; })) return std::nullopt;
  return mac;
}

bool IsHostMac(const MacAddress& mac) {
  // The least significant bit of the first octet marks a group address
  // (IEEE 802-2014, 8.2.2).
  const bool allZero = std::all_of(mac.begin(), mac.end(), [](uint8_t b) { return b == 0; });
  // For example, a first octet of 0x01 marks a group address and gives false; 0x02 gives true.
  return (mac[0] & 0x01) == 0 && !allZero;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

size_t Utf8PrefixLength(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  // The byte at `limit` is the first one left out. When it continues a
  // sequence whose lead byte lies before the cut, the cut moves to the lead.
  auto isContinuation = [&](size_t i) { return (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80; };
  size_t lead = limit;
  while (lead > 0 && limit - lead < 3 && isContinuation(lead)) --lead;
  if (lead == limit) return limit;
  const uint8_t first = static_cast<uint8_t>(text[lead]);
  size_t sequenceLength = 0;
  if ((first & 0xE0) == 0xC0) sequenceLength = 2;
  else if ((first & 0xF0) == 0xE0) sequenceLength = 3;
  else if ((first & 0xF8) == 0xF0) sequenceLength = 4;
  // For "ab" followed by a three-byte sequence at index 2, with limit 4: lead becomes 2, 2 + 3 >
  // 4, so the cut is at 2.
  if (sequenceLength != 0 && lead + sequenceLength > limit) return lead;
  // A whole sequence, or a byte that starts no sequence, leaves the cut at limit.
  return limit;
}

}  // namespace platform
