// ARP frame building and reading (RFC 826) and which reply answers our
// request: values in, values out, no sockets.
#include "platform/wire/arp_packet.h"
#include "tests/platform/row_printing.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>

#include <string>
#include <vector>

namespace platform {
namespace {

PRINT_TABLE_ROWS_BY_NAME()

uint32_t ip(const char* text) {
  in_addr a{};
  EXPECT_EQ(inet_pton(AF_INET, text, &a), 1) << text;
  return a.s_addr;
}

constexpr MacAddress kScannerMac{0x00, 0x1B, 0x21, 0x01, 0x00, 0x0A};
constexpr MacAddress kAlphaMac{0x00, 0x25, 0x9E, 0x01, 0x00, 0x20};

// Who-has 198.18.1.20, tell 198.18.1.10, from 00:1b:21:01:00:0a, as any
// Linux host puts it on the wire (Ethernet broadcast, target MAC zero).
const std::vector<uint8_t> kGoldenRequest = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // Ethernet destination: broadcast
    0x00, 0x1B, 0x21, 0x01, 0x00, 0x0A,  // Ethernet source
    0x08, 0x06,                          // EtherType ARP
    0x00, 0x01,                          // ar$hrd Ethernet
    0x08, 0x00,                          // ar$pro IPv4
    0x06, 0x04,                          // ar$hln, ar$pln
    0x00, 0x01,                          // ar$op request
    0x00, 0x1B, 0x21, 0x01, 0x00, 0x0A,  // ar$sha
    198,  18,   1,    10,                // ar$spa
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // ar$tha unused in a request
    198,  18,   1,    20,                // ar$tpa
};

// 198.18.1.20 is-at 00:25:9e:01:00:20, answering the request above, padded
// with zeros to the 60-byte Ethernet minimum as a real driver delivers it.
std::vector<uint8_t> goldenReply() {
  std::vector<uint8_t> f = {
      0x00, 0x1B, 0x21, 0x01, 0x00, 0x0A,  // Ethernet destination: the asker
      0x00, 0x25, 0x9E, 0x01, 0x00, 0x20,  // Ethernet source
      0x08, 0x06, 0x00, 0x01, 0x08, 0x00, 0x06, 0x04,
      0x00, 0x02,                          // ar$op reply
      0x00, 0x25, 0x9E, 0x01, 0x00, 0x20,  // ar$sha: the answer
      198,  18,   1,    20,                // ar$spa
      0x00, 0x1B, 0x21, 0x01, 0x00, 0x0A,  // ar$tha
      198,  18,   1,    10,                // ar$tpa
  };
  f.resize(60, 0x00);
  return f;
}

TEST(ArpPacket, RequestMatchesGoldenFrame) {
  ArpFrameBytes bytes = MarshalArpRequest(kScannerMac, ip("198.18.1.10"), ip("198.18.1.20"));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), kGoldenRequest);
}

TEST(ArpPacket, ReadsGoldenReplyWithPadding) {
  std::vector<uint8_t> reply = goldenReply();
  std::optional<ArpFrame> f = UnmarshalArpFrame(reply);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->operation, kArpOpReply);
  EXPECT_EQ(f->senderMac, kAlphaMac);
  EXPECT_EQ(f->senderIp, ip("198.18.1.20"));
  EXPECT_EQ(f->targetMac, kScannerMac);
  EXPECT_EQ(f->targetIp, ip("198.18.1.10"));
  EXPECT_EQ(f->source, kAlphaMac);
  EXPECT_EQ(f->destination, kScannerMac);
  const std::optional<ArpFrame> request = UnmarshalArpFrame(kGoldenRequest);
  ASSERT_TRUE(request.has_value());
  EXPECT_TRUE(AnswersRequest(*request, 2, ReceivedArp{*f, 2, PACKET_HOST}));
}

TEST(ArpPacket, WrittenFrameReadsBackFieldForField) {
  ArpFrame in;
  in.destination = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  in.source = {0x02, 0x66, 0x77, 0x88, 0x99, 0xAA};
  in.operation = kArpOpReply;
  in.senderMac = {0x02, 0x01, 0x02, 0x03, 0x04, 0x05};
  in.senderIp = ip("198.19.255.254");
  in.targetMac = {0x02, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E};
  in.targetIp = ip("198.18.0.1");
  ArpFrameBytes bytes = MarshalArpFrame(in);
  std::optional<ArpFrame> out = UnmarshalArpFrame(bytes);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->destination, in.destination);
  EXPECT_EQ(out->source, in.source);
  EXPECT_EQ(out->operation, in.operation);
  EXPECT_EQ(out->senderMac, in.senderMac);
  EXPECT_EQ(out->senderIp, in.senderIp);
  EXPECT_EQ(out->targetMac, in.targetMac);
  EXPECT_EQ(out->targetIp, in.targetIp);
}

// Frames that are not ARP for Ethernet and IPv4 are not read at all.
struct RejectCase {
  const char* name;
  size_t offset;  // byte of the golden reply to change
  uint8_t value;
};

class ArpPacketRejects : public testing::TestWithParam<RejectCase> {};

TEST_P(ArpPacketRejects, Frame) {
  std::vector<uint8_t> frame = goldenReply();
  frame[GetParam().offset] = GetParam().value;
  EXPECT_FALSE(UnmarshalArpFrame(frame).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ArpPacketRejects,
    testing::Values(RejectCase{"EtherTypeIpv4", 13, 0x00},        // 0x0800
                    RejectCase{"EtherTypeRarp", 13, 0x35},        // 0x8035
                    RejectCase{"HardwareTokenRing", 15, 0x06},    // ar$hrd 6
                    RejectCase{"ProtocolIpv6", 16, 0x86},         // ar$pro 0x86DD-like
                    RejectCase{"HardwareLenEight", 18, 8},
                    RejectCase{"ProtocolLenSixteen", 19, 16}),
    [](const testing::TestParamInfo<RejectCase>& i) { return std::string(i.param.name); });

TEST(ArpPacket, ShortFramesAreNotRead) {
  std::vector<uint8_t> frame = goldenReply();
  for (size_t len : {size_t{0}, size_t{14}, kArpFrameLen - 1}) {
    frame.resize(len);
    EXPECT_FALSE(UnmarshalArpFrame(frame).has_value()) << len << " bytes";
  }
}

// Which frame answers our who-has for 198.18.1.20, asked from 198.18.1.10
// and kScannerMac on interface 2: each row changes one thing of the reply
// the asked host sends.
struct AnswerCase {
  const char* name;
  void (*change)(ReceivedArp& reply);
  bool answers;
};

class ArpReplyMatching : public testing::TestWithParam<AnswerCase> {};

TEST_P(ArpReplyMatching, AnswersOnlyWhatWeAskedAddressedToUs) {
  const ArpFrame request = WhoHas(kScannerMac, ip("198.18.1.10"), ip("198.18.1.20"));
  ReceivedArp reply;
  reply.frame.destination = kScannerMac;
  reply.frame.source = kAlphaMac;
  reply.frame.operation = kArpOpReply;
  reply.frame.senderMac = kAlphaMac;
  reply.frame.senderIp = ip("198.18.1.20");
  reply.frame.targetMac = kScannerMac;
  reply.frame.targetIp = ip("198.18.1.10");
  reply.interfaceIndex = 2;
  reply.packetType = PACKET_HOST;
  GetParam().change(reply);
  EXPECT_EQ(AnswersRequest(request, 2, reply), GetParam().answers);
}

constexpr MacAddress kStationMac{0x02, 0x4C, 0x54, 0x01, 0x00, 0x66};

void SetSender(ReceivedArp& r, const MacAddress& mac) {
  r.frame.senderMac = mac;
  r.frame.source = mac;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ArpReplyMatching,
    testing::Values(
        AnswerCase{"TheAskedHostsReply", [](ReceivedArp&) {}, true},
        AnswerCase{"ALocallyAdministeredMac", [](ReceivedArp& r) { SetSender(r, {0x02, 0, 0, 0, 0, 1}); }, true},
        // What it is.
        AnswerCase{"ARequest", [](ReceivedArp& r) { r.frame.operation = kArpOpRequest; }, false},
        AnswerCase{"FromAnotherAddress", [](ReceivedArp& r) { r.frame.senderIp = ip("198.18.1.21"); }, false},
        // To whom it went.
        AnswerCase{"ABroadcastFrame", [](ReceivedArp& r) { r.packetType = PACKET_BROADCAST; }, false},
        AnswerCase{"AMulticastFrame", [](ReceivedArp& r) { r.packetType = PACKET_MULTICAST; }, false},
        AnswerCase{"AFrameForAnotherStation", [](ReceivedArp& r) { r.packetType = PACKET_OTHERHOST; }, false},
        AnswerCase{"OurOwnOutgoingFrame", [](ReceivedArp& r) { r.packetType = PACKET_OUTGOING; }, false},
        AnswerCase{"OnAnotherInterface", [](ReceivedArp& r) { r.interfaceIndex = 3; }, false},
        // Whose request it answers.
        AnswerCase{"ToAnotherProtocolAddress", [](ReceivedArp& r) { r.frame.targetIp = ip("198.18.1.11"); }, false},
        AnswerCase{"ToAnotherHardwareAddress", [](ReceivedArp& r) { r.frame.targetMac = kStationMac; }, false},
        AnswerCase{"ToAZeroHardwareAddress", [](ReceivedArp& r) { r.frame.targetMac = MacAddress{}; }, false},
        AnswerCase{"AGratuitousReply",
                   [](ReceivedArp& r) {
                     r.frame.targetIp = r.frame.senderIp;
                     r.frame.targetMac.fill(0xFF);
                   },
                   false},
        // Who sent it.
        AnswerCase{"EthernetSourceIsAnotherStation", [](ReceivedArp& r) { r.frame.source = kStationMac; }, false},
        AnswerCase{"SenderMacIsAnotherThanItsSource", [](ReceivedArp& r) { r.frame.senderMac = kStationMac; }, false},
        AnswerCase{"SenderMacIsOurOwn", [](ReceivedArp& r) { SetSender(r, kScannerMac); }, false},
        AnswerCase{"SenderMacIsZero", [](ReceivedArp& r) { SetSender(r, MacAddress{}); }, false},
        AnswerCase{"SenderMacIsBroadcast", [](ReceivedArp& r) { SetSender(r, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}); },
                   false},
        AnswerCase{"SenderMacIsMulticast", [](ReceivedArp& r) { SetSender(r, {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}); },
                   false}),
    [](const testing::TestParamInfo<AnswerCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace platform
