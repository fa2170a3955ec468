/*
 * Table-driven tests of the scan's pure rules: range checking and ordering, the elapsed-time and
 * status texts, subnet locality against a local interface table, the trailing space in row
 * addresses, and the sweep that lists finished host records in order. Each parameterised suite
 * pairs a case struct with a PrintTo overload and a name generator, so gtest labels every row by
 * its name field. The locality cases share a two-interface table from the fakes whose second
 * interface has the wider mask. The sweep cases build a record array one record longer than their
 * statuses.
 */
#include "host_discovery/scan_rules.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <vector>

#include "tests/host_discovery/scan_fakes.h"

using namespace host_discovery;

namespace {

uint32_t Addr(const char* text) { return ntohl(inet_addr(text)); }

// --- range check -----------------------------------------------------------

struct RangeCase {
  const char* name;
  const char* start;
  const char* end;
  bool accepted;
  const char* low;   // expected start after the check
  const char* high;  // expected end
  uint64_t size;
};
// Test names show the row name, not the bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangeCheck : public testing::TestWithParam<RangeCase> {};

TEST_P(RangeCheck, AcceptsOrRefuses) {
  const RangeCase& c = GetParam();
  const std::optional<ScanRange> range = CheckScanRange(c.start, c.end);
  ASSERT_EQ(range.has_value(), c.accepted);
  // Refused rows carry empty low and high texts, so returning here keeps Addr from being called on
  // them.
  if (!c.accepted) return;
  EXPECT_EQ(range->start, Addr(c.low));
  EXPECT_EQ(range->end, Addr(c.high));
  EXPECT_EQ(range->Size(), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeCheck,
    testing::Values(
        RangeCase{"ClassC", "198.18.1.0", "198.18.1.255", true, "198.18.1.0", "198.18.1.255", 256},
        RangeCase{"SingleAddress", "198.18.1.7", "198.18.1.7", true, "198.18.1.7", "198.18.1.7", 1},
        RangeCase{"StartAboveEndIsSwapped", "198.18.2.9", "198.18.1.250", true, "198.18.1.250", "198.18.2.9", 16},
        RangeCase{"SwapComparesUnsigned", "200.0.0.1", "10.0.0.1", true, "10.0.0.1", "200.0.0.1",
                  uint64_t{Addr("200.0.0.1")} - Addr("10.0.0.1") + 1},
        RangeCase{"WholeSpaceBelowBroadcast", "0.0.0.0", "255.255.255.254", true, "0.0.0.0", "255.255.255.254",
                  0xFFFFFFFFull},
        RangeCase{"ShortFormAsInetAddrReadsIt", "10.1", "10.0.0.3", true, "10.0.0.1", "10.0.0.3", 3},
        RangeCase{"StartEmpty", "", "198.18.1.1", false, "", "", 0},
        RangeCase{"EndEmpty", "198.18.1.1", "", false, "", "", 0},
        RangeCase{"StartLongerThan15", "198.018.001.0001", "198.18.1.1", false, "", "", 0},
        RangeCase{"EndLongerThan15", "198.18.1.1", "198.018.001.0001", false, "", "", 0},
        RangeCase{"StartBroadcast", "255.255.255.255", "198.18.1.1", false, "", "", 0},
        RangeCase{"EndBroadcast", "198.18.1.1", "255.255.255.255", false, "", "", 0},
        RangeCase{"NotAnAddress", "198.18.1.x", "198.18.1.1", false, "", "", 0},
        RangeCase{"OctetTooLarge", "198.18.1.1", "198.18.1.256", false, "", "", 0}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(RangeCheck, EmbeddedZeroByteIsRefused) {
  // The view's length of 12 takes in a NUL and an "x" after the address, so a check that stopped
  // at the first zero byte would see a valid address; the range must still be refused.
  EXPECT_FALSE(CheckScanRange(std::string_view("198.18.1.1\0x", 12), "198.18.1.2").has_value());
}

TEST(RangeLimit, TextNamesHostsAndClassCBlocks) {
  // 65536 hosts make 256 blocks of 256 addresses, and the text names both counts.
  EXPECT_EQ(RangeLimitText(65536), "本版本一次只支持对65536个主机[256个C类网段]的扫描！");
}

// --- elapsed time ------------------------------------------------------------

struct ElapsedCase {
  const char* name;
  uint32_t ms;
  bool stopped;
  const char* text;
  // Defaults to 0, so rows that leave it out expect the completed or stopped texts with no count.
  int32_t notProbed = 0;
};
// Test names show the row name, not the bytes.
void PrintTo(const ElapsedCase& c, std::ostream* os) { *os << c.name; }

class Elapsed : public testing::TestWithParam<ElapsedCase> {};

TEST_P(Elapsed, Text) {
  EXPECT_EQ(ElapsedText(GetParam().ms, GetParam().stopped, GetParam().notProbed), GetParam().text);
}

// Below 60000 ms the text shows seconds with three millisecond digits, so 5007 becomes 5.007. From
// 60000 ms on it switches to hh:mm:ss and drops the milliseconds, so 3723999 is 1 h 2 min 3.999 s
// and reads 01:02:03. Hours are not capped at two digits: 0xFFFFFFFF ms is 4294967 s, which is
// 1193 h 2 min 47 s. A non-zero count replaces the completed prefix with the not-complete one and
// goes before the time. A stopped scan keeps its own prefix and still gains the count.
INSTANTIATE_TEST_SUITE_P(
    Texts, Elapsed,
    testing::Values(ElapsedCase{"Zero", 0, false, "扫描完毕，耗时0.000秒"},
                    ElapsedCase{"MillisecondsPadded", 5007, false, "扫描完毕，耗时5.007秒"},
                    ElapsedCase{"JustUnderAMinute", 59999, false, "扫描完毕，耗时59.999秒"},
                    ElapsedCase{"OneMinute", 60000, false, "扫描完毕，耗时00:01:00"},
                    ElapsedCase{"OneHourFiveSeconds", 3605000, false, "扫描完毕，耗时01:00:05"},
                    ElapsedCase{"MillisecondsDroppedInLongForm", 3723999, false, "扫描完毕，耗时01:02:03"},
                    ElapsedCase{"StoppedShort", 1250, true, "扫描被停止，耗时1.250秒"},
                    ElapsedCase{"StoppedLong", 60000, true, "扫描被停止，耗时00:01:00"},
                    ElapsedCase{"LongestTick", 0xFFFFFFFFu, false, "扫描完毕，耗时1193:02:47"},
                    // Addresses that could not be probed: the scan is not complete.
                    ElapsedCase{"NotProbedShort", 5007, false, "扫描未完成，3个未探测，耗时5.007秒", 3},
                    ElapsedCase{"NotProbedLong", 60000, false, "扫描未完成，1个未探测，耗时00:01:00", 1},
                    ElapsedCase{"StoppedNotProbed", 1250, true, "扫描被停止，2个未探测，耗时1.250秒", 2}),
    [](const testing::TestParamInfo<ElapsedCase>& info) { return std::string(info.param.name); });

// --- status texts ------------------------------------------------------------

TEST(StatusTexts, DispatchByLocality) {
  // The leading letter follows the locality (L for LocalSubnet, O for OtherSubnet), followed by
  // the dispatched index over the total.
  EXPECT_EQ(DispatchStatusText(LocalSubnet, 3, 256, "198.18.1.2"), "L[3/256]:正在扫描[198.18.1.2]");
  EXPECT_EQ(DispatchStatusText(OtherSubnet, 1, 65536, "198.18.3.0"), "O[1/65536]:正在扫描[198.18.3.0]");
  EXPECT_EQ(HostCounterText(12), "活动主机[12]");
}

TEST(StatusTexts, WindDownSpinnerCycles) {
  // The last argument picks the spinner glyph modulo 3 from "/", "-" and "\", so 3 wraps back to
  // "/".
  EXPECT_EQ(WindDownStatusText(7, 9, 0), "[7/9]:/正在结束线程...");
  EXPECT_EQ(WindDownStatusText(7, 9, 1), "[7/9]:-正在结束线程...");
  EXPECT_EQ(WindDownStatusText(7, 9, 2), "[7/9]:\\正在结束线程...");
  EXPECT_EQ(WindDownStatusText(7, 9, 3), "[7/9]:/正在结束线程...");
}

// --- locality and own addresses ------------------------------------------

LocalInterfaceTable TwoInterfaces() { return scanfake::TwoInterfaces("255.255.254.0"); }

struct LocalityCase {
  const char* name;
  const char* address;
  Locality locality;
  bool own;
};
// Test names show the row name, not the bytes.
void PrintTo(const LocalityCase& c, std::ostream* os) { *os << c.name; }

class LocalityTest : public testing::TestWithParam<LocalityCase> {};

TEST_P(LocalityTest, Classifies) {
  const LocalInterfaceTable table = TwoInterfaces();
  // An address is LocalSubnet when it shares a masked network with a counted interface; it is own
  // only when it equals an interface's exact address.
  EXPECT_EQ(LocalityOf(Addr(GetParam().address), table), GetParam().locality);
  EXPECT_EQ(IsOwnAddress(Addr(GetParam().address), table), GetParam().own);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LocalityTest,
    testing::Values(LocalityCase{"FirstSubnet", "198.18.1.200", LocalSubnet, false},
                    LocalityCase{"FirstOwn", "198.18.1.10", LocalSubnet, true},
                    LocalityCase{"SecondOwn", "198.18.2.10", LocalSubnet, true},
                    LocalityCase{"WiderSecondMask", "198.18.3.77", LocalSubnet, false},
                    LocalityCase{"Outside", "198.18.4.1", OtherSubnet, false},
                    LocalityCase{"NeighbourOfFirst", "198.18.0.255", OtherSubnet, false}),
    [](const testing::TestParamInfo<LocalityCase>& info) { return std::string(info.param.name); });

TEST(Locality, OnlyTheCountedInterfacesDecide) {
  LocalInterfaceTable table = TwoInterfaces();
  table.addressCount = 1;
  EXPECT_EQ(LocalityOf(Addr("198.18.3.77"), table), OtherSubnet);
}

TEST(Locality, UnknownNetmaskHoldsOnlyTheAddressItself) {
  LocalInterfaceTable table = TwoInterfaces();
  table.netmaskText[0][0] = '\0';
  EXPECT_EQ(LocalityOf(Addr("198.18.1.11"), table), OtherSubnet);
}

TEST(OwnAddress, ListEndsAtFirstZero) {
  LocalInterfaceTable table = TwoInterfaces();
  // addressCount still covers both entries here, yet the zero stops the search before the second
  // address is reached.
  table.ipValue[0] = 0;
  EXPECT_FALSE(IsOwnAddress(Addr("198.18.2.10"), table));
}

// --- trailing space ------------------------------------------------------------

struct SpaceCase {
  const char* name;
  const char* ip;
  const char* lastMac;
  bool hasRows;
  const char* expected;
};
// Test names show the row name, not the bytes.
void PrintTo(const SpaceCase& c, std::ostream* os) { *os << c.name; }

class TrailingSpace : public testing::TestWithParam<SpaceCase> {};

TEST_P(TrailingSpace, RowIpText) {
  // A space is added only when the list already has rows and the last MAC cell holds non-empty
  // text that is not a MAC, as the refusal text and "x" show. After a MAC or an empty cell the
  // address is returned unchanged. A 15-character address still gains its space. The lab scan test
  // strips this space before comparing addresses.
  EXPECT_EQ(RowIpText(GetParam().ip, GetParam().lastMac, GetParam().hasRows), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TrailingSpace,
    testing::Values(SpaceCase{"EmptyList", "198.18.1.2", "", false, "198.18.1.2"},
                    SpaceCase{"AfterMac", "198.18.1.2", "00-1B-21-01-00-0A", true, "198.18.1.2"},
                    SpaceCase{"AfterRefused", "198.18.1.2", "目标主机拒绝查询", true, "198.18.1.2 "},
                    SpaceCase{"AfterEmptyCell", "198.18.1.2", "", true, "198.18.1.2"},
                    SpaceCase{"FifteenCharacterAddress", "198.118.100.101", "目标主机拒绝查询", true,
                              "198.118.100.101 "},
                    SpaceCase{"AfterShortText", "198.18.1.2", "x", true, "198.18.1.2 "}),
    [](const testing::TestParamInfo<SpaceCase>& info) { return std::string(info.param.name); });

// --- sweep -----------------------------------------------------------------------

struct SweepCase {
  const char* name;
  std::vector<int32_t> statuses;  // the array ends in a pending record
  // The index the sweep starts from; records before it are taken as already handled.
  size_t cursor;
  size_t expectedCursor;
  std::vector<size_t> listed;
};
// Test names show the row name, not the bytes.
void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class Sweep : public testing::TestWithParam<SweepCase> {};

TEST_P(Sweep, ListsFinishedRecordsInOrder) {
  const SweepCase& c = GetParam();
  // SweepRecords takes no length, so the extra default-constructed record at the end is what stops
  // the walk, as AllPending and EndsAtTrailingRecord show.
  std::vector<HostRecord> records(c.statuses.size() + 1);
  for (size_t i = 0; i < c.statuses.size(); ++i) records[i].status = c.statuses[i];
  std::vector<size_t> listed;
  // The callback marks each record listed, as a caller would, and notes its index by pointer
  // difference.
  const size_t cursor = SweepRecords(records.data(), c.cursor, [&](HostRecord& r) {
    listed.push_back(static_cast<size_t>(&r - records.data()));
    r.status = HostListed;
  });
  EXPECT_EQ(cursor, c.expectedCursor);
  EXPECT_EQ(listed, c.listed);
}

// Found records are listed, Skipped and Listed records are passed over, and the sweep stops at the
// first pending record, returning its index as the new cursor. In FoundBehindPendingWaits, record
// 0 is listed and record 1 is pending, so the cursor stays at 1 and record 2 waits for a later
// sweep.
INSTANTIATE_TEST_SUITE_P(
    Arrays, Sweep,
    testing::Values(
        SweepCase{"AllPending", {HostPending, HostFound}, 0, 0, {}},
        SweepCase{"FoundBehindPendingWaits", {HostFound, HostPending, HostFound}, 0, 1, {0}},
        SweepCase{"SkippedPassedOver", {HostSkipped, HostFound, HostSkipped, HostFound}, 0, 4, {1, 3}},
        SweepCase{"ListedNotListedAgain", {HostListed, HostFound}, 0, 2, {1}},
        SweepCase{"CursorStartsLater", {HostListed, HostSkipped, HostFound, HostPending}, 2, 3, {2}},
        SweepCase{"EndsAtTrailingRecord", {HostFound, HostFound}, 0, 2, {0, 1}}),
    [](const testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

}  // namespace
