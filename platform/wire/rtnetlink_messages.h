#pragma once
// The few rtnetlink messages this system exchanges with the kernel (the
// neighbour table, route lookups, the interface list), built and read
// without I/O; route_socket.h sends and receives them. Layouts are the
// kernel's (linux/netlink.h, linux/rtnetlink.h, linux/neighbour.h,
// linux/if_link.h, linux/if_addr.h): headers and numbers in host byte
// order, addresses in network byte order. The readers take any bytes: every
// length is checked against the span they get, nothing outside it is read,
// and what does not fit is left out, as the kernel's own attribute parser
// does.
#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::rtnl {

using Bytes = std::vector<uint8_t>;

// Requests: one message each, sequence number 0 until the socket numbers it.
// The changes ask for the kernel's acknowledgement; a query gets its one
// answer or an error; a dump ends with NLMSG_DONE.

// How a new neighbour entry meets one that stands: replaces it
// (NLM_F_CREATE|NLM_F_REPLACE), or is refused with EEXIST
// (NLM_F_CREATE|NLM_F_EXCL).
enum class NeighbourWrite { kCreateOrReplace, kCreateOnly };
// RTM_NEWNEIGH: a permanent entry for ip on exactly this interface, with
// NDA_LLADDR when hardware is not empty (at most its first 32 bytes, the
// kernel's MAX_ADDR_LEN).
Bytes AddPermanentNeighbourRequest(int interfaceIndex, uint32_t ip, std::span<const uint8_t> hardware,
                                   NeighbourWrite write = NeighbourWrite::kCreateOrReplace);
// RTM_DELNEIGH of ip's entry on this interface.
Bytes DeleteNeighbourRequest(int interfaceIndex, uint32_t ip);
// RTM_GETNEIGH for ip's entry on this interface.
Bytes NeighbourQuery(int interfaceIndex, uint32_t ip);
// RTM_GETROUTE for the route to destIp, from sourceIp unless it is 0
// ("ip route get DEST [from SOURCE]").
Bytes RouteQuery(uint32_t destIp, uint32_t sourceIp);
// Dumps: the IPv4 neighbour entries, the IPv4 routes of every table, every
// link, the IPv4 addresses, the IPv4 neighbour tables' settings.
Bytes NeighbourDumpRequest();
Bytes RouteDumpRequest();
Bytes LinkDumpRequest();
Bytes AddressDumpRequest();
Bytes NeighbourTableDumpRequest();

// Writes the sequence number into a request's header (nothing when the span
// is shorter than the header).
void SetSequence(std::span<uint8_t> request, uint32_t sequence);

// One message of a datagram from the kernel; payload is what follows the
// header, within the message's own length.
struct Message {
  uint16_t type = 0;
  uint16_t flags = 0;
  uint32_t sequence = 0;
  uint32_t port = 0;
  std::span<const uint8_t> payload;
};

// The messages of one datagram, in order. A header that does not fit, or a
// length shorter than the header or past the end, ends the list and sets
// *malformed.
std::vector<Message> SplitDatagram(std::span<const uint8_t> datagram, bool* malformed);

// How one exchange reads the kernel's datagrams: the messages that carry
// its sequence number, up to the acknowledgement, error, end of dump or
// single answer that closes it. Messages of other numbers (answers to an
// exchange given up earlier) are skipped.
class AnswerReader {
 public:
  explicit AnswerReader(uint32_t sequence) : sequence_(sequence) {}
  // Hands each answer message of this exchange to onAnswer. After the
  // exchange is finished it reads nothing more.
  void Read(std::span<const uint8_t> datagram, const std::function<void(const Message&)>& onAnswer);
  bool finished() const { return finished_; }
  // 0, or a negative errno: the kernel's (refusedByKernel()), -EBADMSG for a
  // malformed datagram, kDumpInterrupted for a dump the kernel marked
  // inconsistent.
  int error() const { return error_; }
  bool refusedByKernel() const { return refusedByKernel_; }

 private:
  void Finish(int error, bool byKernel);
  uint32_t sequence_;
  bool finished_ = false;
  bool interrupted_ = false;
  int error_ = 0;
  bool refusedByKernel_ = false;
};

// A dump during which the table changed (NLM_F_DUMP_INTR): what it gave may
// miss or repeat entries, so it is read again.
inline constexpr int kDumpInterrupted = -EAGAIN;

// A hardware address as the rows of this layer hold it: its first 8 bytes.
struct HardwareAddress {
  std::array<uint8_t, 8> bytes{};
  uint32_t length = 0;
};

// An RTM_NEWNEIGH message. destination is 0 unless NDA_DST holds an IPv4
// address.
struct Neighbour {
  uint8_t family = 0;
  int interfaceIndex = 0;
  uint16_t state = 0;          // NUD_* bits
  uint8_t flags = 0;           // NTF_* bits (ndm_flags)
  uint32_t extendedFlags = 0;  // NTF_EXT_* bits (NDA_FLAGS_EXT), 0 without it
  uint32_t destination = 0;
  HardwareAddress hardware;  // length 0 without NDA_LLADDR
};
std::optional<Neighbour> ReadNeighbour(const Message& message);

// One path of a route. gateway is 0 unless the gateway is IPv4 (RTA_VIA
// names one of another family).
struct NextHop {
  int interfaceIndex = 0;
  bool hasGateway = false;
  uint32_t gateway = 0;
};

// An RTM_NEWROUTE message. Its paths are those of RTA_MULTIPATH when it has
// any, else the one of RTA_OIF / RTA_GATEWAY / RTA_VIA when it names one.
struct Route {
  uint8_t family = 0;
  uint8_t type = 0;  // RTN_*
  uint8_t destinationLength = 0;
  uint32_t table = 0;  // RTA_TABLE, else the header's
  uint32_t priority = 0;
  uint32_t preferredSource = 0;
  std::vector<NextHop> nextHops;
};
std::optional<Route> ReadRoute(const Message& message);

// An RTM_NEWLINK message.
struct Link {
  int index = 0;
  unsigned flags = 0;  // IFF_*
  uint16_t type = 0;   // ARPHRD_*
  std::string name;
  HardwareAddress hardware;
};
std::optional<Link> ReadLink(const Message& message);

// An RTM_NEWADDR message. local is IFA_LOCAL, else IFA_ADDRESS (the kernel
// gives both the same on a link that is not point-to-point), 0 unless IPv4.
struct Address {
  uint8_t family = 0;
  uint8_t prefixLength = 0;
  int interfaceIndex = 0;
  uint32_t local = 0;
};
std::optional<Address> ReadAddress(const Message& message);

// An RTM_NEWNEIGHTBL message: the table's name and its hard limit, when the
// message carries them (the per-device messages carry no limit).
struct NeighbourTableInfo {
  std::string name;
  std::optional<uint32_t> gcThresh3;
};
std::optional<NeighbourTableInfo> ReadNeighbourTableInfo(const Message& message);

}  // namespace platform::rtnl
