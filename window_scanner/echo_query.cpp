#include "window_scanner/echo_query.h"

#include <arpa/inet.h>

#include <array>
#include <cstdio>

#include "platform/arp.h"
#include "platform/reverse_dns.h"
#include "platform/socket_startup.h"
#include "window_scanner/pump_wait.h"

namespace window_scanner {

namespace {

constexpr std::size_t kArpBufferBytes = 8;  // room the ARP answer is written into
constexpr uint32_t kMacBytes = 6;

std::string DottedText(uint32_t networkOrder) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = networkOrder;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace

const ProbeServices& PlatformProbeServices() {
  static const ProbeServices services{platform::SendEcho, platform::SendArp,
                                      platform::ReverseLookup, platform::ForwardLookup};
  return services;
}

std::string HostNameToIp(const ProbeServices& net, const std::string& text) {
  if (inet_addr(text.c_str()) != INADDR_NONE) return text;
  uint32_t address = 0;
  if (net.forwardLookup(text, address)) return DottedText(address);
  return text;
}

int PingHost(const ProbeServices& net, std::string& address, const std::string& payload,
             platform::EchoReply& reply, int timeoutMs, bool useTimeout) {
  // Sockets stay started for the rest of the process, as the probes that
  // follow in the same thread rely on them.
  platform::StartSockets();
  address = HostNameToIp(net, address);
  in_addr_t a = inet_addr(address.c_str());
  if (a == INADDR_NONE) {
    uint32_t resolved = 0;
    if (!net.forwardLookup(address, resolved)) return kNoEchoSent;
    a = inet_addr(DottedText(resolved).c_str());
  }
  if (a == INADDR_NONE) return kNoEchoSent;
  if (!useTimeout || timeoutMs <= 0) timeoutMs = kDefaultEchoTimeoutMs;
  if (!net.sendEcho(a, payload.data(), payload.size(), static_cast<uint32_t>(timeoutMs), &reply))
    return kNoEchoSocket;
  return static_cast<int>(reply.status);
}

std::string MacTextFromBytes(const uint8_t* bytes) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", bytes[0], bytes[1], bytes[2],
                bytes[3], bytes[4], bytes[5]);
  return text;
}

std::string QueryMac(const ProbeServices& net, const std::string& address) {
  const in_addr_t a = inet_addr(address.c_str());
  if (a == 0) return {};
  std::array<uint8_t, kArpBufferBytes> buffer{};
  uint32_t length = kMacBytes;
  const int r = net.sendArp(a, 0, buffer.data(), &length);
  PumpIfInput();
  if (r != 0 || length < kMacBytes) return {};
  bool allZero = true;
  for (uint8_t b : buffer) allZero = allZero && b == 0;
  if (allZero) return {};
  return MacTextFromBytes(buffer.data());
}

std::string IpToHostName(const ProbeServices& net, const std::string& address) {
  const in_addr_t a = inet_addr(address.c_str());
  if (a == INADDR_NONE) return {};
  std::string name;
  if (!net.reverseLookup(a, name)) return {};
  return name;
}

}  // namespace window_scanner
