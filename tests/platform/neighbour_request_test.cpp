// The neighbour-table change requests as they would go to the kernel, read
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

PRINT_TABLE_ROWS_BY_NAME()

using Bytes = std::vector<uint8_t>;

// What a request carries, as the kernel reads it.
struct ReadRequest {
  uint16_t type = 0;
  uint16_t flags = 0;
  ndmsg header{};
  Bytes destination;
  bool hasHardware = false;
  Bytes hardware;
};

Bytes AttributeBytes(const nlattr* a) {
  const auto* data = static_cast<const uint8_t*>(nla_data(a));
  return Bytes(data, data + nla_len(a));
}

ReadRequest Read(const MsgPtr& msg) {
  ReadRequest r;
  nlmsghdr* hdr = nlmsg_hdr(msg.get());
  r.type = hdr->nlmsg_type;
  r.flags = hdr->nlmsg_flags;
  std::memcpy(&r.header, nlmsg_data(hdr), sizeof r.header);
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
  EXPECT_EQ(r.flags & NLM_F_CREATE, 0);
  EXPECT_EQ(r.header.ndm_family, AF_INET);
  EXPECT_EQ(r.header.ndm_ifindex, 4);
  EXPECT_EQ(r.destination, BytesOf(ip));
  EXPECT_FALSE(r.hasHardware);
}

}  // namespace
}  // namespace platform
