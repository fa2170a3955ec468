#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// A MacText: one group of two upper-case hexadecimal digits per address
// byte, in wire order, joined by '-' ("00-1B-21-0A-0B-0C").
inline constexpr size_t kMacTextSize = 20;         // caller-owned buffers
inline constexpr const char* kNoMacText = "00-00-00-00-00-00";

// At most six bytes are formatted (17 characters), the room a 20-byte
// buffer has; further bytes are ignored.
std::string FormatMacText(std::span<const uint8_t> bytes);

// Writes the six-group MacText of bytes with its terminating zero into the
// caller's 20-byte buffer.
void WriteMacText6(std::span<const uint8_t, 6> bytes, char* macText);

// The length of the longest prefix of text that has at most limit bytes and
// does not end inside a UTF-8 sequence. A byte run that is not UTF-8 is cut
// at limit as it is.
size_t Utf8PrefixLength(std::string_view text, size_t limit);
