/*
 * Tests the ICMP wire helpers against byte sequences worked out by hand. They cover the Internet
 * checksum, building echo requests, and picking out the one answer to an outstanding request, both
 * from raw IPv4 datagrams and from datagram-socket messages. They also cover mapping ICMP errors
 * and local errno values to echo-reply statuses. Local builders assemble ICMP messages and IPv4
 * datagrams byte by byte, filling each checksum only after the body is in place, so every table
 * row states exactly what arrives on the wire. Each row's name becomes the suffix of its test
 * name.
 */
#include "platform/wire/icmp_packet.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/network/icmp_echo.h"
#include "tests/platform/row_printing.h"

namespace platform::icmp {
namespace {

PRINT_TABLE_ROWS_BY_NAME()

using Bytes = std::vector<uint8_t>;

// inet_addr returns the address in network byte order, the same order the builders copy into
// headers and the matchers are given, so values compare without conversion.
uint32_t Ip(const char* text) { return ::inet_addr(text); }

// --- checksum ---------------------------------------------------------------

struct ChecksumCase {
  const char* name;
  Bytes bytes;
  // The ones' complement of the 16-bit big-endian word sum, after carries above bit 15 are folded
  // back in.
  uint16_t expected;
};

class ChecksumTest : public testing::TestWithParam<ChecksumCase> {};

TEST_P(ChecksumTest, MatchesHandComputedValue) {
  EXPECT_EQ(InternetChecksum(GetParam().bytes), GetParam().expected);
}

// Worked example for Rfc1071Example: 0001+f203 = f204, +f4f5 = 1e6f9, +f6f7 = 2ddf0, which folds
// to ddf0+2 = ddf2 and complements to 220D. Empty and AllZero sum to 0, so both give FFFF.
// CarryFromManyWords: 3 × 8000 = 18000, which folds to 8001.
INSTANTIATE_TEST_SUITE_P(
    Golden, ChecksumTest,
    testing::Values(
        // RFC 1071 section 3: the words 0001 f203 f4f5 f6f7 sum to ddf2.
        ChecksumCase{"Rfc1071Example", {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, 0x220D},
        ChecksumCase{"Empty", {}, 0xFFFF},
        ChecksumCase{"AllZero", {0, 0, 0, 0}, 0xFFFF},
        // An odd last byte counts as the high byte of a word padded with zero.
        ChecksumCase{"OddLength", {0x12, 0x34, 0x56}, static_cast<uint16_t>(~(0x1234 + 0x5600))},
        // 0xFFFF + 0xFFFF = 0x1FFFE: the carry folds back in to 0xFFFF.
        ChecksumCase{"CarryFoldsBack", {0xFF, 0xFF, 0xFF, 0xFF}, 0x0000},
        ChecksumCase{"CarryFromManyWords", {0x80, 0x00, 0x80, 0x00, 0x80, 0x00}, static_cast<uint16_t>(~0x8001)}),
    [](const auto& info) { return std::string(info.param.name); });

// --- echo request -------------------------------------------------------------

TEST(EchoRequest, GoldenBytes) {
  const Bytes payload{'a', 'b', 'c', 'd'};
  // 0800 + 1234 + 0001 + 6162 + 6364 = defb, complemented 2104.
  const Bytes expected{0x08, 0x00, 0x21, 0x04, 0x12, 0x34, 0x00, 0x01, 'a', 'b', 'c', 'd'};
  // The result is type, code, checksum high byte first, identifier and sequence both big-endian,
  // then the payload. The checksum is summed with its own field at zero.
  EXPECT_EQ(BuildEchoRequest(0x1234, 0x0001, payload), expected);
}

struct PayloadCase {
  const char* name;
  std::string payload;
};

class EchoRequestPayloadTest : public testing::TestWithParam<PayloadCase> {};

// Every payload is checked for the same layout: header fields at fixed offsets, the payload copied
// after the header, and a checksum that verifies.
TEST_P(EchoRequestPayloadTest, CarriesPayloadUnchangedAndVerifies) {
  const std::string& text = GetParam().payload;
  const Bytes payload(text.begin(), text.end());
  const Bytes message = BuildEchoRequest(0xBEEF, 0x7F01, payload);
  // ASSERT rather than EXPECT, so the indexing below never reads past a message that came out
  // short.
  ASSERT_EQ(message.size(), kHeaderSize + payload.size());
  EXPECT_EQ(message[0], kEchoRequest);
  EXPECT_EQ(message[1], 0);
  // Bytes 4-5 hold the identifier and bytes 6-7 the sequence, high byte first.
  EXPECT_EQ(message[4], 0xBE);
  EXPECT_EQ(message[5], 0xEF);
  EXPECT_EQ(message[6], 0x7F);
  EXPECT_EQ(message[7], 0x01);
  EXPECT_EQ(Bytes(message.begin() + kHeaderSize, message.end()), payload);
  // A receiver sums the whole message, checksum included, to zero.
  EXPECT_EQ(InternetChecksum(message), 0);
}

// Empty and OddLength exercise the zero-padded last word, ZeroBytes leaves the sum unchanged, and
// HighBytes forces repeated carries.
INSTANTIATE_TEST_SUITE_P(Payloads, EchoRequestPayloadTest,
                         testing::Values(PayloadCase{"ThirtyTwoSpaces", std::string(32, ' ')},
                                         PayloadCase{"Empty", ""}, PayloadCase{"OddLength", "xyz"},
                                         PayloadCase{"ZeroBytes", std::string(5, '\0')},
                                         PayloadCase{"HighBytes", std::string(7, '\xFF')}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- raw socket matching ------------------------------------------------------

constexpr uint16_t kId = 0x4C54;
constexpr uint16_t kSeq = 0x0102;
const char* const kDest = "198.18.1.20";

// Builds any ICMP message, echo or error, with word1 and word2 stored big-endian in bytes 4-7. The
// tests can therefore forge replies with any identifier and sequence, and errors whose body is a
// quote.
Bytes IcmpMessage(uint8_t type, uint8_t code, uint16_t word1, uint16_t word2, const Bytes& body) {
  Bytes m{type, code, 0, 0, static_cast<uint8_t>(word1 >> 8), static_cast<uint8_t>(word1),
          static_cast<uint8_t>(word2 >> 8), static_cast<uint8_t>(word2)};
  m.insert(m.end(), body.begin(), body.end());
  // Summed while bytes 2-3 are still zero. Storing the result there makes the whole message sum to
  // zero, as a receiver checks.
  const uint16_t sum = InternetChecksum(m);
  m[2] = static_cast<uint8_t>(sum >> 8);
  m[3] = static_cast<uint8_t>(sum);
  return m;
}

// An IPv4 datagram carrying `payload`; optionWords adds 4-byte option words.
Bytes IpDatagram(const char* source, const char* destination, uint8_t protocol, const Bytes& payload,
                 int optionWords = 0) {
  // Example: optionWords = 2 gives a 28-byte header.
  const size_t headerSize = 20 + 4 * static_cast<size_t>(optionWords);
  Bytes d(headerSize, 0);
  // Version 4 goes in the high nibble and the header length in 32-bit words in the low nibble, so
  // 28 bytes gives 0x47.
  d[0] = static_cast<uint8_t>(0x40 | (headerSize / 4));
  const size_t total = headerSize + payload.size();
  // The total length field counts header plus payload, big-endian. Bytes appended later by Padded
  // lie outside it.
  d[2] = static_cast<uint8_t>(total >> 8);
  d[3] = static_cast<uint8_t>(total);
  // TTL 64 at byte 8 and the protocol number at byte 9. ICMP is kProtocolIcmp, and the NotIcmp
  // case uses 17.
  d[8] = 64;
  d[9] = protocol;
  // Source at bytes 12-15 and destination at 16-19, copied as inet_addr gave them, already in
  // network order.
  const uint32_t s = Ip(source), t = Ip(destination);
  std::memcpy(&d[12], &s, 4);
  std::memcpy(&d[16], &t, 4);
  for (size_t i = 20; i < headerSize; ++i) d[i] = 1;  // NOP options
  d.insert(d.end(), payload.begin(), payload.end());
  return d;
}

// The request the raw-socket cases treat as sent: identifier kId, sequence kSeq and 32 spaces of
// data.
Bytes OurRequest() { return BuildEchoRequest(kId, kSeq, Bytes(32, ' ')); }

// An ICMP error from `sender` quoting `quotedRequest` that we sent to `quotedDest`.
Bytes ErrorDatagram(const char* sender, uint8_t type, uint8_t code, const char* quotedDest,
                    const Bytes& quotedRequest, size_t quotedBytes = 8) {
  Bytes quoted = IpDatagram("198.18.1.10", quotedDest, kProtocolIcmp, quotedRequest);
  // Keeps the 20-byte IP header plus quotedBytes of ICMP. The default 8 reaches exactly through
  // the sequence field.
  quoted.resize(20 + quotedBytes);  // RFC 792 guarantees the first 8 bytes only
  // The error's own words 4-7 are zero, and its body is the truncated quote.
  return IpDatagram(sender, "198.18.1.10", kProtocolIcmp, IcmpMessage(type, code, 0, 0, quoted));
}

// An echo reply to this host from sender, carrying dataSize spaces.
Bytes ReplyDatagram(const char* sender, uint16_t id, uint16_t seq, size_t dataSize = 32) {
  return IpDatagram(sender, "198.18.1.10", kProtocolIcmp, IcmpMessage(kEchoReply, 0, id, seq, Bytes(dataSize, ' ')));
}

struct RawCase {
  const char* name;
  Bytes datagram;
  // nullopt means the matcher must ignore the datagram.
  std::optional<EchoOutcome> expected;
};

class RawMatchTest : public testing::TestWithParam<RawCase> {};

TEST_P(RawMatchTest, MatchesOnlyTheAnswerToOurRequest) {
  // The matcher gets the whole IPv4 datagram plus the destination, identifier and sequence of the
  // request it waits for.
  const auto outcome = MatchRawDatagram(GetParam().datagram, Ip(kDest), kId, kSeq);
  const auto& expected = GetParam().expected;
  // Presence is compared first, so an unexpected match or miss fails before the optional is
  // dereferenced.
  ASSERT_EQ(outcome.has_value(), expected.has_value());
  if (!expected) return;
  EXPECT_EQ(outcome->status, expected->status);
  EXPECT_EQ(outcome->responder, expected->responder);
  EXPECT_EQ(outcome->dataSize, expected->dataSize);
}

Bytes WithBadChecksum(Bytes d) {
  // Flips one bit of the last byte, which lies in the ICMP data. The IP header stays valid and
  // only the ICMP checksum fails.
  d.back() ^= 0x01;
  return d;
}

Bytes Truncated(Bytes d, size_t size) {
  // Example: the 60-byte reply cut to 30 keeps the IP header and 10 ICMP bytes, well short of its
  // total length field.
  d.resize(size);
  return d;
}

// Zeros beyond the IP total length, like link-layer frame padding. ReplyWithLinkPadding still
// expects dataSize 4, so the size must come from the header, not the buffer.
Bytes Padded(Bytes d, size_t extra) {
  d.insert(d.end(), extra, 0);
  return d;
}

Bytes WithVersion(Bytes d, uint8_t version) {
  // Replaces the version nibble but keeps the header length, so only the version check can reject
  // the datagram.
  d[0] = static_cast<uint8_t>((version << 4) | (d[0] & 0x0F));
  return d;
}

// Differs from OurRequest only in its identifier, kId + 1.
Bytes OtherRequest() { return BuildEchoRequest(kId + 1, kSeq, Bytes(32, ' ')); }

// Only two kinds of answer match. One is an echo reply from kDest with both numbers. The other is
// a type 3 or 11 error quoting our request to kDest, with at least the first 8 ICMP bytes. Errors
// report their sender as responder and dataSize 0, and redirects (type 5) are not answers.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, RawMatchTest,
    testing::Values(
        RawCase{"ReplyFromDestination", ReplyDatagram(kDest, kId, kSeq), EchoOutcome{kIpSuccess, Ip(kDest), 32}},
        RawCase{"ReplyWithIpOptions",
                IpDatagram(kDest, "198.18.1.10", kProtocolIcmp, IcmpMessage(kEchoReply, 0, kId, kSeq, Bytes(32, ' ')), 2),
                EchoOutcome{kIpSuccess, Ip(kDest), 32}},
        RawCase{"ReplyWithLinkPadding", Padded(ReplyDatagram(kDest, kId, kSeq, 4), 14),
                EchoOutcome{kIpSuccess, Ip(kDest), 4}},
        RawCase{"ReplyFromAnotherHost", ReplyDatagram("198.18.1.21", kId, kSeq), std::nullopt},
        RawCase{"ReplyToAnotherIdentifier", ReplyDatagram(kDest, kId + 1, kSeq), std::nullopt},
        RawCase{"ReplyToAnotherSequence", ReplyDatagram(kDest, kId, kSeq + 1), std::nullopt},
        RawCase{"ReplyWithBadChecksum", WithBadChecksum(ReplyDatagram(kDest, kId, kSeq)), std::nullopt},
        RawCase{"ReplyCutShort", Truncated(ReplyDatagram(kDest, kId, kSeq), 30), std::nullopt},
        RawCase{"NotIpv4", WithVersion(ReplyDatagram(kDest, kId, kSeq), 6), std::nullopt},
        RawCase{"NotIcmp", IpDatagram(kDest, "198.18.1.10", 17, IcmpMessage(kEchoReply, 0, kId, kSeq, {})), std::nullopt},
        // Our own request, seen when the destination is this machine.
        RawCase{"OurOwnRequest", IpDatagram(kDest, kDest, kProtocolIcmp, OurRequest()), std::nullopt},
        RawCase{"HostUnreachableFromRouter", ErrorDatagram("198.18.1.1", kDestinationUnreachable, 1, kDest, OurRequest()),
                EchoOutcome{kIpDestHostUnreachable, Ip("198.18.1.1"), 0}},
        RawCase{"TtlExceededWithFullQuote",
                ErrorDatagram("198.18.3.1", kTimeExceeded, 0, kDest, OurRequest(), OurRequest().size()),
                EchoOutcome{kIpTtlExpiredTransit, Ip("198.18.3.1"), 0}},
        RawCase{"ErrorAboutAnotherRequest", ErrorDatagram("198.18.1.1", kDestinationUnreachable, 1, kDest, OtherRequest()),
                std::nullopt},
        RawCase{"ErrorAboutAnotherDestination",
                ErrorDatagram("198.18.1.1", kDestinationUnreachable, 1, "198.18.1.21", OurRequest()), std::nullopt},
        RawCase{"ErrorQuotingTooLittle", ErrorDatagram("198.18.1.1", kDestinationUnreachable, 1, kDest, OurRequest(), 4),
                std::nullopt},
        // An error about an echo reply (not our request) with our numbers.
        RawCase{"ErrorQuotingAReply",
                ErrorDatagram("198.18.1.1", kDestinationUnreachable, 1, kDest, IcmpMessage(kEchoReply, 0, kId, kSeq, {})),
                std::nullopt},
        RawCase{"RedirectIsNoAnswer", ErrorDatagram("198.18.1.1", 5, 1, kDest, OurRequest()), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- datagram socket matching -------------------------------------------------

struct PingCase {
  const char* name;
  Bytes message;
  const char* sender;
  bool matches;
};

class PingSocketMatchTest : public testing::TestWithParam<PingCase> {};

TEST_P(PingSocketMatchTest, MatchesReplyWithOurSequenceFromDestination) {
  // Only the ICMP message is passed, with the sender separate and no identifier, since the kernel
  // rewrites it on these sockets.
  const auto outcome = MatchPingSocketMessage(GetParam().message, Ip(GetParam().sender), Ip(kDest), kSeq);
  ASSERT_EQ(outcome.has_value(), GetParam().matches);
  if (!outcome) return;
  EXPECT_EQ(outcome->status, kIpSuccess);
  EXPECT_EQ(outcome->responder, Ip(kDest));
  // The data size is whatever follows the header, 32 or 0 in these rows.
  EXPECT_EQ(outcome->dataSize, GetParam().message.size() - kHeaderSize);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, PingSocketMatchTest,
    testing::Values(
        // The kernel rewrites the identifier of a datagram socket: any goes.
        PingCase{"Reply", IcmpMessage(kEchoReply, 0, 0x0999, kSeq, Bytes(32, ' ')), kDest, true},
        PingCase{"EmptyReply", IcmpMessage(kEchoReply, 0, 1, kSeq, {}), kDest, true},
        PingCase{"OtherSequence", IcmpMessage(kEchoReply, 0, 1, kSeq + 1, Bytes(32, ' ')), kDest, false},
        PingCase{"OtherSender", IcmpMessage(kEchoReply, 0, 1, kSeq, Bytes(32, ' ')), "198.18.1.21", false},
        PingCase{"NotAReply", IcmpMessage(kEchoRequest, 0, 1, kSeq, Bytes(32, ' ')), kDest, false},
        PingCase{"Short", Bytes{kEchoReply, 0, 0, 0, 0, 1}, kDest, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuotesPingRequest, RecognisesOurRequestOnly) {
  // The header alone is enough to recognise the request, and one byte less is not. An echo reply
  // with the same numbers is also rejected.
  EXPECT_TRUE(QuotesPingRequest(OurRequest(), kSeq));
  EXPECT_TRUE(QuotesPingRequest(Truncated(OurRequest(), kHeaderSize), kSeq));
  EXPECT_FALSE(QuotesPingRequest(OurRequest(), kSeq + 1));
  EXPECT_FALSE(QuotesPingRequest(Truncated(OurRequest(), kHeaderSize - 1), kSeq));
  EXPECT_FALSE(QuotesPingRequest(IcmpMessage(kEchoReply, 0, kId, kSeq, {}), kSeq));
}

// --- statuses -------------------------------------------------------------------

struct StatusCase {
  const char* name;
  uint8_t type;
  uint8_t code;
  uint32_t status;
};

class IcmpErrorStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(IcmpErrorStatusTest, GivesTheEchoReplyStatus) {
  EXPECT_EQ(IcmpErrorStatus(GetParam().type, GetParam().code), GetParam().status);
}

// Type 3 codes map to the closest unreachable status: codes 6, 9 and 10 fold into net or host,
// code 4 becomes packet too big, and any unknown type falls back to general failure.
INSTANTIATE_TEST_SUITE_P(
    Errors, IcmpErrorStatusTest,
    testing::Values(StatusCase{"NetUnreachable", 3, 0, kIpDestNetUnreachable},
                    StatusCase{"HostUnreachable", 3, 1, kIpDestHostUnreachable},
                    StatusCase{"ProtocolUnreachable", 3, 2, kIpDestProtUnreachable},
                    StatusCase{"PortUnreachable", 3, 3, kIpDestPortUnreachable},
                    StatusCase{"FragmentationNeeded", 3, 4, kIpPacketTooBig},
                    StatusCase{"SourceRouteFailed", 3, 5, kIpBadRoute},
                    StatusCase{"NetUnknown", 3, 6, kIpDestNetUnreachable},
                    StatusCase{"HostUnknown", 3, 7, kIpDestHostUnreachable},
                    StatusCase{"NetProhibited", 3, 9, kIpDestNetUnreachable},
                    StatusCase{"HostProhibited", 3, 10, kIpDestHostUnreachable},
                    StatusCase{"CommunicationProhibited", 3, 13, kIpDestHostUnreachable},
                    StatusCase{"TtlExceededInTransit", 11, 0, kIpTtlExpiredTransit},
                    StatusCase{"ReassemblyTimeExceeded", 11, 1, kIpTtlExpiredReassembly},
                    StatusCase{"ParameterProblem", 12, 0, kIpParameterProblem},
                    StatusCase{"SourceQuench", 4, 0, kIpSourceQuench},
                    StatusCase{"UnknownType", 40, 0, kIpGeneralFailure}),
    [](const auto& info) { return std::string(info.param.name); });

// Errno values from a refused send map to the same statuses, and anything unlisted such as EPERM
// becomes general failure.
TEST(LocalErrorStatus, RefusedSendsGiveUnreachableOrFailure) {
  EXPECT_EQ(LocalErrorStatus(ENETUNREACH), kIpDestNetUnreachable);
  EXPECT_EQ(LocalErrorStatus(EHOSTUNREACH), kIpDestHostUnreachable);
  EXPECT_EQ(LocalErrorStatus(EMSGSIZE), kIpPacketTooBig);
  EXPECT_EQ(LocalErrorStatus(EPERM), kIpGeneralFailure);
}

}  // namespace
}  // namespace platform::icmp
