// The rtnetlink requests against bytes written by hand from the kernel's
// layouts, the framing of the kernel's datagrams, and how one exchange
// reads its answers: without a socket or privileges.
#include "platform/wire/rtnetlink_messages.h"

#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/platform/netlink_bytes.h"
#include "tests/platform/row_printing.h"

namespace platform::rtnl {
namespace {

// Lets the RequestCase, SplitCase and ExchangeCase rows print as their names.
PRINT_TABLE_ROWS_BY_NAME()

using netlinkbytes::Attr;
using netlinkbytes::Hex;
using netlinkbytes::Msg;
using netlinkbytes::U32;
using netlinkbytes::operator+;

uint32_t IpOf(const char* text) { return ::inet_addr(text); }

// expected is hex text read by Hex, which ignores spaces, so the groups in the cases only mark
// field boundaries.
struct RequestCase {
  const char* name;
  Bytes built;
  const char* expected;  // nlmsghdr | family header | attributes
};

class RequestBytes : public testing::TestWithParam<RequestCase> {};

// Byte-for-byte comparison. In the first case, the length 0x30 is 48 = 16 header + 12 ndmsg + 8
// for NDA_DST + 12 for NDA_LLADDR, whose own length 0x0a (4 + 6) is padded to 12. The flags 0x0505
// are 0x001 + 0x004 + 0x100 + 0x400. The create-only flags 0x0605 swap REPLACE for EXCL. ifindex
// 70000 = 0x11170 is written 70 11 01 00.
TEST_P(RequestBytes, AreTheKernelsLayout) { EXPECT_EQ(GetParam().built, Hex(GetParam().expected)); }

// Flags: REQUEST 0x001, ACK 0x004, REPLACE 0x100, EXCL 0x200, CREATE 0x400,
// DUMP 0x300.
// NUD_PERMANENT 0x80. 198.18.1.20 = c6 12 01 14.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestBytes,
    testing::Values(
        RequestCase{"PermanentEntryWithMac",
                    AddPermanentNeighbourRequest(3, IpOf("198.18.1.20"), Hex("001b210a0b0c")),
                    "30000000 1c00 0505 00000000 00000000"  // 48 bytes, RTM_NEWNEIGH, REQUEST|ACK|REPLACE|CREATE
                    "02 00 0000 03000000 8000 00 00"        // AF_INET, ifindex 3, NUD_PERMANENT
                    "0800 0100 c6120114"                    // NDA_DST
                    "0a00 0200 001b210a0b0c 0000"},         // NDA_LLADDR, padded
        RequestCase{"PermanentEntryOnlyWhereThereIsNone",
                    AddPermanentNeighbourRequest(3, IpOf("198.18.1.20"), Hex("001b210a0b0c"),
                                                 NeighbourWrite::kCreateOnly),
                    "30000000 1c00 0506 00000000 00000000"  // REQUEST|ACK|EXCL|CREATE
                    "02 00 0000 03000000 8000 00 00"
                    "0800 0100 c6120114"
                    "0a00 0200 001b210a0b0c 0000"},
        RequestCase{"PermanentEntryWithoutMac", AddPermanentNeighbourRequest(70000, IpOf("198.18.1.30"), {}),
                    "24000000 1c00 0505 00000000 00000000"
                    "02 00 0000 70110100 8000 00 00"  // ifindex 70000
                    "0800 0100 c612011e"},
        RequestCase{"DeleteEntry", DeleteNeighbourRequest(4, IpOf("198.18.1.20")),
                    "24000000 1d00 0500 00000000 00000000"  // RTM_DELNEIGH, REQUEST|ACK
                    "02 00 0000 04000000 0000 00 00"
                    "0800 0100 c6120114"},
        RequestCase{"QueryOneEntry", NeighbourQuery(9, IpOf("198.19.2.7")),
                    "24000000 1e00 0100 00000000 00000000"  // RTM_GETNEIGH, REQUEST: one answer, no dump
                    "02 00 0000 09000000 0000 00 00"        // state, flags, type 0 as the kernel demands
                    "0800 0100 c6130207"},
        RequestCase{"RouteKernelChoosesSource", RouteQuery(IpOf("198.18.1.20"), 0),
                    "24000000 1a00 0100 00000000 00000000"  // RTM_GETROUTE, REQUEST
                    "02 20 00 00 00 00 00 00 00000000"      // AF_INET, dst_len 32, src_len 0
                    "0800 0100 c6120114"},                  // RTA_DST
        RequestCase{"RouteFromOwnAddress", RouteQuery(IpOf("198.19.2.7"), IpOf("198.18.1.10")),
                    "2c000000 1a00 0100 00000000 00000000"
                    "02 20 20 00 00 00 00 00 00000000"  // src_len 32
                    "0800 0100 c6130207"
                    "0800 0200 c612010a"},  // RTA_SRC
        RequestCase{"NeighbourDump", NeighbourDumpRequest(),
                    "1c000000 1e00 0103 00000000 00000000"  // RTM_GETNEIGH, REQUEST|DUMP
                    "02 00 0000 00000000 0000 00 00"},
        RequestCase{"RouteDump", RouteDumpRequest(),
                    "1c000000 1a00 0103 00000000 00000000"
                    "02 00 00 00 00 00 00 00 00000000"},
        RequestCase{"LinkDump", LinkDumpRequest(),
                    "20000000 1200 0103 00000000 00000000"  // RTM_GETLINK
                    "00 00 0000 00000000 00000000 00000000"},  // AF_UNSPEC: every link
        RequestCase{"AddressDump", AddressDumpRequest(),
                    "18000000 1600 0103 00000000 00000000"  // RTM_GETADDR
                    "02 00 00 00 00000000"},
        RequestCase{"NeighbourTableDump", NeighbourTableDumpRequest(),
                    "14000000 4200 0103 00000000 00000000"  // RTM_GETNEIGHTBL
                    "02 00 0000"}),
    [](const auto& info) { return std::string(info.param.name); });

// A 40-byte address is cut to 32. Then 16 + 12 + 8 + 36 = 72, and the NDA_LLADDR header starts at
// offset 16 + 12 + 8 = 36 with length 0x24 = 36.
TEST(RequestBytes, LongHardwareAddressIsCutToTheKernelsLongest) {
  const Bytes request = AddPermanentNeighbourRequest(3, IpOf("198.18.1.20"), Bytes(40, 0xAB));
  // 16 + 12 + 8 + (4 + 32): MAX_ADDR_LEN bytes of address.
  ASSERT_EQ(request.size(), 72u);
  EXPECT_EQ(Bytes(request.begin() + 36, request.begin() + 40), Hex("2400 0200"));
}

// The sequence sits at bytes 8 to 11, little-endian, so 0x01020304 becomes 04 03 02 01; a buffer
// too short to hold that field is left as it was.
TEST(SetSequence, WritesTheHeadersSequenceField) {
  Bytes request = NeighbourDumpRequest();
  SetSequence(request, 0x01020304);
  EXPECT_EQ(Bytes(request.begin() + 8, request.begin() + 12), Hex("04030201"));
  Bytes tooShort = Hex("0102");
  SetSequence(tooShort, 7);
  EXPECT_EQ(tooShort, Hex("0102"));
}

// types and payloadSizes describe the messages SplitDatagram returns, in order; malformed is the
// flag it sets through its out-parameter.
struct SplitCase {
  const char* name;
  Bytes datagram;
  std::vector<uint16_t> types;  // of the messages read
  std::vector<size_t> payloadSizes;
  bool malformed;
};

class Split : public testing::TestWithParam<SplitCase> {};

// The pointer checks require each payload to point into c.datagram, not into a copy, so a datagram
// must outlive the messages split from it.
TEST_P(Split, ReadsOnlyWhatFits) {
  const SplitCase& c = GetParam();
  bool malformed = false;
  const std::vector<Message> messages = SplitDatagram(c.datagram, &malformed);
  std::vector<uint16_t> types;
  std::vector<size_t> sizes;
  for (const Message& m : messages) {
    types.push_back(m.type);
    sizes.push_back(m.payload.size());
    // Every payload lies inside the datagram.
    EXPECT_GE(m.payload.data(), c.datagram.data());
    EXPECT_LE(m.payload.data() + m.payload.size(), c.datagram.data() + c.datagram.size());
  }
  EXPECT_EQ(types, c.types);
  EXPECT_EQ(sizes, c.payloadSizes);
  EXPECT_EQ(malformed, c.malformed);
}

// TwoMessages gives bodies of 8 bytes (two U32) and 4 bytes. In the malformed cases, reading stops
// at the first bad header but keeps what came before. A 12-byte datagram cannot hold a 16-byte
// header. A length of 8 is below the header. A second header claims 0x40 = 64 bytes where 20
// remain. Two bytes trail a whole message. An unpadded last message is not malformed: its length
// 0x15 = 16 + 5 is taken as given, not rounded up to 24.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, Split,
    testing::Values(
        SplitCase{"TwoMessages", Msg(RTM_NEWNEIGH, NLM_F_MULTI, 1, U32(1) + U32(2)) + Msg(NLMSG_DONE, NLM_F_MULTI, 1, U32(0)),
                  {RTM_NEWNEIGH, NLMSG_DONE}, {8, 4}, false},
        SplitCase{"Empty", {}, {}, {}, false},
        SplitCase{"ShorterThanItsHeader", Hex("0c000000 1400 0000 01000000"), {}, {}, true},
        SplitCase{"LengthBelowTheHeader", Hex("08000000 1400 0000 01000000 00000000"), {}, {}, true},
        SplitCase{"LengthPastTheEnd",
                  Msg(RTM_NEWNEIGH, 0, 1, U32(1)) + Hex("40000000 1400 0000 01000000 00000000 01020304"),
                  {RTM_NEWNEIGH}, {4}, true},
        SplitCase{"TrailingBytes", Msg(RTM_NEWNEIGH, 0, 1, U32(1)) + Hex("0102"), {RTM_NEWNEIGH}, {4}, true},
        // The last message's padding may be missing: its own length counts.
        SplitCase{"UnpaddedLastMessage", Hex("15000000 1400 0000 01000000 00000000 0102030405"), {RTM_NEWADDR}, {5},
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// The sequence the reader under test waits for; kSequence - 1 in the cases stands for an exchange
// given up earlier.
constexpr uint32_t kSequence = 7;

// The body holds only the 4-byte error number; 0 is the kernel's acknowledgement, a negative value
// its refusal.
Bytes Error(uint32_t sequence, int error) { return Msg(NLMSG_ERROR, 0, sequence, U32(static_cast<uint32_t>(error))); }
// A dump's end message, carrying its error number and NLM_F_MULTI unless told otherwise.
Bytes Done(uint32_t sequence, int error = 0, uint16_t flags = NLM_F_MULTI) {
  return Msg(NLMSG_DONE, flags, sequence, U32(static_cast<uint32_t>(error)));
}
// A neighbour answer: NLM_F_MULTI as part of a dump, or flags 0 as the single answer to a query.
Bytes Entry(uint32_t sequence, uint16_t flags = NLM_F_MULTI) {
  return Msg(RTM_NEWNEIGH, flags, sequence, netlinkbytes::NdMsg(2, 2, 0x02));
}

// answers counts the messages handed to the callback; the other three fields are compared with the
// reader's accessors once every datagram has been read.
struct ExchangeCase {
  const char* name;
  std::vector<Bytes> datagrams;
  int answers;   // messages handed over
  bool finished;
  int error;
  bool refusedByKernel;
};

class Exchange : public testing::TestWithParam<ExchangeCase> {};

// Every datagram of a case goes to one reader in order, so state such as finished carries from
// datagram to datagram; the callback must only ever see kSequence.
TEST_P(Exchange, EndsAtItsOwnClosingAnswer) {
  const ExchangeCase& c = GetParam();
  AnswerReader reader(kSequence);
  int answers = 0;
  for (const Bytes& datagram : c.datagrams) {
    reader.Read(datagram, [&](const Message& m) {
      EXPECT_EQ(m.sequence, kSequence);
      ++answers;
    });
  }
  EXPECT_EQ(answers, c.answers);
  EXPECT_EQ(reader.finished(), c.finished);
  EXPECT_EQ(reader.error(), c.error);
  EXPECT_EQ(reader.refusedByKernel(), c.refusedByKernel);
}

// Neither an acknowledgement nor a DONE is handed over: two entries and a DONE count 2. Stale
// answers of sequence 6, even an -EPERM, change nothing until Error(7, 0) ends the exchange. After
// that end, later answers are ignored. A DONE carrying -EMSGSIZE counts as a kernel refusal.
// NLM_F_DUMP_INTR gives kDumpInterrupted without one. A 2-byte error body, or a positive error,
// gives -EBADMSG. An empty DONE body ends cleanly. A header claiming 0xff bytes gives -EBADMSG
// after the entry before it.
INSTANTIATE_TEST_SUITE_P(
    Answers, Exchange,
    testing::Values(
        ExchangeCase{"Acknowledged", {Error(kSequence, 0)}, 0, true, 0, false},
        ExchangeCase{"Refused", {Error(kSequence, -EPERM)}, 0, true, -EPERM, true},
        ExchangeCase{"NoSuchEntry", {Error(kSequence, -ENOENT)}, 0, true, -ENOENT, true},
        ExchangeCase{"QueryAnswer", {Entry(kSequence, 0)}, 1, true, 0, false},
        ExchangeCase{"DumpInOneDatagram", {Entry(kSequence) + Entry(kSequence) + Done(kSequence)}, 2, true, 0, false},
        ExchangeCase{"DumpOverDatagrams", {Entry(kSequence) + Entry(kSequence), Entry(kSequence), Done(kSequence)}, 3,
                     true, 0, false},
        ExchangeCase{"DumpNotYetDone", {Entry(kSequence) + Entry(kSequence)}, 2, false, 0, false},
        // Answers to an exchange given up earlier are skipped, its closing
        // acknowledgement and error among them.
        ExchangeCase{"StaleAnswersSkipped",
                     {Entry(kSequence - 1) + Done(kSequence - 1), Error(kSequence - 1, -EPERM) + Error(kSequence, 0)}, 0,
                     true, 0, false},
        ExchangeCase{"NothingAfterTheEnd", {Error(kSequence, 0) + Entry(kSequence, 0), Error(kSequence, -EPERM)}, 0, true,
                     0, false},
        ExchangeCase{"DumpCutShort", {Entry(kSequence) + Done(kSequence, -EMSGSIZE)}, 1, true, -EMSGSIZE, true},
        ExchangeCase{"DumpInterrupted",
                     {Entry(kSequence) + Msg(RTM_NEWNEIGH, NLM_F_MULTI | NLM_F_DUMP_INTR, kSequence,
                                             netlinkbytes::NdMsg(2, 2, 0x02)),
                      Done(kSequence, 0, NLM_F_MULTI | NLM_F_DUMP_INTR)},
                     2, true, kDumpInterrupted, false},
        ExchangeCase{"NoopSkipped", {Msg(NLMSG_NOOP, 0, kSequence, {}) + Error(kSequence, 0)}, 0, true, 0, false},
        ExchangeCase{"ErrorWithoutItsNumber", {Msg(NLMSG_ERROR, 0, kSequence, Hex("ffff"))}, 0, true, -EBADMSG, false},
        ExchangeCase{"PositiveErrorIsNoAnswer", {Error(kSequence, 5)}, 0, true, -EBADMSG, false},
        ExchangeCase{"DoneWithoutItsNumber", {Entry(kSequence) + Msg(NLMSG_DONE, NLM_F_MULTI, kSequence, {})}, 1, true, 0,
                     false},
        ExchangeCase{"MalformedDatagram", {Entry(kSequence) + Hex("ff000000 1400 0000 07000000")}, 1, true, -EBADMSG,
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::rtnl
