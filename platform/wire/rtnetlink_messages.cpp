/*
 * Builds the rtnetlink requests the program sends and reads the kernel's answers into plain rows,
 * all without I/O. RequestWriter lays out a message as a header, one fixed family header and
 * 4-byte-aligned attributes, and fills in the header's length last; the public request builders
 * and DumpOf use it. On the reading side, SplitDatagram cuts a datagram into messages.
 * AnswerReader keeps the messages of one sequence number until an ack, error, end of dump or
 * single answer closes the exchange, and the Read functions turn one message into a row through
 * FixedHeader, AfterHeader and Attributes. Every span they return points into the caller's
 * datagram, so it is valid only while those bytes are.
 */
#include "platform/wire/rtnetlink_messages.h"

#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform::rtnl {
namespace {

// Messages, attributes and the paths of a multipath route all start on a
// 4-byte boundary (NLMSG_ALIGN, NLA_ALIGN, RTNH_ALIGN).
constexpr size_t Align(size_t length) { return (length + 3) & ~size_t{3}; }

constexpr size_t kMessageHeaderSize = sizeof(nlmsghdr);  // NLMSG_HDRLEN
constexpr size_t kAttributeHeaderSize = sizeof(nlattr);  // NLA_HDRLEN
// The kernel's MAX_ADDR_LEN: no link address is longer.
constexpr size_t kMaxLinkAddress = 32;

// Flag sets for each kind of request. A change asks for an acknowledgement, so even a success
// comes back as an NLMSG_ERROR carrying 0. A dump asks for every entry and ends with NLMSG_DONE.
constexpr uint16_t kChange = NLM_F_REQUEST | NLM_F_ACK;
constexpr uint16_t kQuery = NLM_F_REQUEST;  // answered by one message or an error
constexpr uint16_t kDump = NLM_F_REQUEST | NLM_F_DUMP;

// One request: the header, one fixed family header, attributes.
class RequestWriter {
 public:
  // Reserves room for the message header, which Done fills in once the length is known, then
  // appends the family header padded to 4 bytes.
  template <typename Fixed>
  RequestWriter(uint16_t type, uint16_t flags, const Fixed& fixed) : type_(type), flags_(flags) {
    bytes_.resize(kMessageHeaderSize);
    Append(&fixed, sizeof fixed);
  }

  // nla_len counts the attribute header and the data but not the padding that Append adds: a
  // 6-byte link address gives nla_len 10 and takes 12 bytes.
  RequestWriter& Attribute(uint16_t type, std::span<const uint8_t> data) {
    const nlattr header{static_cast<uint16_t>(kAttributeHeaderSize + data.size()), type};
    Append(&header, sizeof header);  // 4 bytes: the data follows at once
    Append(data.data(), data.size());
    return *this;
  }
  // Copies the address byte for byte, so it stays in network order; nla_len is 8 and no padding
  // follows.
  RequestWriter& Ipv4(uint16_t type, uint32_t networkOrder) {
    uint8_t data[sizeof networkOrder];
    std::memcpy(data, &networkOrder, sizeof data);
    return Attribute(type, data);
  }

  // Writes the header last, with nlmsg_len covering everything appended, padding included, and
  // with sequence and port 0 until SetSequence numbers it. The bytes are moved out, so the writer
  // holds nothing afterwards.
  Bytes Done() {
    const nlmsghdr header{static_cast<uint32_t>(bytes_.size()), type_, flags_, 0, 0};
    std::memcpy(bytes_.data(), &header, sizeof header);
    return std::move(bytes_);
  }

 private:
  // Appends size bytes and pads them to the next boundary with zeros.
  void Append(const void* data, size_t size) {
    // The padding is zero-filled, so unused bytes go out as zeros: Align(5) is 8, so three zeros
    // follow five data bytes.
    const size_t at = bytes_.size();
    bytes_.resize(at + Align(size), 0);
    if (size > 0) std::memcpy(bytes_.data() + at, data, size);
  }

  uint16_t type_;
  uint16_t flags_;
  Bytes bytes_;
};

// Zeroes the whole header first so that pad fields and flags go out as 0; delete and query pass
// state 0 and name only the interface and the address.
ndmsg NeighbourHeader(int interfaceIndex, uint16_t state) {
  ndmsg header{};
  header.ndm_family = AF_INET;
  header.ndm_ifindex = interfaceIndex;
  header.ndm_state = state;
  return header;
}

template <typename Fixed>
Bytes DumpOf(uint16_t type, uint8_t family) {
  Fixed fixed{};
  // Only the family byte is set; the rest of the fixed header stays zero.
  std::memcpy(&fixed, &family, sizeof family);  // every family header starts with its family byte
  return RequestWriter(type, kDump, fixed).Done();
}

// A fixed header read from the start of a payload, when the payload holds it.
template <typename Fixed>
std::optional<Fixed> FixedHeader(std::span<const uint8_t> payload) {
  if (payload.size() < sizeof(Fixed)) return std::nullopt;
  // Copied rather than cast, because payload bytes need not be aligned for Fixed.
  Fixed fixed;
  std::memcpy(&fixed, payload.data(), sizeof fixed);
  return fixed;
}

template <typename Fixed>
std::span<const uint8_t> AfterHeader(std::span<const uint8_t> payload) {
  // Attributes start at the fixed header's aligned end. The min keeps the subspan in range when
  // the payload holds less, and then yields an empty span.
  return payload.subspan(std::min(payload.size(), Align(sizeof(Fixed))));
}

// The attributes of a message body by type (the kernel's flag bits masked);
// the last one of a type counts, as in the kernel's own parser. Reading
// stops at the first attribute that does not fit.
class Attributes {
 public:
  // One slot per type up to maxType, and higher types are dropped. A length below the attribute
  // header or past the remaining bytes stops the loop and keeps what was read so far.
  Attributes(std::span<const uint8_t> bytes, uint16_t maxType) : found_(static_cast<size_t>(maxType) + 1) {
    while (bytes.size() >= kAttributeHeaderSize) {
      nlattr header;
      std::memcpy(&header, bytes.data(), sizeof header);
      if (header.nla_len < kAttributeHeaderSize || header.nla_len > bytes.size()) break;
      // NLA_TYPE_MASK drops the nested and byte-order flag bits, so a flagged attribute lands in
      // its plain type's slot.
      const uint16_t type = header.nla_type & NLA_TYPE_MASK;
      if (type < found_.size()) found_[type] = bytes.subspan(kAttributeHeaderSize, header.nla_len - kAttributeHeaderSize);
      // The last attribute may come without its trailing padding, so the step is clamped to what
      // is left instead of running past the end.
      bytes = bytes.subspan(std::min(bytes.size(), Align(header.nla_len)));
    }
  }

  // Both index the slots directly: the type must not exceed the maxType the attributes were read
  // with.
  std::optional<std::span<const uint8_t>> Get(uint16_t type) const { return found_[type]; }
  bool Has(uint16_t type) const { return found_[type].has_value(); }

  // A 32-bit number in host byte order; the kernel's are exactly 4 bytes.
  std::optional<uint32_t> U32(uint16_t type) const {
    // A wrong size counts as absence: a 2-byte attribute gives nullopt, not a partial number.
    if (!found_[type] || found_[type]->size() != sizeof(uint32_t)) return std::nullopt;
    uint32_t value;
    std::memcpy(&value, found_[type]->data(), sizeof value);
    return value;
  }
  // An IPv4 address (network byte order), 0 when the attribute holds none.
  uint32_t Ipv4(uint16_t type) const { return U32(type).value_or(0); }

  // Text up to its terminating NUL, at most maxLength bytes.
  std::string Text(uint16_t type, size_t maxLength) const {
    if (!found_[type]) return {};
    const std::span<const uint8_t> data = *found_[type];
    // Stops at the first NUL within maxLength bytes. Without one, the text is the first maxLength
    // bytes.
    const auto end = std::find(data.begin(), data.begin() + std::min(data.size(), maxLength), 0);
    return std::string(data.begin(), end);
  }

  HardwareAddress Hardware(uint16_t type) const {
    HardwareAddress address;
    if (!found_[type]) return address;
    // Longer addresses are cut to 8 bytes and length reads 8: a 20-byte address keeps its first 8
    // bytes.
    address.length = static_cast<uint32_t>(std::min(found_[type]->size(), address.bytes.size()));
    std::copy_n(found_[type]->begin(), address.length, address.bytes.begin());
    return address;
  }

 private:
  std::vector<std::optional<std::span<const uint8_t>>> found_;
};

// A path as RTA_OIF, RTA_GATEWAY and RTA_VIA describe it, in a route or in
// one entry of RTA_MULTIPATH. An IPv4 route names an IPv6 gateway with
// RTA_VIA (RFC 8950): a gateway still, only not an IPv4 one.
NextHop PathOf(int interfaceIndex, const Attributes& attributes, bool ipv4) {
  NextHop hop;
  hop.interfaceIndex = interfaceIndex;
  // RTA_VIA marks a gateway without filling gateway, so hasGateway can be true while gateway is 0.
  // For a route that is not IPv4, gateway is never read.
  hop.hasGateway = attributes.Has(RTA_GATEWAY) || attributes.Has(RTA_VIA);
  if (ipv4) hop.gateway = attributes.Ipv4(RTA_GATEWAY);
  return hop;
}

std::vector<NextHop> MultipathOf(std::span<const uint8_t> paths, bool ipv4) {
  std::vector<NextHop> hops;
  // Each rtnexthop's rtnh_len covers its own header and the attributes after it. A length that is
  // too short or runs past the end stops the list and keeps the paths read so far.
  while (paths.size() >= sizeof(rtnexthop)) {
    rtnexthop path;
    std::memcpy(&path, paths.data(), sizeof path);
    if (path.rtnh_len < sizeof path || path.rtnh_len > paths.size()) break;
    const std::span<const uint8_t> attributes = paths.subspan(sizeof path, path.rtnh_len - sizeof path);
    // A path's own attributes are read the same way as a route's, so PathOf serves both.
    hops.push_back(PathOf(path.rtnh_ifindex, Attributes(attributes, RTA_MAX), ipv4));
    paths = paths.subspan(std::min(paths.size(), Align(path.rtnh_len)));
  }
  return hops;
}

// The number at the start of an NLMSG_ERROR or NLMSG_DONE payload.
std::optional<int> LeadingInt(std::span<const uint8_t> payload) {
  // A payload shorter than an int gives nothing; the value is copied, not cast, because of
  // alignment.
  if (payload.size() < sizeof(int)) return std::nullopt;
  int value;
  std::memcpy(&value, payload.data(), sizeof value);
  return value;
}

}  // namespace

Bytes AddPermanentNeighbourRequest(int interfaceIndex, uint32_t ip, std::span<const uint8_t> hardware,
                                   NeighbourWrite write) {
  // CREATE with EXCL turns an existing entry into an EEXIST refusal; CREATE with REPLACE
  // overwrites it.
  const uint16_t meet = write == NeighbourWrite::kCreateOnly ? NLM_F_EXCL : NLM_F_REPLACE;
  RequestWriter request(RTM_NEWNEIGH, kChange | NLM_F_CREATE | meet, NeighbourHeader(interfaceIndex, NUD_PERMANENT));
  request.Ipv4(NDA_DST, ip);
  // NDA_LLADDR is left out when hardware is empty, and longer addresses are cut to their first
  // kMaxLinkAddress bytes.
  if (!hardware.empty()) request.Attribute(NDA_LLADDR, hardware.first(std::min(hardware.size(), kMaxLinkAddress)));
  return request.Done();
}

Bytes DeleteNeighbourRequest(int interfaceIndex, uint32_t ip) {
  return RequestWriter(RTM_DELNEIGH, kChange, NeighbourHeader(interfaceIndex, 0)).Ipv4(NDA_DST, ip).Done();
}

Bytes NeighbourQuery(int interfaceIndex, uint32_t ip) {
  return RequestWriter(RTM_GETNEIGH, kQuery, NeighbourHeader(interfaceIndex, 0)).Ipv4(NDA_DST, ip).Done();
}

Bytes RouteQuery(uint32_t destIp, uint32_t sourceIp) {
  rtmsg header{};
  header.rtm_family = AF_INET;
  // A /32 destination asks for the route to that one host. The source length is 32 only when
  // RTA_SRC follows, so the header and the attributes agree.
  header.rtm_dst_len = 32;  // one host, not a prefix
  header.rtm_src_len = sourceIp != 0 ? 32 : 0;
  RequestWriter request(RTM_GETROUTE, kQuery, header);
  request.Ipv4(RTA_DST, destIp);
  if (sourceIp != 0) request.Ipv4(RTA_SRC, sourceIp);
  return request.Done();
}

Bytes NeighbourDumpRequest() { return DumpOf<ndmsg>(RTM_GETNEIGH, AF_INET); }
Bytes RouteDumpRequest() { return DumpOf<rtmsg>(RTM_GETROUTE, AF_INET); }
Bytes LinkDumpRequest() { return DumpOf<ifinfomsg>(RTM_GETLINK, AF_UNSPEC); }
Bytes AddressDumpRequest() { return DumpOf<ifaddrmsg>(RTM_GETADDR, AF_INET); }
Bytes NeighbourTableDumpRequest() { return DumpOf<ndtmsg>(RTM_GETNEIGHTBL, AF_INET); }

void SetSequence(std::span<uint8_t> request, uint32_t sequence) {
  if (request.size() < kMessageHeaderSize) return;
  // Written in host byte order, like the other header numbers; AnswerReader compares the answers'
  // nlmsg_seq against it.
  std::memcpy(request.data() + offsetof(nlmsghdr, nlmsg_seq), &sequence, sizeof sequence);
}

std::vector<Message> SplitDatagram(std::span<const uint8_t> datagram, bool* malformed) {
  std::vector<Message> messages;
  *malformed = false;
  while (!datagram.empty()) {
    std::optional<nlmsghdr> header = FixedHeader<nlmsghdr>(datagram);
    // A header that does not fit, or a length below the header or past the datagram, ends the
    // split; the messages before it are kept.
    if (!header || header->nlmsg_len < kMessageHeaderSize || header->nlmsg_len > datagram.size()) {
      *malformed = true;
      break;
    }
    messages.push_back({header->nlmsg_type, header->nlmsg_flags, header->nlmsg_seq, header->nlmsg_pid,
                        datagram.subspan(kMessageHeaderSize, header->nlmsg_len - kMessageHeaderSize)});
    // Align, then clamp: the last message may be unpadded, and the clamp gives an empty span that
    // ends the loop.
    datagram = datagram.subspan(std::min(datagram.size(), Align(header->nlmsg_len)));
  }
  return messages;
}

void AnswerReader::Finish(int error, bool byKernel) {
  finished_ = true;
  error_ = error;
  // An acknowledgement arrives from the kernel with error 0; only a nonzero error counts as a
  // refusal.
  refusedByKernel_ = byKernel && error != 0;
}

void AnswerReader::Read(std::span<const uint8_t> datagram, const std::function<void(const Message&)>& onAnswer) {
  // Once the exchange is finished, later datagrams are ignored.
  if (finished_) return;
  bool malformed = false;
  for (const Message& message : SplitDatagram(datagram, &malformed)) {
    // Other sequence numbers belong to exchanges given up earlier; they are skipped and finish
    // nothing.
    if (message.sequence != sequence_) continue;
    // Kept across datagrams, so the NLMSG_DONE that ends the dump can report the inconsistency.
    if (message.flags & NLM_F_DUMP_INTR) interrupted_ = true;
    if (message.type == NLMSG_ERROR) {
      // 0 acknowledges; a negative errno refuses. Nothing else is an answer.
      const std::optional<int> error = LeadingInt(message.payload);
      // A positive or missing number is no valid answer: the exchange finishes with -EBADMSG, not
      // attributed to the kernel. Returning here skips the rest of the datagram.
      if (!error || *error > 0) return Finish(-EBADMSG, false);
      return Finish(*error, true);
    }
    if (message.type == NLMSG_DONE) {
      // The end of a dump, with the error that cut it short if any.
      const int error = LeadingInt(message.payload).value_or(0);
      if (error < 0) return Finish(error, true);
      // A clean end still reports kDumpInterrupted when any message of this dump carried
      // NLM_F_DUMP_INTR.
      return Finish(interrupted_ ? kDumpInterrupted : 0, false);
    }
    if (message.type < NLMSG_MIN_TYPE) continue;  // NLMSG_NOOP and other control messages
    onAnswer(message);
    // A message without NLM_F_MULTI is a query's only answer and closes the exchange once it has
    // been handed over.
    if ((message.flags & NLM_F_MULTI) == 0) return Finish(0, false);  // a query's one answer
  }
  // Reached only when no closing message came first; answers before the bad header have already
  // gone to onAnswer.
  if (malformed) Finish(-EBADMSG, false);
}

std::optional<Neighbour> ReadNeighbour(const Message& message) {
  if (message.type != RTM_NEWNEIGH) return std::nullopt;
  const std::optional<ndmsg> header = FixedHeader<ndmsg>(message.payload);
  if (!header) return std::nullopt;
  const Attributes attributes(AfterHeader<ndmsg>(message.payload), NDA_MAX);
  Neighbour neighbour;
  neighbour.family = header->ndm_family;
  neighbour.interfaceIndex = header->ndm_ifindex;
  neighbour.state = header->ndm_state;
  neighbour.flags = header->ndm_flags;
  // A missing NDA_FLAGS_EXT, or one that is not 4 bytes, leaves 0.
  neighbour.extendedFlags = attributes.U32(NDA_FLAGS_EXT).value_or(0);
  // Entries that are not IPv4 keep destination 0 even when NDA_DST is present.
  if (header->ndm_family == AF_INET) neighbour.destination = attributes.Ipv4(NDA_DST);
  neighbour.hardware = attributes.Hardware(NDA_LLADDR);
  return neighbour;
}

std::optional<Route> ReadRoute(const Message& message) {
  if (message.type != RTM_NEWROUTE) return std::nullopt;
  const std::optional<rtmsg> header = FixedHeader<rtmsg>(message.payload);
  if (!header) return std::nullopt;
  const Attributes attributes(AfterHeader<rtmsg>(message.payload), RTA_MAX);
  const bool ipv4 = header->rtm_family == AF_INET;
  Route route;
  route.family = header->rtm_family;
  route.type = header->rtm_type;
  route.destinationLength = header->rtm_dst_len;
  // rtm_table is one byte; RTA_TABLE, when present, carries the full table number, such as 1000,
  // and takes precedence.
  route.table = attributes.U32(RTA_TABLE).value_or(header->rtm_table);
  route.priority = attributes.U32(RTA_PRIORITY).value_or(0);
  if (ipv4) route.preferredSource = attributes.Ipv4(RTA_PREFSRC);
  if (const auto paths = attributes.Get(RTA_MULTIPATH)) route.nextHops = MultipathOf(*paths, ipv4);
  // A single path is built only when RTA_MULTIPATH gave no hops and the route names an interface
  // or a gateway. A missing RTA_OIF gives interface 0, so a gateway-only route still has one hop.
  if (route.nextHops.empty() && (attributes.Has(RTA_OIF) || attributes.Has(RTA_GATEWAY) || attributes.Has(RTA_VIA))) {
    route.nextHops.push_back(PathOf(static_cast<int>(attributes.U32(RTA_OIF).value_or(0)), attributes, ipv4));
  }
  return route;
}

std::optional<Link> ReadLink(const Message& message) {
  if (message.type != RTM_NEWLINK) return std::nullopt;
  const std::optional<ifinfomsg> header = FixedHeader<ifinfomsg>(message.payload);
  if (!header) return std::nullopt;
  const Attributes attributes(AfterHeader<ifinfomsg>(message.payload), IFLA_MAX);
  Link link;
  link.index = header->ifi_index;
  link.flags = header->ifi_flags;
  link.type = header->ifi_type;
  // IFNAMSIZ - 1 leaves room for the NUL, so a name is at most 15 characters.
  link.name = attributes.Text(IFLA_IFNAME, IFNAMSIZ - 1);
  link.hardware = attributes.Hardware(IFLA_ADDRESS);
  return link;
}

std::optional<Address> ReadAddress(const Message& message) {
  if (message.type != RTM_NEWADDR) return std::nullopt;
  const std::optional<ifaddrmsg> header = FixedHeader<ifaddrmsg>(message.payload);
  if (!header) return std::nullopt;
  const Attributes attributes(AfterHeader<ifaddrmsg>(message.payload), IFA_MAX);
  Address address;
  address.family = header->ifa_family;
  address.prefixLength = header->ifa_prefixlen;
  address.interfaceIndex = static_cast<int>(header->ifa_index);
  if (header->ifa_family == AF_INET) {
    // IFA_LOCAL comes first, because on a point-to-point link IFA_ADDRESS holds the peer's
    // address.
    address.local = attributes.Ipv4(attributes.Has(IFA_LOCAL) ? IFA_LOCAL : IFA_ADDRESS);
  }
  return address;
}

std::optional<NeighbourTableInfo> ReadNeighbourTableInfo(const Message& message) {
  if (message.type != RTM_NEWNEIGHTBL) return std::nullopt;
  // The ndtmsg header only has to be present; none of its fields is read.
  if (!FixedHeader<ndtmsg>(message.payload)) return std::nullopt;
  const Attributes attributes(AfterHeader<ndtmsg>(message.payload), NDTA_MAX);
  NeighbourTableInfo info;
  // Bounded by the payload size, so the name ends only at its NUL or at its attribute's end.
  info.name = attributes.Text(NDTA_NAME, message.payload.size());
  // nullopt when the attribute is absent or not exactly 4 bytes.
  info.gcThresh3 = attributes.U32(NDTA_THRESH3);
  return info;
}

}  // namespace platform::rtnl
