#pragma once
// The probes' network queries: one ICMP echo, the ARP query for a MAC text,
// and the name look-ups. The network is reached through ProbeServices so
// that the scan can run against fakes in tests.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/network/icmp_echo.h"

namespace window_scanner {

struct ProbeServices {
  bool (*sendEcho)(uint32_t dest, const void* payload, std::size_t payloadLen,
                   uint32_t timeoutMs, platform::EchoReply* reply);
  int (*sendArp)(uint32_t destIp, uint32_t sourceIp, uint8_t* physAddr, uint32_t* physLen);
  bool (*reverseLookup)(uint32_t address, std::string& name);
  bool (*forwardLookup)(const std::string& name, uint32_t& address);
};

// The real network through the platform layer.
const ProbeServices& PlatformProbeServices();

inline constexpr int kDefaultEchoTimeoutMs = 500;
// PingHost sent nothing: the text gives no IPv4 address.
inline constexpr int kNoEchoSent = -1;
// PingHost sent nothing: no ICMP socket could be opened (without the right
// to ping, no address can be pinged).
inline constexpr int kNoEchoSocket = -2;

// A dotted address stays as it is; a name becomes the dotted text of its
// first address; a text that is neither comes back unchanged.
std::string HostNameToIp(const ProbeServices& net, const std::string& text);

// Sends one echo to address (a dotted address or a host name, replaced by the
// dotted text it resolved to). Returns the reply's status (0 answered, above
// 0 an ICMP error status such as 11010 for a time-out), kNoEchoSent when the
// text gives no IPv4 address, or kNoEchoSocket when no ICMP socket could be
// opened. A time-out of 0 or below, or useTimeout false, waits
// kDefaultEchoTimeoutMs.
int PingHost(const ProbeServices& net, std::string& address, const std::string& payload,
             platform::EchoReply& reply, int timeoutMs, bool useTimeout);

// The MacText of a host by ARP; empty when none was learnt (failure, a
// short or all-zero answer, or the address 0.0.0.0).
std::string QueryMac(const ProbeServices& net, const std::string& address);

// The host name of a dotted address by reverse DNS, or "".
std::string IpToHostName(const ProbeServices& net, const std::string& address);

}  // namespace window_scanner
