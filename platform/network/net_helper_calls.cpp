#include "platform/network/net_helper_calls.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/network/arp.h"
#include "platform/wire/arp_packet.h"
#include "platform/network/arp_paths.h"
#include "platform/network/net_helper_client.h"

namespace platform {
namespace {

using helper::Answer;
using helper::Result;
using std::chrono::milliseconds;

// Negative results of the neighbour-table calls, as the in-process calls
// give them (negative errno values): a malformed entry or an unknown
// interface, an address with no on-link route, anything else.
constexpr int kMalformedEntry = -EINVAL;
constexpr int kNotOnLinkEntry = -EHOSTUNREACH;
constexpr int kFailedEntry = -EIO;

// The helper's answer, or why there is none: nothing when it is gone (the
// caller goes in-process), a failed answer when it did not answer in time.
std::optional<Answer> Ask(NetHelperConnection& connection, helper::Request request, milliseconds bound) {
  std::optional<Answer> answer = connection.Ask(std::move(request), bound + NetHelperConnection::kAnswerSlack);
  if (answer) return answer;
  if (!connection.alive()) return std::nullopt;
  Answer silence;
  silence.result = Result::kFailed;
  return silence;
}

// A flush the helper refuses names no interface it knows.
int FlushResult(Result result) {
  switch (result) {
    case Result::kOk: return 0;
    case Result::kRefused: return kMalformedEntry;
    default: return kFailedEntry;
  }
}

// An entry the helper refuses broke one of its rules (an administrator's
// entry with another MAC, no host's MAC or address, its cap): a result of
// its own, so that the static-ARP list names that reason and not a failing
// interface. A lasting busy stays a failure.
int EntryResult(Result result) {
  switch (result) {
    case Result::kOk: return 0;
    case Result::kRefused: return kStaticEntryRefused;
    case Result::kNotOnLink: return kNotOnLinkEntry;
    case Result::kUnconfirmed: return kStaticEntryUnconfirmed;
    default: return kFailedEntry;
  }
}

// The neighbour operations are quick: a bound for the helper's netlink work
// (a permanent entry may wait for one ARP exchange, 1.25 s).
constexpr milliseconds kTableWorkBound{5000};
// A busy helper (its rate for the kind spent, or its pending requests at
// their cap) is asked again after a pause, for this long at most: the
// static-ARP list and the flush wait their turn rather than fail.
constexpr milliseconds kBusyPause{10};
constexpr milliseconds kBusyPatience{10000};

std::optional<Answer> AskUntilServed(NetHelperConnection& connection, const helper::Request& request,
                                     milliseconds bound) {
  const auto giveUp = std::chrono::steady_clock::now() + kBusyPatience;
  for (;;) {
    std::optional<Answer> answer = Ask(connection, request, bound);
    if (!answer || answer->result != Result::kBusy || std::chrono::steady_clock::now() >= giveUp) return answer;
    std::this_thread::sleep_for(kBusyPause);
  }
}

}  // namespace

std::optional<int> SendArpThroughHelper(NetHelperConnection& connection, uint32_t destIp, uint32_t sourceIp,
                                        uint8_t* physAddr, uint32_t* physLen) {
  if (!physAddr || !physLen) return kArpBadArgument;
  const uint32_t capacity = *physLen;
  auto fail = [&](int result) {
    if (result != kArpLocalFailure) *physLen = 0;
    return result;
  };
  if (destIp == INADDR_ANY || destIp == INADDR_NONE) return fail(kArpBadArgument);
  const std::optional<Answer> answer =
      Ask(connection, {0, helper::ArpRequest{destIp, sourceIp}}, milliseconds(ArpTotalTimeoutMs()));
  if (!answer) return std::nullopt;
  switch (answer->result) {
    case Result::kOk:
      if (capacity < answer->hardwareLength) return fail(kArpBufferTooSmall);
      std::copy_n(answer->hardware.begin(), answer->hardwareLength, physAddr);
      *physLen = answer->hardwareLength;
      return 0;
    case Result::kNoAnswer:
      return fail(kArpNoAnswer);
    case Result::kNotOnLink:
    case Result::kRefused:  // nothing the kernel would send an ARP request to
      return fail(kArpNotOnLink);
    case Result::kUnsupported:
      // Not Ethernet: the kernel resolves it, as without privileges.
      return SendArpVia(ArpPath::kKernelResolver, destIp, sourceIp, physAddr, physLen);
    case Result::kFailed:
    case Result::kBusy:
    case Result::kUnconfirmed:  // an entry's answer, never an ARP request's
      break;
  }
  return fail(kArpLocalFailure);
}

std::optional<bool> SendEchoThroughHelper(NetHelperConnection& connection, uint32_t dest, const void* payload,
                                          size_t payloadLen, uint32_t timeoutMs, EchoReply* reply) {
  if (reply == nullptr || (payload == nullptr && payloadLen != 0)) return false;
  // A payload the helper does not carry goes the in-process way.
  if (payloadLen > helper::kMaxEchoPayload) return std::nullopt;
  // The helper serves a shorter wait than its floor as the floor.
  const uint32_t wait = std::min(helper::EchoWaitMs(timeoutMs), helper::kMaxEchoTimeoutMs);
  helper::EchoRequest echo{dest, wait, {}};
  if (payloadLen > 0) {
    const auto* bytes = static_cast<const uint8_t*>(payload);
    echo.payload.assign(bytes, bytes + payloadLen);
  }
  const std::optional<Answer> answer = Ask(connection, {0, std::move(echo)}, milliseconds(wait));
  if (!answer) return std::nullopt;
  *reply = EchoReply{};
  if (answer->result != Result::kOk) {
    // Refused (not a host's address) or our own failure: a send that did
    // not happen, as the system reports one.
    reply->status = kIpGeneralFailure;
    return true;
  }
  reply->address = answer->address;
  reply->status = answer->echoStatus;
  reply->roundTripTimeMs = answer->roundTripMs;
  reply->dataSize = answer->dataSize;
  return true;
}

std::optional<int> FlushThroughHelper(NetHelperConnection& connection, uint32_t interfaceIndex) {
  const std::optional<Answer> answer =
      AskUntilServed(connection, {0, helper::FlushRequest{interfaceIndex}}, kTableWorkBound);
  if (!answer) return std::nullopt;
  return FlushResult(answer->result);
}

std::optional<int> AddStaticThroughHelper(NetHelperConnection& connection, const std::string& ipText,
                                          const std::string& macText) {
  in_addr ip{};
  if (inet_pton(AF_INET, ipText.c_str(), &ip) != 1) return kMalformedEntry;
  const std::optional<MacAddress> mac = ParseMacText(macText);
  if (!mac) return kMalformedEntry;
  const std::optional<Answer> answer =
      AskUntilServed(connection, {0, helper::AddPermanentRequest{ip.s_addr, *mac}}, kTableWorkBound);
  if (!answer) return std::nullopt;
  return EntryResult(answer->result);
}

}  // namespace platform
