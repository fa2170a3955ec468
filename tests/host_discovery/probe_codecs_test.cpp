// Byte-level rules of the queries: the request datagrams, the reply readers
// and the MacText, without sockets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_discovery/node_status_codec.h"
#include "host_discovery/probes.h"
#include "host_discovery/snmp_codec.h"
#include "platform/wire/address_text.h"

using namespace host_discovery;

namespace {

using Bytes = std::vector<uint8_t>;

// Joins byte runs in order into one vector, so an expected datagram is written as a fixed head,
// the community bytes and a fixed tail.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The bytes of the text, with no terminating zero.
Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// ---- NetBIOS node status ----

TEST(NodeStatusRequest, IsTheWildcardQueryByteForByte) {
  const Bytes expected = {
      0x80, 0xF0, 0x00, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // header
      0x20, 'C', 'K', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',
      'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 0x00,
      0x00, 0x21, 0x00, 0x01};
  // The builder takes no arguments, so one fixed sequence is expected, compared byte for byte.
  const auto request = BuildNodeStatusRequest();
  EXPECT_EQ(Bytes(request.begin(), request.end()), expected);
}

// The name count goes to byte 56 and the six address bytes to 57 + 18 × names; a null expected
// means the reader returns no value.
struct NodeStatusCase {
  const char* name;
  size_t replyLength;  // bytes that arrived
  uint8_t names;       // byte 56
  const char* expected;  // nullptr: no address taken
};

// A reply of replyLength bytes whose every byte is 0xEE except the name
// count and six distinct bytes 00 1B 21 0A 0B 0C where the statistics of
// `names` entries begin (as far as they lie inside the reply).
Bytes NodeStatusReply(size_t length, uint8_t names) {
  Bytes reply(length, 0xEE);
  // Only a reply longer than 56 bytes holds the count; in a shorter one the reader treats the
  // missing count as zero.
  if (length > 56) reply[56] = names;
  const uint8_t mac[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C};
  // Three names put the address at 57 + 54 = 111..116, ten at 237..242, eleven at 255..260; bytes
  // that would fall past the reply's end are not written.
  const size_t at = 57 + 18 * size_t{names};
  for (size_t i = 0; i < 6; ++i)
    if (at + i < length) reply[at + i] = mac[i];
  return reply;
}

class NodeStatusReplyTest : public testing::TestWithParam<NodeStatusCase> {};

TEST_P(NodeStatusReplyTest, TakesTheAddressAfterTheNameTable) {
  const NodeStatusCase& c = GetParam();
  const Bytes reply = NodeStatusReply(c.replyLength, c.names);  // exactly the bytes that arrived
  const auto mac = ReadNodeStatusMac(reply);
  if (c.expected == nullptr) {
    EXPECT_FALSE(mac.has_value());
  } else {
    ASSERT_TRUE(mac.has_value());
    EXPECT_EQ(platform::MacText(*mac), c.expected);
  }
}

// Ten names end the address at byte 242, inside the first 256, so 243 bytes suffice and 600 change
// nothing; eleven names reach past byte 255, so even 400 bytes give no value, and 255 names
// likewise. A 60-byte reply holds only 00 1B 21 at 57..59, so the rest reads as zero.
INSTANTIATE_TEST_SUITE_P(
    Replies, NodeStatusReplyTest,
    testing::Values(
        NodeStatusCase{"ThreeNames", 57 + 3 * 18 + 46, 3, "00-1B-21-0A-0B-0C"},
        NodeStatusCase{"NoNames", 57 + 46, 0, "00-1B-21-0A-0B-0C"},
        NodeStatusCase{"TenNamesEndAtByte242", 256, 10, "00-1B-21-0A-0B-0C"},
        NodeStatusCase{"TenNamesReplyEndsWithTheAddress", 243, 10, "00-1B-21-0A-0B-0C"},
        NodeStatusCase{"ElevenNames", 256, 11, nullptr},
        NodeStatusCase{"ElevenNamesInALongDatagram", 400, 11, nullptr},
        NodeStatusCase{"TenNamesInALongDatagram", 600, 10, "00-1B-21-0A-0B-0C"},
        NodeStatusCase{"MaxNameCount", 256, 255, nullptr},
        // A short reply (a negative answer): missing bytes read as zero.
        NodeStatusCase{"CutInsideTheAddress", 57 + 3, 0, "00-1B-21-00-00-00"},
        NodeStatusCase{"CutBeforeTheNameCount", 40, 0, "00-00-00-00-00-00"},
        // A failed receive leaves nothing: the all-zero address.
        NodeStatusCase{"NothingReceived", 0, 0, "00-00-00-00-00-00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NodeStatusReply, ReadsOnlyTheFirst256BytesOfALongDatagram) {
  // Eleven names put the address at 255..260; bytes beyond 256 that did
  // arrive must not be taken for it.
  Bytes reply(300, 0x11);
  reply[56] = 11;
  EXPECT_FALSE(ReadNodeStatusMac(reply).has_value());
  // With no names the address lies at 57..62, well inside the first 256 bytes, so it is read from
  // the 0x11 filler.
  reply[56] = 0;
  EXPECT_EQ(platform::MacText(*ReadNodeStatusMac(reply)), "11-11-11-11-11-11");
}

// ---- SNMP requests ----

const Bytes kPublic = Ascii("public");

// The message length 0x25 = 37 counts everything after the first two bytes: 3 for the version, 2
// for the community tag and length, 6 for "public" and the 26-byte PDU; 2 + 37 gives the 39
// asserted.
TEST(SnmpRequest, SysNameIs39BytesWithTheDefaultCommunity) {
  const Bytes expected = Concat({{0x30, 0x25, 0x02, 0x01, 0x00, 0x04, 0x06},
                                 kPublic,
                                 {0xA1, 0x18, 0x02, 0x01, 0x0B, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
                                  0x30, 0x0D, 0x30, 0x0B, 0x06, 0x07, 0x2B, 0x06, 0x01, 0x02, 0x01,
                                  0x01, 0x05, 0x05, 0x00}});
  ASSERT_EQ(expected.size(), 39u);
  EXPECT_EQ(BuildSysNameRequest("public"), expected);
}

// Same shape with the 30-byte PDU: 3 + 2 + 6 + 30 = 41 = 0x29, and 43 bytes in all.
TEST(SnmpRequest, IfPhysAddressIs43BytesWithTheDefaultCommunity) {
  const Bytes expected = Concat({{0x30, 0x29, 0x02, 0x01, 0x00, 0x04, 0x06},
                                 kPublic,
                                 {0xA1, 0x1C, 0x02, 0x02, 0x1C, 0xF0, 0x02, 0x01, 0x00, 0x02, 0x01,
                                  0x00, 0x30, 0x10, 0x30, 0x0E, 0x06, 0x0A, 0x2B, 0x06, 0x01, 0x02,
                                  0x01, 0x02, 0x02, 0x01, 0x06, 0x01, 0x05, 0x00}});
  ASSERT_EQ(expected.size(), 43u);
  EXPECT_EQ(BuildIfPhysAddressRequest("public"), expected);
}

struct CommunityCase {
  const char* name;
  std::string community;
  Bytes sysNameHead;  // message tag and length, version, community tag and length
  Bytes ifPhysHead;
};

class SnmpCommunityLengthTest : public testing::TestWithParam<CommunityCase> {};

// The head is followed by the community bytes verbatim, then the PDU, whose first byte is 0xA1 and
// last is 0x00.
TEST_P(SnmpCommunityLengthTest, LengthsFollowTheCommunity) {
  const CommunityCase& c = GetParam();
  const Bytes sysName = BuildSysNameRequest(c.community);
  const Bytes ifPhys = BuildIfPhysAddressRequest(c.community);
  // head, the community, then the fixed 26- and 30-byte PDUs
  ASSERT_EQ(sysName.size(), c.sysNameHead.size() + c.community.size() + 26);
  ASSERT_EQ(ifPhys.size(), c.ifPhysHead.size() + c.community.size() + 30);
  EXPECT_EQ(Bytes(sysName.begin(), sysName.begin() + c.sysNameHead.size()), c.sysNameHead);
  EXPECT_EQ(Bytes(ifPhys.begin(), ifPhys.begin() + c.ifPhysHead.size()), c.ifPhysHead);
  EXPECT_EQ(std::string(sysName.begin() + c.sysNameHead.size(),
                        sysName.begin() + c.sysNameHead.size() + c.community.size()),
            c.community);
  EXPECT_EQ(sysName[c.sysNameHead.size() + c.community.size()], 0xA1);
  EXPECT_EQ(sysName.back(), 0x00);
}

// "private" gives 3 + 2 + 7 + 26 = 38 = 0x26; an empty community gives 31 = 0x1F. Past 127 the
// length takes the long form: 96 bytes give 131 = 0x81 0x83 for the address request. A 200-byte
// community needs 0x81 0xC8 itself, so 3 + 3 + 200 + 26 = 232 = 0xE8; 255 bytes give 287, written
// 0x82 0x01 0x1F.
INSTANTIATE_TEST_SUITE_P(
    Communities, SnmpCommunityLengthTest,
    testing::Values(
        CommunityCase{"Seven", "private", {0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x07},
                      {0x30, 0x2A, 0x02, 0x01, 0x00, 0x04, 0x07}},
        CommunityCase{"Empty", "", {0x30, 0x1F, 0x02, 0x01, 0x00, 0x04, 0x00},
                      {0x30, 0x23, 0x02, 0x01, 0x00, 0x04, 0x00}},
        // 3 + 2 + 96 + 26 = 127 still fits the short form; 30 more bytes do not.
        CommunityCase{"LongestShortForm", std::string(96, 'c'), {0x30, 0x7F, 0x02, 0x01, 0x00, 0x04, 0x60},
                      {0x30, 0x81, 0x83, 0x02, 0x01, 0x00, 0x04, 0x60}},
        CommunityCase{"LongForm", std::string(200, 'c'),
                      {0x30, 0x81, 0xE8, 0x02, 0x01, 0x00, 0x04, 0x81, 0xC8},
                      {0x30, 0x81, 0xEC, 0x02, 0x01, 0x00, 0x04, 0x81, 0xC8}},
        CommunityCase{"Longest", std::string(255, 'c'),
                      {0x30, 0x82, 0x01, 0x1F, 0x02, 0x01, 0x00, 0x04, 0x81, 0xFF},
                      {0x30, 0x82, 0x01, 0x23, 0x02, 0x01, 0x00, 0x04, 0x81, 0xFF}}),
    [](const auto& info) { return std::string(info.param.name); });

// The community is a setting shared by the later queries, so TearDown puts the default back
// whatever a test left.
class SnmpCommunitySetting : public testing::Test {
 protected:
  void TearDown() override { SetSnmpCommunity(kDefaultSnmpCommunity); }
};

TEST_F(SnmpCommunitySetting, DefaultsToPublicAndRefusesAnOverlongCommunity) {
  EXPECT_EQ(SnmpCommunity(), "public");
  EXPECT_TRUE(SetSnmpCommunity("lab-ro"));
  EXPECT_EQ(SnmpCommunity(), "lab-ro");
  // A value one byte too long is refused and leaves the previous setting in place; exactly
  // kMaxSnmpCommunityLength bytes is accepted.
  EXPECT_FALSE(SetSnmpCommunity(std::string(kMaxSnmpCommunityLength + 1, 'x')));
  EXPECT_EQ(SnmpCommunity(), "lab-ro");
  EXPECT_TRUE(SetSnmpCommunity(std::string(kMaxSnmpCommunityLength, 'x')));
  EXPECT_EQ(SnmpCommunity().size(), kMaxSnmpCommunityLength);
}

// ---- SNMP answers ----

// The start of a GetResponse up to the varbind value; the readers ignore it.
const Bytes kAnswerHead = {0x30, 0x2A, 0x02, 0x01, 0x00, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i',
                           'c', 0xA2, 0x1D, 0x02, 0x01, 0x0B, 0x02, 0x01, 0x00, 0x02, 0x01,
                           0x00, 0x30, 0x12, 0x30, 0x10, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02,
                           0x01, 0x01, 0x05, 0x00};

// The one-byte length sits just before the value, which matters to the backward walk: it ends once
// the count of collected bytes equals the byte met.
Bytes OctetStringValue(const std::string& value) {
  return Concat({kAnswerHead, {0x04, static_cast<uint8_t>(value.size())}, Ascii(value)});
}

// The '!' has byte value 33 and 33 bytes lie after it, so the backward walk stops there before
// reaching the length byte 40, leaving 33 q's.
std::string FortyWithBang() {
  std::string value(40, 'q');
  value[40 - 34] = '!';  // the 34th from the end
  return value;
}

struct SnmpNameCase {
  const char* name;
  Bytes answer;
  int32_t result;
  const char* hostName;  // for result 0
};

class SnmpNameAnswerTest : public testing::TestWithParam<SnmpNameCase> {};

// The buffer is filled with 'Q' first; on a negative result all 64 bytes must still be 'Q', so a
// failed read writes nothing. On success the name is followed by "(SNMP)".
TEST_P(SnmpNameAnswerTest, WalksBackFromTheLastByte) {
  const SnmpNameCase& c = GetParam();
  char hostName[64];
  std::memset(hostName, 'Q', sizeof hostName);
  ASSERT_EQ(ReadSnmpNameAnswer(c.answer, hostName), c.result);
  if (c.result == 0) {
    EXPECT_STREQ(hostName, c.hostName);
  } else {
    EXPECT_EQ(std::string(hostName, sizeof hostName), std::string(64, 'Q'));
  }
}

// "router" is preceded by its length byte 6, so six bytes are collected. An empty value, an error
// answer ending in 0x00 and an empty datagram collect nothing and give -3. A hundred z's are all
// collected, but only the first 57 are kept. In the UTF-8 rows, 56 y's plus a three-byte character
// would be cut inside it and lose the partial character, while 54 y's plus the character exactly
// fill 57.
INSTANTIATE_TEST_SUITE_P(
    Answers, SnmpNameAnswerTest,
    testing::Values(
        SnmpNameCase{"Router", OctetStringValue("router"), 0, "router(SNMP)"},
        SnmpNameCase{"EmptyValue", OctetStringValue(""), -3, nullptr},
        SnmpNameCase{"ErrorEchoesNull", Concat({kAnswerHead, {0x05, 0x00}}), -3, nullptr},
        SnmpNameCase{"HundredZs", OctetStringValue(std::string(100, 'z')), 0,
                     "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz(SNMP)"},
        SnmpNameCase{"BangEqualsTheCount", OctetStringValue(FortyWithBang()), 0,
                     "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq(SNMP)"},
        // A zero inside the value ends the text, counted from the end.
        SnmpNameCase{"ZeroInsideTheValue",
                     Concat({kAnswerHead, {0x04, 0x05, 'a', 'b', 0x00, 'c', 'd'}}), 0, "cd(SNMP)"},
        // No length octet matches: the walk ends with the first byte.
        SnmpNameCase{"WholeDatagram", Ascii("zyx"), 0, "zyx(SNMP)"},
        SnmpNameCase{"NothingReceived", {}, -3, nullptr},
        // 56 letters and a three-byte character: the 57-byte cut would split it.
        SnmpNameCase{"CutBeforeASplitCharacter",
                     OctetStringValue(std::string(56, 'y') + "\xE4\xB8\xAD" + "x"), 0,
                     "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy(SNMP)"},
        SnmpNameCase{"CharacterEndingAtTheCut",
                     OctetStringValue(std::string(54, 'y') + "\xE4\xB8\xAD" + "xyz"), 0,
                     "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\xE4\xB8\xAD(SNMP)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SnmpNameAnswer, FullBufferAnswerStaysInsideTheHostNameField) {
  // A full 512-byte answer: the walk stops at the byte 0xC8 when it has
  // collected 200 bytes; only 57 of them go into the field.
  const Bytes answer(kSnmpAnswerSize, 0xC8);
  // Eight guard bytes past the 64-byte field must stay 'Q'.
  char field[64 + 8];
  std::memset(field, 'Q', sizeof field);
  ASSERT_EQ(ReadSnmpNameAnswer(answer, field), 0);
  // 57 name bytes plus the six of "(SNMP)".
  EXPECT_EQ(std::strlen(field), 57u + 6u);
  EXPECT_EQ(std::string(field + 64, 8), std::string(8, 'Q'));
}

struct SnmpMacCase {
  const char* name;
  Bytes answer;
  int32_t result;
  const char* macText;
};

class SnmpMacAnswerTest : public testing::TestWithParam<SnmpMacCase> {};

// The last six bytes become the address text whatever tag precedes them; fewer than six give -1
// and leave the buffer untouched.
TEST_P(SnmpMacAnswerTest, TakesTheLastSixBytes) {
  const SnmpMacCase& c = GetParam();
  char macText[kMacTextSize];
  std::memset(macText, 'Q', sizeof macText);
  ASSERT_EQ(ReadSnmpMacAnswer(c.answer, macText), c.result);
  if (c.result == 0) {
    EXPECT_STREQ(macText, c.macText);
  } else {
    EXPECT_EQ(std::string(macText, sizeof macText), std::string(kMacTextSize, 'Q'));
  }
}

// In NotAnAddressStillGivesSixGroups the last six bytes are the head's tail 01 05 00 and the
// integer 02 01 05.
INSTANTIATE_TEST_SUITE_P(
    Answers, SnmpMacAnswerTest,
    testing::Values(
        SnmpMacCase{"OctetString", Concat({kAnswerHead, {0x04, 0x06, 0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C}}),
                    0, "00-1B-21-0A-0B-0C"},
        SnmpMacCase{"NotAnAddressStillGivesSixGroups",
                    Concat({kAnswerHead, {0x02, 0x01, 0x05}}), 0, "01-05-00-02-01-05"},
        SnmpMacCase{"ExactlySixBytes", {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}, 0, "A0-A1-A2-A3-A4-A5"},
        SnmpMacCase{"FourBytes", {0x04, 0x02, 0x01, 0x02}, -1, nullptr},
        SnmpMacCase{"FiveBytes", {1, 2, 3, 4, 5}, -1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
