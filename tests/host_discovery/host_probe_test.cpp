/*
 * Tests ProbeHost and RunHostProbe against scripted fake queries. Each QueryChain row sets the
 * host's locality and speed level and scripts the node-status, ARP and SNMP answers. It then
 * checks the return value, the record's status, MAC, vendor and host-name texts, and the exact
 * queries asked, in order. The two RunHostProbe tests use a dialog that samples shared state
 * inside StepProgress. They check that the record is published before the progress step, that the
 * running-probe count drops only afterwards, and that a host that could not be asked is counted in
 * hostsNotProbed.
 */
#include "host_discovery/host_probe.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>

#include "host_discovery/probes.h"
#include "tests/host_discovery/scan_fakes.h"

using namespace host_discovery;

namespace {

using scanfake::Answer;
using scanfake::HostScript;

constexpr const char* kIp = "198.18.3.30";
constexpr const char* kMac = "00-1C-42-03-00-30";
// A node-status answer carrying this all-zero address does not end the chain: the rows show ARP
// asked next.
constexpr const char* kZero = "00-00-00-00-00-00";
// Written into macText when node status answered without a usable address and nothing later
// supplied one.
constexpr const char* kRefused = "目标主机拒绝查询";
// Levels at this value or above skip the name lookup and leave the host name as " ", as the
// level-5 and level-7 rows show.
constexpr int32_t kMaxLevel = 5;

struct ChainCase {
  const char* name;
  Locality locality;
  int32_t level;
  HostScript script;
  HostStatus status;
  const char* mac;     // macText afterwards
  const char* vendor;  // vendorText afterwards
  const char* host;    // hostName afterwards
  // Query names in the order asked, without the address.
  std::vector<std::string> calls;
  // Distinguishes a host that stayed silent from one our side failed to ask; both end as
  // HostSkipped.
  bool probed = true;  // false: skipped, but a query could not be asked
};
// Test names show the row name, not the bytes.
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class QueryChain : public testing::TestWithParam<ChainCase> {};

TEST_P(QueryChain, Outcome) {
  const ChainCase& c = GetParam();
  scanfake::FakeQueries queries;
  queries.Script(kIp, c.script);
  HostRecord record;
  std::strcpy(record.ipText, kIp);
  record.locality = c.locality;
  EXPECT_EQ(ProbeHost(record, c.level, kMaxLevel, queries), c.probed);
  EXPECT_EQ(record.status.load(), c.status);
  EXPECT_STREQ(record.macText, c.mac);
  EXPECT_STREQ(record.vendorText, c.vendor);
  EXPECT_STREQ(record.hostName, c.host);
  std::vector<std::string> expected;
  for (const std::string& call : c.calls) expected.push_back(call + " " + kIp);
  EXPECT_EQ(queries.Calls(), expected);
}

// The vendor text expected whenever kMac is found, showing the vendor lookup ran on the address
// that was found.
const std::string kMaker = std::string("Maker of ") + kMac;

// Only ARP is scripted, matching local-subnet rows that expect ARP as the sole address query.
HostScript ArpOnly(Answer arp) { return HostScript{arp, {}, {}, "pc.lab.example"}; }
HostScript Chain(Answer netbios, Answer arp, Answer snmp) { return HostScript{arp, netbios, snmp, "pc.lab.example"}; }

const Answer kNone{-1, ""};
const Answer kTimeOut{-2, ""};
const Answer kGood{0, kMac};
const Answer kZeroMac{0, kZero};
// kNone, kTimeOut and kNotSent differ only in result code: -1, -2 and the local-failure code. Only
// the last makes ProbeHost return false.
const Answer kNotSent{kQueryFailedLocally, ""};

// OtherSnmpAtLevelThree and OtherZeroNoArpLevelFourRefused share one script: at level 3 SNMP is
// asked and yields kMac, while at level 4 the chain stops after ARP and writes kRefused.
INSTANTIATE_TEST_SUITE_P(
    Chains, QueryChain,
    testing::Values(
        ChainCase{"LocalAnswersArp", LocalSubnet, 1, ArpOnly(kGood), HostFound, kMac, kMaker.c_str(),
                  "pc.lab.example", {"arp", "name"}},
        ChainCase{"LocalLevelFiveNoName", LocalSubnet, 5, ArpOnly(kGood), HostFound, kMac, kMaker.c_str(), " ",
                  {"arp"}},
        ChainCase{"LocalSilentSkippedNoOtherQuery", LocalSubnet, 1, ArpOnly(kNone), HostSkipped, "", "", "",
                  {"arp"}},
        ChainCase{"OtherNodeStatusAnswers", OtherSubnet, 1, Chain(kGood, kNone, kNone), HostFound, kMac,
                  kMaker.c_str(), "pc.lab.example", {"netbios", "name"}},
        ChainCase{"OtherZeroThenArp", OtherSubnet, 4, Chain(kZeroMac, kGood, kNone), HostFound, kMac,
                  kMaker.c_str(), "pc.lab.example", {"netbios", "arp", "name"}},
        ChainCase{"OtherSnmpAtLevelThree", OtherSubnet, 3, Chain(kZeroMac, kNone, kGood), HostFound, kMac,
                  kMaker.c_str(), "pc.lab.example", {"netbios", "arp", "snmp", "name"}},
        ChainCase{"OtherZeroNoArpLevelFourRefused", OtherSubnet, 4, Chain(kZeroMac, kNone, kGood), HostFound,
                  kRefused, "", "pc.lab.example", {"netbios", "arp", "name"}},
        ChainCase{"OtherZeroNoArpLevelFiveRefused", OtherSubnet, 5, Chain(kZeroMac, kNone, kGood), HostFound,
                  kRefused, "", " ", {"netbios", "arp"}},
        ChainCase{"OtherNobodySkipped", OtherSubnet, 2, Chain(kTimeOut, kNone, kTimeOut), HostSkipped, "", "", "",
                  {"netbios", "arp", "snmp"}},
        ChainCase{"OtherNegativeZeroMacRefused", OtherSubnet, 4, Chain({-2, kZero}, kNone, kNone), HostFound,
                  kRefused, "", "pc.lab.example", {"netbios", "arp", "name"}},
        ChainCase{"OtherAnswerWithoutAddressRefused", OtherSubnet, 1, Chain({0, ""}, kGood, kGood), HostFound,
                  kRefused, "", "pc.lab.example", {"netbios", "name"}},
        ChainCase{"OtherArpAnswersNoSnmp", OtherSubnet, 2, Chain(kNone, kGood, kGood), HostFound, kMac,
                  kMaker.c_str(), "pc.lab.example", {"netbios", "arp", "name"}},
        ChainCase{"LevelZeroAsksSnmp", OtherSubnet, 0, Chain(kNone, kNone, kGood), HostFound, kMac, kMaker.c_str(),
                  "pc.lab.example", {"netbios", "arp", "snmp", "name"}},
        ChainCase{"LevelSevenLikeFive", OtherSubnet, 7, Chain(kNone, kGood, kGood), HostFound, kMac,
                  kMaker.c_str(), " ", {"netbios", "arp"}},
        ChainCase{"FailedSnmpKeepsZeroMacRefused", OtherSubnet, 1, Chain(kZeroMac, kNone, kNone), HostFound,
                  kRefused, "", "pc.lab.example", {"netbios", "arp", "snmp", "name"}},
        // Our own side failed: the host is skipped as before, but the probe
        // says it could not ask.
        ChainCase{"LocalArpNotSentIsNotProbed", LocalSubnet, 5, ArpOnly(kNotSent), HostSkipped, "", "", "", {"arp"},
                  false},
        ChainCase{"OtherNodeStatusNotSentArpSilentIsNotProbed", OtherSubnet, 4, Chain(kNotSent, kNone, kNone),
                  HostSkipped, "", "", "", {"netbios", "arp"}, false},
        ChainCase{"OtherSnmpNotSentIsNotProbed", OtherSubnet, 1, Chain(kTimeOut, kNone, kNotSent), HostSkipped, "",
                  "", "", {"netbios", "arp", "snmp"}, false},
        ChainCase{"NotSentThenArpAnswersIsFound", OtherSubnet, 4, Chain(kNotSent, kGood, kNone), HostFound, kMac,
                  kMaker.c_str(), "pc.lab.example", {"netbios", "arp", "name"}}),
    [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// The step and the count's decrement come after the record is published,
// and the decrement is the last act.
class CheckingDialog : public scanfake::FakeDialog {
 public:
  HostRecord* record = nullptr;
  ScanState* state = nullptr;
  int statusAtStep = HostPending;
  int countAtStep = -1;
  // The state is sampled before the base step runs, so it shows what was published at the moment
  // the step happens.
  void StepProgress() override {
    statusAtStep = record->status.load();
    countAtStep = state->runningProbes.load();
    FakeDialog::StepProgress();
  }
};

TEST(RunHostProbe, PublishesStepsThenLeavesTheCount) {
  ScanState state;
  state.speedLevel = 5;
  state.maxSpeedLevel = 5;
  // A count of 3 at the step and 2 afterwards shows that the decrement follows the step.
  state.runningProbes = 3;  // the scan thread counted this probe before it started
  scanfake::FakeQueries queries;
  queries.Script(kIp, ArpOnly(kGood));
  HostRecord record;
  std::strcpy(record.ipText, kIp);
  record.locality = LocalSubnet;
  CheckingDialog dialog;
  dialog.record = &record;
  dialog.state = &state;
  RunHostProbe(record, ProbeEnvironment{&state, &queries, &dialog});
  EXPECT_EQ(dialog.statusAtStep, HostFound);
  EXPECT_EQ(dialog.countAtStep, 3);
  EXPECT_EQ(dialog.steps.load(), 1);
  EXPECT_EQ(state.runningProbes.load(), 2);
}

TEST(RunHostProbe, CountsAHostItCouldNotAsk) {
  ScanState state;
  state.speedLevel = 5;
  state.maxSpeedLevel = 5;
  state.runningProbes = 1;
  scanfake::FakeQueries queries;
  queries.Script(kIp, ArpOnly(kNotSent));
  HostRecord record;
  std::strcpy(record.ipText, kIp);
  record.locality = LocalSubnet;
  // With no dialog, an unasked host still reaches hostsNotProbed and releases its place in the
  // running count, 1 to 0.
  RunHostProbe(record, ProbeEnvironment{&state, &queries, nullptr});
  EXPECT_EQ(record.status.load(), HostSkipped);
  EXPECT_EQ(state.hostsNotProbed.load(), 1);
  EXPECT_EQ(state.runningProbes.load(), 0);
}

}  // namespace
