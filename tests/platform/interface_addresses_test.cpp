/*
 * Tests the pure functions that turn interface records and default routes into an adapter list and
 * into this host's own IPv4 addresses. They run on hand-built inputs, so no real interface is
 * read. The helpers build InterfaceInfo and DefaultRoute values from dotted text. Describe
 * flattens each Adapter to one comparable string, so a single EXPECT_EQ checks names, gateways,
 * addresses and their order at once.
 */
#include "platform/network/interface_addresses.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/row_printing.h"

namespace platform::detail {
namespace {

PRINT_TABLE_ROWS_BY_NAME()

uint32_t Ip(const char* text) { return ::inet_addr(text); }

// One link and its addresses, "ip/mask" each.
InterfaceInfo Link(const char* name, int index, std::vector<std::pair<const char*, const char*>> addresses,
                   bool up = true, bool loopback = false) {
  InterfaceInfo info;
  info.name = name;
  info.index = index;
  info.up = up;
  info.loopback = loopback;
  // Each "ip"/"mask" pair is parsed into network byte order and kept in the given order.
  for (const auto& [ip, mask] : addresses) info.ipv4.push_back({Ip(ip), Ip(mask)});
  return info;
}

// Index 1 with the loopback flag set, so the loopback rules apply.
InterfaceInfo Loopback(bool up = true) { return Link("lo", 1, {{"127.0.0.1", "255.0.0.0"}}, up, true); }

DefaultRoute Route(unsigned ifindex, const char* gateway, uint32_t priority = 0) {
  // Fields in order: interface index, gateway address and route priority, where a lower value is
  // preferred.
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
  std::vector<InterfaceInfo> interfaces;
  std::vector<DefaultRoute> routes;
  std::vector<std::string> expected;
};

class AdapterListTest : public testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterListTest, ListsAdaptersInInterfaceOrderWithTheirGateways) {
  EXPECT_EQ(Describe(BuildAdapterList(GetParam().interfaces, GetParam().routes)), GetParam().expected);
}

// The rows show the rules. Adapters are sorted by index, not by list position. Loopback and
// interfaces without IPv4 are left out, while down ones stay in. The lowest priority gateway wins,
// and for a tie the earlier route wins, so .2 beats .3. A zero gateway and routes on unknown
// indexes give no gateway.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterListTest,
    testing::Values(
        AdapterCase{"TwoAdaptersOneGateway",
                    {Loopback(), Link("eth0", 2, {{"198.18.1.10", "255.255.255.0"}}),
                     Link("eth1", 3, {{"198.18.2.10", "255.255.255.0"}})},
                    {Route(2, "198.18.1.1")},
                    {"eth0 198.18.1.1 | 198.18.1.10/255.255.255.0", "eth1 0.0.0.0 | 198.18.2.10/255.255.255.0"}},
        AdapterCase{"ListedOutOfIndexOrder",
                    {Link("wlan0", 7, {{"10.0.0.5", "255.0.0.0"}}), Link("eth0", 2, {{"192.168.3.9", "255.255.255.0"}})},
                    {},
                    {"eth0 0.0.0.0 | 192.168.3.9/255.255.255.0", "wlan0 0.0.0.0 | 10.0.0.5/255.0.0.0"}},
        AdapterCase{"SecondAddressesKeepTheirOrder",
                    {Link("eth0", 2,
                          {{"198.18.1.10", "255.255.255.0"}, {"198.18.5.10", "255.255.255.128"}, {"198.18.4.10", "255.255.255.252"}}),
                     Link("eth1", 3, {{"198.18.2.10", "255.255.0.0"}})},
                    {},
                    {"eth0 0.0.0.0 | 198.18.1.10/255.255.255.0 198.18.5.10/255.255.255.128 198.18.4.10/255.255.255.252",
                     "eth1 0.0.0.0 | 198.18.2.10/255.255.0.0"}},
        AdapterCase{"LowestMetricGatewayWins",
                    {Link("eth0", 2, {{"198.18.1.10", "255.255.255.0"}})},
                    {Route(2, "198.18.1.1", 600), Route(2, "198.18.1.2", 100), Route(2, "198.18.1.3", 100)},
                    {"eth0 198.18.1.2 | 198.18.1.10/255.255.255.0"}},
        AdapterCase{"EachAdapterItsOwnGateway",
                    {Link("eth0", 2, {{"198.18.1.10", "255.255.255.0"}}), Link("eth1", 3, {{"198.18.2.10", "255.255.255.0"}})},
                    {Route(3, "198.18.2.1", 20), Route(2, "198.18.1.1", 10)},
                    {"eth0 198.18.1.1 | 198.18.1.10/255.255.255.0", "eth1 198.18.2.1 | 198.18.2.10/255.255.255.0"}},
        AdapterCase{"RouteWithoutGatewayGivesNone",
                    {Link("ppp0", 4, {{"198.18.9.2", "255.255.255.255"}})},
                    {DefaultRoute{4, 0, 0}},
                    {"ppp0 0.0.0.0 | 198.18.9.2/255.255.255.255"}},
        AdapterCase{"RouteOfAnInterfaceWithoutAddressIsIgnored",
                    {Link("eth0", 2, {{"198.18.1.10", "255.255.255.0"}})},
                    {Route(9, "198.18.7.1")},
                    {"eth0 0.0.0.0 | 198.18.1.10/255.255.255.0"}},
        // An adapter that is down still exists; it just has no routes.
        AdapterCase{"DownAdapterIsListed",
                    {Link("eth0", 2, {{"198.18.1.10", "255.255.255.0"}}, false)},
                    {},
                    {"eth0 0.0.0.0 | 198.18.1.10/255.255.255.0"}},
        AdapterCase{"InterfaceWithoutIpv4IsLeftOut",
                    {Link("eth0", 2, {{"198.18.1.10", "255.255.255.0"}}), Link("wg0", 5, {})},
                    {},
                    {"eth0 0.0.0.0 | 198.18.1.10/255.255.255.0"}},
        AdapterCase{"LoopbackOnly", {Loopback()}, {}, {}},
        AdapterCase{"Nothing", {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OwnCase {
  const char* name;
  std::vector<InterfaceInfo> interfaces;
  // Dotted addresses, converted in the test body so that the comparison is between network-order
  // values.
  std::vector<const char*> expected;
};

class OwnAddressesTest : public testing::TestWithParam<OwnCase> {};

TEST_P(OwnAddressesTest, UpNonLoopbackInInterfaceOrder) {
  std::vector<uint32_t> expected;
  for (const char* ip : GetParam().expected) expected.push_back(Ip(ip));
  // Addresses come out flattened: each interface's addresses in their own order, and interfaces by
  // index.
  EXPECT_EQ(SelectOwnAddresses(GetParam().interfaces), expected);
}

// Loopback's address appears only when no other interface is up, and a down loopback gives
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnAddressesTest,
    testing::Values(
        OwnCase{"TwoInterfaces",
                {Loopback(), Link("eth0", 2, {{"198.18.1.10", "255.255.255.0"}}),
                 Link("eth1", 3, {{"198.18.2.10", "255.255.255.0"}})},
                {"198.18.1.10", "198.18.2.10"}},
        OwnCase{"InterfaceOrderNotListOrder",
                {Link("eth1", 3, {{"198.18.2.10", "255.255.255.0"}}),
                 Link("eth0", 2, {{"198.18.1.10", "255.255.255.0"}, {"198.18.1.11", "255.255.255.0"}})},
                {"198.18.1.10", "198.18.1.11", "198.18.2.10"}},
        OwnCase{"DownInterfaceLeftOut",
                {Loopback(), Link("eth0", 2, {{"198.18.1.10", "255.255.255.0"}}, false),
                 Link("eth1", 3, {{"198.18.2.10", "255.255.255.0"}})},
                {"198.18.2.10"}},
        OwnCase{"LoopbackWhenNothingElse", {Loopback(), Link("eth0", 2, {{"198.18.1.10", "255.255.255.0"}}, false)},
                {"127.0.0.1"}},
        OwnCase{"NothingUp", {Loopback(false)}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::detail
