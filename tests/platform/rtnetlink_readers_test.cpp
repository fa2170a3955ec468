// The readers of the kernel's answers on answers written by hand, and what
// the route lookup and the interface list make of them: without a socket.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>  // before the kernel's headers, which then leave out linux/if.h's copies
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/netcore/interface_list.h"
#include "platform/netcore/neighbour_netlink.h"
#include "platform/wire/rtnetlink_messages.h"
#include "tests/platform/netlink_bytes.h"
#include "tests/platform/row_printing.h"

namespace platform {
namespace {

// Lets the table rows of this file print as their names.
PRINT_TABLE_ROWS_BY_NAME()

using netlinkbytes::Attr;
using netlinkbytes::Bytes;
using netlinkbytes::Hex;
using netlinkbytes::Ip;
using netlinkbytes::U32;
using netlinkbytes::operator+;

uint32_t IpOf(const char* text) { return ::inet_addr(text); }

// A message of the given type around body, as SplitDatagram hands it over.
rtnl::Message MessageOf(uint16_t type, const Bytes& body) { return {type, NLM_F_MULTI, 1, 0, body}; }

// Only the first length bytes of the fixed array count, so unused trailing bytes never enter a
// comparison.
std::vector<uint8_t> HardwareOf(const rtnl::HardwareAddress& a) {
  return std::vector<uint8_t>(a.bytes.begin(), a.bytes.begin() + a.length);
}

// ---- Neighbours

struct NeighbourCase {
  // read says whether ReadNeighbour must return a value; the other fields are checked only when it
  // does, and hardware is the expected bytes after any cut.
  const char* name;
  Bytes body;  // ndmsg and attributes
  bool read;
  int interfaceIndex;
  uint16_t state;
  const char* destination;
  Bytes hardware;
};

class NeighbourReader : public testing::TestWithParam<NeighbourCase> {};

TEST_P(NeighbourReader, ReadsWhatFits) {
  const NeighbourCase& c = GetParam();
  const std::optional<rtnl::Neighbour> n = rtnl::ReadNeighbour(MessageOf(RTM_NEWNEIGH, c.body));
  ASSERT_EQ(n.has_value(), c.read);
  if (!c.read) return;
  EXPECT_EQ(n->interfaceIndex, c.interfaceIndex);
  EXPECT_EQ(n->state, c.state);
  EXPECT_EQ(n->destination, IpOf(c.destination));
  EXPECT_EQ(HardwareOf(n->hardware), c.hardware);
}

const Bytes kMac = Hex("024c54010014");

// A header claiming 0x0e bytes where 8 remain, a length of 2 below the 4-byte attribute header, or
// a lone 2-byte header stops the walk. Whatever came before is kept, and the valid NDA_LLADDR
// after a short attribute is never reached. A 16-byte NDA_DST, or an AF_INET6 family, leaves the
// destination 0. NLA_F_NESTED is masked off before the type is compared. Eight bytes, shorter than
// the 12-byte ndmsg, give no value.
INSTANTIATE_TEST_SUITE_P(
    Answers, NeighbourReader,
    testing::Values(
        NeighbourCase{"Reachable", netlinkbytes::NdMsg(AF_INET, 2, NUD_REACHABLE) + Attr(NDA_DST, Ip("198.18.1.20")) + Attr(NDA_LLADDR, kMac),
                      true, 2, NUD_REACHABLE, "198.18.1.20", kMac},
        NeighbourCase{"FailedWithoutLinkAddress", netlinkbytes::NdMsg(AF_INET, 3, NUD_FAILED) + Attr(NDA_DST, Ip("198.18.1.21")),
                      true, 3, NUD_FAILED, "198.18.1.21", {}},
        NeighbourCase{"UnknownAttributesSkipped",
                      netlinkbytes::NdMsg(AF_INET, 2, NUD_STALE) + Attr(NDA_CACHEINFO, Bytes(16, 9)) + Attr(NDA_PROBES, U32(3)) +
                          Attr(0x7ff0, Bytes(5, 1)) + Attr(NDA_DST, Ip("198.18.1.22")) + Attr(NDA_LLADDR, kMac),
                      true, 2, NUD_STALE, "198.18.1.22", kMac},
        NeighbourCase{"ZeroLengthLinkAddress", netlinkbytes::NdMsg(AF_INET, 2, NUD_PERMANENT) + Attr(NDA_DST, Ip("198.18.1.23")) + Attr(NDA_LLADDR, {}),
                      true, 2, NUD_PERMANENT, "198.18.1.23", {}},
        NeighbourCase{"NestedFlagMasked", netlinkbytes::NdMsg(AF_INET, 2, NUD_REACHABLE) + Attr(NDA_DST, Ip("198.18.1.24")) +
                                              Attr(NLA_F_NESTED | NDA_LLADDR, kMac),
                      true, 2, NUD_REACHABLE, "198.18.1.24", kMac},
        // Longer addresses (InfiniBand's 20 bytes) keep their first 8, as the rows hold them.
        NeighbourCase{"LongLinkAddress", netlinkbytes::NdMsg(AF_INET, 4, NUD_REACHABLE) + Attr(NDA_DST, Ip("198.18.1.25")) + Attr(NDA_LLADDR, Bytes(20, 0x11)),
                      true, 4, NUD_REACHABLE, "198.18.1.25", Bytes(8, 0x11)},
        NeighbourCase{"AttributePastTheEnd",
                      netlinkbytes::NdMsg(AF_INET, 2, NUD_REACHABLE) + Attr(NDA_DST, Ip("198.18.1.26")) + Hex("0e00 0200 024c5401"),
                      true, 2, NUD_REACHABLE, "198.18.1.26", {}},
        NeighbourCase{"AttributeShorterThanItsHeader",
                      netlinkbytes::NdMsg(AF_INET, 2, NUD_REACHABLE) + Attr(NDA_DST, Ip("198.18.1.27")) + Hex("0200 0200") + Attr(NDA_LLADDR, kMac),
                      true, 2, NUD_REACHABLE, "198.18.1.27", {}},
        NeighbourCase{"TruncatedAttributeHeader", netlinkbytes::NdMsg(AF_INET, 2, NUD_REACHABLE) + Attr(NDA_DST, Ip("198.18.1.28")) + Hex("0a00"),
                      true, 2, NUD_REACHABLE, "198.18.1.28", {}},
        NeighbourCase{"DestinationOfAnotherSize", netlinkbytes::NdMsg(AF_INET, 2, NUD_REACHABLE) + Attr(NDA_DST, Bytes(16, 0xfe)),
                      true, 2, NUD_REACHABLE, "0.0.0.0", {}},
        NeighbourCase{"Ipv6EntryHasNoIpv4Destination", netlinkbytes::NdMsg(AF_INET6, 2, NUD_REACHABLE) + Attr(NDA_DST, Ip("198.18.1.29")),
                      true, 2, NUD_REACHABLE, "0.0.0.0", {}},
        NeighbourCase{"ShorterThanItsHeader", Hex("02000000 02000000"), false, 0, 0, "0.0.0.0", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Who made an entry, as its flags tell: only what the kernel learnt by
// itself may be flushed or replaced.
struct MakerCase {
  // flags is the ndmsg flags byte, extendedFlags comes from NDA_FLAGS_EXT, and learntByKernel is
  // LearntByKernel's verdict on the entry read.
  const char* name;
  Bytes body;
  uint8_t flags;
  uint32_t extendedFlags;
  bool learntByKernel;
};

class EntryMaker : public testing::TestWithParam<MakerCase> {};

TEST_P(EntryMaker, IsReadFromTheFlags) {
  const MakerCase& c = GetParam();
  const std::optional<rtnl::Neighbour> n = rtnl::ReadNeighbour(MessageOf(RTM_NEWNEIGH, c.body));
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(n->flags, c.flags);
  EXPECT_EQ(n->extendedFlags, c.extendedFlags);
  EXPECT_EQ(LearntByKernel(*n), c.learntByKernel);
}

// The NDA_DST attribute shared by every row below.
const Bytes kDst = Attr(NDA_DST, Ip("198.18.1.20"));

// States REACHABLE and FAILED count as learnt, NTF_ROUTER notwithstanding. PERMANENT and NOARP do
// not. NTF_EXT_LEARNED in the flags byte, or NTF_EXT_MANAGED in the extended flags, rules out even
// a stale or incomplete entry. A 2-byte NDA_FLAGS_EXT is ignored, leaving extendedFlags 0 and the
// stale entry learnt.
INSTANTIATE_TEST_SUITE_P(
    Entries, EntryMaker,
    testing::Values(
        MakerCase{"Reachable", netlinkbytes::NdMsg(AF_INET, 2, NUD_REACHABLE) + kDst, 0, 0, true},
        MakerCase{"FailedRouter", netlinkbytes::NdMsg(AF_INET, 2, NUD_FAILED, NTF_ROUTER) + kDst, NTF_ROUTER, 0, true},
        MakerCase{"Permanent", netlinkbytes::NdMsg(AF_INET, 2, NUD_PERMANENT) + kDst, 0, 0, false},
        MakerCase{"Noarp", netlinkbytes::NdMsg(AF_INET, 2, NUD_NOARP) + kDst, 0, 0, false},
        MakerCase{"StaleExternallyLearnt", netlinkbytes::NdMsg(AF_INET, 2, NUD_STALE, NTF_EXT_LEARNED) + kDst,
                  NTF_EXT_LEARNED, 0, false},
        MakerCase{"IncompleteManaged",
                  netlinkbytes::NdMsg(AF_INET, 2, NUD_INCOMPLETE) + kDst + Attr(NDA_FLAGS_EXT, U32(NTF_EXT_MANAGED)),
                  0, NTF_EXT_MANAGED, false},
        // The kernel's extended flags are exactly 4 bytes; others say nothing.
        MakerCase{"ExtendedFlagsOfAnotherSize",
                  netlinkbytes::NdMsg(AF_INET, 2, NUD_STALE) + kDst + Attr(NDA_FLAGS_EXT, Bytes{NTF_EXT_MANAGED, 0}), 0,
                  0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The same body under a route or error type gives nothing, so a callback may pass every message of
// an answer to ReadNeighbour.
TEST(NeighbourReader, TakesOnlyNeighbourMessages) {
  const Bytes body = netlinkbytes::NdMsg(AF_INET, 2, NUD_REACHABLE) + Attr(NDA_DST, Ip("198.18.1.20"));
  EXPECT_TRUE(rtnl::ReadNeighbour(MessageOf(RTM_NEWNEIGH, body)));
  EXPECT_FALSE(rtnl::ReadNeighbour(MessageOf(RTM_NEWROUTE, body)));
  EXPECT_FALSE(rtnl::ReadNeighbour(MessageOf(NLMSG_ERROR, body)));
}

// A dump as the kernel sends it, read through the exchange's reader.
TEST(NeighbourReader, ReadsADumpOfSeveralEntries) {
  // Three entries and the closing DONE, all with sequence 5, in a single datagram.
  const Bytes datagram =
      netlinkbytes::Msg(RTM_NEWNEIGH, NLM_F_MULTI, 5,
                        netlinkbytes::NdMsg(AF_INET, 2, NUD_REACHABLE) + Attr(NDA_DST, Ip("198.18.1.20")) + Attr(NDA_LLADDR, kMac)) +
      netlinkbytes::Msg(RTM_NEWNEIGH, NLM_F_MULTI, 5,
                        netlinkbytes::NdMsg(AF_INET, 2, NUD_INCOMPLETE) + Attr(NDA_DST, Ip("198.18.1.30"))) +
      netlinkbytes::Msg(RTM_NEWNEIGH, NLM_F_MULTI, 5,
                        netlinkbytes::NdMsg(AF_INET, 3, NUD_PERMANENT) + Attr(NDA_DST, Ip("198.18.2.1")) + Attr(NDA_LLADDR, Bytes(6, 0))) +
      netlinkbytes::Msg(NLMSG_DONE, NLM_F_MULTI, 5, U32(0));
  // The reader waits for sequence 5 to match; it does not hand the DONE over, so the callback sees
  // only the three entries.
  rtnl::AnswerReader reader(5);
  std::vector<rtnl::Neighbour> entries;
  reader.Read(datagram, [&](const rtnl::Message& m) {
    if (auto n = rtnl::ReadNeighbour(m)) entries.push_back(*n);
  });
  EXPECT_TRUE(reader.finished());
  EXPECT_EQ(reader.error(), 0);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].destination, IpOf("198.18.1.20"));
  EXPECT_EQ(HardwareOf(entries[0].hardware), kMac);
  EXPECT_EQ(entries[1].state, NUD_INCOMPLETE);
  // A missing NDA_LLADDR gives length 0, while the third entry's six zero bytes keep length 6, so
  // absent and all-zero addresses stay apart.
  EXPECT_EQ(entries[1].hardware.length, 0u);
  EXPECT_EQ(entries[2].interfaceIndex, 3);
  EXPECT_EQ(HardwareOf(entries[2].hardware), Bytes(6, 0));
}

// ---- Routes: the answer to "ip route get" and what the lookup makes of it

Bytes Route(uint8_t type, const Bytes& attributes, uint8_t table = RT_TABLE_MAIN, uint8_t dstLen = 32) {
  // dstLen defaults to 32, the single-host prefix of a route lookup's answer.
  return netlinkbytes::RtMsg(AF_INET, dstLen, table, type) + attributes;
}

// kind, interfaceIndex and preferredSource are what RouteToHostOf must make of the route read from
// body.
struct RouteCase {
  const char* name;
  Bytes body;
  RouteToHost::Kind kind;
  int interfaceIndex;
  const char* preferredSource;
};

class RouteAnswer : public testing::TestWithParam<RouteCase> {};

TEST_P(RouteAnswer, NamesHowTheKernelWouldSend) {
  const RouteCase& c = GetParam();
  const std::optional<rtnl::Route> route = rtnl::ReadRoute(MessageOf(RTM_NEWROUTE, c.body));
  ASSERT_TRUE(route.has_value());
  const RouteToHost result = RouteToHostOf(*route);
  EXPECT_EQ(result.kind, c.kind);
  EXPECT_EQ(result.interfaceIndex, c.interfaceIndex);
  EXPECT_EQ(result.preferredSource, IpOf(c.preferredSource));
}

// The RTA_DST attribute shared by the route rows.
const Bytes kDestination = Attr(RTA_DST, Ip("198.18.1.20"));

// Unicast with an out interface is on-link, and with RTA_GATEWAY or RTA_VIA it goes via a gateway.
// preferredSource stays 0 without RTA_PREFSRC. RTN_LOCAL is the own address with interface 0
// despite RTA_OIF 1. Broadcast, unreachable, and unicast without an interface all give no route.
// With RTA_MULTIPATH, only the first rtnexthop decides: a gateway on 3, or on-link on 4.
INSTANTIATE_TEST_SUITE_P(
    Answers, RouteAnswer,
    testing::Values(
        RouteCase{"OnLink", Route(RTN_UNICAST, kDestination + Attr(RTA_OIF, U32(2)) + Attr(RTA_PREFSRC, Ip("198.18.1.10"))),
                  RouteToHost::kOnLink, 2, "198.18.1.10"},
        RouteCase{"ViaGateway",
                  Route(RTN_UNICAST, kDestination + Attr(RTA_OIF, U32(3)) + Attr(RTA_PREFSRC, Ip("198.18.2.10")) +
                                         Attr(RTA_GATEWAY, Ip("198.18.2.1"))),
                  RouteToHost::kViaGateway, 3, "198.18.2.10"},
        // An IPv6 next hop of an IPv4 route (RFC 8950) is a gateway too.
        RouteCase{"ViaIpv6Gateway",
                  Route(RTN_UNICAST, kDestination + Attr(RTA_OIF, U32(3)) + Attr(RTA_VIA, Hex("0a00 fe800000000000000000000000000001"))),
                  RouteToHost::kViaGateway, 3, "0.0.0.0"},
        RouteCase{"OwnAddress", Route(RTN_LOCAL, kDestination + Attr(RTA_OIF, U32(1)) + Attr(RTA_PREFSRC, Ip("198.18.1.20")), RT_TABLE_LOCAL),
                  RouteToHost::kOwnAddress, 0, "198.18.1.20"},
        RouteCase{"UnreachableRoute", Route(RTN_UNREACHABLE, kDestination), RouteToHost::kNoRoute, 0, "0.0.0.0"},
        RouteCase{"Broadcast", Route(RTN_BROADCAST, kDestination + Attr(RTA_OIF, U32(2))), RouteToHost::kNoRoute, 0, "0.0.0.0"},
        RouteCase{"UnicastWithoutInterface", Route(RTN_UNICAST, kDestination), RouteToHost::kNoRoute, 0, "0.0.0.0"},
        // The first path decides, as "ip route get" picks one.
        RouteCase{"MultipathFirstPath",
                  Route(RTN_UNICAST, kDestination + Attr(RTA_MULTIPATH, netlinkbytes::NextHop(3, Attr(RTA_GATEWAY, Ip("198.18.2.1"))) +
                                                                          netlinkbytes::NextHop(4, {}))),
                  RouteToHost::kViaGateway, 3, "0.0.0.0"},
        RouteCase{"MultipathFirstPathOnLink",
                  Route(RTN_UNICAST, kDestination + Attr(RTA_MULTIPATH, netlinkbytes::NextHop(4, {}) +
                                                                          netlinkbytes::NextHop(3, Attr(RTA_GATEWAY, Ip("198.18.2.1"))))),
                  RouteToHost::kOnLink, 4, "0.0.0.0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The kernel's refusal of a route lookup: the errors of a route that leads
// nowhere answer for the host; any other is a lookup that failed, so that
// the address counts as not probed instead of having no route.
struct RefusalCase {
  // error is the value as it arrives from the kernel's answer, negative for a refusal.
  const char* name;
  int error;
  RouteToHost::Kind kind;
};

class RefusedLookup : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedLookup, IsAnAnswerOnlyForARouteThatLeadsNowhere) {
  EXPECT_EQ(KindOfRefusedLookup(GetParam().error), GetParam().kind);
}

// Five errors read as no route: -ENETUNREACH, -EHOSTUNREACH, -EACCES, -EINVAL and -EAGAIN. Every
// other error reads as a failed lookup. So does a positive EHOSTUNREACH, so only the negated value
// counts as an answer.
INSTANTIATE_TEST_SUITE_P(
    Errors, RefusedLookup,
    testing::Values(RefusalCase{"NoRouteOrThrow", -ENETUNREACH, RouteToHost::kNoRoute},
                    RefusalCase{"Unreachable", -EHOSTUNREACH, RouteToHost::kNoRoute},
                    RefusalCase{"Prohibit", -EACCES, RouteToHost::kNoRoute},
                    RefusalCase{"Blackhole", -EINVAL, RouteToHost::kNoRoute},
                    RefusalCase{"ThrowAsTheTableGivesIt", -EAGAIN, RouteToHost::kNoRoute},
                    RefusalCase{"KernelOutOfBuffers", -ENOBUFS, RouteToHost::kLookupFailed},
                    RefusalCase{"KernelOutOfMemory", -ENOMEM, RouteToHost::kLookupFailed},
                    RefusalCase{"NotPermitted", -EPERM, RouteToHost::kLookupFailed},
                    RefusalCase{"NoSuchDevice", -ENODEV, RouteToHost::kLookupFailed},
                    RefusalCase{"AnswerTooLarge", -EMSGSIZE, RouteToHost::kLookupFailed},
                    RefusalCase{"PositiveValue", EHOSTUNREACH, RouteToHost::kLookupFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// The header names RT_TABLE_COMPAT but RTA_TABLE says main, and the attribute wins; dstLen 0 as
// for a default route, with both paths read in order.
TEST(RouteReader, ReadsTableMetricAndEveryPath) {
  const Bytes body = Route(RTN_UNICAST,
                           Attr(RTA_TABLE, U32(RT_TABLE_MAIN)) + Attr(RTA_PRIORITY, U32(100)) +
                               Attr(RTA_MULTIPATH, netlinkbytes::NextHop(2, Attr(RTA_GATEWAY, Ip("198.18.1.1"))) +
                                                       netlinkbytes::NextHop(3, Attr(RTA_GATEWAY, Ip("198.18.2.1")))),
                           RT_TABLE_COMPAT, 0);
  const std::optional<rtnl::Route> route = rtnl::ReadRoute(MessageOf(RTM_NEWROUTE, body));
  ASSERT_TRUE(route.has_value());
  EXPECT_EQ(route->table, static_cast<uint32_t>(RT_TABLE_MAIN));  // RTA_TABLE over the header's
  EXPECT_EQ(route->priority, 100u);
  EXPECT_EQ(route->destinationLength, 0);
  ASSERT_EQ(route->nextHops.size(), 2u);
  EXPECT_EQ(route->nextHops[0].interfaceIndex, 2);
  EXPECT_EQ(route->nextHops[0].gateway, IpOf("198.18.1.1"));
  EXPECT_EQ(route->nextHops[1].interfaceIndex, 3);
  EXPECT_EQ(route->nextHops[1].gateway, IpOf("198.18.2.1"));
}

// The walk stops at the short path, keeping the one before it and returning the route anyway.
TEST(RouteReader, StopsAtAPathThatDoesNotFit) {
  // The second path claims 2 bytes, less than its own header; the third
  // would be read only by skipping it.
  const Bytes paths = netlinkbytes::NextHop(2, {}) + Hex("0200 0000 03000000") + netlinkbytes::NextHop(4, {});
  const std::optional<rtnl::Route> route =
      rtnl::ReadRoute(MessageOf(RTM_NEWROUTE, Route(RTN_UNICAST, Attr(RTA_MULTIPATH, paths))));
  ASSERT_TRUE(route.has_value());
  ASSERT_EQ(route->nextHops.size(), 1u);
  EXPECT_EQ(route->nextHops[0].interfaceIndex, 2);
  // Four bytes cannot hold the 12-byte rtmsg.
  EXPECT_FALSE(rtnl::ReadRoute(MessageOf(RTM_NEWROUTE, Hex("02200000"))));  // shorter than rtmsg
}

// ---- Links and addresses: the interface list

Bytes Link(uint16_t type, int index, uint32_t flags, const std::string& name, const Bytes& address) {
  // The name is given with its terminating zero, as the kernel sends it.
  return netlinkbytes::IfInfoMsg(type, index, flags) + Attr(IFLA_IFNAME, netlinkbytes::Text(name) + Bytes{0}) +
         Attr(IFLA_MTU, U32(1500)) + Attr(IFLA_ADDRESS, address);
}

// Always AF_INET; the index is the interface index the address is joined by.
Bytes Address(int index, uint8_t prefixLength, const Bytes& attributes) {
  return netlinkbytes::IfAddrMsg(AF_INET, prefixLength, static_cast<uint32_t>(index)) + attributes;
}

// Every body must read; a failed one is recorded by EXPECT_TRUE and left out, so later checks fail
// on counts instead of reading an empty optional.
template <typename Item>
std::vector<Item> ReadAll(std::optional<Item> (*read)(const rtnl::Message&), uint16_t type, const std::vector<Bytes>& bodies) {
  std::vector<Item> items;
  for (const Bytes& body : bodies) {
    const std::optional<Item> item = read(MessageOf(type, body));
    EXPECT_TRUE(item.has_value());
    if (item) items.push_back(*item);
  }
  return items;
}

// Links arrive in index order 3, 1, 2 and come back sorted as lo, eth0, eth1. The address on index
// 9 matches no link and is dropped, leaving three interfaces.
TEST(InterfaceList, JoinsLinksAndTheirAddresses) {
  const Bytes ethMac = Hex("024c54000102");
  const std::vector<rtnl::Link> links = ReadAll<rtnl::Link>(
      rtnl::ReadLink, RTM_NEWLINK,
      {Link(ARPHRD_ETHER, 3, 0, "eth1", Hex("024c54000103")),
       Link(ARPHRD_LOOPBACK, 1, IFF_UP | IFF_LOOPBACK | IFF_RUNNING, "lo", Bytes(6, 0)),
       Link(ARPHRD_ETHER, 2, IFF_UP | IFF_BROADCAST, "eth0", ethMac)});
  const std::vector<rtnl::Address> addresses = ReadAll<rtnl::Address>(
      rtnl::ReadAddress, RTM_NEWADDR,
      {Address(1, 8, Attr(IFA_ADDRESS, Ip("127.0.0.1")) + Attr(IFA_LOCAL, Ip("127.0.0.1")) + Attr(IFA_LABEL, netlinkbytes::Text("lo") + Bytes{0})),
       Address(2, 24, Attr(IFA_ADDRESS, Ip("198.18.1.10")) + Attr(IFA_LOCAL, Ip("198.18.1.10")) + Attr(IFA_LABEL, netlinkbytes::Text("eth0") + Bytes{0})),
       // A second address with a label of its own: still eth0's.
       Address(2, 24, Attr(IFA_ADDRESS, Ip("198.18.1.11")) + Attr(IFA_LOCAL, Ip("198.18.1.11")) + Attr(IFA_LABEL, netlinkbytes::Text("eth0:1") + Bytes{0})),
       // Point-to-point: IFA_ADDRESS is the peer, IFA_LOCAL our own.
       Address(3, 32, Attr(IFA_ADDRESS, Ip("198.19.0.2")) + Attr(IFA_LOCAL, Ip("198.19.0.1"))),
       // Only IFA_ADDRESS: the address itself.
       Address(3, 16, Attr(IFA_ADDRESS, Ip("198.19.0.10"))),
       // An index no link has (the link went away between the two dumps).
       Address(9, 24, Attr(IFA_LOCAL, Ip("198.18.9.1")))});

  const std::vector<InterfaceInfo> interfaces = InterfacesOf(links, addresses);
  ASSERT_EQ(interfaces.size(), 3u);
  EXPECT_EQ(interfaces[0].name, "lo");
  EXPECT_TRUE(interfaces[0].loopback);
  EXPECT_TRUE(interfaces[0].up);
  const InterfaceInfo& eth0 = interfaces[1];
  EXPECT_EQ(eth0.index, 2);
  EXPECT_EQ(eth0.name, "eth0");
  EXPECT_TRUE(eth0.up);
  EXPECT_FALSE(eth0.loopback);
  EXPECT_EQ(eth0.hardwareType, ARPHRD_ETHER);
  EXPECT_EQ(Bytes(eth0.hardwareAddr, eth0.hardwareAddr + eth0.hardwareLen), ethMac);
  // Addresses join links by index, not by label, so the eth0:1 address is still eth0's, after the
  // first in the order given; /24 gives mask 255.255.255.0.
  ASSERT_EQ(eth0.ipv4.size(), 2u);
  EXPECT_EQ(eth0.ipv4[0].address, IpOf("198.18.1.10"));
  EXPECT_EQ(eth0.ipv4[0].mask, IpOf("255.255.255.0"));
  EXPECT_EQ(eth0.ipv4[1].address, IpOf("198.18.1.11"));
  const InterfaceInfo& eth1 = interfaces[2];
  EXPECT_EQ(eth1.name, "eth1");
  // eth1's flags are 0, so it reads as down though it has addresses.
  EXPECT_FALSE(eth1.up);
  ASSERT_EQ(eth1.ipv4.size(), 2u);
  EXPECT_EQ(eth1.ipv4[0].address, IpOf("198.19.0.1"));
  EXPECT_EQ(eth1.ipv4[0].mask, IpOf("255.255.255.255"));
  EXPECT_EQ(eth1.ipv4[1].address, IpOf("198.19.0.10"));
  EXPECT_EQ(eth1.ipv4[1].mask, IpOf("255.255.0.0"));
}

// The AF_INET6 address reads, and is for index 2, yet adds nothing to ipv4.
TEST(InterfaceList, LeavesOutAddressesOfOtherFamilies) {
  const std::vector<rtnl::Link> links =
      ReadAll<rtnl::Link>(rtnl::ReadLink, RTM_NEWLINK, {Link(ARPHRD_ETHER, 2, IFF_UP, "eth0", Bytes(6, 2))});
  const Bytes v6 = netlinkbytes::IfAddrMsg(AF_INET6, 64, 2) + Attr(IFA_ADDRESS, Bytes(16, 0xfe));
  const std::vector<rtnl::Address> addresses = ReadAll<rtnl::Address>(rtnl::ReadAddress, RTM_NEWADDR, {v6});
  const std::vector<InterfaceInfo> interfaces = InterfacesOf(links, addresses);
  ASSERT_EQ(interfaces.size(), 1u);
  EXPECT_TRUE(interfaces[0].ipv4.empty());
}

struct LinkNameCase {
  const char* name;
  Bytes attribute;
  std::string expected;
};

class LinkName : public testing::TestWithParam<LinkNameCase> {};

// The name ends at the first zero byte or at the attribute's end, and is never longer than
// IFNAMSIZ - 1; without IFLA_IFNAME it stays empty.
TEST_P(LinkName, EndsAtItsTerminatorOrTheKernelsLongest) {
  const Bytes body = netlinkbytes::IfInfoMsg(ARPHRD_ETHER, 2, 0) + GetParam().attribute;
  const std::optional<rtnl::Link> link = rtnl::ReadLink(MessageOf(RTM_NEWLINK, body));
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->name, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LinkName,
    testing::Values(LinkNameCase{"Terminated", Attr(IFLA_IFNAME, Hex("6574683000")), "eth0"},
                    LinkNameCase{"WithoutTerminator", Attr(IFLA_IFNAME, Hex("65746830")), "eth0"},
                    LinkNameCase{"LongerThanTheKernelAllows", Attr(IFLA_IFNAME, Bytes(40, 'a')), std::string(IFNAMSIZ - 1, 'a')},
                    LinkNameCase{"Missing", Attr(IFLA_MTU, U32(1500)), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The neighbour table's settings

TEST(NeighbourTableInfo, ReadsNameAndHardLimit) {
  // The table-wide message carries the thresholds and nested parameters for ifindex 0; only the
  // name and NDTA_THRESH3 are checked.
  const Bytes table = netlinkbytes::NdtMsg(AF_INET) + Attr(NDTA_NAME, netlinkbytes::Text("arp_cache") + Bytes{0}) +
                      Attr(NDTA_THRESH1, U32(128)) + Attr(NDTA_THRESH2, U32(512)) + Attr(NDTA_THRESH3, U32(1024)) +
                      Attr(NLA_F_NESTED | NDTA_PARMS, Attr(NDTPA_IFINDEX, U32(0)));
  const std::optional<rtnl::NeighbourTableInfo> info = rtnl::ReadNeighbourTableInfo(MessageOf(RTM_NEWNEIGHTBL, table));
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->name, "arp_cache");
  EXPECT_EQ(info->gcThresh3, 1024u);

  // The per-device messages name the table but carry no limit.
  const Bytes device = netlinkbytes::NdtMsg(AF_INET) + Attr(NDTA_NAME, netlinkbytes::Text("arp_cache") + Bytes{0}) +
                       Attr(NLA_F_NESTED | NDTA_PARMS, Attr(NDTPA_IFINDEX, U32(2)));
  // Named, yet without NDTA_THRESH3, so gcThresh3 stays empty.
  const std::optional<rtnl::NeighbourTableInfo> perDevice =
      rtnl::ReadNeighbourTableInfo(MessageOf(RTM_NEWNEIGHTBL, device));
  ASSERT_TRUE(perDevice.has_value());
  EXPECT_FALSE(perDevice->gcThresh3.has_value());

  // A limit of another size is no limit.
  const Bytes odd = netlinkbytes::NdtMsg(AF_INET) + Attr(NDTA_THRESH3, Hex("0004"));
  // Two bytes where four are expected give no limit, while the message itself must still read,
  // since the optional is dereferenced.
  EXPECT_FALSE(rtnl::ReadNeighbourTableInfo(MessageOf(RTM_NEWNEIGHTBL, odd))->gcThresh3.has_value());
  // Two bytes are shorter than the 4-byte ndtmsg, so nothing is read.
  EXPECT_FALSE(rtnl::ReadNeighbourTableInfo(MessageOf(RTM_NEWNEIGHTBL, Hex("0200"))));
}

}  // namespace
}  // namespace platform
