// The route and neighbour requests as they would go to the kernel, read
// back field by field without a socket or privileges.
#include "platform/neighbour_requests.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <netlink/attr.h>
#include <netlink/msg.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/row_printing.h"

namespace platform {
namespace {

// Resolves only to a macro's expansion, so no function or using declaration sits between the
// includes and the request helpers.
PRINT_TABLE_ROWS_BY_NAME()

using Bytes = std::vector<uint8_t>;

// What a request carries, as the kernel reads it.
struct ReadRequest {
  // The netlink type and flags are kept apart so that each test can check its message type and
  // then only the flag bits it cares about.
  uint16_t type = 0;
  uint16_t flags = 0;
  // Filled by a byte copy of the fixed ndmsg at the start of the payload; value-initialised so
  // that nothing stale shows through.
  ndmsg header{};
  Bytes destination;
  // Kept next to hardware because an empty vector alone cannot tell a missing NDA_LLADDR from one
  // with no payload; the NoHardwareAddress case needs the attribute to be absent.
  bool hasHardware = false;
  Bytes hardware;
};

// nla_len gives the payload length without the attribute header, so the result holds the raw
// address bytes exactly as sent.
Bytes AttributeBytes(const nlattr* a) {
  const auto* data = static_cast<const uint8_t*>(nla_data(a));
  return Bytes(data, data + nla_len(a));
}

// Uses EXPECT rather than ASSERT for the parse because gtest's ASSERT macros can return only from
// void functions. A failed parse still marks the test failed and leaves every attribute empty.
ReadRequest Read(const MsgPtr& msg) {
  ReadRequest r;
  nlmsghdr* hdr = nlmsg_hdr(msg.get());
  r.type = hdr->nlmsg_type;
  r.flags = hdr->nlmsg_flags;
  std::memcpy(&r.header, nlmsg_data(hdr), sizeof r.header);
  // Indexed by attribute type; zeroed so that any attribute nlmsg_parse does not find stays
  // nullptr.
  nlattr* attrs[NDA_MAX + 1] = {};
  EXPECT_EQ(nlmsg_parse(hdr, sizeof(ndmsg), attrs, NDA_MAX, nullptr), 0);
  if (attrs[NDA_DST] != nullptr) r.destination = AttributeBytes(attrs[NDA_DST]);
  r.hasHardware = attrs[NDA_LLADDR] != nullptr;
  if (r.hasHardware) r.hardware = AttributeBytes(attrs[NDA_LLADDR]);
  return r;
}

Bytes BytesOf(uint32_t networkOrder) {
  Bytes b(4);
  std::memcpy(b.data(), &networkOrder, 4);
  return b;
}

struct AddCase {
  const char* name;
  int interfaceIndex;
  const char* ip;
  Bytes hardware;
};

class AddPermanentRequest : public testing::TestWithParam<AddCase> {};

TEST_P(AddPermanentRequest, CarriesStateInterfaceAddressAndHardware) {
  const AddCase& c = GetParam();
  // inet_addr yields network byte order, which is the order the builders take and that BytesOf
  // keeps.
  const uint32_t ip = ::inet_addr(c.ip);
  MsgPtr msg;
  ASSERT_EQ(BuildAddPermanentNeighbourRequest(c.interfaceIndex, ip, c.hardware.data(),
                                              static_cast<uint32_t>(c.hardware.size()), &msg),
            0);
  ASSERT_NE(msg, nullptr);
  const ReadRequest r = Read(msg);
  EXPECT_EQ(r.type, RTM_NEWNEIGH);
  // Created when missing, replaced when the kernel holds a learnt entry.
  EXPECT_EQ(r.flags & (NLM_F_CREATE | NLM_F_REPLACE), NLM_F_CREATE | NLM_F_REPLACE);
  EXPECT_EQ(r.header.ndm_family, AF_INET);
  EXPECT_EQ(r.header.ndm_ifindex, c.interfaceIndex);
  EXPECT_EQ(r.header.ndm_state, NUD_PERMANENT);
  EXPECT_EQ(r.destination, BytesOf(ip));
  // Ties presence to the case: an empty hardware vector must produce no NDA_LLADDR attribute at
  // all, not an empty one.
  EXPECT_EQ(r.hasHardware, !c.hardware.empty());
  EXPECT_EQ(r.hardware, c.hardware);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AddPermanentRequest,
    testing::Values(AddCase{"EthernetEntry", 3, "198.18.1.20", {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C}},
                    AddCase{"OtherInterfaceAndAddress", 7, "198.19.2.254", {0x02, 0x00, 0x00, 0x00, 0x00, 0x01}},
                    AddCase{"HighInterfaceIndex", 70000, "198.18.1.1", {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01}},
                    AddCase{"NoHardwareAddress", 2, "198.18.1.30", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeleteNeighbourRequest, NamesOnlyTheEntry) {
  const uint32_t ip = ::inet_addr("198.18.1.20");
  MsgPtr msg;
  ASSERT_EQ(BuildDeleteNeighbourRequest(4, ip, &msg), 0);
  ASSERT_NE(msg, nullptr);
  const ReadRequest r = Read(msg);
  EXPECT_EQ(r.type, RTM_DELNEIGH);
  // A delete names its entry only by interface and address: no create flag and no hardware
  // address.
  EXPECT_EQ(r.flags & NLM_F_CREATE, 0);
  EXPECT_EQ(r.header.ndm_family, AF_INET);
  EXPECT_EQ(r.header.ndm_ifindex, 4);
  EXPECT_EQ(r.destination, BytesOf(ip));
  EXPECT_FALSE(r.hasHardware);
}

TEST(NeighbourQuery, AsksForOneEntryOnOneInterface) {
  const uint32_t ip = ::inet_addr("198.19.2.7");
  MsgPtr msg;
  ASSERT_EQ(BuildNeighbourQuery(9, ip, &msg), 0);
  ASSERT_NE(msg, nullptr);
  const ReadRequest r = Read(msg);
  EXPECT_EQ(r.type, RTM_GETNEIGH);
  EXPECT_EQ(r.flags & NLM_F_DUMP, 0);  // one entry, not the table
  EXPECT_EQ(r.header.ndm_family, AF_INET);
  EXPECT_EQ(r.header.ndm_ifindex, 9);
  EXPECT_EQ(r.destination, BytesOf(ip));
}

struct RouteCase {
  const char* name;
  const char* destination;
  const char* source;  // nullptr: the kernel chooses
};

class RouteQuery : public testing::TestWithParam<RouteCase> {};

TEST_P(RouteQuery, NamesTheHostAndTheSourceWhenGiven) {
  const RouteCase& c = GetParam();
  const uint32_t destination = ::inet_addr(c.destination);
  // A zero source tells BuildRouteQuery to leave out RTA_SRC and to let the kernel choose.
  const uint32_t source = c.source != nullptr ? ::inet_addr(c.source) : 0;
  MsgPtr msg;
  ASSERT_EQ(BuildRouteQuery(destination, source, &msg), 0);
  ASSERT_NE(msg, nullptr);
  nlmsghdr* hdr = nlmsg_hdr(msg.get());
  EXPECT_EQ(hdr->nlmsg_type, RTM_GETROUTE);
  rtmsg rtm{};
  std::memcpy(&rtm, nlmsg_data(hdr), sizeof rtm);
  EXPECT_EQ(rtm.rtm_family, AF_INET);
  EXPECT_EQ(rtm.rtm_dst_len, 32);  // one host, not a prefix
  // The source length follows the same rule as the destination: 32 for one given address, 0 when
  // none is given.
  EXPECT_EQ(rtm.rtm_src_len, c.source != nullptr ? 32 : 0);
  nlattr* attrs[RTA_MAX + 1] = {};
  ASSERT_EQ(nlmsg_parse(hdr, sizeof(rtmsg), attrs, RTA_MAX, nullptr), 0);
  ASSERT_NE(attrs[RTA_DST], nullptr);
  EXPECT_EQ(AttributeBytes(attrs[RTA_DST]), BytesOf(destination));
  // Checked with ASSERT because the byte comparison below reads RTA_SRC only when a source was
  // given.
  ASSERT_EQ(attrs[RTA_SRC] != nullptr, c.source != nullptr);
  if (c.source != nullptr) {
    EXPECT_EQ(AttributeBytes(attrs[RTA_SRC]), BytesOf(source));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Queries, RouteQuery,
    testing::Values(RouteCase{"KernelChoosesSource", "198.18.1.20", nullptr},
                    RouteCase{"FromOwnAddress", "198.19.2.7", "198.18.1.10"},
                    RouteCase{"BroadcastDestination", "255.255.255.255", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
