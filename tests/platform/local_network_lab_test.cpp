// The machine's own interfaces, addresses and names as seen from the lab's
// scanner namespace.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/network/adapters.h"
#include "platform/wire/address_text.h"
#include "platform/network/arp.h"
#include "platform/network/local_host.h"
#include "platform/network/reverse_dns.h"
#include "tests/netlab/lab_topology.h"
#include "tests/platform/lab_guard.h"
#include "tests/platform/row_printing.h"
#include "tests/run_command.h"

namespace platform {
namespace {

PRINT_TABLE_ROWS_BY_NAME()

uint32_t Ip(const char* text) { return ::inet_addr(text); }

TEST(LabAdapters, BothInterfacesInOrderWithTheirGateways) {
  REQUIRE_LAB();
  const auto adapters = ListAdapters();
  // ASSERT so the indexing of two entries below is in range.
  ASSERT_EQ(adapters.size(), 2u);

  EXPECT_EQ(adapters[0].name, "eth0");
  ASSERT_EQ(adapters[0].addresses.size(), 1u);
  EXPECT_EQ(adapters[0].addresses[0].ipText, netlab::kScannerLan1.ip);
  EXPECT_EQ(adapters[0].addresses[0].maskText, netlab::kLan1Mask);
  EXPECT_EQ(adapters[0].gatewayText, netlab::kRouterLan1.ip);

  EXPECT_EQ(adapters[1].name, "eth1");
  ASSERT_EQ(adapters[1].addresses.size(), 1u);
  EXPECT_EQ(adapters[1].addresses[0].ipText, netlab::kScannerLan2.ip);
  EXPECT_EQ(adapters[1].addresses[0].maskText, netlab::kLan2Mask);
  EXPECT_EQ(adapters[1].gatewayText, "0.0.0.0");
  // Adapters are listed by rising interface index.
  EXPECT_LT(adapters[0].index, adapters[1].index);
}

// Prepends "ip" and returns true only when RunCommand returns zero.
bool RunIp(std::vector<std::string> args) {
  args.insert(args.begin(), "ip");
  return testing_support::RunCommand(std::move(args)) == 0;
}

// A second address on the scanner's eth0 under its own label, for the
// object's life.
class LabelledAddress {
 public:
  // added_ is set only when the add succeeds, so the destructor never deletes an address this
  // object did not add.
  LabelledAddress() { added_ = RunIp({"addr", "add", Prefixed(), "dev", "eth0", "label", "eth0:1"}); }
  ~LabelledAddress() {
    // The address and prefix identify it, so the label is not needed to delete it.
    if (added_) RunIp({"addr", "del", Prefixed(), "dev", "eth0"});
  }
  bool added() const { return added_; }
  static constexpr const char* kAddress = netlab::kScannerExtraAddress;

 private:
  // On LAN 1 with LAN 1's mask.
  static std::string Prefixed() { return std::string(kAddress) + "/" + netlab::kLan1Mask; }
  bool added_ = false;
};

// A labelled address ("eth0:1") is a second address of eth0: the adapter
// list, the own addresses and the ARP answer for it all say so.
TEST(LabAdapters, LabelledSecondAddressBelongsToItsInterface) {
  REQUIRE_LAB();
  // The address lives only while extra is in scope, so later tests see the lab unchanged.
  LabelledAddress extra;
  ASSERT_TRUE(extra.added());
  const auto adapters = ListAdapters();
  ASSERT_EQ(adapters.size(), 2u);
  EXPECT_EQ(adapters[0].name, "eth0");
  ASSERT_EQ(adapters[0].addresses.size(), 2u);
  // Index 1: the labelled address follows eth0's primary address, and eth1 still has its own
  // entry.
  EXPECT_EQ(adapters[0].addresses[1].ipText, LabelledAddress::kAddress);
  EXPECT_EQ(adapters[0].addresses[1].maskText, netlab::kLan1Mask);
  EXPECT_EQ(adapters[1].name, "eth1");

  // Own addresses run by interface, so the extra eth0 address comes before eth1's address.
  const std::vector<uint32_t> expected{Ip(netlab::kScannerLan1.ip), Ip(LabelledAddress::kAddress),
                                       Ip(netlab::kScannerLan2.ip)};
  EXPECT_EQ(OwnIpv4Addresses(), expected);

  // The buffer has room for 8 bytes, and length tells the call to expect 6. The call returns the
  // count it wrote in length.
  uint8_t mac[8] = {};
  uint32_t length = 6;
  ASSERT_EQ(SendArp(Ip(LabelledAddress::kAddress), 0, mac, &length), 0);
  ASSERT_EQ(length, 6u);
  // The labelled address answers with eth0's MAC, confirming it belongs to that interface.
  EXPECT_EQ(MacText(std::span(mac, 6)), netlab::kScannerLan1.mac);
}

TEST(LabOwnAddresses, BothAddressesInInterfaceOrder) {
  REQUIRE_LAB();
  const std::vector<uint32_t> expected{Ip(netlab::kScannerLan1.ip), Ip(netlab::kScannerLan2.ip)};
  EXPECT_EQ(OwnIpv4Addresses(), expected);
}

struct ReverseCase {
  const char* name;
  const char* address;
  const char* hostName;  // nullptr: no name
};

class LabReverseLookupTest : public testing::TestWithParam<ReverseCase> {};

TEST_P(LabReverseLookupTest, GivesTheDnsName) {
  REQUIRE_LAB();
  // A sentinel value: a failed lookup must leave the name as it was.
  std::string name = "untouched";
  const bool found = ReverseLookup(Ip(GetParam().address), name);
  if (GetParam().hostName == nullptr) {
    EXPECT_FALSE(found) << name;
    EXPECT_EQ(name, "untouched");
  } else {
    ASSERT_TRUE(found);
    EXPECT_EQ(name, GetParam().hostName);
  }
}

// Alpha and Bravo have PTR records. The host without a name and the silent address must both fail.
INSTANTIATE_TEST_SUITE_P(Lab, LabReverseLookupTest,
                         testing::Values(ReverseCase{"Alpha", netlab::kAlpha.ip, netlab::kAlphaPtr},
                                         ReverseCase{"Bravo", netlab::kBravo.ip, netlab::kBravoPtr},
                                         ReverseCase{"HostWithoutName", netlab::kNoName.ip, nullptr},
                                         ReverseCase{"Silent", netlab::kSilentLan1, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ForwardCase {
  const char* name;
  std::string hostName;
  const char* address;  // nullptr: does not resolve
};

class LabForwardLookupTest : public testing::TestWithParam<ForwardCase> {};

TEST_P(LabForwardLookupTest, GivesTheFirstAddress) {
  REQUIRE_LAB();
  // A sentinel value: a failed forward lookup must leave the address as it was.
  uint32_t address = 0xDEADBEEF;
  const bool found = ForwardLookup(GetParam().hostName, address);
  if (GetParam().address == nullptr) {
    EXPECT_FALSE(found);
    EXPECT_EQ(address, 0xDEADBEEFu);
  } else {
    ASSERT_TRUE(found);
    EXPECT_EQ(address, Ip(GetParam().address));
  }
}

INSTANTIATE_TEST_SUITE_P(Lab, LabForwardLookupTest,
                         testing::Values(ForwardCase{"Alpha", netlab::kAlphaPtr, netlab::kAlpha.ip},
                                         ForwardCase{"DottedAddress", netlab::kRemoteAgent.ip, netlab::kRemoteAgent.ip},
                                         ForwardCase{"UnknownName", "nosuch.lab.example", nullptr},
                                         ForwardCase{"Empty", "", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
