#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host_discovery {

// SNMP version 1 GetNextRequest datagrams (RFC 1157, BER of X.690) and the
// tail readers of their answers. The answers are not decoded: a well-formed
// answer ends with its value (04, a length octet, the value bytes), and
// only that tail is read.
inline constexpr uint16_t kSnmpPort = 161;
inline constexpr size_t kSnmpAnswerSize = 512;
// SNMP name bytes kept before "(SNMP)": 57 + 6 + the zero fill 64 bytes.
inline constexpr size_t kSnmpNameBytes = 57;
inline constexpr const char* kSnmpNameSuffix = "(SNMP)";

// GetNext of sysName (1.3.6.1.2.1.1.5), request-id 11; 39 bytes with a
// 6-byte community.
std::vector<uint8_t> BuildSysNameRequest(std::string_view community);
// GetNext of ifPhysAddress.1 (1.3.6.1.2.1.2.2.1.6.1), request-id 0x1CF0;
// 43 bytes with a 6-byte community.
std::vector<uint8_t> BuildIfPhysAddressRequest(std::string_view community);

// The value at the end of a sysName answer, walked backwards from the last
// byte until a byte equals the count collected so far (the length octet) or
// the first byte was taken; a zero byte ends the value there (counting from
// the end). Returned in the answer's order.
std::string WalkSnmpNameValue(std::span<const uint8_t> received);

// Reads a sysName answer into the caller's 64-byte hostName: the value's
// first 57 bytes (fewer when the cut would split a UTF-8 sequence), then
// "(SNMP)" and a zero. 0, or -3 (hostName untouched) for an empty value.
int32_t ReadSnmpNameAnswer(std::span<const uint8_t> received, char* hostName);

// Reads an ifPhysAddress answer: its last six bytes as a MacText with its
// zero into the caller's 20-byte buffer. 0, or -1 (untouched) when fewer
// than six bytes arrived.
int32_t ReadSnmpMacAnswer(std::span<const uint8_t> received, char* macText);

}  // namespace host_discovery
