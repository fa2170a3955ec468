// The records between the programs and the network helper: exact bytes,
// round trips, the records the reader refuses and the rules that need no
// system state.
#include "platform/wire/net_helper_wire.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/platform/row_printing.h"

namespace platform::helper {
namespace {

// Exercises the records without any sockets or system state. Requests are built by small helpers
// and turned into bytes by WriteRequest; some tests compare those bytes one by one, and others
// read them back with ReadRequest, or spoil one byte or the length and expect a refusal. Answers
// follow the same path through WriteAnswer and ReadAnswer. RecordId is checked on records the
// reader refuses. CheckRequest's value rules are tested last, on requests that never became bytes.
PRINT_TABLE_ROWS_BY_NAME()

uint32_t Ip(const char* text) { return inet_addr(text); }

Request Arp(const char* target, const char* source = "0.0.0.0", uint32_t id = 7) {
  return {id, ArpRequest{Ip(target), Ip(source)}};
}
// The payload is `payload` space bytes; the timeout is passed through unchanged, so out-of-range
// waits can be built for CheckRequest.
Request Echo(const char* target, uint32_t timeoutMs, size_t payload, uint32_t id = 7) {
  return {id, EchoRequest{Ip(target), timeoutMs, std::vector<uint8_t>(payload, ' ')}};
}
Request Flush(uint32_t index) { return {7, FlushRequest{index}}; }
Request Add(const char* address, MacAddress mac) { return {7, AddPermanentRequest{Ip(address), mac}}; }

// First byte 0x02 has the locally administered bit set and the group bit clear, so CheckRequest
// accepts it; compare 0x03 below, which is refused.
const MacAddress kMac{0x02, 0x4C, 0x54, 0x01, 0x00, 0x77};

TEST(NetHelperWire, ArpRequestBytes) {
  // The header is 12 bytes: magic, then version, op and id little-endian; the addresses that
  // follow stay in network order, making 20 bytes in all.
  const std::vector<uint8_t> expected = {
      'L', 'T', 'N', 'H',      // magic
      2, 0,                    // version
      1, 0,                    // op: ARP
      0x2A, 0, 0, 0,           // id 42
      198, 18, 1, 20,          // target, as on the wire
      198, 18, 1, 10};         // source
  EXPECT_EQ(WriteRequest(Arp("198.18.1.20", "198.18.1.10", 42)), expected);
}

TEST(NetHelperWire, AnswerBytes) {
  Answer answer;
  answer.id = 0x01020304;
  answer.op = Op::kArp;
  answer.result = Result::kOk;
  answer.hardwareLength = 6;
  answer.hardware = {0x00, 0x1B, 0x21, 0x01, 0x00, 0x0A};
  const auto bytes = WriteAnswer(answer);
  // The answer header is the request header plus four bytes that start with the result byte (kOk
  // writes 0 at byte 12); id 0x01020304 appears as 4, 3, 2, 1.
  const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 16);
  EXPECT_EQ(head, (std::vector<uint8_t>{'L', 'T', 'N', 'H', 2, 0, 1, 0, 4, 3, 2, 1, 0, 0, 0, 0}));
  // The hardware length sits at byte 30 and the six hardware bytes run from 32 through 37.
  EXPECT_EQ(bytes[30], 6);
  EXPECT_EQ(bytes[32], 0x00);
  EXPECT_EQ(bytes[37], 0x0A);
}

struct RoundTripCase {
  const char* name;
  Request request;
  // The size the written record must have, one of the k...RequestSize constants.
  size_t size;
};

class RequestRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RequestRoundTrip, ReadsBackWhatWasWritten) {
  const std::vector<uint8_t> bytes = WriteRequest(GetParam().request);
  EXPECT_EQ(bytes.size(), GetParam().size);
  const std::optional<Request> back = ReadRequest(bytes);
  ASSERT_TRUE(back.has_value());
  // Writing the read-back request again and getting the same bytes shows the reader kept every
  // field the writer encodes, not just the id and kind checked next.
  EXPECT_EQ(WriteRequest(*back), bytes);
  EXPECT_EQ(back->id, GetParam().request.id);
  EXPECT_EQ(back->body.index(), GetParam().request.body.index());
}

// All four echo cases expect kEchoRequestSize, from no payload to kMaxEchoPayload bytes. The
// record size is the same for every payload length, and the length field tells the reader how many
// payload bytes are used.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RequestRoundTrip,
    testing::Values(RoundTripCase{"Arp", Arp("198.18.1.20"), kArpRequestSize},
                    RoundTripCase{"EchoEmpty", Echo("198.18.1.20", 1500, 0), kEchoRequestSize},
                    RoundTripCase{"EchoThirtyTwoSpaces", Echo("198.18.1.20", 1500, 32), kEchoRequestSize},
                    RoundTripCase{"EchoLongestPayload", Echo("198.18.1.20", 0, kMaxEchoPayload), kEchoRequestSize},
                    RoundTripCase{"Flush", Flush(2), kFlushRequestSize},
                    RoundTripCase{"Add", Add("198.18.1.77", {2, 0x4C, 0x54, 1, 0, 0x77}), kAddPermanentRequestSize}),
    [](const auto& info) { return std::string(info.param.name); });

// The permanent-entry record names an address and an Ethernet address, and
// nothing else: no interface can be put in it.
TEST(NetHelperWire, PermanentEntryRecordBytes) {
  // 24 bytes: a 12-byte header, 4 address bytes, 6 MAC bytes and 2 reserved zero bytes.
  const std::vector<uint8_t> expected = {
      'L', 'T', 'N', 'H', 2, 0,            // magic, version
      4, 0,                                // op: permanent entry
      7, 0, 0, 0,                          // id
      198, 18, 1, 77,                      // address, as on the wire
      0x02, 0x4C, 0x54, 0x01, 0x00, 0x77,  // MAC
      0, 0};                               // reserved
  EXPECT_EQ(WriteRequest(Add("198.18.1.77", {2, 0x4C, 0x54, 1, 0, 0x77})), expected);
  EXPECT_EQ(kAddPermanentRequestSize, 24u);
}

// A record of the first version's layout, with an interface index where the
// address now stands, is no request: its version is refused, and its size
// (32 bytes) is no kind's.
TEST(NetHelperWire, TheFirstVersionsByIndexRecordIsRefused) {
  const std::vector<uint8_t> byIndex = {
      'L', 'T', 'N', 'H', 1, 0, 4, 0, 7, 0, 0, 0,
      2, 0, 0, 0,                          // interface 2
      198, 18, 3, 99,                      // an off-link address
      6, 0, 0, 0,                          // hardware length, reserved
      0, 0, 0, 0, 0, 0, 0, 0};             // a zero MAC
  EXPECT_FALSE(ReadRequest(byIndex).has_value());
  // Only the version byte changes here, so this refusal comes from the 32-byte length alone.
  std::vector<uint8_t> asVersionTwo = byIndex;
  asVersionTwo[4] = 2;
  EXPECT_FALSE(ReadRequest(asVersionTwo).has_value());
}

// Waits below kMinEchoTimeoutMs are raised to it, including 0; 1500 is returned unchanged.
TEST(NetHelperWire, EchoWaitsHaveAFloor) {
  EXPECT_EQ(EchoWaitMs(0), kMinEchoTimeoutMs);
  EXPECT_EQ(EchoWaitMs(1), kMinEchoTimeoutMs);
  EXPECT_EQ(EchoWaitMs(kMinEchoTimeoutMs), kMinEchoTimeoutMs);
  EXPECT_EQ(EchoWaitMs(1500), 1500u);
}

TEST(NetHelperWire, EchoPayloadComesBackWhole) {
  // The payload contains a zero byte in the middle; reading it back must keep all five bytes and
  // not stop at the zero.
  Request request = Echo("198.18.1.20", 1500, 0);
  std::get<EchoRequest>(request.body).payload = {1, 2, 3, 0, 5};
  const std::optional<Request> back = ReadRequest(WriteRequest(request));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(std::get<EchoRequest>(back->body).payload, (std::vector<uint8_t>{1, 2, 3, 0, 5}));
  EXPECT_EQ(std::get<EchoRequest>(back->body).timeoutMs, 1500u);
}

// Records the reader refuses: each is a valid record with one thing wrong.
struct BadRecordCase {
  const char* name;
  Request base;
  // Changes the written bytes in place; the base request must read cleanly on its own, so each
  // refusal is caused by the spoil alone.
  std::function<void(std::vector<uint8_t>&)> spoil;
};

class RequestReader : public testing::TestWithParam<BadRecordCase> {};

TEST_P(RequestReader, RefusesTheRecord) {
  std::vector<uint8_t> bytes = WriteRequest(GetParam().base);
  // Without this check, a base that was already refused would make every spoil look effective.
  ASSERT_TRUE(ReadRequest(bytes).has_value()) << "the unspoilt record reads";
  GetParam().spoil(bytes);
  EXPECT_FALSE(ReadRequest(bytes).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, RequestReader,
    testing::Values(
        BadRecordCase{"Empty", Arp("198.18.1.20"), [](auto& b) { b.clear(); }},
        BadRecordCase{"HeaderOnly", Arp("198.18.1.20"), [](auto& b) { b.resize(kHeaderSize); }},
        BadRecordCase{"ArpOneShort", Arp("198.18.1.20"), [](auto& b) { b.pop_back(); }},
        BadRecordCase{"ArpOneLong", Arp("198.18.1.20"), [](auto& b) { b.push_back(0); }},
        BadRecordCase{"EchoOneShort", Echo("198.18.1.20", 1500, 32), [](auto& b) { b.pop_back(); }},
        BadRecordCase{"FlushOneLong", Flush(2), [](auto& b) { b.push_back(0); }},
        BadRecordCase{"AddOneShort", Add("198.18.1.77", kMac), [](auto& b) { b.pop_back(); }},
        BadRecordCase{"AddOneLong", Add("198.18.1.77", kMac), [](auto& b) { b.push_back(0); }},
        BadRecordCase{"ArpSizedAsFlush", Arp("198.18.1.20"), [](auto& b) { b.resize(kFlushRequestSize); }},
        BadRecordCase{"WrongMagic", Arp("198.18.1.20"), [](auto& b) { b[0] = 'X'; }},
        BadRecordCase{"WrongVersion", Arp("198.18.1.20"), [](auto& b) { b[4] = 3; }},
        BadRecordCase{"FirstVersion", Arp("198.18.1.20"), [](auto& b) { b[4] = 1; }},
        BadRecordCase{"HelloIsNoRequest", Arp("198.18.1.20"), [](auto& b) { b[6] = 0; }},
        BadRecordCase{"UnknownOp", Arp("198.18.1.20"), [](auto& b) { b[6] = 9; }},
        BadRecordCase{"OpHighByte", Arp("198.18.1.20"), [](auto& b) { b[7] = 1; }},
        BadRecordCase{"EchoPayloadTooLong", Echo("198.18.1.20", 1500, 0),
                      [](auto& b) {
                        // The payload length is a little-endian 16-bit field at bytes 20 and 21,
                        // after the 12-byte header, the 4-byte target and the 4-byte timeout.
                        b[20] = (kMaxEchoPayload + 1) & 0xFF;
                        b[21] = (kMaxEchoPayload + 1) >> 8;
                      }},
        BadRecordCase{"EchoReservedSet", Echo("198.18.1.20", 1500, 32), [](auto& b) { b[22] = 1; }},
        BadRecordCase{"EchoByteBeyondPayload", Echo("198.18.1.20", 1500, 32), [](auto& b) { b[24 + 32] = ' '; }},
        BadRecordCase{"AddReservedSet", Add("198.18.1.77", kMac), [](auto& b) { b[22] = 1; }},
        BadRecordCase{"AddLastReservedSet", Add("198.18.1.77", kMac), [](auto& b) { b[23] = 1; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetHelperWire, RecordIdOfAnyRecordWithAHeader) {
  std::vector<uint8_t> bytes = WriteRequest(Arp("198.18.1.20", "0.0.0.0", 0xABCD));
  // RecordId reads the id from the header without checking the magic.
  bytes[0] = 'X';  // refused, but its waiter can still be told
  EXPECT_EQ(RecordId(bytes), 0xABCDu);
  // One byte short of a header, there is no id to read, and RecordId returns 0.
  bytes.resize(kHeaderSize - 1);
  EXPECT_EQ(RecordId(bytes), 0u);
}

TEST(NetHelperWire, AnswerRoundTripAndRefusals) {
  Answer answer;
  answer.id = 99;
  answer.op = Op::kEcho;
  answer.result = Result::kOk;
  answer.address = Ip("198.18.1.20");
  answer.echoStatus = 11010;
  answer.roundTripMs = 12;
  answer.dataSize = 32;
  auto bytes = WriteAnswer(answer);
  const std::optional<Answer> back = ReadAnswer(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(WriteAnswer(*back), bytes);

  // A view one byte short of kAnswerSize must be refused even though every field it holds is
  // valid.
  EXPECT_FALSE(ReadAnswer(std::span(bytes).first(kAnswerSize - 1)).has_value());
  auto badResult = bytes;
  // Byte 12 is the result; 8 is not a value the reader accepts.
  badResult[12] = 8;
  EXPECT_FALSE(ReadAnswer(badResult).has_value());
  auto badOp = bytes;
  // Byte 6 is the op's low byte; 5 names no kind of answer.
  badOp[6] = 5;
  EXPECT_FALSE(ReadAnswer(badOp).has_value());
  auto badLength = bytes;
  // A hardware length of 9 at byte 30 is refused.
  badLength[30] = 9;
  EXPECT_FALSE(ReadAnswer(badLength).has_value());
}

// The helper's rules that need no look at the system.
struct CheckCase {
  const char* name;
  Request request;
  Result expected;
};

class RequestCheck : public testing::TestWithParam<CheckCase> {};

// CheckRequest judges only the values in a request that has already been read, so its cases are
// built directly and never written out as bytes.
TEST_P(RequestCheck, AcceptsOrRefuses) { EXPECT_EQ(CheckRequest(GetParam().request), GetParam().expected); }

// ARP targets in 0/8, broadcast, multicast and 240/4 are refused, and so is a multicast source; an
// echo wait may be 0 up to kMaxEchoTimeoutMs inclusive; flushing interface 0 is refused; a
// permanent MAC may be neither all zeros nor broadcast, nor have the group bit set.
INSTANTIATE_TEST_SUITE_P(
    Rules, RequestCheck,
    testing::Values(
        CheckCase{"ArpUnicast", Arp("198.18.1.20"), Result::kOk},
        CheckCase{"ArpWithOwnSource", Arp("198.18.1.20", "198.18.1.10"), Result::kOk},
        CheckCase{"ArpAnyAddress", Arp("0.0.0.0"), Result::kRefused},
        CheckCase{"ArpThisNetwork", Arp("0.1.2.3"), Result::kRefused},
        CheckCase{"ArpBroadcast", Arp("255.255.255.255"), Result::kRefused},
        CheckCase{"ArpMulticast", Arp("224.0.0.1"), Result::kRefused},
        CheckCase{"ArpReservedBlock", Arp("240.0.0.1"), Result::kRefused},
        CheckCase{"ArpMulticastSource", Arp("198.18.1.20", "239.1.1.1"), Result::kRefused},
        CheckCase{"EchoUnicast", Echo("198.18.3.40", 1500, 32), Result::kOk},
        CheckCase{"EchoLongestWait", Echo("198.18.3.40", kMaxEchoTimeoutMs, 32), Result::kOk},
        CheckCase{"EchoNoWait", Echo("198.18.3.40", 0, 32), Result::kOk},
        CheckCase{"EchoWaitTooLong", Echo("198.18.3.40", kMaxEchoTimeoutMs + 1, 32), Result::kRefused},
        CheckCase{"EchoBroadcast", Echo("255.255.255.255", 1500, 32), Result::kRefused},
        CheckCase{"EchoMulticast", Echo("224.0.0.1", 1500, 32), Result::kRefused},
        CheckCase{"FlushInterface", Flush(2), Result::kOk},
        CheckCase{"FlushNoInterface", Flush(0), Result::kRefused},
        CheckCase{"AddHostMac", Add("198.18.1.77", kMac), Result::kOk},
        CheckCase{"AddZeroMac", Add("198.18.1.77", {0, 0, 0, 0, 0, 0}), Result::kRefused},
        CheckCase{"AddBroadcastMac", Add("198.18.1.77", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), Result::kRefused},
        CheckCase{"AddIpv4MulticastMac", Add("198.18.1.77", {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}), Result::kRefused},
        CheckCase{"AddOtherGroupMac", Add("198.18.1.77", {0x03, 0x4C, 0x54, 0x01, 0x00, 0x77}), Result::kRefused},
        CheckCase{"AddLocallyAdministeredMac", Add("198.18.1.77", {0x02, 0, 0, 0, 0, 1}), Result::kOk},
        CheckCase{"AddBroadcastAddress", Add("255.255.255.255", kMac), Result::kRefused},
        CheckCase{"AddMulticastAddress", Add("224.0.0.22", kMac), Result::kRefused}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::helper
