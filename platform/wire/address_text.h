#pragma once
// The texts of IPv4 and MAC addresses, in one place for both programs and
// the network helper. An IPv4 address is a bare uint32_t in this tree, held
// in network byte order by the socket and netlink layers and in host byte
// order by range arithmetic: each formatter says in its name which one it
// takes. Values in, values out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

using MacAddress = std::array<uint8_t, 6>;

// The MacText the programs show for a host whose MAC was not learnt.
inline constexpr const char* kZeroMacText = "00-00-00-00-00-00";
inline constexpr size_t kMacTextLength = 17;  // six groups of two digits, five separators

// The longest dotted text of an IPv4 address.
inline constexpr size_t kMaxDottedTextLength = sizeof "255.255.255.255" - 1;

// "198.18.1.10" for the address whose first byte in memory is 198.
std::string DottedTextOfNetworkOrder(uint32_t networkOrder);
// "198.18.1.10" for 0xC612010A.
std::string DottedTextOfHostOrder(uint32_t hostOrder);

// A dotted address read by inet_addr's rules, in host byte order: one to four
// parts joined by dots, each decimal, octal (leading 0) or hexadecimal
// (leading 0x); the last part fills the bytes that remain ("1.2.65535" is
// 1.2.255.255, "1" is 0.0.0.1). A white-space character after the last part
// ends the address and what follows it is not read. nullopt for any other
// text, for "255.255.255.255" (inet_addr's failure value) and for a text
// with a zero byte inside. No length limit: a caller that has one applies it.
std::optional<uint32_t> HostOrderOfDottedText(std::string_view text);

// A MacText: one group of two upper-case hexadecimal digits per byte, in
// wire order, joined by '-' ("00-1B-21-0A-0B-0C"). At most six bytes are
// formatted; further bytes are ignored.
std::string MacText(std::span<const uint8_t> bytes);

// Writes the MacText of mac and its terminating zero (18 bytes) to text.
void WriteMacText(std::span<const uint8_t, 6> mac, char* text);

// "00-1B-21-0A-0B-0C" or "00:1b:21:0a:0b:0c": six groups of two hexadecimal
// digits, either case, one separator throughout. Anything else (including
// "00-00-00-00-00-00", which means that no MAC was learnt) is nothing.
std::optional<MacAddress> ParseMacText(std::string_view text);

// An Ethernet address that names one station: not all zero, group bit clear
// (which also excludes the broadcast address).
bool IsHostMac(const MacAddress& mac);

// 0-15 for a hexadecimal digit of either case, -1 for any other character.
int HexDigitValue(char c);

// The length of the longest prefix of text that has at most limit bytes and
// does not end inside a UTF-8 sequence. A byte run that is not UTF-8 is cut
// at limit as it is.
size_t Utf8PrefixLength(std::string_view text, size_t limit);

}  // namespace platform
