#include "platform/wire/icmp_packet.h"

#include <cerrno>
#include <cstring>

#include "platform/wire/big_endian.h"

namespace platform::icmp {
namespace {

// Offsets inside an ICMP message (RFC 792).
constexpr size_t kTypeOffset = 0;
constexpr size_t kCodeOffset = 1;
constexpr size_t kChecksumOffset = 2;
constexpr size_t kIdentifierOffset = 4;
constexpr size_t kSequenceOffset = 6;

// Offsets inside an IPv4 header (RFC 791).
constexpr size_t kVersionIhlOffset = 0;
constexpr size_t kTotalLengthOffset = 2;
constexpr size_t kProtocolOffset = 9;
constexpr size_t kSourceOffset = 12;
constexpr size_t kDestinationOffset = 16;

// An address field copied as it lies in the packet: network byte order.
uint32_t ReadAddress(std::span<const uint8_t> bytes, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// The IPv4 header at the start of `datagram`, checked: version 4, a header
// length within the bytes. Gives the header length, or 0.
size_t IpHeaderLength(std::span<const uint8_t> datagram) {
  if (datagram.size() < kMinIpHeaderSize) return 0;
  const uint8_t versionIhl = datagram[kVersionIhlOffset];
  if ((versionIhl >> 4) != 4) return 0;
  const size_t length = static_cast<size_t>(versionIhl & 0x0F) * 4;
  if (length < kMinIpHeaderSize || length > datagram.size()) return 0;
  return length;
}

bool IsErrorType(uint8_t type) {
  return type == kDestinationUnreachable || type == kSourceQuench || type == kTimeExceeded ||
         type == kParameterProblem;
}

// The quoted part of an ICMP error: the original IPv4 header and at least the
// first 8 bytes of its payload (RFC 792). The echo request it quotes, with
// the status filled in by the caller.
std::optional<RawAnswer> QuotedRequest(std::span<const uint8_t> quoted) {
  const size_t ipLength = IpHeaderLength(quoted);
  if (ipLength == 0 || quoted.size() < ipLength + kHeaderSize) return std::nullopt;
  if (quoted[kProtocolOffset] != kProtocolIcmp) return std::nullopt;
  const auto request = quoted.subspan(ipLength);
  if (request[kTypeOffset] != kEchoRequest) return std::nullopt;
  RawAnswer answer;
  answer.destination = ReadAddress(quoted, kDestinationOffset);
  answer.identifier = ReadBigEndian16(request, kIdentifierOffset);
  answer.sequence = ReadBigEndian16(request, kSequenceOffset);
  return answer;
}

}  // namespace

uint16_t InternetChecksum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) sum += static_cast<uint32_t>((bytes[i] << 8) | bytes[i + 1]);
  if (i < bytes.size()) sum += static_cast<uint32_t>(bytes[i] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum & 0xFFFF);
}

std::vector<uint8_t> BuildEchoRequest(uint16_t identifier, uint16_t sequence,
                                      std::span<const uint8_t> payload) {
  std::vector<uint8_t> message(kHeaderSize + payload.size(), 0);
  message[kTypeOffset] = kEchoRequest;
  message[kCodeOffset] = 0;
  WriteBigEndian16(message, kIdentifierOffset, identifier);
  WriteBigEndian16(message, kSequenceOffset, sequence);
  if (!payload.empty()) std::memcpy(message.data() + kHeaderSize, payload.data(), payload.size());
  WriteBigEndian16(message, kChecksumOffset, InternetChecksum(message));
  return message;
}

uint32_t EchoAnswerTypes() {
  return (1U << kEchoReply) | (1U << kDestinationUnreachable) | (1U << kSourceQuench) | (1U << kTimeExceeded) |
         (1U << kParameterProblem);
}

std::optional<RawAnswer> ReadRawDatagram(std::span<const uint8_t> datagram) {
  const size_t ipLength = IpHeaderLength(datagram);
  if (ipLength == 0 || datagram[kProtocolOffset] != kProtocolIcmp) return std::nullopt;
  // The socket may hand over fewer bytes than the header claims (a truncated
  // read) or more (link padding); only the bytes both agree on count.
  const size_t totalLength = ReadBigEndian16(datagram, kTotalLengthOffset);
  if (totalLength < ipLength + kHeaderSize || totalLength > datagram.size()) return std::nullopt;
  const auto message = datagram.subspan(ipLength, totalLength - ipLength);
  if (InternetChecksum(message) != 0) return std::nullopt;

  const uint32_t sender = ReadAddress(datagram, kSourceOffset);
  const uint8_t type = message[kTypeOffset];
  if (type == kEchoReply) {
    return RawAnswer{sender, ReadBigEndian16(message, kIdentifierOffset), ReadBigEndian16(message, kSequenceOffset),
                     EchoOutcome{kIpSuccess, sender, message.size() - kHeaderSize}};
  }
  if (!IsErrorType(type)) return std::nullopt;
  std::optional<RawAnswer> quoted = QuotedRequest(message.subspan(kHeaderSize));
  if (quoted) quoted->outcome = EchoOutcome{IcmpErrorStatus(type, message[kCodeOffset]), sender, 0};
  return quoted;
}

std::optional<EchoOutcome> MatchRawDatagram(std::span<const uint8_t> datagram, uint32_t destination,
                                            uint16_t identifier, uint16_t sequence) {
  const std::optional<RawAnswer> answer = ReadRawDatagram(datagram);
  if (!answer || answer->destination != destination || answer->identifier != identifier ||
      answer->sequence != sequence)
    return std::nullopt;
  return answer->outcome;
}

std::optional<EchoOutcome> MatchPingSocketMessage(std::span<const uint8_t> message, uint32_t sender,
                                                  uint32_t destination, uint16_t sequence) {
  if (sender != destination) return std::nullopt;
  if (message.size() < kHeaderSize || message[kTypeOffset] != kEchoReply) return std::nullopt;
  if (ReadBigEndian16(message, kSequenceOffset) != sequence) return std::nullopt;
  return EchoOutcome{kIpSuccess, sender, message.size() - kHeaderSize};
}

bool QuotesPingRequest(std::span<const uint8_t> quoted, uint16_t sequence) {
  return quoted.size() >= kHeaderSize && quoted[kTypeOffset] == kEchoRequest &&
         ReadBigEndian16(quoted, kSequenceOffset) == sequence;
}

uint32_t IcmpErrorStatus(uint8_t type, uint8_t code) {
  switch (type) {
    case kDestinationUnreachable:
      // Codes of RFC 792 (0-5) and RFC 1122/1812 (6-15).
      switch (code) {
        case 0:   // net unreachable
        case 6:   // destination network unknown
        case 9:   // network administratively prohibited
        case 11:  // network unreachable for type of service
          return kIpDestNetUnreachable;
        case 2:
          return kIpDestProtUnreachable;
        case 3:
          return kIpDestPortUnreachable;
        case 4:  // fragmentation needed and DF set
          return kIpPacketTooBig;
        case 5:  // source route failed
          return kIpBadRoute;
        default:  // host unreachable, unknown, isolated, prohibited, ...
          return kIpDestHostUnreachable;
      }
    case kTimeExceeded:
      return code == 1 ? kIpTtlExpiredReassembly : kIpTtlExpiredTransit;
    case kParameterProblem:
      return kIpParameterProblem;
    case kSourceQuench:
      return kIpSourceQuench;
    default:
      return kIpGeneralFailure;
  }
}

uint32_t LocalErrorStatus(int error) {
  switch (error) {
    case ENETUNREACH:
      return kIpDestNetUnreachable;
    case EHOSTUNREACH:
      return kIpDestHostUnreachable;
    case EMSGSIZE:
      return kIpPacketTooBig;
    default:
      return kIpGeneralFailure;
  }
}

}  // namespace platform::icmp
