// The static ARP list: which rows become entries, the completion texts, and
// the run on its thread with a fake dialog and a fake ARP cache.
#include "host_discovery/static_arp_list.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>

#include "platform/network/neighbour_table.h"
#include "tests/host_discovery/scan_fakes.h"
#include "tests/platform/row_printing.h"

using namespace host_discovery;

namespace {

PRINT_TABLE_ROWS_BY_NAME()

using scanfake::Row;

constexpr const char* kMacA = "00-25-9E-01-00-20";
constexpr const char* kMacB = "00-1B-21-01-00-21";
// The text a refused query leaves in the MAC cell; selection must treat it as no MAC.
constexpr const char* kRefused = "目标主机拒绝查询";

// One local interface, given as address text and netmask text.
struct LocalAddress {
  const char* ip;
  const char* mask;
};

// Fills entries in the order given: ipValue holds inet_addr's network-order value beside the
// texts, and addressCount ends as the number of entries. strcpy requires each text to fit its
// field.
LocalInterfaceTable TableOf(std::vector<LocalAddress> addresses) {
  LocalInterfaceTable table{};
  for (const LocalAddress& a : addresses) {
    const int i = table.addressCount++;
    std::strcpy(table.ipText[i], a.ip);
    std::strcpy(table.netmaskText[i], a.mask);
    table.ipValue[i] = inet_addr(a.ip);
  }
  return table;
}

// A row for one of the scanner's own addresses; OnlyLocalRows shows such rows yield no entry.
Row Local(const char* ip) { return {"本机", ip, "00-1B-21-01-00-0A", "scanner", "Intel Corporate/美国"}; }
Row Result(const char* number, const char* ip, const char* mac) { return {number, ip, mac, "host", "maker"}; }

struct SelectionCase {
  const char* name;
  std::vector<LocalAddress> locals;
  std::vector<Row> rows;
  std::vector<StaticArpEntry> expected;
};

class StaticArpSelection : public testing::TestWithParam<SelectionCase> {};

TEST_P(StaticArpSelection, EntriesInListOrder) {
  const SelectionCase& c = GetParam();
  // Entries are compared as a whole vector, so both their content and their row order must match.
  EXPECT_EQ(SelectStaticArpEntries(c.rows, TableOf(c.locals)), c.expected);
}

const LocalAddress kHome{"192.168.1.10", "255.255.255.0"};

INSTANTIATE_TEST_SUITE_P(
    Lists, StaticArpSelection,
    testing::Values(
        SelectionCase{"OtherSubnetExcluded",
                      {kHome},
                      {Local("192.168.1.10"), Result("1.", "192.168.1.20", kMacA), Result("2.", "10.0.0.5", kMacB)},
                      {{"192.168.1.20", kMacA}}},
        SelectionCase{"TwoLocalAddressesOfOneSubnetGiveOneEntry",
                      {kHome, {"192.168.1.11", "255.255.255.0"}},
                      {Local("192.168.1.10"), Local("192.168.1.11"), Result("1.", "192.168.1.20", kMacA)},
                      {{"192.168.1.20", kMacA}}},
        SelectionCase{"EachLocalSubnetCounts",
                      {kHome, {"10.1.0.1", "255.255.0.0"}},
                      {Local("192.168.1.10"), Local("10.1.0.1"), Result("1.", "10.1.200.7", kMacA),
                       Result("2.", "10.2.0.7", kMacB), Result("3.", "192.168.1.30", kMacB)},
                      {{"10.1.200.7", kMacA}, {"192.168.1.30", kMacB}}},
        SelectionCase{"RowsWithoutAMacAreSkipped",
                      {kHome},
                      {Local("192.168.1.10"), Result("1.", "192.168.1.20", kRefused),
                       Result("2.", "192.168.1.21", ""), Result("3.", "192.168.1.22", "00-00-00-00-00-00"),
                       Result("4.", "192.168.1.23", kMacB)},
                      {{"192.168.1.23", kMacB}}},
        SelectionCase{"SpaceAfterTheAddressIsDropped",
                      {kHome},
                      {Local("192.168.1.10"), Result("1.", "192.168.1.21 ", kMacA)},
                      {{"192.168.1.21", kMacA}}},
        SelectionCase{"CellThatIsNoAddress",
                      {kHome},
                      {Local("192.168.1.10"), Result("1.", "192.168.1", kMacA), Result("2.", "", kMacA),
                       Result("3.", "192.168.1.300", kMacA)},
                      {}},
        // The first local address gave no row: the first row below the
        // remaining local row is a result row all the same.
        SelectionCase{"MissingLocalRowTakesNoResultRowAsLocal",
                      {kHome, {"192.168.1.11", "255.255.255.0"}},
                      {Local("192.168.1.11"), Result("1.", "192.168.1.20", kMacA), Result("2.", "192.168.1.21", kMacB)},
                      {{"192.168.1.20", kMacA}, {"192.168.1.21", kMacB}}},
        SelectionCase{"OnlyLocalRows", {kHome}, {Local("192.168.1.10")}, {}},
        SelectionCase{"UnlearntNetmaskHoldsNoOtherHost",
                      {{"192.168.1.10", ""}},
                      {Local("192.168.1.10"), Result("1.", "192.168.1.20", kMacA)},
                      {}}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

struct TextCase {
  const char* name;
  // Initialised by position: entries made, entries failed, then flags for missing permission, a
  // system refusal, an unconfirmed host and a refusal by the helper's rules.
  StaticArpOutcome outcome;
  const char* status;
  const char* box;
};

class StaticArpTexts : public testing::TestWithParam<TextCase> {};

TEST_P(StaticArpTexts, StatusAndBox) {
  EXPECT_EQ(StaticArpStatusText(GetParam().outcome), GetParam().status);
  EXPECT_EQ(StaticArpBoxText(GetParam().outcome), GetParam().box);
}

// The total in parentheses is made plus failed, so SomeRefused shows 4 + 1 = 5. When nothing
// failed, the success texts are used even if nothing was made. Reasons are joined with full-width
// semicolons in a fixed order: permission, unconfirmed, helper rules, system refusal. That order
// differs from the order of the outcome's flags. Both box texts end with the same arp -a hint.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, StaticArpTexts,
    testing::Values(
        TextCase{"AllMade", {3, 0, false, false}, "ARP静态列表已生成",
                 "ARP静态列表已生成，可用arp -a命令查看结果，跨网段地址已被排除"},
        TextCase{"NothingToMake", {0, 0, false, false}, "ARP静态列表已生成",
                 "ARP静态列表已生成，可用arp -a命令查看结果，跨网段地址已被排除"},
        TextCase{"NotPermitted", {0, 2, true, false}, "ARP静态列表有2条未能生成",
                 "ARP静态列表有2条未能生成（共2条），原因：程序没有修改ARP缓存的权限（cap_net_admin）。"
                 "可用arp -a命令查看结果，跨网段地址已被排除"},
        TextCase{"SomeRefused", {4, 1, false, true}, "ARP静态列表有1条未能生成",
                 "ARP静态列表有1条未能生成（共5条），原因：系统拒绝了这些条目（网络接口可能已不可用）。"
                 "可用arp -a命令查看结果，跨网段地址已被排除"},
        TextCase{"BothReasons", {1, 2, true, true}, "ARP静态列表有2条未能生成",
                 "ARP静态列表有2条未能生成（共3条），原因：程序没有修改ARP缓存的权限（cap_net_admin）；"
                 "系统拒绝了这些条目（网络接口可能已不可用）。可用arp -a命令查看结果，跨网段地址已被排除"},
        TextCase{"Unconfirmed", {7, 1, false, false, true}, "ARP静态列表有1条未能生成",
                 "ARP静态列表有1条未能生成（共8条），原因：主机未以所列MAC应答本机的ARP请求。"
                 "可用arp -a命令查看结果，跨网段地址已被排除"},
        TextCase{"EveryReason", {0, 3, true, true, true}, "ARP静态列表有3条未能生成",
                 "ARP静态列表有3条未能生成（共3条），原因：程序没有修改ARP缓存的权限（cap_net_admin）；"
                 "主机未以所列MAC应答本机的ARP请求；系统拒绝了这些条目（网络接口可能已不可用）。"
                 "可用arp -a命令查看结果，跨网段地址已被排除"},
        TextCase{"RefusedByTheHelpersRules", {5, 1, false, false, false, true}, "ARP静态列表有1条未能生成",
                 "ARP静态列表有1条未能生成（共6条），原因：已有其他MAC的静态条目，或该条目不允许生成。"
                 "可用arp -a命令查看结果，跨网段地址已被排除"},
        TextCase{"EveryReasonWithTheHelpersRules", {0, 4, true, true, true, true}, "ARP静态列表有4条未能生成",
                 "ARP静态列表有4条未能生成（共4条），原因：程序没有修改ARP缓存的权限（cap_net_admin）；"
                 "主机未以所列MAC应答本机的ARP请求；已有其他MAC的静态条目，或该条目不允许生成；"
                 "系统拒绝了这些条目（网络接口可能已不可用）。可用arp -a命令查看结果，跨网段地址已被排除"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The switch line the fake dialog logs when a run disables its controls.
const std::string kDisableAll =
    "switch 1000- 1077- 1078- 1080- 1082- 1079- 1038- 1039- 1058- 1017- 1027- 1028- 1016- 1007- 1013-";
// Re-enables the same ids in the same order as the disabling line.
const std::string kEnableAll =
    "switch 1000+ 1077+ 1078+ 1080+ 1082+ 1079+ 1038+ 1039+ 1058+ 1017+ 1027+ 1028+ 1016+ 1007+ 1013+";

class StaticArpRun : public testing::Test {
 protected:
  void SetUp() override {
    dialog.AddRow(Local("198.18.1.10"));
    dialog.AddRow(Local("198.18.2.10"));
    dialog.AddRow(Result("1.", "198.18.1.20", kMacA));
    dialog.AddRow(Result("2.", "198.18.3.30", kMacB));
    dialog.AddRow(Result("3.", "198.18.2.20", kMacB));
  }

  // Waiting for the thread before any assertion keeps the fakes' logs complete when they are read.
  void Run() {
    ASSERT_TRUE(list.Start());
    list.WaitForThread();
  }

  LocalInterfaceTable interfaces = scanfake::TwoInterfaces();
  scanfake::FakeDialog dialog;
  scanfake::FakeNeighbours neighbours;
  // The list holds pointers to the members above. Because it is declared after them, it is
  // destroyed before them.
  StaticArpList list{{&dialog, &neighbours, &interfaces}};
};

TEST_F(StaticArpRun, ControlsOffThenEntriesThenTextsAndBoxThenControlsOn) {
  Run();
  // Only the two same-subnet hosts reach the neighbour table, in row order.
  EXPECT_EQ(neighbours.Calls(),
            (std::vector<std::string>{"add 198.18.1.20 " + std::string(kMacA), "add 198.18.2.20 " + std::string(kMacB)}));
  // The order matters: controls go off before the progress text, the final status and information
  // box follow every add, and the controls come back last.
  EXPECT_EQ(dialog.Log(), (std::vector<std::string>{
                              kDisableAll,
                              "text 1022 正在生成ARP静态列表...",
                              "text 1022 ARP静态列表已生成",
                              "information ARP静态列表已生成，可用arp -a命令查看结果，跨网段地址已被排除",
                              kEnableAll,
                          }));
  EXPECT_FALSE(list.Busy());
}

TEST_F(StaticArpRun, RefusedEntriesAreCountedAndExplained) {
  neighbours.addResults["198.18.1.20"] = platform::kNeighbourNotPermitted;
  // A failing add does not stop the run, because the second host is still attempted after the
  // first fails.
  neighbours.addResults["198.18.2.20"] = -19;  // any other refusal
  Run();
  EXPECT_EQ(neighbours.Calls().size(), 2u);
  // With failures the box becomes a warning instead of information, while the log keeps its five
  // steps.
  EXPECT_EQ(dialog.Texts(kStatusTextId),
            (std::vector<std::string>{"正在生成ARP静态列表...", "ARP静态列表有2条未能生成"}));
  const std::vector<std::string> log = dialog.Log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[3],
            "warning ARP静态列表有2条未能生成（共2条），原因：程序没有修改ARP缓存的权限（cap_net_admin）；"
            "系统拒绝了这些条目（网络接口可能已不可用）。可用arp -a命令查看结果，跨网段地址已被排除");
  EXPECT_EQ(log[4], kEnableAll);
}

// The network helper refuses a host that never answered with the listed
// MAC: counted, and its own reason named, apart from other refusals.
TEST_F(StaticArpRun, AnUnconfirmedHostIsCountedWithItsOwnReason) {
  neighbours.addResults["198.18.2.20"] = platform::kStaticEntryUnconfirmed;
  Run();
  EXPECT_EQ(neighbours.Calls().size(), 2u);
  const std::vector<std::string> log = dialog.Log();
  ASSERT_EQ(log.size(), 5u);
  // log[2] is the final status text and log[3] the box.
  EXPECT_EQ(log[2], "text 1022 ARP静态列表有1条未能生成");
  EXPECT_EQ(log[3],
            "warning ARP静态列表有1条未能生成（共2条），原因：主机未以所列MAC应答本机的ARP请求。"
            "可用arp -a命令查看结果，跨网段地址已被排除");
}

// The helper refused an entry by its rules (here: an administrator's entry
// with another MAC): its own reason, not a failing interface, beside a
// failure of another kind.
TEST_F(StaticArpRun, AnEntryRefusedByTheHelpersRulesIsCountedWithItsOwnReason) {
  neighbours.addResults["198.18.1.20"] = platform::kStaticEntryRefused;
  // An errno refusal, counted under the system-refused reason, not the helper's rules.
  neighbours.addResults["198.18.2.20"] = -EIO;
  Run();
  EXPECT_EQ(neighbours.Calls().size(), 2u);
  const std::vector<std::string> log = dialog.Log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[2], "text 1022 ARP静态列表有2条未能生成");
  EXPECT_EQ(log[3],
            "warning ARP静态列表有2条未能生成（共2条），原因：已有其他MAC的静态条目，或该条目不允许生成；"
            "系统拒绝了这些条目（网络接口可能已不可用）。可用arp -a命令查看结果，跨网段地址已被排除");
}

// A second click that arrives before the run has disabled the button.
TEST_F(StaticArpRun, ClickWhileARunIsUnderWayStartsNothing) {
  // The first switch call, the disabling one, blocks on this promise, so the test clicks while the
  // run is surely under way.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> switches{0};
  dialog.SetOnSwitch([&] {
    // Only the first call waits. The re-enabling switch and the second run's switches pass
    // straight through.
    if (switches.fetch_add(1) == 0) released.wait();
  });
  ASSERT_TRUE(list.Start());
  // Polls until the run is held inside its first switch, so Busy is already true.
  ASSERT_TRUE(scanfake::WaitFor([&] { return switches.load() == 1; }));
  EXPECT_TRUE(list.Busy());
  // A Start while busy returns false and launches nothing, which is why only one box and two adds
  // follow.
  EXPECT_FALSE(list.Start());
  release.set_value();
  list.WaitForThread();
  EXPECT_EQ(dialog.Messages().size(), 1u);
  EXPECT_EQ(neighbours.Calls().size(), 2u);
  // Once the run is over the button works again.
  Run();
  EXPECT_EQ(dialog.Messages().size(), 2u);
}

}  // namespace
