#include "platform/interface_addresses.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/row_printing.h"

namespace platform::detail {
namespace {

PRINT_TABLE_ROWS_BY_NAME()

uint32_t Ip(const char* text) { return ::inet_addr(text); }

InterfaceAddress Entry(const char* name, unsigned index, const char* ip, const char* mask, bool up = true,
                       bool loopback = false) {
  return {name, index, up, loopback, Ip(ip), Ip(mask)};
}

InterfaceAddress Loopback(bool up = true) { return Entry("lo", 1, "127.0.0.1", "255.0.0.0", up, true); }

DefaultRoute Route(unsigned ifindex, const char* gateway, uint32_t priority = 0) {
  return {ifindex, Ip(gateway), priority};
}

// Adapters flattened to one line each: "name gw | ip/mask ip/mask".
std::vector<std::string> Describe(const std::vector<Adapter>& adapters) {
  std::vector<std::string> lines;
  for (const Adapter& a : adapters) {
    std::string line = a.name + " " + a.gatewayText + " |";
    for (const AdapterAddress& address : a.addresses) line += " " + address.ipText + "/" + address.maskText;
    lines.push_back(line);
  }
  return lines;
}

struct AdapterCase {
  const char* name;
  std::vector<InterfaceAddress> addresses;
  std::vector<DefaultRoute> routes;
  std::vector<std::string> expected;
};

class AdapterListTest : public testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterListTest, ListsAdaptersInInterfaceOrderWithTheirGateways) {
  EXPECT_EQ(Describe(BuildAdapterList(GetParam().addresses, GetParam().routes)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterListTest,
    testing::Values(
        AdapterCase{"TwoAdaptersOneGateway",
                    {Loopback(), Entry("eth0", 2, "198.18.1.10", "255.255.255.0"),
                     Entry("eth1", 3, "198.18.2.10", "255.255.255.0")},
                    {Route(2, "198.18.1.1")},
                    {"eth0 198.18.1.1 | 198.18.1.10/255.255.255.0", "eth1 0.0.0.0 | 198.18.2.10/255.255.255.0"}},
        AdapterCase{"ListedOutOfIndexOrder",
                    {Entry("wlan0", 7, "10.0.0.5", "255.0.0.0"), Entry("eth0", 2, "192.168.3.9", "255.255.255.0")},
                    {},
                    {"eth0 0.0.0.0 | 192.168.3.9/255.255.255.0", "wlan0 0.0.0.0 | 10.0.0.5/255.0.0.0"}},
        AdapterCase{"SecondAddressesKeepTheirOrder",
                    {Entry("eth0", 2, "198.18.1.10", "255.255.255.0"), Entry("eth1", 3, "198.18.2.10", "255.255.0.0"),
                     Entry("eth0", 2, "198.18.5.10", "255.255.255.128"), Entry("eth0", 2, "198.18.4.10", "255.255.255.252")},
                    {},
                    {"eth0 0.0.0.0 | 198.18.1.10/255.255.255.0 198.18.5.10/255.255.255.128 198.18.4.10/255.255.255.252",
                     "eth1 0.0.0.0 | 198.18.2.10/255.255.0.0"}},
        AdapterCase{"LowestMetricGatewayWins",
                    {Entry("eth0", 2, "198.18.1.10", "255.255.255.0")},
                    {Route(2, "198.18.1.1", 600), Route(2, "198.18.1.2", 100), Route(2, "198.18.1.3", 100)},
                    {"eth0 198.18.1.2 | 198.18.1.10/255.255.255.0"}},
        AdapterCase{"EachAdapterItsOwnGateway",
                    {Entry("eth0", 2, "198.18.1.10", "255.255.255.0"), Entry("eth1", 3, "198.18.2.10", "255.255.255.0")},
                    {Route(3, "198.18.2.1", 20), Route(2, "198.18.1.1", 10)},
                    {"eth0 198.18.1.1 | 198.18.1.10/255.255.255.0", "eth1 198.18.2.1 | 198.18.2.10/255.255.255.0"}},
        AdapterCase{"RouteWithoutGatewayGivesNone",
                    {Entry("ppp0", 4, "198.18.9.2", "255.255.255.255")},
                    {DefaultRoute{4, 0, 0}},
                    {"ppp0 0.0.0.0 | 198.18.9.2/255.255.255.255"}},
        AdapterCase{"RouteOfAnInterfaceWithoutAddressIsIgnored",
                    {Entry("eth0", 2, "198.18.1.10", "255.255.255.0")},
                    {Route(9, "198.18.7.1")},
                    {"eth0 0.0.0.0 | 198.18.1.10/255.255.255.0"}},
        // An adapter that is down still exists; it just has no routes.
        AdapterCase{"DownAdapterIsListed",
                    {Entry("eth0", 2, "198.18.1.10", "255.255.255.0", false)},
                    {},
                    {"eth0 0.0.0.0 | 198.18.1.10/255.255.255.0"}},
        AdapterCase{"LoopbackOnly", {Loopback()}, {}, {}},
        AdapterCase{"Nothing", {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OwnCase {
  const char* name;
  std::vector<InterfaceAddress> addresses;
  std::vector<const char*> expected;
};

class OwnAddressesTest : public testing::TestWithParam<OwnCase> {};

TEST_P(OwnAddressesTest, UpNonLoopbackInInterfaceOrder) {
  std::vector<uint32_t> expected;
  for (const char* ip : GetParam().expected) expected.push_back(Ip(ip));
  EXPECT_EQ(SelectOwnAddresses(GetParam().addresses), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnAddressesTest,
    testing::Values(
        OwnCase{"TwoInterfaces",
                {Loopback(), Entry("eth0", 2, "198.18.1.10", "255.255.255.0"),
                 Entry("eth1", 3, "198.18.2.10", "255.255.255.0")},
                {"198.18.1.10", "198.18.2.10"}},
        OwnCase{"InterfaceOrderNotListOrder",
                {Entry("eth1", 3, "198.18.2.10", "255.255.255.0"), Entry("eth0", 2, "198.18.1.10", "255.255.255.0"),
                 Entry("eth0", 2, "198.18.1.11", "255.255.255.0")},
                {"198.18.1.10", "198.18.1.11", "198.18.2.10"}},
        OwnCase{"DownInterfaceLeftOut",
                {Loopback(), Entry("eth0", 2, "198.18.1.10", "255.255.255.0", false),
                 Entry("eth1", 3, "198.18.2.10", "255.255.255.0")},
                {"198.18.2.10"}},
        OwnCase{"LoopbackWhenNothingElse", {Loopback(), Entry("eth0", 2, "198.18.1.10", "255.255.255.0", false)},
                {"127.0.0.1"}},
        OwnCase{"NothingUp", {Loopback(false)}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DottedText, WritesNetworkOrderAddress) {
  EXPECT_EQ(DottedText(Ip("198.18.1.10")), "198.18.1.10");
  EXPECT_EQ(DottedText(0), "0.0.0.0");
  EXPECT_EQ(DottedText(0xFFFFFFFF), "255.255.255.255");
}

}  // namespace
}  // namespace platform::detail
