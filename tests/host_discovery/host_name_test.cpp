// The host-name text: reverse DNS first, the SNMP name next, "Unknown" last,
// "地址错误" for a text that is no address, control bytes of a learnt name as
// "?"; with stand-ins for both sources.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "host_discovery/host_name.h"

using namespace host_discovery;

namespace {

struct HostNameCase {
  const char* name;
  const char* ipText;
  std::optional<std::string> reverseName;  // nothing: the address has no name
  int32_t snmpResult;
  const char* snmpName;                    // what the SNMP query writes on 0
  std::string expected;
  int lookups;
  int snmpQueries;
};

// Test names show the row name, not the bytes.
void PrintTo(const HostNameCase& c, std::ostream* os) { *os << c.name; }

class HostNameTest : public testing::TestWithParam<HostNameCase> {};

TEST_P(HostNameTest, PicksTheFirstSourceThatAnswers) {
  const HostNameCase& c = GetParam();
  int lookups = 0;
  int snmpQueries = 0;
  auto reverseLookup = [&](uint32_t, std::string& name) {
    ++lookups;
    if (!c.reverseName) return false;
    name = *c.reverseName;
    return true;
  };
  auto snmpName = [&](const char* ipText, char* hostName) {
    ++snmpQueries;
    EXPECT_STREQ(ipText, c.ipText);
    if (c.snmpResult == 0) std::strcpy(hostName, c.snmpName);
    return c.snmpResult;
  };
  char field[64 + 4];
  std::memset(field, 'Q', sizeof field);
  ResolveHostNameWith(reverseLookup, snmpName, c.ipText, field);
  EXPECT_EQ(std::string(field), c.expected);
  EXPECT_EQ(lookups, c.lookups);
  EXPECT_EQ(snmpQueries, c.snmpQueries);
  // The whole 64-byte field is zeroed first, and nothing beyond it is written.
  EXPECT_EQ(std::string(field + c.expected.size(), 64 - c.expected.size()),
            std::string(64 - c.expected.size(), '\0'));
  EXPECT_EQ(std::string(field + 64, 4), "QQQQ");
}

const std::string k80(80, 'n');
const std::string kCjkAcrossTheCut = std::string(62, 'n') + "\xE4\xB8\xAD\xE6\x96\x87";  // 62 + 中文

INSTANTIATE_TEST_SUITE_P(
    Sources, HostNameTest,
    testing::Values(
        HostNameCase{"ReverseName", "198.18.1.20", "alpha.lab.example", 0, "", "alpha.lab.example", 1, 0},
        HostNameCase{"LongReverseNameKeeps63", "198.18.1.20", k80, 0, "", std::string(63, 'n'), 1, 0},
        HostNameCase{"ReverseNameCutBeforeACharacter", "198.18.1.20", kCjkAcrossTheCut, 0, "",
                     std::string(62, 'n'), 1, 0},
        HostNameCase{"SnmpName", "198.18.1.40", std::nullopt, 0, "lab-agent(SNMP)", "lab-agent(SNMP)", 1, 1},
        HostNameCase{"SnmpEmptyValue", "198.18.1.40", std::nullopt, -3, "", "Unknown", 1, 1},
        HostNameCase{"SnmpNoAnswer", "198.18.1.22", std::nullopt, -2, "", "Unknown", 1, 1},
        HostNameCase{"SnmpCannotSend", "198.18.1.22", std::nullopt, -1, "", "Unknown", 1, 1},
        HostNameCase{"ReverseNameWithControlBytes", "198.18.3.66", std::string("pwn\r\n2.\t\x1b[2J\x7f\x01.example"), 0,
                     "", "pwn??2.??[2J??.example", 1, 0},
        HostNameCase{"SnmpNameWithControlBytes", "198.18.3.66", std::nullopt, 0,
                     "a\r\nb\x1b]0;x\x07\x7f\xe4\xb8\xad(SNMP)", "a??b?]0;x??\xe4\xb8\xad(SNMP)", 1, 1},
        HostNameCase{"Broadcast", "255.255.255.255", "never", 0, "", "地址错误", 0, 0},
        HostNameCase{"OctetTooLarge", "198.18.1.300", "never", 0, "", "地址错误", 0, 0},
        HostNameCase{"Empty", "", "never", 0, "", "地址错误", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
