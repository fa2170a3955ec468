/*
 * Carries out the probes' network queries through a ProbeServices table of function pointers, so
 * every query goes to whatever functions the caller passes in. PingHost resolves its text through
 * HostNameToIp, starts sockets and sends one echo; QueryMac turns an ARP answer into a MAC text;
 * IpToHostName runs the reverse look-up.
 */
#include "window_scanner/echo_query.h"

#include <arpa/inet.h>

#include <array>
#include <span>

#include "platform/wire/address_text.h"
#include "platform/network/arp.h"
#include "platform/network/reverse_dns.h"
#include "platform/network/socket_startup.h"
#include "window_scanner/pump_wait.h"

namespace window_scanner {

namespace {

constexpr std::size_t kArpBufferBytes = 8;  // room the ARP answer is written into
constexpr uint32_t kMacBytes = 6;

}  // namespace

const ProbeServices& PlatformProbeServices() {
  // Built once on first use and shared by every caller; it holds only function pointers.
  static const ProbeServices services{platform::SendEcho, platform::SendArp,
                                      platform::ReverseLookup, platform::ForwardLookup};
  return services;
}

std::string HostNameToIp(const ProbeServices& net, const std::string& text) {
  if (inet_addr(text.c_str()) != INADDR_NONE) return text;
  uint32_t address = 0;
  // The look-up gives a network-order address, which is written back out as dotted text.
  if (net.forwardLookup(text, address)) return platform::DottedTextOfNetworkOrder(address);
  return text;
}

int PingHost(const ProbeServices& net, std::string& address, const std::string& payload,
             platform::EchoReply& reply, int timeoutMs, bool useTimeout) {
  // Sockets stay started for the rest of the process, as the probes that
  // follow in the same thread rely on them.
  platform::StartSockets();
  address = HostNameToIp(net, address);
  in_addr_t a = inet_addr(address.c_str());
  // A text that HostNameToIp left unchanged gets one more forward look-up; if that fails too,
  // nothing is sent.
  if (a == INADDR_NONE) {
    uint32_t resolved = 0;
    if (!net.forwardLookup(address, resolved)) return kNoEchoSent;
    a = inet_addr(platform::DottedTextOfNetworkOrder(resolved).c_str());
  }
  if (a == INADDR_NONE) return kNoEchoSent;
  if (!useTimeout || timeoutMs <= 0) timeoutMs = kDefaultEchoTimeoutMs;
  // False here means no ICMP socket could be opened; otherwise the reply's own status is the
  // result.
  if (!net.sendEcho(a, payload.data(), payload.size(), static_cast<uint32_t>(timeoutMs), &reply))
    return kNoEchoSocket;
  return static_cast<int>(reply.status);
}

std::string QueryMac(const ProbeServices& net, const std::string& address) {
  const in_addr_t a = inet_addr(address.c_str());
  if (a == 0) return {};
  std::array<uint8_t, kArpBufferBytes> buffer{};
  // Asks for 6 bytes into an 8-byte buffer; sendArp lowers length when its answer is shorter, and
  // such an answer is refused below.
  uint32_t length = kMacBytes;
  const int r = net.sendArp(a, 0, buffer.data(), &length);
  // After the blocking query, lets the window handle its events when this runs on the UI thread.
  PumpIfInput();
  if (r != 0 || length < kMacBytes) return {};
  bool allZero = true;
  for (uint8_t b : buffer) allZero = allZero && b == 0;
  if (allZero) return {};
  return platform::MacText(std::span(buffer.data(), kMacBytes));
}

std::string IpToHostName(const ProbeServices& net, const std::string& address) {
  const in_addr_t a = inet_addr(address.c_str());
  if (a == INADDR_NONE) return {};
  std::string name;
  if (!net.reverseLookup(a, name)) return {};
  return name;
}

}  // namespace window_scanner
