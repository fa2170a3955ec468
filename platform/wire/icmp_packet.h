#pragma once
// ICMP echo messages (RFC 792) built and read without any I/O, and the
// translation of ICMP errors into the IP_STATUS values of an echo reply.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// IP_STATUS values of an echo reply record.
inline constexpr uint32_t kIpSuccess = 0;
inline constexpr uint32_t kIpDestNetUnreachable = 11002;
inline constexpr uint32_t kIpDestHostUnreachable = 11003;
inline constexpr uint32_t kIpDestProtUnreachable = 11004;
inline constexpr uint32_t kIpDestPortUnreachable = 11005;
inline constexpr uint32_t kIpPacketTooBig = 11009;
inline constexpr uint32_t kIpReqTimedOut = 11010;
inline constexpr uint32_t kIpBadRoute = 11012;
inline constexpr uint32_t kIpTtlExpiredTransit = 11013;
inline constexpr uint32_t kIpTtlExpiredReassembly = 11014;
inline constexpr uint32_t kIpParameterProblem = 11015;
inline constexpr uint32_t kIpSourceQuench = 11016;
inline constexpr uint32_t kIpGeneralFailure = 11050;

}  // namespace platform

namespace platform::icmp {

// ICMP message types (RFC 792).
inline constexpr uint8_t kEchoReply = 0;
inline constexpr uint8_t kDestinationUnreachable = 3;
inline constexpr uint8_t kSourceQuench = 4;
inline constexpr uint8_t kEchoRequest = 8;
inline constexpr uint8_t kTimeExceeded = 11;
inline constexpr uint8_t kParameterProblem = 12;

// type, code, checksum, then identifier and sequence (echo) or 4 unused bytes
// (errors).
inline constexpr size_t kHeaderSize = 8;
// An IPv4 header without options; IHL counts 32-bit words (RFC 791).
inline constexpr size_t kMinIpHeaderSize = 20;
inline constexpr uint8_t kProtocolIcmp = 1;

// The Internet checksum (RFC 1071) of the bytes: the one's complement of the
// one's complement sum of the big-endian 16-bit words, an odd last byte padded
// with zero. Stored big-endian into a message whose checksum field is zero,
// it makes the checksum over the whole message come out as 0.
uint16_t InternetChecksum(std::span<const uint8_t> bytes);

// An echo request: type 8, code 0, the checksum, identifier and sequence
// big-endian, then the payload unchanged.
std::vector<uint8_t> BuildEchoRequest(uint16_t identifier, uint16_t sequence,
                                      std::span<const uint8_t> payload);

// What one received ICMP message says about our echo request.
struct EchoOutcome {
  uint32_t status = 0;      // IP_STATUS: 0 for an echo reply, else the error's value
  uint32_t responder = 0;   // who sent the message, network byte order
  size_t dataSize = 0;      // echoed bytes (echo replies only)
};

// The ICMP types that can answer an echo request, as bits (1 << type): what
// a raw socket's ICMP_FILTER lets through (it drops the types whose bit is
// set in its mask, so the mask is the complement of this).
uint32_t EchoAnswerTypes();

// What a received datagram of a raw ICMP socket (IPv4 header first) answers:
// the echo request (identifier, sequence) sent to `destination`, and the
// outcome. An echo reply answers the request to its sender; an ICMP error
// answers the request it quotes. Other messages, bad checksums and truncated
// packets give nothing.
struct RawAnswer {
  uint32_t destination = 0;  // network byte order
  uint16_t identifier = 0;
  uint16_t sequence = 0;
  EchoOutcome outcome;
};
std::optional<RawAnswer> ReadRawDatagram(std::span<const uint8_t> datagram);

// The outcome when the datagram answers the echo request (identifier,
// sequence) sent to `destination` (network byte order): an echo reply from
// that address with that identifier and sequence, or an ICMP error that
// quotes that very request. Anything else gives nothing. A raw socket sees
// every ICMP message of the host, so nothing weaker may match.
std::optional<EchoOutcome> MatchRawDatagram(std::span<const uint8_t> datagram, uint32_t destination,
                                            uint16_t identifier, uint16_t sequence);

// A message read from an ICMP datagram ("ping") socket: the ICMP message
// without IP header; the kernel has already picked the socket by identifier
// and checked the checksum. An echo reply with the sequence from
// `destination` matches; the sender comes from the socket address.
std::optional<EchoOutcome> MatchPingSocketMessage(std::span<const uint8_t> message, uint32_t sender,
                                                  uint32_t destination, uint16_t sequence);

// The message that an ICMP datagram socket hands back with a queued error
// (IP_RECVERR): the request the error quotes. True when it is our echo
// request with the sequence.
bool QuotesPingRequest(std::span<const uint8_t> quoted, uint16_t sequence);

// The IP_STATUS value of an ICMP error message's type and code.
uint32_t IcmpErrorStatus(uint8_t type, uint8_t code);

// The IP_STATUS value of a local send error (errno), when the kernel refuses
// the request before anything leaves, e.g. for want of a route.
uint32_t LocalErrorStatus(int error);

}  // namespace platform::icmp
