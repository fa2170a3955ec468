// The texts of IPv4 and MAC addresses: byte order, inet_addr's reading,
// digits, separators and UTF-8 cuts. Values in, values out.
#include "platform/wire/address_text.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/row_printing.h"

namespace platform {
namespace {

PRINT_TABLE_ROWS_BY_NAME()

using Bytes = std::vector<uint8_t>;

// ---- Dotted text in either byte order ----

struct DottedCase {
  const char* name;
  // The first octet is the most significant byte, so 0xC612010A is 0xC6=198, 0x12=18, 0x01=1,
  // 0x0A=10.
  uint32_t hostOrder;
  const char* expected;
};

class DottedTextOrders : public testing::TestWithParam<DottedCase> {};

// The same address handed over in each order gives the same text; an
// asymmetric address catches a formatter that reads the other order.
TEST_P(DottedTextOrders, BothOrdersNameTheSameAddress) {
  const DottedCase& c = GetParam();
  EXPECT_EQ(DottedTextOfHostOrder(c.hostOrder), c.expected);
  EXPECT_EQ(DottedTextOfNetworkOrder(htonl(c.hostOrder)), c.expected);
  // inet_addr reads the expected text back into network order. The formatter must agree with the
  // system's parser, not only with htonl.
  EXPECT_EQ(DottedTextOfNetworkOrder(::inet_addr(c.expected)), c.expected);
}

// The lambda turns each case's name into the test's suffix, so a failure names the address.
// LongestText is 15 characters, the longest a dotted address can be.
INSTANTIATE_TEST_SUITE_P(
    Addresses, DottedTextOrders,
    testing::Values(DottedCase{"AllZero", 0x00000000, "0.0.0.0"},
                    DottedCase{"AllOnes", 0xFFFFFFFF, "255.255.255.255"},
                    DottedCase{"OneTwoThreeFour", 0x01020304, "1.2.3.4"},
                    DottedCase{"LabHost", 0xC612010A, "198.18.1.10"},
                    DottedCase{"FirstOctetOnly", 0xFF000000, "255.0.0.0"},
                    DottedCase{"LastOctetOnly", 0x00000001, "0.0.0.1"},
                    DottedCase{"LongestText", 0xC0A8FFFE, "192.168.255.254"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DottedText, OneNumberReadInTheOtherOrderIsAnotherAddress) {
  // 1.2.3.4 as a host-order number names 4.3.2.1 when taken for network
  // order on a little-endian machine; the two names keep the orders apart.
  const uint32_t number = 0x01020304;
  // On a big-endian machine htonl changes nothing, so the two orders cannot be told apart.
  if (htonl(number) == number) GTEST_SKIP() << "big-endian machine: both orders agree";
  EXPECT_EQ(DottedTextOfHostOrder(number), "1.2.3.4");
  // On little-endian, 0x01020304 sits in memory as 04 03 02 01. Reading those bytes as network
  // order gives 4.3.2.1.
  EXPECT_EQ(DottedTextOfNetworkOrder(number), "4.3.2.1");
}

// ---- Reading a dotted text ----

struct DottedReadCase {
  const char* name;
  std::string text;
  // Empty where the text must be refused.
  std::optional<uint32_t> hostOrder;
};

class DottedTextReading : public testing::TestWithParam<DottedReadCase> {};

TEST_P(DottedTextReading, ReadsAsInetAddrDoes) {
  EXPECT_EQ(HostOrderOfDottedText(GetParam().text), GetParam().hostOrder);
}

// With fewer than four parts the last part fills the remaining bytes. In "1.2.3", 3 fills two
// bytes and gives 0x01020003. "1.2.65536" is refused because 65536 exceeds 0xFFFF. A leading zero
// means octal, so "010" is 8. White space ends the address, but any other trailing byte refuses
// it. The ZeroByte cases give the text's full length, so the reader must look past the first zero
// and not stop there.
INSTANTIATE_TEST_SUITE_P(
    Texts, DottedTextReading,
    testing::Values(
        DottedReadCase{"FourParts", "1.2.3.4", 0x01020304},
        DottedReadCase{"ThreePartsLastFillsTwoBytes", "1.2.3", 0x01020003},
        DottedReadCase{"TwoPartsLastFillsThreeBytes", "1.2", 0x01000002},
        DottedReadCase{"OnePartIsTheWholeAddress", "1", 0x00000001},
        DottedReadCase{"LastPartFillsItsBytes", "1.2.65535", 0x0102FFFF},
        DottedReadCase{"LastPartTooLargeForItsBytes", "1.2.65536", std::nullopt},
        DottedReadCase{"LargestOnePart", "4294967294", 0xFFFFFFFE},
        DottedReadCase{"Hexadecimal", "0x7f.1", 0x7F000001},
        DottedReadCase{"HexadecimalUpperCase", "0X7F.0xFF.255.254", 0x7FFFFFFE},
        DottedReadCase{"Octal", "010.0.0.1", 0x08000001},
        DottedReadCase{"NotAnOctalDigit", "08.1.1.1", std::nullopt},
        DottedReadCase{"AllZero", "0.0.0.0", 0x00000000},
        DottedReadCase{"FiveParts", "1.2.3.4.5", std::nullopt},
        DottedReadCase{"FirstPartOverAByte", "256.1.1.1", std::nullopt},
        DottedReadCase{"FourthPartOverAByte", "1.2.3.256", std::nullopt},
        DottedReadCase{"EmptyPart", "1..2", std::nullopt},
        DottedReadCase{"TrailingDot", "1.2.3.", std::nullopt},
        DottedReadCase{"Sign", "+1.2.3.4", std::nullopt},
        DottedReadCase{"Empty", "", std::nullopt},
        DottedReadCase{"LeadingSpace", " 1.2.3.4", std::nullopt},
        DottedReadCase{"TrailingSpace", "1.2.3.4 ", 0x01020304},
        DottedReadCase{"WhiteSpaceEndsTheAddress", "1.2.3.4 junk", 0x01020304},
        DottedReadCase{"TrailingGarbage", "1.2.3.4x", std::nullopt},
        // inet_addr's failure value: the broadcast address cannot be told from
        // a refused text, in either of its spellings.
        DottedReadCase{"AllOnes", "255.255.255.255", std::nullopt},
        DottedReadCase{"AllOnesAsOnePart", "0xffffffff", std::nullopt},
        DottedReadCase{"ZeroByteInside", std::string("1.2.3.4\0junk", 12), std::nullopt},
        DottedReadCase{"ZeroByteAtTheEnd", std::string("1.2.3.4\0", 8), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- MacText ----

struct MacFormatCase {
  const char* name;
  // Any length: the table checks shorter and longer inputs than six bytes.
  Bytes bytes;
  const char* expected;
};

class MacTextFormatting : public testing::TestWithParam<MacFormatCase> {};

TEST_P(MacTextFormatting, FormatsUpperCaseZeroPaddedGroups) {
  // These cases show that at most six bytes are printed, with no dash after the last group. One
  // byte gives a single group, and eight bytes keep only the first six.
  EXPECT_EQ(MacText(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, MacTextFormatting,
    testing::Values(MacFormatCase{"Ethernet", {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C}, "00-1B-21-0A-0B-0C"},
                    MacFormatCase{"PaddingAndCase", {0x0A, 0xFF, 0x01, 0xab, 0x10, 0x9c}, "0A-FF-01-AB-10-9C"},
                    MacFormatCase{"FourBytes", {0x0A, 0xFF, 0x00, 0x01}, "0A-FF-00-01"},
                    MacFormatCase{"OneByte", {0x7F}, "7F"},
                    MacFormatCase{"EightBytesKeepSix", {1, 2, 3, 4, 5, 6, 7, 8}, "01-02-03-04-05-06"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteMacText, WritesItsTerminatingZeroOnly) {
  char buffer[20];
  // Filling with 'Q' marks every byte that WriteMacText leaves alone.
  std::memset(buffer, 'Q', sizeof buffer);
  const uint8_t bytes[6] = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01};
  WriteMacText(bytes, buffer);
  EXPECT_STREQ(buffer, "DE-AD-BE-EF-00-01");
  // The 17 characters and the terminator take indices 0 to 17. A 'Q' still at 18 shows nothing was
  // written past the zero.
  EXPECT_EQ(buffer[18], 'Q');
}

TEST(MacText, ParsesBackToTheSameBytes) {
  const MacAddress mac{0x00, 0x1B, 0x21, 0xab, 0xCD, 0xEF};
  EXPECT_EQ(MacText(mac), "00-1B-21-AB-CD-EF");
  // ParseMacText must accept the upper-case dashed form that MacText produces.
  EXPECT_EQ(ParseMacText(MacText(mac)), mac);
}

TEST(MacText, AllZeroMacShowsTheZeroText) {
  // The parsing table refuses "00-00-00-00-00-00", so this text never parses back into an address.
  EXPECT_EQ(MacText(MacAddress{}), kZeroMacText);
  EXPECT_EQ(std::strlen(kZeroMacText), kMacTextLength);
}

struct MacTextCase {
  const char* name;
  std::string text;
  // Empty where the text must be refused.
  std::optional<MacAddress> mac;
};

class MacTextParsing : public testing::TestWithParam<MacTextCase> {};

TEST_P(MacTextParsing, Text) { EXPECT_EQ(ParseMacText(GetParam().text), GetParam().mac); }

// The address that each accepted spelling must give.
constexpr MacAddress kSample{0x00, 0x1B, 0x21, 0x0A, 0x0B, 0xFF};

// One separator, dash or colon, is used throughout. There are exactly six groups of exactly two
// hex digits in either case. OneDigitGroups has the valid length of 17 and five dashes but
// misplaced groups, so a parser that checks only the length and the separators would take it.
// EmbeddedZero has a zero byte at index 8 within its 17 bytes.
INSTANTIATE_TEST_SUITE_P(
    Texts, MacTextParsing,
    testing::Values(
        MacTextCase{"DashesUpperCase", "00-1B-21-0A-0B-FF", kSample},
        MacTextCase{"ColonsLowerCase", "00:1b:21:0a:0b:ff", kSample},
        MacTextCase{"MixedCaseDigits", "00-1b-21-0A-0b-Ff", kSample},
        MacTextCase{"MixedSeparators", "00-1B:21-0A-0B-FF", std::nullopt},
        MacTextCase{"DotSeparator", "00.1B.21.0A.0B.FF", std::nullopt},
        MacTextCase{"FiveGroups", "00-1B-21-0A-0B", std::nullopt},
        MacTextCase{"SevenGroups", "00-1B-21-0A-0B-FF-01", std::nullopt},
        MacTextCase{"TrailingSeparator", "00-1B-21-0A-0B-FF-", std::nullopt},
        MacTextCase{"OneDigitGroups", "0-1B-21-0A-0B-FF0", std::nullopt},
        MacTextCase{"NotHex", "00-1B-21-0A-0B-FG", std::nullopt},
        MacTextCase{"SignInGroup", "00-1B-21-+A-0B-FF", std::nullopt},
        MacTextCase{"Empty", "", std::nullopt},
        MacTextCase{"NoMacLearnt", "00-00-00-00-00-00", std::nullopt},
        MacTextCase{"RefusedQueryText", "目标主机拒绝查询", std::nullopt},
        MacTextCase{"EmbeddedZero", std::string("00-1B-21\0-0A-0B-F", 17), std::nullopt}),
    [](const testing::TestParamInfo<MacTextCase>& i) { return std::string(i.param.name); });

// ---- Hexadecimal digits ----

struct HexDigitCase {
  const char* name;
  char c;
  // -1 for anything that is not a hex digit.
  int value;
};

class HexDigits : public testing::TestWithParam<HexDigitCase> {};

// Where char is signed, '\xE4' is negative, so the HighByte case also checks the sign.
TEST_P(HexDigits, Value) { EXPECT_EQ(HexDigitValue(GetParam().c), GetParam().value); }

// The characters beside each digit range are the ones a wrong bound takes in.
INSTANTIATE_TEST_SUITE_P(
    Characters, HexDigits,
    testing::Values(HexDigitCase{"Zero", '0', 0}, HexDigitCase{"Nine", '9', 9},
                    HexDigitCase{"LowerA", 'a', 10}, HexDigitCase{"LowerF", 'f', 15},
                    HexDigitCase{"UpperA", 'A', 10}, HexDigitCase{"UpperF", 'F', 15},
                    HexDigitCase{"SlashBeforeZero", '/', -1}, HexDigitCase{"ColonAfterNine", ':', -1},
                    HexDigitCase{"AtBeforeUpperA", '@', -1}, HexDigitCase{"UpperG", 'G', -1},
                    HexDigitCase{"BacktickBeforeLowerA", '`', -1}, HexDigitCase{"LowerG", 'g', -1},
                    HexDigitCase{"Nul", '\0', -1}, HexDigitCase{"HighByte", '\xE4', -1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- UTF-8 cuts ----

struct Utf8CutCase {
  const char* name;
  std::string text;
  // The most bytes the prefix may keep.
  size_t limit;
  // The prefix length that must come back.
  size_t expected;
};

class Utf8CutTest : public testing::TestWithParam<Utf8CutCase> {};

TEST_P(Utf8CutTest, NeverEndsInsideASequence) {
  const Utf8CutCase& c = GetParam();
  // "abc\xE4\xB8\xADz" cut at 4 or 5 would split the three-byte character at index 3, so both give
  // 3. A cut at 6 ends right after that character and gives 6. In FourByteThreeIn a cut at 4 backs
  // off through three continuation bytes to the lead byte at 1.
  EXPECT_EQ(Utf8PrefixLength(c.text, c.limit), c.expected);
}

// In these cases a cut moves back only when a continuation byte lies just past the limit, and only
// to a lead byte behind it. LoneLatin1Byte keeps 0xE9 because 's' follows it.
// StrayContinuationBytes stays at 4 because 'b', not a lead byte, comes before the run. CjkRun
// with limit 7 keeps the two whole characters, 6 bytes.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8CutTest,
    testing::Values(
        Utf8CutCase{"ShorterThanLimit", "abc", 5, 3},
        Utf8CutCase{"AsciiCutAtLimit", "abcdef", 4, 4},
        Utf8CutCase{"TwoByteAcrossCut", "abc\xC3\xA9z", 4, 3},
        Utf8CutCase{"TwoByteEndsAtCut", "ab\xC3\xA9z", 4, 4},
        Utf8CutCase{"ThreeByteOneIn", "abc\xE4\xB8\xADz", 4, 3},
        Utf8CutCase{"ThreeByteTwoIn", "abc\xE4\xB8\xADz", 5, 3},
        Utf8CutCase{"ThreeByteEndsAtCut", "abc\xE4\xB8\xADz", 6, 6},
        Utf8CutCase{"FourByteThreeIn", "a\xF0\x9F\x98\x80z", 4, 1},
        Utf8CutCase{"CjkRun", "\xE4\xB8\xAD\xE6\x96\x87\xE5\x90\x8D", 7, 6},
        // Not UTF-8: stray continuation bytes are cut as they stand.
        Utf8CutCase{"StrayContinuationBytes", "ab\x80\x80\x80\x80\x80", 4, 4},
        Utf8CutCase{"LoneLatin1Byte", "caf\xE9s", 4, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
