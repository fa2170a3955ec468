#include "host_discovery/mac_text.h"

#include <cstring>

namespace {
constexpr size_t kMaxMacBytes = 6;
constexpr char kHexDigits[] = "0123456789ABCDEF";
}  // namespace

std::string FormatMacText(std::span<const uint8_t> bytes) {
  std::string text;
  const size_t count = bytes.size() < kMaxMacBytes ? bytes.size() : kMaxMacBytes;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += '-';
    text += kHexDigits[bytes[i] >> 4];
    text += kHexDigits[bytes[i] & 0x0F];
  }
  return text;
}

void WriteMacText6(std::span<const uint8_t, 6> bytes, char* macText) {
  const std::string text = FormatMacText(bytes);
  std::memcpy(macText, text.c_str(), text.size() + 1);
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
  if (sequenceLength != 0 && lead + sequenceLength > limit) return lead;
  return limit;
}
