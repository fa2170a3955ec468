// Filling the local interface table from the resolver's addresses and the
// adapter list, on values.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host_discovery/local_interfaces_fill.h"

using namespace host_discovery;

namespace {

// Returns the address in network byte order, as inet_addr gives it, so it compares directly with
// the stored ipValue entries.
uint32_t Address(const char* text) { return inet_addr(text); }

// Zeroes the whole table so the tests can tell stored slots from unused ones: an unused ipValue
// reads 0 and an unused ipText reads as the empty string.
std::unique_ptr<LocalInterfaceTable> ZeroTable() {
  auto table = std::make_unique<LocalInterfaceTable>();
  std::memset(table.get(), 0, sizeof *table);
  return table;
}

// kMaxLocalAddresses slot 0 receives the value and its dotted text; the zeroed table lets slot 1
// show that nothing else was written.
TEST(StoreLocalAddresses, OneAddressLeavesAZeroAfterIt) {
  auto table = ZeroTable();
  EXPECT_EQ(StoreLocalAddresses(*table, {Address("198.18.1.10")}), 1);
  EXPECT_STREQ(table->ipText[0], "198.18.1.10");
  EXPECT_EQ(table->ipValue[0], Address("198.18.1.10"));
  EXPECT_EQ(table->ipValue[1], 0u);
}

// Of 40 addresses offered, only the first kMaxLocalAddresses are stored, in the order given, and
// that limit is the count returned; each stored slot is nonzero and its text is 198.18.i.1.
TEST(StoreLocalAddresses, KeepsTheResolversOrderAndTheFirst32) {
  std::vector<uint32_t> addresses;
  for (uint32_t i = 0; i < 40; ++i) addresses.push_back(htonl(0xC6120000u + 0x100u * i + 1u));  // 198.18.i.1
  auto table = ZeroTable();
  EXPECT_EQ(StoreLocalAddresses(*table, addresses), kMaxLocalAddresses);
  for (int i = 0; i < kMaxLocalAddresses; ++i) {
    EXPECT_EQ(table->ipValue[i], addresses[i]) << i;
    EXPECT_NE(table->ipValue[i], 0u) << i;
    EXPECT_EQ(std::string(table->ipText[i]), "198.18." + std::to_string(i) + ".1");
  }
}

TEST(StoreLocalAddresses, LoopbackOnly) {
  auto table = ZeroTable();
  EXPECT_EQ(StoreLocalAddresses(*table, {Address("127.0.0.1")}), 1);
  EXPECT_STREQ(table->ipText[0], "127.0.0.1");
  EXPECT_STREQ(table->ipText[1], "");
}

TEST(StoreLocalAddresses, LongestDottedTextFitsItsField) {
  auto table = ZeroTable();
  StoreLocalAddresses(*table, {Address("255.255.255.254")});
  EXPECT_STREQ(table->ipText[0], "255.255.255.254");
  EXPECT_STREQ(table->ipText[1], "");
}

// Every adapter gets the same gateway text, so the cases differ only in adapter name and address
// list.
platform::Adapter MakeAdapter(const char* name, std::vector<platform::AdapterAddress> addresses) {
  platform::Adapter adapter;
  adapter.name = name;
  adapter.addresses = std::move(addresses);
  adapter.gatewayText = "0.0.0.0";
  return adapter;
}

struct NetmaskCase {
  const char* name;
  std::vector<platform::Adapter> adapters;
  const char* ipText;
  int32_t result;
  const char* netmaskText;  // buffer afterwards ("keep" when untouched)
};

class FindNetmaskTest : public testing::TestWithParam<NetmaskCase> {};

TEST_P(FindNetmaskTest, FirstMatchingEntryWins) {
  const NetmaskCase& c = GetParam();
  char netmaskText[16] = "keep";
  EXPECT_EQ(FindNetmask(c.adapters, c.ipText, netmaskText), c.result);
  EXPECT_STREQ(netmaskText, c.netmaskText);
}

// With the same address on eth0 and eth1 the result is eth0's mask; an empty adapter list gives
// -1, like an address no adapter holds.
INSTANTIATE_TEST_SUITE_P(
    Adapters, FindNetmaskTest,
    testing::Values(
        NetmaskCase{"OnlyAdapter",
                    {MakeAdapter("eth0", {{"198.18.1.10", "255.255.255.0"}})},
                    "198.18.1.10", 0, "255.255.255.0"},
        NetmaskCase{"SecondAdapter",
                    {MakeAdapter("eth0", {{"198.18.1.10", "255.255.255.0"}}),
                     MakeAdapter("eth1", {{"198.18.2.10", "255.255.0.0"}})},
                    "198.18.2.10", 0, "255.255.0.0"},
        NetmaskCase{"SameAddressOnTwoAdapters",
                    {MakeAdapter("eth0", {{"10.1.1.1", "255.0.0.0"}}),
                     MakeAdapter("eth1", {{"10.1.1.1", "255.255.255.252"}})},
                    "10.1.1.1", 0, "255.0.0.0"},
        NetmaskCase{"SecondEntryOfTheChain",
                    {MakeAdapter("eth0", {{"198.18.1.10", "255.255.255.0"}, {"198.18.9.1", "255.255.255.128"}})},
                    "198.18.9.1", 0, "255.255.255.128"},
        NetmaskCase{"MaskTextReformatted",
                    {MakeAdapter("eth0", {{"198.18.1.10", "255.255.255.000"}})},
                    "198.18.1.10", 0, "255.255.255.0"},
        NetmaskCase{"NoAdapterHoldsIt",
                    {MakeAdapter("eth0", {{"198.18.1.10", "255.255.255.0"}})},
                    "127.0.0.1", -1, "keep"},
        NetmaskCase{"NoAdapters", {}, "198.18.1.10", -1, "keep"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
