// The queries against real peers of the test lab (runs in its scanner
// namespace): kernel ARP, nmbd, our node-status responder, snmpd, dnsmasq.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "host_discovery/local_interfaces.h"
#include "host_discovery/probes.h"
#include "platform/wire/address_text.h"
#include "platform/network/socket_startup.h"
#include "platform/netcore/unique_fd.h"
#include "tests/netlab/lab_topology.h"
#include "tests/run_command.h"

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

// Whether the socket's error queue holds the router's "host unreachable"
// for the datagram it sent.
bool RouterReportedUnreachable(int fd) {
  char quoted[64];
  alignas(cmsghdr) unsigned char control[512];
  iovec io{quoted, sizeof quoted};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  if (recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR) continue;
    sock_extended_err error{};
    sockaddr_in offender{};
    if (c->cmsg_len < CMSG_LEN(sizeof error + sizeof offender)) continue;
    std::memcpy(&error, CMSG_DATA(c), sizeof error);
    std::memcpy(&offender, CMSG_DATA(c) + sizeof error, sizeof offender);
    return error.ee_origin == SO_EE_ORIGIN_ICMP && error.ee_type == ICMP_DEST_UNREACH &&
           error.ee_code == ICMP_HOST_UNREACH && offender.sin_addr.s_addr == inet_addr(netlab::kRouterLan1.ip);
  }
  return false;
}

// While it lives, the lab's router reports one address "host unreachable"
// at once (a route of its own in the router's namespace).
class RouterReportsUnreachable {
 public:
  explicit RouterReportsUnreachable(const char* ipText) : route_(std::string(ipText) + "/32") {
    ok_ = RouterRoute("replace");
  }
  ~RouterReportsUnreachable() {
    if (ok_) RouterRoute("del");
  }
  RouterReportsUnreachable(const RouterReportsUnreachable&) = delete;
  RouterReportsUnreachable& operator=(const RouterReportsUnreachable&) = delete;
  bool ok() const { return ok_; }

 private:
  bool RouterRoute(const char* verb) const {
    const char* lab = std::getenv("NETLAB_NAME");  // set by the lab script
    if (lab == nullptr) return false;
    const std::string router = std::string(lab) + "-" + netlab::kRouterLan1.role;
    return testing_support::RunCommand({"ip", "-n", router, "route", verb, "unreachable", route_}) == 0;
  }
  std::string route_;
  bool ok_ = false;
};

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

// A router that reports an address "host unreachable" (as one does once its
// ARP for an address where nobody lives gives up) gives no answer: the query
// waits its whole time and reads no answer, not a host that refused. The
// lab's router stays silent for such addresses, so the test gives it a
// route that reports, and waits until a datagram of its own gets the report.
TEST_F(LabQuery, RoutersUnreachableReportIsNoAnswer) {
  const RouterReportsUnreachable router(netlab::kSilentLan3);
  ASSERT_TRUE(router.ok());
  const platform::UniqueFd witness(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  ASSERT_GE(witness.get(), 0);
  const int on = 1;
  ASSERT_EQ(setsockopt(witness.get(), IPPROTO_IP, IP_RECVERR, &on, sizeof on), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);  // discard
  to.sin_addr.s_addr = inet_addr(netlab::kSilentLan3);
  ASSERT_EQ(sendto(witness.get(), "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 1);
  pollfd report{witness.get(), 0, 0};  // an error queued shows as POLLERR
  ASSERT_EQ(poll(&report, 1, 10000), 1) << "no report from the router";  // generous
  ASSERT_TRUE(RouterReportedUnreachable(witness.get()));

  char macText[kMacTextSize];
  FillUntouched(macText);
  const auto start = Clock::now();
  EXPECT_EQ(QueryMacByNetBios(netlab::kSilentLan3, macText), -2);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_STREQ(macText, kUntouched);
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
