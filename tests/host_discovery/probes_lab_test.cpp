// The queries against real peers of the test lab (runs in its scanner
// namespace): kernel ARP, nmbd, our node-status responder, snmpd, dnsmasq.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include "host_discovery/local_interfaces.h"
#include "host_discovery/probes.h"
#include "platform/address_text.h"
#include "platform/socket_startup.h"
#include "tests/netlab/lab_topology.h"

using namespace host_discovery;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kUntouched = "QQQQQQQQQQQQQQQQQQQ";  // 19 letters and the zero

// Every query ends with as many socket clean-ups as start-ups.
class LabQuery : public testing::Test {
 protected:
  void SetUp() override { startCount_ = platform::SocketStartCount(); }
  void TearDown() override {
    EXPECT_EQ(platform::SocketStartCount(), startCount_);
    SetSnmpCommunity(kDefaultSnmpCommunity);
  }
  static void FillUntouched(char* macText) { std::memcpy(macText, kUntouched, kMacTextSize); }

 private:
  int startCount_ = 0;
};

struct MacCase {
  const char* name;
  const char* ipText;
  int32_t result;
  const char* macText;  // the caller's buffer afterwards
};

std::string CaseName(const testing::TestParamInfo<MacCase>& info) { return info.param.name; }

// ---- ARP ----

class ArpLabTest : public LabQuery, public testing::WithParamInterface<MacCase> {};

TEST_P(ArpLabTest, LearnsTheLabsMac) {
  const MacCase& c = GetParam();
  char macText[kMacTextSize] = {};  // callers zero it before the first query
  if (c.result < 0) FillUntouched(macText);
  EXPECT_EQ(QueryMacByArp(c.ipText, macText), c.result);
  EXPECT_STREQ(macText, c.macText);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ArpLabTest,
    testing::Values(MacCase{"Alpha", netlab::kAlpha.ip, 0, netlab::kAlpha.mac},
                    MacCase{"SecondLan", netlab::kLan2Host.ip, 0, netlab::kLan2Host.mac},
                    MacCase{"OwnAddress", netlab::kScannerLan1.ip, 0, netlab::kScannerLan1.mac},
                    MacCase{"Absent", netlab::kSilentLan1, -1, kUntouched},
                    MacCase{"BehindTheRouter", netlab::kRemoteResponder.ip, -1, kUntouched}),
    CaseName);

// ---- node status and SNMP address queries ----

struct AddressQueryCase {
  const char* name;
  int32_t (*query)(const char* ipText, char* macText);
  const char* ipText;
  int32_t result;
  const char* macText;  // the buffer afterwards, terminating zero included
};

class AddressQueryLabTest : public LabQuery, public testing::WithParamInterface<AddressQueryCase> {};

TEST_P(AddressQueryLabTest, TakesTheReportedAddress) {
  const AddressQueryCase& c = GetParam();
  char macText[kMacTextSize];
  FillUntouched(macText);
  EXPECT_EQ(c.query(c.ipText, macText), c.result);
  EXPECT_STREQ(macText, c.macText);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, AddressQueryLabTest,
    testing::Values(
        AddressQueryCase{"NodeStatusResponder", QueryMacByNetBios, netlab::kResponder.ip, 0, netlab::kResponder.mac},
        AddressQueryCase{"NodeStatusRemoteResponder", QueryMacByNetBios, netlab::kRemoteResponder.ip, 0,
                         netlab::kRemoteResponder.mac},
        // Name tables of 0, 3 and 10 entries; the 10-entry answer is 283 bytes
        // long, its address still inside the first 256. With 11 entries the
        // address lies beyond them: answered, nothing written.
        AddressQueryCase{"NodeStatusNoNames", QueryMacByNetBios, netlab::kVariantNames0.ip, 0, netlab::kVariantNames0.mac},
        AddressQueryCase{"NodeStatusThreeNames", QueryMacByNetBios, netlab::kVariantNames3.ip, 0, netlab::kVariantNames3.mac},
        AddressQueryCase{"NodeStatusTenNames", QueryMacByNetBios, netlab::kVariantNames10.ip, 0, netlab::kVariantNames10.mac},
        AddressQueryCase{"NodeStatusElevenNames", QueryMacByNetBios, netlab::kVariantNames11.ip, 0, kUntouched},
        // Samba reports no adapter address.
        AddressQueryCase{"NodeStatusNmbd", QueryMacByNetBios, netlab::kNmbd.ip, 0, platform::kZeroMacText},
        AddressQueryCase{"NodeStatusRemoteNmbd", QueryMacByNetBios, netlab::kRemoteNmbd.ip, 0, platform::kZeroMacText},
        // Port unreachable: the receive fails and the reply reads as zeros.
        AddressQueryCase{"NodeStatusWithoutNetBios", QueryMacByNetBios, netlab::kAlpha.ip, 0, platform::kZeroMacText},
        // Nothing can be sent to the broadcast address from a plain socket:
        // the system refuses the send, so the host was never asked.
        AddressQueryCase{"NodeStatusBroadcast", QueryMacByNetBios, "255.255.255.255", kQueryFailedLocally, kUntouched},
        // GetNext of ifPhysAddress.1 answers with interface 2, the agent's eth0.
        AddressQueryCase{"SnmpRemoteAgent", QueryMacBySnmp, netlab::kRemoteAgent.ip, 0, netlab::kRemoteAgent.mac},
        AddressQueryCase{"SnmpAgent", QueryMacBySnmp, netlab::kAgent.ip, 0, netlab::kAgent.mac},
        AddressQueryCase{"SnmpNoAgent", QueryMacBySnmp, netlab::kNoName.ip, -1, kUntouched},
        AddressQueryCase{"SnmpBroadcast", QueryMacBySnmp, "255.255.255.255", kQueryFailedLocally, kUntouched}),
    [](const testing::TestParamInfo<AddressQueryCase>& info) { return std::string(info.param.name); });

TEST_F(LabQuery, NodeStatusOfASilentHostTimesOut) {
  char macText[kMacTextSize];
  FillUntouched(macText);
  const auto start = Clock::now();
  EXPECT_EQ(QueryMacByNetBios(netlab::kSilentLan1, macText), -2);
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(1000));
  EXPECT_LT(waited, std::chrono::milliseconds(4000));
  EXPECT_STREQ(macText, kUntouched);
}

// The router gives up on an address where nobody lives about three seconds
// after the first datagram for it and reports "host unreachable" for each
// one it held. A datagram sent beforehand makes that report fall inside the
// node-status wait: it is no answer, not a host that refused.
TEST_F(LabQuery, RoutersUnreachableReportIsNoAnswer) {
  const int primer = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  ASSERT_GE(primer, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);  // discard
  to.sin_addr.s_addr = inet_addr(netlab::kSilentLan3);
  ASSERT_EQ(sendto(primer, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));

  char macText[kMacTextSize];
  FillUntouched(macText);
  const auto start = Clock::now();
  EXPECT_EQ(QueryMacByNetBios(netlab::kSilentLan3, macText), -2);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_STREQ(macText, kUntouched);
  close(primer);
}

// ---- SNMP ----

TEST_F(LabQuery, SnmpNameOfTheAgents) {
  char hostName[64];
  std::memset(hostName, 'Q', sizeof hostName);
  EXPECT_EQ(QueryNameBySnmp(netlab::kAgent.ip, hostName), 0);
  EXPECT_EQ(std::string(hostName), std::string(netlab::kAgentSysName) + "(SNMP)");
  EXPECT_EQ(QueryNameBySnmp(netlab::kRemoteAgent.ip, hostName), 0);
  EXPECT_EQ(std::string(hostName), std::string(netlab::kRemoteAgentSysName) + "(SNMP)");
}

TEST_F(LabQuery, SnmpNameWithoutAnAgentIsNoAnswer) {
  char hostName[64] = "before";
  EXPECT_EQ(QueryNameBySnmp(netlab::kNoName.ip, hostName), -2);
  EXPECT_STREQ(hostName, "before");
  EXPECT_EQ(QueryNameBySnmp("255.255.255.255", hostName), -1);
}

TEST_F(LabQuery, SnmpNameUsesTheCommunitySetting) {
  char hostName[64] = "before";
  ASSERT_TRUE(SetSnmpCommunity("not-the-lab-community"));
  EXPECT_EQ(QueryNameBySnmp(netlab::kAgent.ip, hostName), -2);  // the agent stays silent
  EXPECT_STREQ(hostName, "before");
  ASSERT_TRUE(SetSnmpCommunity(netlab::kSnmpCommunity));
  EXPECT_EQ(QueryNameBySnmp(netlab::kAgent.ip, hostName), 0);
}

// ---- host names ----

struct NameCase {
  const char* name;
  const char* ipText;
  std::string hostName;
};

// Test names show the row name, not the bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class HostNameLabTest : public LabQuery, public testing::WithParamInterface<NameCase> {};

TEST_P(HostNameLabTest, ReverseDnsThenSnmpThenUnknown) {
  const NameCase& c = GetParam();
  char field[64 + 4];
  std::memset(field, 'Q', sizeof field);
  ResolveHostName(c.ipText, field);
  EXPECT_EQ(std::string(field), c.hostName);
  EXPECT_EQ(std::string(field + c.hostName.size(), 64 - c.hostName.size()),
            std::string(64 - c.hostName.size(), '\0'));  // the whole field is zeroed first
  EXPECT_EQ(std::string(field + 64, 4), "QQQQ");
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostNameLabTest,
    testing::Values(NameCase{"Alpha", netlab::kAlpha.ip, netlab::kAlphaPtr},
                    NameCase{"Bravo", netlab::kBravo.ip, netlab::kBravoPtr},
                    NameCase{"SnmpAgent", netlab::kAgent.ip, std::string(netlab::kAgentSysName) + "(SNMP)"},
                    NameCase{"NoName", netlab::kNoName.ip, "Unknown"},
                    // Its PTR name is refused by the resolver; its SNMP name
                    // comes with every control byte as '?'.
                    NameCase{"HostileAgent", netlab::kHostile.ip,
                             "lab??9.    198.18.3.99       forged?[2J??\"<i>(SNMP)"},
                    NameCase{"Broadcast", "255.255.255.255", "地址错误"},
                    NameCase{"Malformed", "198.18.1.300", "地址错误"},
                    NameCase{"NotAnAddress", "alpha", "地址错误"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// ---- local interfaces ----

TEST_F(LabQuery, CollectsTheScannersAddressesAndMasks) {
  std::memset(&localInterfaces, 0, sizeof localInterfaces);
  ASSERT_EQ(CollectLocalAddresses(), 2);
  char expectedName[256] = {};
  ASSERT_EQ(gethostname(expectedName, sizeof expectedName - 1), 0);
  EXPECT_STREQ(localInterfaces.hostName, expectedName);
  EXPECT_STREQ(localInterfaces.ipText[0], netlab::kScannerLan1.ip);
  EXPECT_STREQ(localInterfaces.ipText[1], netlab::kScannerLan2.ip);
  EXPECT_EQ(localInterfaces.ipValue[2], 0u);

  EXPECT_EQ(LookupNetmask(localInterfaces.ipText[0], localInterfaces.netmaskText[0]), 0);
  EXPECT_EQ(LookupNetmask(localInterfaces.ipText[1], localInterfaces.netmaskText[1]), 0);
  EXPECT_STREQ(localInterfaces.netmaskText[0], netlab::kLan1Mask);
  EXPECT_STREQ(localInterfaces.netmaskText[1], netlab::kLan2Mask);

  char other[16] = "keep";
  EXPECT_EQ(LookupNetmask(netlab::kAlpha.ip, other), -1);
  EXPECT_EQ(LookupNetmask("127.0.0.1", other), -1);
  EXPECT_STREQ(other, "keep");
}

}  // namespace
