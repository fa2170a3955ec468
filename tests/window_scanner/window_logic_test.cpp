// Pure rules of the window program: adapter choice, spin, focus moves, row
// labels, saved lines, number reading and wait plans.
#include <gtest/gtest.h>

#include "window_scanner/pump_wait.h"
#include "window_scanner/run_time.h"
#include "window_scanner/window_logic.h"

namespace window_scanner {
namespace {

// One adapter scenario: the adapters given, whether a choice is expected, and the ip and gateway
// texts the choice should carry. octets holds the three expected gateway parts, or nullopt when
// the choice must have none.
struct AdapterCase {
  const char* name;
  std::vector<AdapterRecord> adapters;
  bool chosen;
  const char* ip;
  const char* gateway;
  std::optional<std::array<const char*, 3>> octets;
};

class DetectAdapterTest : public testing::TestWithParam<AdapterCase> {};

// Octets are compared only when a choice exists and both sides agree that octets are present.
TEST_P(DetectAdapterTest, ChoosesFirstAdapterWithAGateway) {
  const AdapterCase& c = GetParam();
  const std::optional<AdapterChoice> choice = DetectAdapter(c.adapters);
  ASSERT_EQ(choice.has_value(), c.chosen);
  if (!c.chosen) return;
  EXPECT_EQ(choice->ipText, QString::fromUtf8(c.ip));
  EXPECT_EQ(choice->gatewayText, QString::fromUtf8(c.gateway));
  ASSERT_EQ(choice->octets.has_value(), c.octets.has_value());
  if (!c.octets) return;
  for (int i = 0; i < 3; ++i) EXPECT_EQ((*choice->octets)[i], QString::fromUtf8((*c.octets)[i]));
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, DetectAdapterTest,
    testing::Values(
        AdapterCase{"NoAdapters", {}, false, "", "", std::nullopt},
        AdapterCase{"OnlyWithoutGateway", {{"10.1.1.5", "0.0.0.0"}, {"10.2.2.5", "0.0.0.0"}}, false,
                    "", "", std::nullopt},
        AdapterCase{"SecondHasGateway",
                    {{"10.1.1.5", "0.0.0.0"}, {"192.168.1.20", "192.168.1.1"}},
                    true, "192.168.1.20", "192.168.1.1",
                    std::array<const char*, 3>{"192", "168", "1"}},
        AdapterCase{"FirstOfTwoWithGateways",
                    {{"198.18.1.10", "198.18.1.1"}, {"198.18.2.10", "198.18.2.1"}},
                    true, "198.18.1.10", "198.18.1.1",
                    std::array<const char*, 3>{"198", "18", "1"}},
        AdapterCase{"GatewayPartsTakenAsTheyStand", {{"10.0.0.7", "10.0.0.138"}}, true,
                    "10.0.0.7", "10.0.0.138", std::array<const char*, 3>{"10", "0", "0"}},
        AdapterCase{"EmptyGatewayQualifiesButSetsNoOctets",
                    {{"172.16.0.9", ""}, {"192.168.1.20", "192.168.1.1"}},
                    true, "172.16.0.9", "", std::nullopt},
        AdapterCase{"GatewayOfThreePartsSetsNoOctets", {{"10.0.0.7", "10.0.0"}}, true, "10.0.0.7",
                    "10.0.0", std::nullopt},
        AdapterCase{"NotExactlyAllZeroQualifies", {{"10.0.0.7", "0.0.0.00"}}, true, "10.0.0.7",
                    "0.0.0.00", std::array<const char*, 3>{"0", "0", "0"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpinCase {
  const char* name;
  const char* text;
  int step;
  const char* expected;
};

class SpinTest : public testing::TestWithParam<SpinCase> {};

// The text is read as its leading integer, with empty or non-numeric text read as 0, and step is
// then added. The result is floored at 0 ("0" minus 1 stays "0") but not capped ("255" plus 1
// gives "256").
TEST_P(SpinTest, StepsTheThirdOctet) {
  EXPECT_EQ(SpinOctet(QString::fromUtf8(GetParam().text), GetParam().step),
            QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Steps, SpinTest,
                         testing::Values(SpinCase{"DownOnZeroStaysZero", "0", -1, "0"},
                                         SpinCase{"UpPast255HasNoBound", "255", 1, "256"},
                                         SpinCase{"DownOnSeven", "7", -1, "6"},
                                         SpinCase{"EmptyReadsZero", "", 1, "1"},
                                         SpinCase{"NotANumberReadsZero", "abc", -1, "0"},
                                         SpinCase{"LeadingNumberIsRead", "12x", 1, "13"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
  const char* name;
  const char* text;
  double expected;
};

class TextToNumberTest : public testing::TestWithParam<NumberCase> {};

// Leading spaces are skipped and reading stops at the first other character, so "8abc" gives 8.
// Text with no digits first, a lone sign or point, and full-width digits all give 0.
TEST_P(TextToNumberTest, ReadsLeadingNumber) {
  EXPECT_DOUBLE_EQ(TextToNumber(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextToNumberTest,
                         testing::Values(NumberCase{"Integer", "254", 254},
                                         NumberCase{"Negative", "-3", -3},
                                         NumberCase{"Fraction", "2.75", 2.75},
                                         NumberCase{"SurroundingSpaces", "  17 ", 17},
                                         NumberCase{"TrailingText", "8abc", 8},
                                         NumberCase{"Empty", "", 0},
                                         NumberCase{"Letters", "x12", 0},
                                         NumberCase{"LoneSign", "-", 0},
                                         NumberCase{"LonePoint", ".", 0},
                                         NumberCase{"FullWidthDigitsAreNoNumber", "１２", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fraction is dropped toward zero, and values beyond int range clamp to the int limits instead
// of overflowing.
TEST(TruncateToIntTest, TruncatesTowardZeroAndStaysInRange) {
  EXPECT_EQ(TruncateToInt(2.9), 2);
  EXPECT_EQ(TruncateToInt(-2.9), -2);
  EXPECT_EQ(TruncateToInt(1e12), std::numeric_limits<int>::max());
  EXPECT_EQ(TruncateToInt(-1e12), std::numeric_limits<int>::min());
}

// Focus moves only when the content is exactly three characters long, e.g. "192"; two, four or
// zero characters keep focus.
TEST(FocusMoveTest, ContentOfExactlyThreeCharactersMoves) {
  EXPECT_FALSE(MovesFocusOnContent(QStringLiteral("19")));
  EXPECT_TRUE(MovesFocusOnContent(QStringLiteral("192")));
  EXPECT_FALSE(MovesFocusOnContent(QStringLiteral("1921")));
  EXPECT_FALSE(MovesFocusOnContent(QString()));
}

struct KeyCase {
  const char* name;
  int qtKey;
  bool keypad;
  quint32 scanCode;  // 0: the platform gives none
  bool moves;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class FocusKeyTest : public testing::TestWithParam<KeyCase> {};

// The keypad decimal never moves, even though it reports Qt::Key_Period. Other keys move when they
// share the scan code of the Period case, so shifted layouts giving '>' or ':' move, but '>' from
// scan code 94 does not. Without a scan code, a plain period still moves.
TEST_P(FocusKeyTest, OnlyTheMainPeriodKeyMoves) {
  EXPECT_EQ(MovesFocusOnKey(GetParam().qtKey, GetParam().keypad, GetParam().scanCode), GetParam().moves);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FocusKeyTest,
    testing::Values(KeyCase{"Period", Qt::Key_Period, false, 60, true},
                    KeyCase{"PeriodWithoutScanCode", Qt::Key_Period, false, 0, true},
                    KeyCase{"ShiftPeriodUsLayout", Qt::Key_Greater, false, 60, true},
                    KeyCase{"ShiftPeriodGermanLayout", Qt::Key_Colon, false, 60, true},
                    KeyCase{"GreaterOnAnotherKey", Qt::Key_Greater, false, 94, false},
                    KeyCase{"KeypadDecimal", Qt::Key_Period, true, 91, false},
                    KeyCase{"Comma", Qt::Key_Comma, false, 59, false},
                    KeyCase{"Digit", Qt::Key_1, false, 10, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The marker appears only when both texts are equal; every other row gets its row number and a
// period, e.g. row 4 gives "4.".
TEST(RowTypeTextTest, OwnAddressIsMarkedOthersNumberedByRow) {
  EXPECT_EQ(RowTypeText("198.18.1.10", "198.18.1.10", 3), QStringLiteral("本机"));
  EXPECT_EQ(RowTypeText("198.18.1.20", "198.18.1.10", 4), QStringLiteral("4."));
  // Compared as texts: an empty own address matches only an empty address.
  EXPECT_EQ(RowTypeText("198.18.1.20", "", 1), QStringLiteral("1."));
  EXPECT_EQ(RowTypeText("198.18.1.010", "198.18.1.10", 2), QStringLiteral("2."));
}

struct SaveLineCase {
  const char* name;
  const char* ip;
  const char* mac;
  const char* host;
  const char* maker;
  const char* expected;
};

class SaveLineTest : public testing::TestWithParam<SaveLineCase> {};

TEST_P(SaveLineTest, JoinsColumnsWithTabsAndBars) {
  const SaveLineCase& c = GetParam();
  EXPECT_EQ(SaveLine(QString::fromUtf8(c.ip), QString::fromUtf8(c.mac), QString::fromUtf8(c.host),
                     QString::fromUtf8(c.maker)),
            QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SaveLineTest,
    testing::Values(
        SaveLineCase{"WithHostName", "198.18.1.21", "00-1B-21-01-00-21", "bravo.lab.example",
                     "Intel Corporate",
                     "198.18.1.21\t | 00-1B-21-01-00-21 | bravo.lab.example\t | Intel Corporate"},
        SaveLineCase{"WithoutHostName", "198.18.1.20", "00-25-9E-01-00-20", "",
                     "HUAWEI TECHNOLOGIES CO.,LTD",
                     "198.18.1.20\t | 00-25-9E-01-00-20 | \t\t\t | HUAWEI TECHNOLOGIES CO.,LTD"},
        SaveLineCase{"WithoutMac", "198.18.1.7", "", "", "", "198.18.1.7\t |  | \t\t\t | "},
        SaveLineCase{"NonAsciiMaker", "10.0.0.2", "AA-BB-CC-00-00-01", "", "Société Générale",
                     "10.0.0.2\t | AA-BB-CC-00-00-01 | \t\t\t | Société Générale"}),
    [](const auto& info) { return std::string(info.param.name); });

// Month, day, hour, minute and second are zero-padded to two digits, so 3 becomes 03 and 5 becomes
// 05.
TEST(SaveNameTest, DefaultNameJoinsPrefixDateAndTime) {
  const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 2));
  EXPECT_EQ(DefaultSaveName(when), QStringLiteral("IP_MAC_2026年03月07日09时05分02秒"));
}

// The elapsed count follows the given text with a space before the number and the seconds suffix
// after it.
TEST(CompletionTextTest, AppendsElapsedSeconds) {
  EXPECT_EQ(CompletionText(QStringLiteral("开始..."), 12), QStringLiteral("开始...共用时 12秒。"));
}

// A slash is added only when missing, so "/" stays a single slash; GetProgramDirectory's result
// must follow the same rule.
TEST(ProgramDirectoryTest, EndsInSeparatorExactlyOnce) {
  EXPECT_EQ(WithTrailingSeparator(QStringLiteral("/opt/tools")), QStringLiteral("/opt/tools/"));
  EXPECT_EQ(WithTrailingSeparator(QStringLiteral("/")), QStringLiteral("/"));
  EXPECT_TRUE(GetProgramDirectory().endsWith(QLatin1Char('/')));
}

// Empty parts between adjacent separators are kept, and an empty text splits into one empty part
// rather than an empty list.
TEST(SplitTextTest, KeepsEveryPart) {
  EXPECT_EQ(SplitText(QStringLiteral("a|b||c"), QStringLiteral("|")),
            (QStringList{"a", "b", "", "c"}));
  EXPECT_EQ(SplitText(QString(), QStringLiteral(".")), QStringList{QString()});
}

// Only the space character is removed: a leading tab stays, and an all-space text becomes empty.
TEST(TrimBothEndsTest, DropsOnlySpaces) {
  EXPECT_EQ(TrimBothEnds("   ZAO NPK Rotek"), "ZAO NPK Rotek");
  EXPECT_EQ(TrimBothEnds(" a b "), "a b");
  EXPECT_EQ(TrimBothEnds("\tx"), "\tx");
  EXPECT_EQ(TrimBothEnds("    "), "");
}

// A duration in the given unit, and the expected number of waits and length of each wait in
// microseconds.
struct PlanCase {
  const char* name;
  int duration;
  int unit;
  int64_t waits;
  int64_t eachMicroseconds;
};

class PumpPlanTest : public testing::TestWithParam<PlanCase> {};

// Unit 0 gives one wait of duration milliseconds and unit 1 one wait of duration microseconds.
// Larger listed units give waits of duration milliseconds, counted by the unit's length in
// milliseconds: 2 seconds are 1000 waits of 2000 µs. Unit 7 counts 7 waits, and a negative unit
// gives none. A negative duration becomes zero-length waits.
TEST_P(PumpPlanTest, SplitsIntoWaits) {
  const WaitPlan plan = PlanPumpDelay(GetParam().duration, GetParam().unit);
  EXPECT_EQ(plan.waits, GetParam().waits);
  EXPECT_EQ(plan.each.count(), GetParam().eachMicroseconds);
}

INSTANTIATE_TEST_SUITE_P(Units, PumpPlanTest,
                         testing::Values(PlanCase{"Milliseconds15", 15, 0, 1, 15000},
                                         PlanCase{"Milliseconds1000", 1000, 0, 1, 1000000},
                                         PlanCase{"ZeroDuration", 0, 0, 1, 0},
                                         PlanCase{"Microseconds", 250, 1, 1, 250},
                                         PlanCase{"Seconds", 2, 2, 1000, 2000},
                                         PlanCase{"Minutes", 1, 3, 60000, 1000},
                                         PlanCase{"Days", 1, 5, 86400000, 1000},
                                         PlanCase{"OtherUnitCountsWaits", 3, 7, 7, 3000},
                                         PlanCase{"NegativeUnitNoWait", 3, -2, 0, 3000},
                                         PlanCase{"NegativeDurationNoTime", -5, 0, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PumpDelayTest, WorkerThreadSleepsForTheDuration) {
  // No application object: this thread has no events to handle.
  const auto start = std::chrono::steady_clock::now();
  // With no application object the delay just sleeps, so the elapsed time must be at least the
  // full 30 ms.
  PumpDelay(30, 0, 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

}  // namespace
}  // namespace window_scanner
