// The scan engine with fake probes, a fake dialog, a fake ARP cache and a
// fake clock: no sockets, no widgets. Probes run on real threads.
#include "host_discovery/scan_engine.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstring>
#include <future>
#include <memory>

#include "host_discovery/probes.h"
#include "tests/host_discovery/scan_fakes.h"

using namespace host_discovery;

namespace {

using scanfake::Answer;
using scanfake::HostScript;
using scanfake::Row;
using scanfake::WaitFor;

// The row SetUp puts in the dialog before any scan, for the scanner's own address; ScanRows drops
// it, so tests see only what scans appended.
const Row kLocalRow{"本机", "198.18.1.10", "00-1B-21-01-00-0A", "scanner", "Intel Corporate/美国"};
// The switch logged when a scan that ran ends: the ids of kStartSwitch, all enabled, plus 1018
// disabled, which kRefusalEndSwitch does not carry.
const std::string kEndSwitch =
    "switch 1000+ 1077+ 1078+ 1080+ 1082+ 1079+ 1038+ 1039+ 1058+ 1017+ 1027+ 1028+ 1016+ 1018- 1007+ 1013+";
const std::string kStartSwitch =
    "switch 1000- 1077- 1078- 1080- 1082- 1079- 1038- 1039- 1058- 1017- 1027- 1028- 1016- 1007- 1013-";
const std::string kRefusalEndSwitch =
    "switch 1000+ 1077+ 1078+ 1080+ 1082+ 1079+ 1038+ 1039+ 1058+ 1017+ 1027+ 1028+ 1016+ 1007+ 1013+";

// Addresses in the first fake interface's /24; Ip(10) is the scanner's own address from
// TwoInterfaces, so ranges that cover it exercise the skipping of own addresses.
std::string Ip(int lastOctet) { return "198.18.1." + std::to_string(lastOctet); }
// The MAC that FakeQueries answers by ARP for this octet while AnswerAllByArp is on, so expected
// rows can be built from the octet alone.
std::string MacOf(int lastOctet) { return scanfake::MacOfLastByte(lastOctet); }

// Runs the real ScanEngine against fakes; probes run on FakeLauncher threads, so tests synchronise
// through WaitFor and the hold and release controls of FakeQueries.
class ScanEngineTest : public testing::Test {
 protected:
  // The engine keeps pointers to these members, so a test may lower probeLimit or script queries
  // after SetUp, as long as it does so before calling Scan.
  void SetUp() override {
    interfaces = scanfake::TwoInterfaces();
    state.maxSpeedLevel = 5;
    state.probeLimit = 512;
    dialog.AddRow(kLocalRow);
    // By default every address answers ARP, so each probed address gives a row unless a test
    // scripts it otherwise.
    queries.AnswerAllByArp(true);
    engine = std::make_unique<ScanEngine>(
        ScanCollaborators{&state, &interfaces, &dialog, &launcher, &neighbours, &clock});
  }
  // Held queries are released first: a probe blocked in FakeQueries::Run would otherwise keep
  // Finish joining its thread forever.
  void TearDown() override {
    queries.ReleaseAll();
    Finish();
  }

  // The level text goes in as typed; OnScan returns false when it ignores the click, which this
  // helper turns into a fatal failure of the test.
  void Scan(const std::string& start, const std::string& end, const std::string& level = "5") {
    ASSERT_TRUE(engine->OnScan(start, end, level));
  }
  // The scan thread is awaited before the probes are joined: JoinAll only joins the threads
  // started so far, so joining first could leave out probes launched afterwards.
  void Finish() {
    engine->WaitForScanThread();
    launcher.JoinAll();
  }
  // Rows that the scans appended, after the local row.
  std::vector<Row> ScanRows() {
    std::vector<Row> rows = dialog.Rows();
    // Rows()[0] is always the kLocalRow added in SetUp, so erasing it leaves only the rows the
    // scans appended.
    rows.erase(rows.begin());
    return rows;
  }
  std::vector<std::string> RowIps() {
    std::vector<std::string> ips;
    // Column 1 holds the address text, which may carry a trailing space after a refused row.
    for (const Row& row : ScanRows()) ips.push_back(row[1]);
    return ips;
  }
  std::vector<std::string> TextsStartingWith(int id, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& t : dialog.Texts(id)) {
      // rfind(prefix, 0) == 0 is a starts-with test: it looks for a match only at position 0.
      if (t.rfind(prefix, 0) == 0) out.push_back(t);
    }
    return out;
  }

  ScanState state;
  LocalInterfaceTable interfaces{};
  scanfake::FakeDialog dialog;
  scanfake::FakeQueries queries;
  scanfake::FakeLauncher launcher{ProbeEnvironment{&state, &queries, &dialog}};
  scanfake::FakeNeighbours neighbours;
  scanfake::FakeClock clock;
  // Declared last, so the engine is destroyed before the fakes it points at.
  std::unique_ptr<ScanEngine> engine;
};

// Addresses 1 and 3 are held: 2, 4, 5 and 6 finish first (four finished), then 3 (five), then 1.
// The rows must still come out as 1 to 6, since records are listed strictly in address order.
TEST_F(ScanEngineTest, RowsComeInAddressOrderWhenProbesFinishOutOfOrder) {
  queries.Hold(Ip(1));
  queries.Hold(Ip(3));
  Scan(Ip(1), Ip(6));
  ASSERT_TRUE(WaitFor([&] { return queries.Finished().size() == 4; }));
  queries.Release(Ip(3));
  ASSERT_TRUE(WaitFor([&] { return queries.Finished().size() == 5; }));
  queries.Release(Ip(1));
  Finish();

  EXPECT_EQ(queries.Finished().back(), Ip(1));  // the first address finished last
  const std::vector<Row> rows = ScanRows();
  ASSERT_EQ(rows.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    // Number with a period, address, MAC, a single space in the name column and the vendor text
    // from FakeQueries::LookupVendor.
    const Row expected{std::to_string(i + 1) + ".", Ip(i + 1), MacOf(i + 1), " ", "Maker of " + MacOf(i + 1)};
    EXPECT_EQ(rows[i], expected);
  }
}

// Twenty addresses with a limit of 4 and every query held: four probes stay in flight, and the
// scan thread's 2 ms sleeps counted by FakeClock show it polling for a slot; after ten polls still
// only four may have been launched.
TEST_F(ScanEngineTest, NeverMoreThanProbeLimitProbesAtOnce) {
  state.probeLimit = 4;
  queries.HoldAll(true);
  Scan(Ip(100), Ip(119));
  ASSERT_TRUE(WaitFor([&] { return queries.InFlight() == 4; }));
  // The scan thread now polls for a free slot; give it time to overstep.
  ASSERT_TRUE(WaitFor([&] { return clock.Sleeps(2) >= 10; }));
  EXPECT_EQ(launcher.Launched(), 4);
  queries.ReleaseAll();
  Finish();
  EXPECT_LE(queries.MaxInFlight(), 4);
  EXPECT_EQ(launcher.Launched(), 20);
  EXPECT_EQ(ScanRows().size(), 20u);
}

// With a limit of 2, two probes are held while the scan thread polls. Releasing 101 frees one
// slot, which is taken by 103 before the stop is seen; every launched probe is still listed.
TEST_F(ScanEngineTest, StopWhileWaitingForASlotStartsExactlyOneMoreProbe) {
  state.probeLimit = 2;
  queries.HoldAll(true);
  Scan(Ip(101), Ip(110));
  ASSERT_TRUE(WaitFor([&] { return queries.InFlight() == 2 && clock.Sleeps(2) >= 3; }));
  engine->OnStop();
  // OnStop writes the status text and disables 1018 at once, and clears state.scanning before it
  // returns, without waiting for the probes.
  EXPECT_EQ(dialog.Texts(kStatusTextId).back(), "正在结束线程...");
  EXPECT_EQ(dialog.Log().back(), "switch 1018-");
  EXPECT_EQ(state.scanning.load(), 0);
  queries.Release(Ip(101));
  ASSERT_TRUE(WaitFor([&] { return launcher.Launched() == 3; }));
  queries.ReleaseAll();
  Finish();

  EXPECT_EQ(launcher.Launched(), 3);
  EXPECT_EQ(RowIps(), (std::vector<std::string>{Ip(101), Ip(102), Ip(103)}));
  ASSERT_EQ(dialog.Messages().size(), 1u);
  EXPECT_EQ(dialog.Messages()[0].rfind("扫描被停止，耗时", 0), 0u) << dialog.Messages()[0];
  EXPECT_EQ(dialog.Log().back(), kEndSwitch);
}

TEST_F(ScanEngineTest, OwnAddressesAreSkippedAndNeverStepTheProgressBar) {
  Scan(Ip(8), Ip(12));
  Finish();
  EXPECT_EQ(RowIps(), (std::vector<std::string>{Ip(8), Ip(9), Ip(11), Ip(12)}));
  EXPECT_EQ(dialog.steps.load(), 4);
  for (const std::string& call : queries.Calls()) EXPECT_EQ(call.find(Ip(10)), std::string::npos) << call;
  // The handled count takes the own address in, its status text is left out.
  EXPECT_EQ(TextsStartingWith(kStatusTextId, "L["),
            (std::vector<std::string>{"L[1/5]:正在扫描[198.18.1.8]", "L[2/5]:正在扫描[198.18.1.9]",
                                      "L[4/5]:正在扫描[198.18.1.11]", "L[5/5]:正在扫描[198.18.1.12]"}));
  EXPECT_EQ(dialog.Texts(kHostCounterId).back(), "活动主机[4]");
  const std::vector<std::string> log = dialog.Log();
  EXPECT_EQ(log.front(), kStartSwitch);
  EXPECT_EQ(log.back(), kEndSwitch);
  // The range covers all five addresses, own one included, and the bar is set to 5 - 1 = 4 before
  // the information box appears.
  EXPECT_NE(dialog.Find("range 0 5"), -1);
  ASSERT_NE(dialog.Find("position 4"), -1);
  EXPECT_LT(dialog.Find("position 4"), dialog.Find("information "))
      << "the bar ends one short of the range before the completion box";
}

// A range made only of the own address: no probe and no host counter, only the completion status
// text.
TEST_F(ScanEngineTest, RangeOfOnlyOwnAddressesStartsNoProbe) {
  Scan(Ip(10), Ip(10));
  Finish();
  EXPECT_TRUE(ScanRows().empty());
  EXPECT_EQ(launcher.Launched(), 0);
  EXPECT_TRUE(dialog.Texts(kHostCounterId).empty());
  ASSERT_EQ(dialog.Texts(kStatusTextId).size(), 1u);
  EXPECT_EQ(dialog.Texts(kStatusTextId)[0].rfind("扫描完毕，耗时", 0), 0u);
  const std::vector<std::string> log = dialog.Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "position 0"), 2) << "the bar starts and ends at size - 1 = 0";
}

// ARP answers are off; only 1 and 3 are scripted, so 2 gets result -1 and no row. Single-digit
// counter texts sort as strings, so is_sorted checks that the count never goes down.
TEST_F(ScanEngineTest, HostCounterFollowsTheListedRows) {
  queries.AnswerAllByArp(false);
  queries.Script(Ip(1), HostScript{{0, MacOf(1)}, {}, {}, "a"});
  queries.Script(Ip(3), HostScript{{0, MacOf(3)}, {}, {}, "c"});
  Scan(Ip(1), Ip(3), "1");
  Finish();
  EXPECT_EQ(RowIps(), (std::vector<std::string>{Ip(1), Ip(3)}));
  EXPECT_EQ(ScanRows()[1][3], "c");
  const std::vector<std::string> counters = dialog.Texts(kHostCounterId);
  EXPECT_EQ(counters.front(), "活动主机[0]");
  EXPECT_EQ(counters.back(), "活动主机[2]");
  EXPECT_TRUE(std::is_sorted(counters.begin(), counters.end()));
}

// All three are held, so the status shows [3/3] with a spinner frame; each release that lowers the
// running count adds one text with the next frame, '-' then a single backslash.
TEST_F(ScanEngineTest, WindDownShowsTheSpinnerOncePerChangeOfTheCount) {
  queries.HoldAll(true);
  Scan(Ip(1), Ip(3));
  ASSERT_TRUE(WaitFor([&] { return !TextsStartingWith(kStatusTextId, "[3/3]").empty(); }));
  queries.Release(Ip(2));
  ASSERT_TRUE(WaitFor([&] { return TextsStartingWith(kStatusTextId, "[3/3]").size() == 2; }));
  queries.ReleaseAll();
  Finish();
  const std::vector<std::string> windDown = TextsStartingWith(kStatusTextId, "[3/3]");
  ASSERT_GE(windDown.size(), 2u);
  EXPECT_EQ(windDown[0], "[3/3]:-正在结束线程...");
  EXPECT_EQ(windDown[1], "[3/3]:\\正在结束线程...");
  EXPECT_EQ(RowIps().size(), 3u);
}

// FakeClock returns t0, then t0 + elapsed, and repeats the last value after that.
struct ElapsedCase {
  const char* name;
  uint32_t t0;
  uint32_t elapsed;
  const char* text;
};
// Test names show the row name, not the bytes.
void PrintTo(const ElapsedCase& c, std::ostream* os) { *os << c.name; }

class ScanEngineElapsed : public ScanEngineTest, public testing::WithParamInterface<ElapsedCase> {};

// The completion box must be logged before control 1022 gets the same text as status.
TEST_P(ScanEngineElapsed, CompletionBoxThenStatusLine) {
  clock.SetTicks({GetParam().t0, GetParam().t0 + GetParam().elapsed});
  Scan(Ip(1), Ip(1));
  Finish();
  EXPECT_EQ(dialog.Messages(), std::vector<std::string>{GetParam().text});
  EXPECT_EQ(dialog.Texts(kStatusTextId).back(), GetParam().text);
  const int box = dialog.Find(std::string("information ") + GetParam().text);
  ASSERT_NE(box, -1);
  EXPECT_LT(box, dialog.Find(std::string("text 1022 ") + GetParam().text));
}

// Below 60000 ms the time is shown in seconds with three decimals; from 60000 it is hh:mm:ss. In
// TickCountWraps, 4294963200 + 59999 wraps in uint32 to 55903, and 55903 - 4294963200 taken mod
// 2^32 gives 59999 again.
INSTANTIATE_TEST_SUITE_P(
    Times, ScanEngineElapsed,
    testing::Values(ElapsedCase{"UnderAMinute", 1000, 59999, "扫描完毕，耗时59.999秒"},
                    ElapsedCase{"OneMinute", 1000, 60000, "扫描完毕，耗时00:01:00"},
                    ElapsedCase{"HourAndFiveSeconds", 1000, 3605000, "扫描完毕，耗时01:00:05"},
                    ElapsedCase{"TickCountWraps", 0xFFFFF000u, 59999, "扫描完毕，耗时59.999秒"}),
    [](const testing::TestParamInfo<ElapsedCase>& info) { return std::string(info.param.name); });

// A refused host answers ARP with result 0 and an all-zero MAC; its row shows the refusal text and
// an empty vendor. The next listed row gets a trailing space after its address (2, and 5 in the
// second scan), while 3, which follows 2, gets none.
TEST_F(ScanEngineTest, RowAfterARefusedRowGetsATrailingSpaceAlsoAcrossScans) {
  queries.AnswerAllByArp(false);
  const HostScript refused{{0, "00-00-00-00-00-00"}, {}, {}, "r"};
  queries.Script(Ip(1), refused);
  queries.Script(Ip(2), HostScript{{0, MacOf(2)}, {}, {}, "n"});
  queries.Script(Ip(3), refused);
  queries.Script(Ip(5), HostScript{{0, MacOf(5)}, {}, {}, "n"});
  Scan(Ip(1), Ip(3));
  Finish();
  Scan(Ip(5), Ip(5));
  Finish();
  const std::vector<Row> rows = ScanRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (Row{"1.", "198.18.1.1", "目标主机拒绝查询", " ", ""}));
  EXPECT_EQ(rows[1][1], "198.18.1.2 ");
  EXPECT_EQ(rows[2][1], "198.18.1.3");
  EXPECT_EQ(rows[3][0], "1.") << "each scan numbers its rows from 1.";
  EXPECT_EQ(rows[3][1], "198.18.1.5 ");
  EXPECT_EQ(dialog.Texts(kHostCounterId).back(), "活动主机[1]");
}

// Both cases lengthen the time from StartProbe until the probe is done with its record:
// lateStartMs delays the probe's work on its thread, and stepDelayMs slows each StepProgress.
struct LateProbeCase {
  const char* name;
  int lateStartMs;
  int stepDelayMs;
};
// Test names show the row name, not the bytes.
void PrintTo(const LateProbeCase& c, std::ostream* os) { *os << c.name; }

class ScanEngineLateProbe : public ScanEngineTest, public testing::WithParamInterface<LateProbeCase> {};

// The records are freed after the completion box; every probe must have
// finished with its record before it, also one whose thread began late.
TEST_P(ScanEngineLateProbe, RecordsOutliveTheLastProbe) {
  launcher.lateStartMs = GetParam().lateStartMs;
  dialog.stepDelayMs = GetParam().stepDelayMs;
  Scan(Ip(1), Ip(2));
  Finish();
  EXPECT_EQ(RowIps(), (std::vector<std::string>{Ip(1), Ip(2)}));
  const std::vector<std::string> log = dialog.Log();
  const auto box = std::find_if(log.begin(), log.end(), [](const std::string& e) { return e.rfind("information", 0) == 0; });
  ASSERT_NE(box, log.end());
  // Both progress steps have to be logged before the box, which shows each probe had finished
  // before the records were freed.
  EXPECT_EQ(std::count(log.begin(), box, "progress-step"), 2);
}

INSTANTIATE_TEST_SUITE_P(Probes, ScanEngineLateProbe,
                         testing::Values(LateProbeCase{"ThreadBeginsLate", 60, 0},
                                         LateProbeCase{"SlowProgressStep", 0, 60}),
                         [](const testing::TestParamInfo<LateProbeCase>& info) { return std::string(info.param.name); });

// The first SwitchControls call blocks on the future, so the first scan is still starting when the
// second click arrives; that click must change nothing, giving one neighbour-table read and one
// message.
TEST_F(ScanEngineTest, SecondClickWhileTheFirstScanStartsIsIgnored) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> switches{0};
  dialog.SetOnSwitch([&] {
    if (switches.fetch_add(1) == 0) released.wait();
  });
  Scan(Ip(1), Ip(2));
  EXPECT_FALSE(engine->OnScan(Ip(3), Ip(4), "5"));
  release.set_value();
  Finish();
  EXPECT_EQ(RowIps(), (std::vector<std::string>{Ip(1), Ip(2)}));
  EXPECT_EQ(neighbours.Calls(), std::vector<std::string>{"read"});
  EXPECT_EQ(dialog.Messages().size(), 1u);
  // Once the scan has ended, the next click scans again.
  Scan(Ip(3), Ip(3));
  Finish();
  EXPECT_EQ(RowIps().back(), Ip(3));
}

// The launcher refuses the first three starts; the engine retries after each refusal with a 10 ms
// sleep, and the probe then runs.
TEST_F(ScanEngineTest, RefusedStartRetriesEveryTenMilliseconds) {
  launcher.refusals = 3;
  Scan(Ip(1), Ip(1));
  Finish();
  EXPECT_EQ(launcher.refused.load(), 3);
  EXPECT_GE(clock.Sleeps(10), 3);
  EXPECT_EQ(RowIps(), std::vector<std::string>{Ip(1)});
}

// Every start for address 2 is refused; after some retries the engine gives that address up. It
// gets no row, still counts as a progress step, and leaves runningProbes at 0, and the scan
// reports completion.
TEST_F(ScanEngineTest, AProbeThatNeverStartsIsGivenUpAndTheScanEnds) {
  launcher.refusedIp = Ip(2);
  launcher.refuseAlways = true;
  Scan(Ip(1), Ip(3));
  Finish();
  EXPECT_GT(launcher.refused.load(), 1) << "a refused start is retried";
  EXPECT_EQ(RowIps(), (std::vector<std::string>{Ip(1), Ip(3)}));
  EXPECT_EQ(dialog.steps.load(), 3) << "the address counts as handled on the progress bar";
  EXPECT_EQ(state.runningProbes.load(), 0);
  EXPECT_EQ(TextsStartingWith(kStatusTextId, "L[").back(), "L[3/3]:正在扫描[198.18.1.3]");
  ASSERT_EQ(dialog.Messages().size(), 1u);
  EXPECT_EQ(dialog.Messages()[0].rfind("扫描完毕，耗时", 0), 0u) << dialog.Messages()[0];
  EXPECT_EQ(dialog.Log().back(), kEndSwitch);
}

// Exit clears the scanning flag and waits until no probe is counted; a probe
// whose thread cannot start must not keep that wait going.
TEST_F(ScanEngineTest, ExitEndsWhileAProbeCannotStart) {
  launcher.refusedIp = Ip(1);
  launcher.refuseAlways = true;
  Scan(Ip(1), Ip(2));
  ASSERT_TRUE(WaitFor([&] { return launcher.refused.load() >= 2; }));
  // Clears the flag from the test thread while address 1 keeps being refused, as the exit path
  // does.
  state.scanning = 0;
  const bool ended = WaitFor([&] { return state.runningProbes.load() == 0; });
  launcher.refuseAlways = false;  // so that a failed run still ends
  EXPECT_TRUE(ended) << "the exit wait would never end";
  Finish();
  EXPECT_TRUE(RowIps().empty()) << "the loop ends at the address that Exit found";
}

// A whole class-B block, the most that one scan takes: every address is
// probed and listed, the bar runs over the whole range.
TEST(ScanEngineLimit, ExactlyTheLimitIsScannedToTheEnd) {
  ScanState state;
  state.maxSpeedLevel = 5;
  state.probeLimit = 512;
  const LocalInterfaceTable interfaces = scanfake::TwoInterfaces();
  scanfake::FakeDialog dialog;
  scanfake::FakeQueries queries;
  queries.AnswerAllByArp(true);
  scanfake::InlineLauncher launcher{ProbeEnvironment{&state, &queries, &dialog}};
  scanfake::FakeNeighbours neighbours;
  scanfake::FakeClock clock;
  ScanEngine engine(ScanCollaborators{&state, &interfaces, &dialog, &launcher, &neighbours, &clock});
  ASSERT_TRUE(engine.OnScan("10.1.0.0", "10.1.255.255", "5"));
  engine.WaitForScanThread();

  EXPECT_TRUE(dialog.Messages().size() == 1 && dialog.Messages()[0].rfind("扫描完毕，耗时", 0) == 0);
  const std::vector<Row> rows = dialog.Rows();
  ASSERT_EQ(rows.size(), 65536u);
  EXPECT_EQ(rows.front()[1], "10.1.0.0");
  EXPECT_EQ(rows.back()[0], "65536.");
  EXPECT_EQ(rows.back()[1], "10.1.255.255");
  EXPECT_EQ(dialog.steps.load(), 65536);
  EXPECT_NE(dialog.Find("range 0 65536"), -1);
  EXPECT_NE(dialog.Find("position 65535"), -1);
  EXPECT_EQ(dialog.Texts(kHostCounterId).back(), "活动主机[65536]");
}

// log is the whole dialog log. Unreadable input gives only a warning and no switches; an oversized
// range logs the start switch, the warning, then the refusal switch.
struct RefusalCase {
  const char* name;
  const char* start;
  const char* end;
  std::vector<std::string> log;
};
// Test names show the row name, not the bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ScanEngineRefusal : public ScanEngineTest, public testing::WithParamInterface<RefusalCase> {};

// A refused range launches nothing, never touches the neighbour table, clears the scanning flag
// and leaves the scan thread idle.
TEST_P(ScanEngineRefusal, ShowsItsMessageAndLeavesTheDialogReady) {
  Scan(GetParam().start, GetParam().end);
  Finish();
  EXPECT_EQ(dialog.Log(), GetParam().log);
  EXPECT_EQ(launcher.Launched(), 0);
  EXPECT_TRUE(neighbours.Calls().empty());
  EXPECT_EQ(state.scanning.load(), 0);
  EXPECT_FALSE(engine->ScanThreadBusy());
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, ScanEngineRefusal,
    testing::Values(
        RefusalCase{"EmptyStart", "", "198.18.1.1", {"warning 请输入正确的IP地址！"}},
        RefusalCase{"BroadcastEnd", "198.18.1.1", "255.255.255.255", {"warning 请输入正确的IP地址！"}},
        RefusalCase{"OneAboveTheLimit",
                    "198.18.0.0",
                    "198.19.0.0",
                    {kStartSwitch, "warning 本版本一次只支持对65536个主机[256个C类网段]的扫描！", kRefusalEndSwitch}},
        RefusalCase{"BeyondTwoToThe31",
                    "0.0.0.1",
                    "200.0.0.0",
                    {kStartSwitch, "warning 本版本一次只支持对65536个主机[256个C类网段]的扫描！", kRefusalEndSwitch}}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Parses dash-separated hex such as "00-1a-2b-02-00-77"; %x takes either case, and the fake's
// restore text prints the bytes through MacText. The address is kept in network order, as
// inet_addr gives it.
platform::NeighbourRow Neighbour(uint32_t index, const char* ip, const char* mac, int type) {
  platform::NeighbourRow row;
  row.interfaceIndex = index;
  row.address = inet_addr(ip);
  unsigned b[6];
  std::sscanf(mac, "%x-%x-%x-%x-%x-%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  for (int i = 0; i < 6; ++i) row.physAddr[i] = static_cast<uint8_t>(b[i]);
  row.physLen = 6;
  row.type = type;
  return row;
}

struct CacheCase {
  const char* name;
  std::vector<platform::NeighbourRow> table;
  bool readFails;
  std::vector<std::string> calls;
};
// Test names show the row name, not the bytes.
void PrintTo(const CacheCase& c, std::ostream* os) { *os << c.name; }

class ScanEngineArpCache : public ScanEngineTest, public testing::WithParamInterface<CacheCase> {};

// calls is the full sequence of neighbour-table calls, in the text format of FakeNeighbours.
TEST_P(ScanEngineArpCache, SavedFlushedAndRestored) {
  neighbours.table = GetParam().table;
  neighbours.readFails = GetParam().readFails;
  Scan(Ip(1), Ip(1));
  Finish();
  EXPECT_EQ(neighbours.Calls(), GetParam().calls);
}

// Static rows are restored in table order, whatever their interface; dynamic and invalid rows are
// not. An empty or unreadable table gets no flush, even when it holds a static row.
INSTANTIATE_TEST_SUITE_P(
    Tables, ScanEngineArpCache,
    testing::Values(
        CacheCase{"StaticRowsOfEveryInterfaceComeBack",
                  {Neighbour(2, "198.18.1.1", "F4-F2-6D-01-00-01", platform::kNeighbourDynamic),
                   Neighbour(3, "198.18.2.77", "00-1a-2b-02-00-77", platform::kNeighbourStatic),
                   Neighbour(2, "198.18.1.50", "00-25-9E-01-00-50", platform::kNeighbourStatic),
                   Neighbour(2, "198.18.1.51", "00-25-9E-01-00-51", platform::kNeighbourInvalid)},
                  false,
                  {"read", "flush 2", "restore if3 198.18.2.77 00-1A-2B-02-00-77",
                   "restore if2 198.18.1.50 00-25-9E-01-00-50"}},
        // What the table held goes back as it was: an off-link entry, a zero
        // MAC, an entry on another interface than its subnet's.
        CacheCase{"SavedRowsComeBackExactlyAsRead",
                  {Neighbour(2, "198.18.3.99", "02-4C-54-03-00-99", platform::kNeighbourStatic),
                   Neighbour(2, "198.18.1.52", "00-00-00-00-00-00", platform::kNeighbourStatic),
                   Neighbour(3, "198.18.1.53", "02-4C-54-01-00-53", platform::kNeighbourStatic)},
                  false,
                  {"read", "flush 2", "restore if2 198.18.3.99 02-4C-54-03-00-99",
                   "restore if2 198.18.1.52 00-00-00-00-00-00", "restore if3 198.18.1.53 02-4C-54-01-00-53"}},
        CacheCase{"NoStaticRowsStillFlushes",
                  {Neighbour(4, "198.18.1.1", "F4-F2-6D-01-00-01", platform::kNeighbourDynamic)},
                  false,
                  {"read", "flush 4"}},
        CacheCase{"EmptyTableNoFlush", {}, false, {"read"}},
        CacheCase{"UnreadableTableNoFlush",
                  {Neighbour(2, "198.18.1.50", "00-25-9E-01-00-50", platform::kNeighbourStatic)},
                  true,
                  {"read"}}),
    [](const testing::TestParamInfo<CacheCase>& info) { return std::string(info.param.name); });

// The exit hook restores the statics while probes are still held; the count staying at 3 after
// Finish shows the scan's own end does not restore them again.
TEST_F(ScanEngineTest, ExitDuringAScanPutsTheStaticEntriesBackOnce) {
  neighbours.table = {Neighbour(2, "198.18.1.50", "00-25-9E-01-00-50", platform::kNeighbourStatic)};
  queries.HoldAll(true);
  Scan(Ip(1), Ip(2));
  ASSERT_TRUE(WaitFor([&] { return queries.InFlight() == 2; }));
  engine->RestoreArpEntriesBeforeExit();
  EXPECT_EQ(neighbours.Calls(),
            (std::vector<std::string>{"read", "flush 2", "restore if2 198.18.1.50 00-25-9E-01-00-50"}));
  queries.ReleaseAll();
  Finish();
  EXPECT_EQ(neighbours.Calls().size(), 3u);
}

// Once the exit hook has run, a scan neither reads nor flushes the table.
TEST_F(ScanEngineTest, AfterTheExitHookNoScanFlushes) {
  neighbours.table = {Neighbour(2, "198.18.1.50", "00-25-9E-01-00-50", platform::kNeighbourStatic)};
  engine->RestoreArpEntriesBeforeExit();
  Scan(Ip(1), Ip(1));
  Finish();
  EXPECT_TRUE(neighbours.Calls().empty());
}

// A host whose query failed on our side may be there: the scan must not
// call itself complete. The next scan counts afresh.
TEST_F(ScanEngineTest, ScanWithAddressesItCouldNotAskSaysItIsIncomplete) {
  queries.Script(Ip(2), HostScript{{kQueryFailedLocally, ""}, {}, {}, "host"});
  queries.Script(Ip(4), HostScript{{kQueryFailedLocally, ""}, {}, {}, "host"});
  Scan(Ip(1), Ip(5));
  Finish();
  EXPECT_EQ(RowIps(), (std::vector<std::string>{Ip(1), Ip(3), Ip(5)}));
  ASSERT_EQ(dialog.Messages().size(), 1u);
  const std::string text = dialog.Messages().back();
  EXPECT_EQ(text.rfind("扫描未完成，2个未探测，耗时", 0), 0u) << text;
  EXPECT_EQ(dialog.Texts(kStatusTextId).back(), text);

  queries.Script(Ip(2), HostScript{{0, MacOf(2)}, {}, {}, "host"});
  queries.Script(Ip(4), HostScript{{0, MacOf(4)}, {}, {}, "host"});
  Scan(Ip(1), Ip(5));
  Finish();
  EXPECT_EQ(dialog.Messages().back().rfind("扫描完毕，耗时", 0), 0u) << dialog.Messages().back();
}

// The level is taken from the leading digit of the text, and an empty text gives level 0; at level
// 3 the scripted name still reaches column 3.
TEST_F(ScanEngineTest, ScanSetsTheSpeedLevelFromTheHeadOfItsText) {
  queries.AnswerAllByArp(false);
  queries.Script(Ip(1), HostScript{{0, MacOf(1)}, {}, {}, "named"});
  Scan(Ip(1), Ip(1), "3");
  Finish();
  EXPECT_EQ(state.speedLevel.load(), 3);
  EXPECT_EQ(ScanRows().at(0)[3], "named");
  Scan(Ip(1), Ip(1), "");
  Finish();
  EXPECT_EQ(state.speedLevel.load(), 0);
}

}  // namespace
