/*
 * Per-host probes of a scan: the ARP, NetBIOS node status and SNMP queries each send to an address
 * given as dotted text and write a MAC text or a host name into the caller's buffer, returning 0
 * or a negative code. The SNMP community is a process-wide setting behind a mutex, read afresh for
 * each SNMP request. ResolveHostName tries reverse DNS, then the SNMP system name, then a fixed
 * text, and masks control bytes last. The *With variants take the platform calls as parameters,
 * and the plain versions pass the real ones.
 */
#include "host_discovery/probes.h"

#include <arpa/inet.h>

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "host_discovery/arp_query.h"
#include "host_discovery/host_name.h"
#include "host_discovery/node_status_codec.h"
#include "host_discovery/record_text.h"
#include "host_discovery/snmp_codec.h"
#include "host_discovery/udp_exchange.h"
#include "platform/wire/address_text.h"
#include "platform/network/arp.h"
#include "platform/network/reverse_dns.h"

namespace host_discovery {

using namespace std::chrono_literals;

namespace {

// Answer waits of the queries; nothing is retried.
constexpr auto kNodeStatusTimeout = 1s + 200us;
constexpr auto kSnmpNameTimeout = 2s;
constexpr auto kSnmpMacTimeout = 1s + 500us;

// Two bytes more than the six asked for, so a reply that reports up to 8 bytes still fits.
constexpr size_t kArpAnswerSize = 8;
constexpr size_t kHostNameSize = 64;
constexpr const char* kBadAddressText = "地址错误";
constexpr const char* kUnknownNameText = "Unknown";

// A function-local static, so that the setting is ready whenever it is
// first used, also from another file's start-up code.
struct CommunitySetting {
  std::mutex mutex;
  // Starts as the default and is replaced only through SetSnmpCommunity, always under the mutex.
  std::string value = kDefaultSnmpCommunity;
};

CommunitySetting& Community() {
  static CommunitySetting setting;
  return setting;
}

}  // namespace

// An empty text is accepted; a text of 256 bytes or more is refused before the lock is taken.
bool SetSnmpCommunity(std::string_view text) {
  if (text.size() > kMaxSnmpCommunityLength) return false;
  CommunitySetting& setting = Community();
  std::lock_guard lock(setting.mutex);
  setting.value.assign(text);
  return true;
}

std::string SnmpCommunity() {
  CommunitySetting& setting = Community();
  std::lock_guard lock(setting.mutex);
  return setting.value;
}

// Each attempt refills the answer with 0xFF and asks for 6 bytes. A length of 0 ends at once with
// -1, without a retry. A result of 0 formats the bytes reported. Any other result retries after
// kArpRetryDelayMs, for kArpQueryAttempts attempts in all.
int32_t QueryMacByArpWith(const SendArpFunction& sendArp, const SleepFunction& sleep,
                          const char* ipText, char* macText) {
  const uint32_t dest = ::inet_addr(ipText);
  for (int attempt = 1; attempt <= kArpQueryAttempts; ++attempt) {
    std::array<uint8_t, kArpAnswerSize> answer;
    answer.fill(0xFF);
    uint32_t length = 6;
    const int result = sendArp(dest, 0, answer.data(), &length);
    if (length == 0) return -1;
    if (result == 0) {
      // Clipped to the 8-byte answer: a reported length of 6 gives six groups, 17 characters.
      const size_t reported = length < answer.size() ? length : answer.size();
      const std::string text = platform::MacText(std::span(answer.data(), reported));
      std::memcpy(macText, text.data(), text.size());  // no terminating zero
      return 0;
    }
    if (attempt < kArpQueryAttempts) sleep(kArpRetryDelayMs);
  }
  // A failure that keeps the length is our own side's (platform/network/arp.h).
  return kQueryFailedLocally;
}

int32_t QueryMacByArp(const char* ipText, char* macText) {
  return QueryMacByArpWith(platform::SendArp,
                           [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
                           ipText, macText);
}

int32_t QueryMacByNetBios(const char* ipText, char* macText) {
  const auto request = BuildNodeStatusRequest();
  std::array<uint8_t, kNodeStatusReplySize> reply{};
  // Zero-filled, so the bytes of a short reply that did not arrive read as 0 in ReadNodeStatusMac.
  const UdpAnswer answer =
      UdpExchange(::inet_addr(ipText), kNetBiosNamePort, request, kNodeStatusTimeout, reply);
  switch (answer.outcome) {
    case UdpOutcome::kCannotSend: return kQueryFailedLocally;
    case UdpOutcome::kNoAnswer: return -2;
    case UdpOutcome::kReceiveFailed:  // the reply reads as all zero
    case UdpOutcome::kReceived: break;
  }
  // With 11 or more names there is no address to read: the result is still 0, and the buffer is
  // untouched.
  if (const auto mac = ReadNodeStatusMac(std::span(reply.data(), answer.size))) {
    platform::WriteMacText(*mac, macText);
  }
  return 0;
}

int32_t QueryNameBySnmp(const char* ipText, char* hostName) {
  const std::vector<uint8_t> request = BuildSysNameRequest(SnmpCommunity());
  std::array<uint8_t, kSnmpAnswerSize> buffer{};
  const UdpAnswer answer = UdpExchange(::inet_addr(ipText), kSnmpPort, request, kSnmpNameTimeout, buffer);
  switch (answer.outcome) {
    // Unlike the MAC queries, a request that cannot be sent gives -1 here, and a failed receive
    // counts as no answer (-2).
    case UdpOutcome::kCannotSend: return -1;
    case UdpOutcome::kNoAnswer:
    case UdpOutcome::kReceiveFailed: return -2;
    case UdpOutcome::kReceived: break;
  }
  return ReadSnmpNameAnswer(std::span(buffer.data(), answer.size), hostName);
}

int32_t QueryMacBySnmp(const char* ipText, char* macText) {
  const std::vector<uint8_t> request = BuildIfPhysAddressRequest(SnmpCommunity());
  std::array<uint8_t, kSnmpAnswerSize> buffer{};
  const UdpAnswer answer = UdpExchange(::inet_addr(ipText), kSnmpPort, request, kSnmpMacTimeout, buffer);
  if (answer.outcome == UdpOutcome::kCannotSend) return kQueryFailedLocally;
  // A failed receive and a missing answer both give -1.
  if (answer.outcome != UdpOutcome::kReceived) return -1;
  return ReadSnmpMacAnswer(std::span(buffer.data(), answer.size), macText);
}

void ResolveHostNameWith(const ReverseLookupFunction& reverseLookup, const SnmpNameFunction& snmpName,
                         const char* ipText, char* hostName) {
  const uint32_t address = ::inet_addr(ipText);
  // Clearing all 64 bytes keeps every shorter text below it zero-terminated: the copy at most
  // fills bytes 0 to 62.
  std::memset(hostName, 0, kHostNameSize);
  if (address == INADDR_NONE) {
    std::strcpy(hostName, kBadAddressText);
    return;
  }
  std::string name;
  if (reverseLookup(address, name)) {
    std::memcpy(hostName, name.data(), platform::Utf8PrefixLength(name, kHostNameSize - 1));
  } else if (snmpName(ipText, hostName) < 0) {
    std::strcpy(hostName, kUnknownNameText);
  }
  // Both sources are the peer's word: no control bytes into the record.
  MaskControlBytes(hostName, kHostNameSize);
}

void ResolveHostName(const char* ipText, char* hostName) {
  ResolveHostNameWith(platform::ReverseLookup, QueryNameBySnmp, ipText, hostName);
}

}  // namespace host_discovery
