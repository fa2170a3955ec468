#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host_discovery {

// The per-host queries of a scan. Each returns 0 on success or a negative
// code (callers test the sign): -1 cannot send or no answer, -2 no answer in
// time, -3 empty answer.

// The caller's MacText buffers: 17 characters, their zero, and room to spare.
inline constexpr size_t kMacTextSize = 20;

// The MAC queries' failure on our own side (no descriptor, a netlink error,
// a send the system refused): the host was never asked, which a scan must
// not take for silence.
inline constexpr int32_t kQueryFailedLocally = -4;

// ARP. Writes the MacText without a terminating zero (the caller's buffer is
// zero beyond it); -1 (no answer, not on-link) and kQueryFailedLocally
// (every attempt failed on our side) leave the buffer untouched.
int32_t QueryMacByArp(const char* ipText, char* macText);

// NetBIOS node status (UDP 137): the adapter address after the name table.
// kQueryFailedLocally when the request could not be sent.
int32_t QueryMacByNetBios(const char* ipText, char* macText);

// Host name for the name column: reverse DNS, else the SNMP system name with
// "(SNMP)", else "Unknown"; "地址错误" for an invalid address. 64-byte buffer.
// Control bytes of a learnt name (below 0x20, 0x7F) are written as '?'.
void ResolveHostName(const char* ipText, char* hostName);

// SNMP GetNext of sysName (UDP 161).
int32_t QueryNameBySnmp(const char* ipText, char* hostName);

// SNMP GetNext of ifPhysAddress.1: the last six bytes of the answer;
// kQueryFailedLocally when the request could not be sent.
int32_t QueryMacBySnmp(const char* ipText, char* macText);

// The community of both SNMP requests, a process-wide setting whose default
// is the SNMP default read community "public". A community of 0 to
// kMaxSnmpCommunityLength bytes is sent whole, the datagram's BER lengths
// built from it; a longer one is refused (false, the setting unchanged).
// Thread-safe.
inline constexpr const char* kDefaultSnmpCommunity = "public";
inline constexpr size_t kMaxSnmpCommunityLength = 255;
bool SetSnmpCommunity(std::string_view community);
std::string SnmpCommunity();

}  // namespace host_discovery
