// The echo and ARP queries against a fake network.
#include <gtest/gtest.h>

#include "fake_network.h"
#include "window_scanner/echo_query.h"

namespace window_scanner {
namespace {

class EchoQueryTest : public testing::Test {
 protected:
  void SetUp() override { fake_network::Reset(); }
  fake_network::State& lan = fake_network::Lan();
  const ProbeServices& net = fake_network::Services();
  platform::EchoReply reply{};
  const std::string payload = std::string(32, ' ');
};

// The dotted address goes to the echo unchanged: the reply's time of 4 comes from the host entry,
// and the echo record shows the fixture's 32-byte payload and the given 1500 ms time-out passed
// through as they are.
TEST_F(EchoQueryTest, DottedAddressIsPingedDirectly) {
  lan.hosts["192.168.3.7"] = {.rttMs = 4};
  lan.names["192.168.3.7"] = "10.9.9.9";  // would be wrong if looked up
  std::string address = "192.168.3.7";
  EXPECT_EQ(PingHost(net, address, payload, reply, 1500, true), 0);
  EXPECT_EQ(address, "192.168.3.7");
  EXPECT_EQ(reply.roundTripTimeMs, 4u);
  ASSERT_EQ(lan.echoes.size(), 1u);
  EXPECT_EQ(lan.echoes[0].echoTo, "192.168.3.7");
  EXPECT_EQ(lan.echoes[0].payloadLen, 32u);
  EXPECT_EQ(lan.echoes[0].timeoutMs, 1500u);
}

// The name is resolved through the fake forward lookup, and the address string is overwritten with
// the dotted result. A host entry with default fields answers the first echo.
TEST_F(EchoQueryTest, HostNameIsReplacedByItsAddress) {
  lan.hosts["198.18.1.21"] = {};
  lan.names["bravo.lab.example"] = "198.18.1.21";
  std::string address = "bravo.lab.example";
  EXPECT_EQ(PingHost(net, address, payload, reply, 1500, true), 0);
  EXPECT_EQ(address, "198.18.1.21");
}

// With no host entry, the fake echo is still sent but its reply carries kIpReqTimedOut, and
// PingHost returns that status as an int.
TEST_F(EchoQueryTest, SilentHostGivesTimeOutStatus) {
  std::string address = "198.18.1.99";
  EXPECT_EQ(PingHost(net, address, payload, reply, 1500, true),
            static_cast<int>(platform::kIpReqTimedOut));
}

struct NoEchoCase {
  const char* name;
  const char* address;
  bool socketFails;
  int result;
};

// Makes GoogleTest print each case by its name.
void PrintTo(const NoEchoCase& c, std::ostream* out) { *out << c.name; }

class NoEchoTest : public EchoQueryTest, public testing::WithParamInterface<NoEchoCase> {};

// Both are below 0 (no retry, no row); a missing socket is told apart, so
// that the scan can say why nothing was pinged.
TEST_P(NoEchoTest, GivesANegativeResultAndSendsNothing) {
  lan.echoSocketFails = GetParam().socketFails;
  std::string address = GetParam().address;
  EXPECT_EQ(PingHost(net, address, payload, reply, 1500, true), GetParam().result);
  EXPECT_TRUE(lan.echoes.empty());
}

// The three bad addresses expect kNoEchoSent with no echo recorded. With socketFails set, the fake
// SendEcho returns false before it records anything, which gives kNoEchoSocket.
INSTANTIATE_TEST_SUITE_P(Cases, NoEchoTest,
                         testing::Values(NoEchoCase{"UnresolvableName", "nohost.example", false, kNoEchoSent},
                                         NoEchoCase{"FourthOctetAbove255", "198.18.1.300", false, kNoEchoSent},
                                         NoEchoCase{"AllOnesIsNoAddress", "255.255.255.255", false, kNoEchoSent},
                                         NoEchoCase{"NoEchoSocket", "198.18.1.20", true, kNoEchoSocket}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TimeoutCase {
  const char* name;
  int timeoutMs;
  bool useTimeout;
  uint32_t sent;
};

class EchoTimeoutTest : public EchoQueryTest, public testing::WithParamInterface<TimeoutCase> {};

// The silent address still records one echo, so its time-out can be read back. For example, -20
// with the flag true, or 1500 with the flag false, is sent as 500.
TEST_P(EchoTimeoutTest, FallsBackTo500WhenNotUsable) {
  std::string address = "198.18.1.99";
  PingHost(net, address, payload, reply, GetParam().timeoutMs, GetParam().useTimeout);
  ASSERT_EQ(lan.echoes.size(), 1u);
  EXPECT_EQ(lan.echoes[0].timeoutMs, GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, EchoTimeoutTest,
                         testing::Values(TimeoutCase{"Given", 1500, true, 1500},
                                         TimeoutCase{"Zero", 0, true, 500},
                                         TimeoutCase{"Negative", -20, true, 500},
                                         TimeoutCase{"FlagFalse", 1500, false, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MacCase {
  const char* name;
  std::vector<uint8_t> answer;  // empty: ARP fails
  const char* expected;
};

class QueryMacTest : public EchoQueryTest, public testing::WithParamInterface<MacCase> {};

// Six answer bytes become upper-case two-digit hex pairs joined by hyphens. The fake sets the
// length to the entry's size, so the three-byte answer reports 3; that answer, an all-zero answer
// and no answer all give empty text.
TEST_P(QueryMacTest, FormatsOrGivesEmptyText) {
  lan.hosts["10.0.0.5"] = {.mac = GetParam().answer};
  EXPECT_EQ(QueryMac(net, "10.0.0.5"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, QueryMacTest,
    testing::Values(MacCase{"LeadingZerosKeptUpperCase", {0x00, 0x0C, 0x29, 0x0A, 0xBC, 0x01},
                            "00-0C-29-0A-BC-01"},
                    MacCase{"AllOnes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "FF-FF-FF-FF-FF-FF"},
                    MacCase{"AllZero", {0, 0, 0, 0, 0, 0}, ""},
                    MacCase{"NoAnswer", {}, ""},
                    MacCase{"ShortAnswer", {0x00, 0x0C, 0x29}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Besides the empty result, no ARP query is recorded for this address.
TEST_F(EchoQueryTest, QueryMacSkipsAddressZero) {
  EXPECT_EQ(QueryMac(net, "0.0.0.0"), "");
  EXPECT_TRUE(lan.arpQueries.empty());
}

// A host with an empty ptrName makes the reverse lookup fail, which comes back as empty text.
TEST_F(EchoQueryTest, HostNameOfAnAddress) {
  lan.hosts["198.18.1.21"] = {.ptrName = "bravo.lab.example"};
  lan.hosts["198.18.1.20"] = {};
  EXPECT_EQ(IpToHostName(net, "198.18.1.21"), "bravo.lab.example");
  EXPECT_EQ(IpToHostName(net, "198.18.1.20"), "");
}

}  // namespace
}  // namespace window_scanner
