// The range and speed rules, without widgets.
#include <gtest/gtest.h>

#include <climits>

#include "scanner_dialog/range_input.h"

using namespace scanner_dialog;

namespace {

// One row for CheckStartText: the typed text, the expected outcome and, for any outcome but
// kAccept, the corrected text and the caret position expected after the correction.
struct StartCase {
  const char* name;
  const char* input;
  StartTextCheck::Outcome outcome;
  const char* text;
  int caret;
};

class StartTextTest : public ::testing::TestWithParam<StartCase> {};

// The corrected text and caret are compared only when the row expects a correction, so accepted
// rows leave them empty and zero. For example, "1921" yields kCorrectAndGoOn with "192." and the
// caret at 4.
TEST_P(StartTextTest, CorrectsAtTheFirstFault) {
  const StartCase& c = GetParam();
  const StartTextCheck check = CheckStartText(QString::fromUtf8(c.input));
  EXPECT_EQ(check.outcome, c.outcome);
  if (c.outcome != StartTextCheck::kAccept) {
    EXPECT_EQ(check.text, QString::fromUtf8(c.text));
    EXPECT_EQ(check.caret, c.caret);
  }
}

// The rows fix the order of the checks. The cut to fifteen characters comes first
// ("abcdefghijklmnopq" keeps its first fifteen). A bad character comes before the four-digit rule
// ("12a4" becomes "12"). A leading dot clears the whole text.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartTextTest,
    ::testing::Values(
        StartCase{"Empty", "", StartTextCheck::kAccept, "", 0},
        StartCase{"FullAddress", "192.168.1.5", StartTextCheck::kAccept, "", 0},
        StartCase{"ThreeDotsAndNothingAfter", "192.168.1.", StartTextCheck::kAccept, "", 0},
        StartCase{"FourthDigitBecomesDot", "1921", StartTextCheck::kCorrectAndGoOn, "192.", 4},
        StartCase{"FifthDigitWithoutDotCutsToo", "19216", StartTextCheck::kCorrectAndGoOn, "192.", 4},
        StartCase{"ThreeDigitsStand", "192", StartTextCheck::kAccept, "", 0},
        StartCase{"LetterCutsBeforeIt", "192.16a", StartTextCheck::kCorrect, "192.16", 6},
        StartCase{"LetterBeforeTheFourDigitRule", "12a4", StartTextCheck::kCorrect, "12", 2},
        StartCase{"LetterFirst", "x", StartTextCheck::kCorrect, "", 0},
        StartCase{"WideCharacter", "192。", StartTextCheck::kCorrect, "192", 3},
        StartCase{"DoubleDotKeepsTheFirst", "192..", StartTextCheck::kCorrect, "192.", 4},
        StartCase{"DoubleDotInside", "10.0..1", StartTextCheck::kCorrect, "10.0.", 5},
        StartCase{"FourthDotCutBeforeIt", "1.2.3.4.", StartTextCheck::kCorrect, "1.2.3.4", 7},
        StartCase{"SixteenthCharacterCut", "192.168.100.2001", StartTextCheck::kCorrect, "192.168.100.200", 15},
        StartCase{"LongTextCutBeforeOtherChecks", "abcdefghijklmnopq", StartTextCheck::kCorrect,
                  "abcdefghijklmno", 15},
        StartCase{"LeadingDotClears", ".5", StartTextCheck::kCorrect, "", 0},
        StartCase{"LoneDotClears", ".", StartTextCheck::kCorrect, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// One row for CompleteEndText: the current start and end texts with their lengths (in every row
// they equal the character counts of those texts), the incoming auto-filled flag, and the end text
// and flag expected back.
struct EndCase {
  const char* name;
  const char* start;
  const char* end;
  int startLength;
  int endLength;
  int flag;
  const char* expectedEnd;
  int expectedFlag;
};

class EndTextTest : public ::testing::TestWithParam<EndCase> {};

// Both the returned end text and the returned flag are compared, so a row also checks when the
// flag is set and when it is cleared.
TEST_P(EndTextTest, FollowsTheStart) {
  const EndCase& c = GetParam();
  const EndCompletion result =
      CompleteEndText(QString::fromUtf8(c.start), QString::fromUtf8(c.end), c.startLength, c.endLength, c.flag);
  EXPECT_EQ(result.endText, QString::fromUtf8(c.expectedEnd));
  EXPECT_EQ(result.endAutoFilled, c.expectedFlag);
}

// Traced from the rows: once the start has three dots and the flag is 0, the end becomes the start
// up to its third dot plus "255" and the flag becomes 1. While the flag is 1 and the start keeps
// three dots, the end stays. With fewer dots, the end copies a non-empty start and the flag drops
// to 0. The exception is an empty end, which gets "255" at once ("12" → "255").
INSTANTIATE_TEST_SUITE_P(
    Cases, EndTextTest,
    ::testing::Values(
        EndCase{"PasteCompletesAtOnce", "10.0.0.7", "", 8, 0, 0, "10.0.0.255", 1},
        EndCase{"PasteWithoutDot", "12", "", 2, 0, 0, "255", 1},
        EndCase{"TypingCopiesTheStart", "192.168.1", "192.168.", 9, 8, 0, "192.168.1", 0},
        EndCase{"ThirdDotCompletes", "192.168.1.", "192.168.1", 10, 9, 0, "192.168.1.255", 1},
        EndCase{"FurtherDigitKeepsTheEnd", "192.168.1.5", "192.168.1.255", 11, 13, 1, "192.168.1.255", 1},
        EndCase{"DeletedDotCopiesAgain", "192.168.15", "192.168.1.255", 10, 13, 1, "192.168.15", 0},
        EndCase{"RetypedDotCompletesAgain", "192.168.1.5", "192.168.15", 11, 10, 0, "192.168.1.255", 1},
        EndCase{"ClearedStartClearsEnd", "", "192.168.1.255", 0, 13, 1, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// One row for NextBlock or PreviousBlock. In the rows, classC blocks span one last octet
// (x.x.x.0–x.x.x.255) and the others span the last two octets (x.x.0.0–x.x.255.255).
struct BlockCase {
  const char* name;
  bool next;  // "+>>" from the end address, else "<<-" from the start
  bool classC;
  const char* from;
  const char* start;
  const char* end;
};

class BlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockTest, StepsModulo2To32) {
  const BlockCase& c = GetParam();
  const std::optional<uint32_t> from = ParseRangeAddress(QString::fromUtf8(c.from));
  ASSERT_TRUE(from);
  const AddressBlock block = c.next ? NextBlock(*from, c.classC) : PreviousBlock(*from, c.classC);
  EXPECT_EQ(DottedAddress(block.start), QString::fromUtf8(c.start));
  EXPECT_EQ(DottedAddress(block.end), QString::fromUtf8(c.end));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockTest,
    ::testing::Values(BlockCase{"PreviousCWrapsBelowZero", false, true, "0.0.0.1", "255.255.255.0", "255.255.255.255"},
                      BlockCase{"NextCWrapsAboveTop", true, true, "255.255.255.7", "0.0.0.0", "0.0.0.255"},
                      BlockCase{"NextCFromEndOfWideRange", true, true, "192.168.3.255", "192.168.4.0", "192.168.4.255"},
                      BlockCase{"PreviousCBorrowsFromThirdOctet", false, true, "192.168.0.0", "192.167.255.0",
                                "192.167.255.255"},
                      BlockCase{"PreviousB", false, false, "192.168.1.77", "192.167.0.0", "192.167.255.255"},
                      BlockCase{"PreviousBWraps", false, false, "0.0.5.1", "255.255.0.0", "255.255.255.255"},
                      BlockCase{"NextB", true, false, "10.0.255.255", "10.1.0.0", "10.1.255.255"},
                      BlockCase{"NextBWraps", true, false, "255.255.1.1", "0.0.0.0", "0.0.255.255"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClassCBlock, ClearsTheLastOctet) {
  const AddressBlock block = ClassCBlockOf(*ParseRangeAddress(QStringLiteral("198.18.2.10")));
  EXPECT_EQ(DottedAddress(block.start), QStringLiteral("198.18.2.0"));
  EXPECT_EQ(DottedAddress(block.end), QStringLiteral("198.18.2.255"));
}

struct ParseCase {
  const char* name;
  const char* text;
  bool accepted;
  uint32_t value;
};

class ParseAddressTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseAddressTest, ReadsAsInetAddr) {
  const ParseCase& c = GetParam();
  const std::optional<uint32_t> value = ParseRangeAddress(QString::fromUtf8(c.text));
  ASSERT_EQ(value.has_value(), c.accepted);
  if (c.accepted) {
    EXPECT_EQ(*value, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseAddressTest,
                         ::testing::Values(ParseCase{"Dotted", "198.18.1.10", true, 0xC612010Au},
                                           ParseCase{"TwoParts", "10.1", true, 0x0A000001u},
                                           ParseCase{"Zero", "0.0.0.0", true, 0u},
                                           ParseCase{"Empty", "", false, 0},
                                           ParseCase{"Broadcast", "255.255.255.255", false, 0},
                                           ParseCase{"FiveParts", "1.2.3.4.5", false, 0},
                                           ParseCase{"OctetTooBig", "1.2.3.256", false, 0},
                                           ParseCase{"SixteenCharacters", "001.002.003.0004", false, 0},
                                           ParseCase{"Letters", "abc", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Levels 1 to 5 each carry a label, a status-bar text and a probe limit; any level outside that
// range gives nullptr. SCOPED_TRACE tags each failure with its level.
TEST(SpeedLevels, LabelsStatusTextsAndLimits) {
  struct Row {
    int level;
    const char* label;
    const char* status;
    int limit;
  };
  const Row rows[] = {
      {1, "慢速", "慢速：适合带宽较窄/性能偏低主机", 40},
      {2, "中速", "中速：速度一般，SNMP模块智能介入扫描", 80},
      {3, "中高速", "中高速：速度快，SNMP模块智能介入扫描", 200},
      {4, "高速", "高速：速度很快，解析主机名", 400},
      {5, "极速", "极速：速度极快，不解析主机名", 512},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.level);
    const SpeedLevel* level = FindSpeedLevel(row.level);
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->label, row.label);
    EXPECT_STREQ(level->statusText, row.status);
    EXPECT_EQ(level->probeLimit, row.limit);
  }
  EXPECT_EQ(FindSpeedLevel(0), nullptr);
  EXPECT_EQ(FindSpeedLevel(6), nullptr);
  EXPECT_EQ(FindSpeedLevel(-1), nullptr);
}

// The rows expect atoi-like reading: leading spaces are skipped, a sign is allowed, reading stops
// at the first non-digit, and a text that does not start with a number gives 0. Too many digits
// give INT_MAX.
TEST(LeadingNumber, ReadsAsAtoi) {
  struct Row {
    const char* text;
    int value;
  };
  const Row rows[] = {{"", 0}, {"5", 5}, {" 7x", 7}, {"-3", -3}, {"x5", 0}, {"99999999999", INT_MAX}};
  for (const Row& row : rows) EXPECT_EQ(LeadingNumber(QString::fromUtf8(row.text)), row.value) << row.text;
}

}  // namespace
