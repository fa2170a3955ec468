// A hostile peer for the test lab: it answers the name queries of a scan
// with names that carry control bytes (CR LF, escape sequences, DEL), as a
// host on a network may. snmpd and dnsmasq refuse to serve such names, so
// this small server answers in their place:
//
//   SNMP v1 (RFC 1157) on UDP 161: GetNext of sysName (1.3.6.1.2.1.1.5)
//   gives sysName.0 with the --sysname bytes; GetNext of ifPhysAddress.1
//   gives ifPhysAddress.2 with the MAC of --interface, as snmpd does with
//   interface 1 the loopback. Another community gets no answer.
//
//   DNS (RFC 1035) on UDP 53: a PTR query for the reverse name of --address
//   gives the --ptr name, its labels the bytes between the dots; any other
//   type of that name gives no data, any other name "no such name". The
//   lab's dnsmasq forwards this one reverse name here.
//
//   name_responder --address ADDR --sysname TEXT --ptr TEXT
//                  [--interface eth0] [--community public]
//     Serves until killed. TEXT takes the escapes \r \n \t \e \\ and \xHH.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "responder_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

// BER tags (X.690; RFC 1157 4.1 for the PDUs).
constexpr uint8_t kTagInteger = 0x02;
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagOid = 0x06;
constexpr uint8_t kTagSequence = 0x30;
constexpr uint8_t kTagGetNext = 0xA1;
constexpr uint8_t kTagGetResponse = 0xA2;
constexpr uint8_t kNoSuchName = 2;

const Bytes kSysName{0x2B, 6, 1, 2, 1, 1, 5};
const Bytes kSysName0{0x2B, 6, 1, 2, 1, 1, 5, 0};
const Bytes kIfPhysAddress1{0x2B, 6, 1, 2, 1, 2, 2, 1, 6, 1};
const Bytes kIfPhysAddress2{0x2B, 6, 1, 2, 1, 2, 2, 1, 6, 2};

// DNS (RFC 1035 4.1).
constexpr size_t kDnsHeaderSize = 12;
constexpr uint16_t kTypePtr = 12;
constexpr uint16_t kClassIn = 1;
constexpr uint16_t kRcodeNameError = 3;
constexpr uint32_t kTtlSeconds = 60;

struct Options {
  in_addr address{};
  std::string ifname = "eth0";
  std::string community = "public";
  std::string sysName;
  std::string ptrName;
};

// One BER element: its tag and the span of its content.
struct Element {
  uint8_t tag = 0;
  std::span<const uint8_t> content;
  size_t end = 0;  // offset after the element in the span it was read from
};

std::optional<Element> ReadElement(std::span<const uint8_t> b, size_t at) {
  if (at + 2 > b.size()) return std::nullopt;
  Element e;
  e.tag = b[at];
  size_t length = b[at + 1];
  size_t start = at + 2;
  if (length & 0x80) {  // long form (X.690 8.1.3.5): up to two length octets here
    const size_t octets = length & 0x7F;
    if (octets == 0 || octets > 2 || start + octets > b.size()) return std::nullopt;
    length = 0;
    for (size_t i = 0; i < octets; ++i) length = length << 8 | b[start + i];
    start += octets;
  }
  if (start + length > b.size()) return std::nullopt;
  e.content = b.subspan(start, length);
  e.end = start + length;
  return e;
}

void AppendElement(Bytes& out, uint8_t tag, const Bytes& content) {
  out.push_back(tag);
  if (content.size() < 0x80) {
    out.push_back(static_cast<uint8_t>(content.size()));
  } else {
    out.push_back(0x82);
    lab::PutU16(out, static_cast<uint16_t>(content.size()));
  }
  out.insert(out.end(), content.begin(), content.end());
}

Bytes ToBytes(std::span<const uint8_t> s) { return Bytes(s.begin(), s.end()); }

// The answer to a GetNext request, or nothing for a request that is not one
// or that carries another community.
std::optional<Bytes> AnswerSnmp(std::span<const uint8_t> q, const Options& o, const lab::Mac& mac) {
  auto message = ReadElement(q, 0);
  if (!message || message->tag != kTagSequence) return std::nullopt;
  auto version = ReadElement(message->content, 0);
  if (!version || version->tag != kTagInteger) return std::nullopt;
  auto community = ReadElement(message->content, version->end);
  if (!community || community->tag != kTagOctetString ||
      std::string_view(reinterpret_cast<const char*>(community->content.data()), community->content.size()) !=
          o.community) {
    return std::nullopt;
  }
  auto pdu = ReadElement(message->content, community->end);
  if (!pdu || pdu->tag != kTagGetNext) return std::nullopt;
  auto requestId = ReadElement(pdu->content, 0);
  auto errorStatus = requestId ? ReadElement(pdu->content, requestId->end) : std::nullopt;
  auto errorIndex = errorStatus ? ReadElement(pdu->content, errorStatus->end) : std::nullopt;
  auto list = errorIndex ? ReadElement(pdu->content, errorIndex->end) : std::nullopt;
  auto varbind = list ? ReadElement(list->content, 0) : std::nullopt;
  auto oid = varbind ? ReadElement(varbind->content, 0) : std::nullopt;
  if (!oid || oid->tag != kTagOid || requestId->tag != kTagInteger) return std::nullopt;

  const Bytes asked = ToBytes(oid->content);
  Bytes nextOid;
  Bytes value;
  uint8_t status = 0;
  if (asked == kSysName) {
    nextOid = kSysName0;
    value.assign(o.sysName.begin(), o.sysName.end());
  } else if (asked == kIfPhysAddress1) {
    nextOid = kIfPhysAddress2;
    value.assign(mac.begin(), mac.end());
  } else {
    nextOid = asked;
    status = kNoSuchName;
  }
  Bytes bind;
  AppendElement(bind, kTagOid, nextOid);
  if (status == 0) {
    AppendElement(bind, kTagOctetString, value);
  } else {
    bind.insert(bind.end(), {0x05, 0x00});  // NULL
  }
  Bytes binds;
  AppendElement(binds, kTagSequence, bind);
  Bytes body;
  AppendElement(body, kTagInteger, ToBytes(requestId->content));
  AppendElement(body, kTagInteger, {status});
  AppendElement(body, kTagInteger, {static_cast<uint8_t>(status ? 1 : 0)});
  AppendElement(body, kTagSequence, binds);
  Bytes all;
  AppendElement(all, kTagInteger, {0});
  AppendElement(all, kTagOctetString, Bytes(o.community.begin(), o.community.end()));
  AppendElement(all, kTagGetResponse, body);
  Bytes out;
  AppendElement(out, kTagSequence, all);
  return out;
}

// "66.3.18.198.in-addr.arpa" for 198.18.3.66.
std::string ReverseName(in_addr address) {
  const auto* b = reinterpret_cast<const uint8_t*>(&address.s_addr);
  char text[40];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u.in-addr.arpa", b[3], b[2], b[1], b[0]);
  return text;
}

// A dotted name in label form (RFC 1035 3.1); each label at most 63 bytes.
Bytes Labels(const std::string& name) {
  Bytes out;
  size_t at = 0;
  while (at <= name.size()) {
    size_t dot = name.find('.', at);
    if (dot == std::string::npos) dot = name.size();
    const size_t length = std::min<size_t>(dot - at, 63);
    if (length > 0) {
      out.push_back(static_cast<uint8_t>(length));
      out.insert(out.end(), name.begin() + static_cast<long>(at), name.begin() + static_cast<long>(at + length));
    }
    at = dot + 1;
  }
  out.push_back(0);
  return out;
}

std::optional<Bytes> AnswerDns(std::span<const uint8_t> q, const Options& o) {
  if (q.size() < kDnsHeaderSize || (q[2] & 0x80) || ((q[2] >> 3) & 0x0F) != 0) return std::nullopt;
  if (lab::ReadU16(q, 4) != 1) return std::nullopt;  // one question
  std::string name;
  size_t at = kDnsHeaderSize;
  for (;;) {
    if (at >= q.size()) return std::nullopt;
    const size_t length = q[at];
    if (length == 0) break;
    if (length > 63 || at + 1 + length > q.size()) return std::nullopt;
    if (!name.empty()) name += '.';
    name.append(reinterpret_cast<const char*>(&q[at + 1]), length);
    at += 1 + length;
  }
  const size_t questionEnd = at + 1 + 4;
  if (questionEnd > q.size()) return std::nullopt;
  const uint16_t type = lab::ReadU16(q, at + 1);
  const uint16_t klass = lab::ReadU16(q, at + 3);

  const bool ours = lab::EqualNoCase(name, ReverseName(o.address));
  const bool answer = ours && type == kTypePtr && klass == kClassIn;
  Bytes out{q[0], q[1]};                                   // ID
  out.push_back(static_cast<uint8_t>(0x84 | (q[2] & 0x01)));  // QR, AA, RD as asked
  out.push_back(static_cast<uint8_t>(ours ? 0 : kRcodeNameError));
  lab::PutU16(out, 1);               // QDCOUNT
  lab::PutU16(out, answer ? 1 : 0);  // ANCOUNT
  lab::PutU16(out, 0);               // NSCOUNT
  lab::PutU16(out, 0);               // ARCOUNT
  out.insert(out.end(), q.begin() + kDnsHeaderSize, q.begin() + static_cast<long>(questionEnd));
  if (answer) {
    const Bytes target = Labels(o.ptrName);
    out.insert(out.end(), {0xC0, 0x0C});  // the question's name
    lab::PutU16(out, kTypePtr);
    lab::PutU16(out, kClassIn);
    lab::PutU16(out, static_cast<uint16_t>(kTtlSeconds >> 16));
    lab::PutU16(out, static_cast<uint16_t>(kTtlSeconds & 0xFFFF));
    lab::PutU16(out, static_cast<uint16_t>(target.size()));
    out.insert(out.end(), target.begin(), target.end());
  }
  return out;
}

int BoundSocket(in_addr address, uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr = address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    std::fprintf(stderr, "name_responder: cannot bind UDP port %u: %s\n", port, std::strerror(errno));
    std::exit(1);
  }
  return fd;
}

int Serve(const Options& o) {
  const std::optional<lab::Mac> mac = lab::InterfaceMac(o.ifname);
  if (!mac) {
    std::fprintf(stderr, "name_responder: no MAC for interface %s\n", o.ifname.c_str());
    return 1;
  }
  std::array<pollfd, 2> sockets{pollfd{BoundSocket(o.address, 161), POLLIN, 0},
                                pollfd{BoundSocket(o.address, 53), POLLIN, 0}};
  std::fprintf(stderr, "name_responder: SNMP and DNS on %s, MAC %s\n", inet_ntoa(o.address),
               lab::MacText(mac->data()).c_str());
  for (;;) {
    if (poll(sockets.data(), sockets.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    for (size_t i = 0; i < sockets.size(); ++i) {
      if (!(sockets[i].revents & POLLIN)) continue;
      std::array<uint8_t, 1500> buf;
      sockaddr_in peer{};
      socklen_t peerSize = sizeof peer;
      const ssize_t n = recvfrom(sockets[i].fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&peer), &peerSize);
      if (n < 0) continue;
      const std::span<const uint8_t> query(buf.data(), static_cast<size_t>(n));
      const std::optional<Bytes> reply = i == 0 ? AnswerSnmp(query, o, *mac) : AnswerDns(query, o);
      if (reply) sendto(sockets[i].fd, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr*>(&peer), peerSize);
    }
  }
}

// \r \n \t \e \\ and \xHH; anything else stands for itself.
std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'e') out += '\x1b';
    else if (c == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtol(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else out += c;
  }
  return out;
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: name_responder --address ADDR --sysname TEXT --ptr TEXT [--interface IF]"
               " [--community C]\n");
  std::exit(64);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  bool haveAddress = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (arg == "--address") haveAddress = inet_pton(AF_INET, value(), &o.address) == 1;
    else if (arg == "--interface") o.ifname = value();
    else if (arg == "--community") o.community = value();
    else if (arg == "--sysname") o.sysName = Unescape(value());
    else if (arg == "--ptr") o.ptrName = Unescape(value());
    else Usage();
  }
  if (!haveAddress || o.sysName.empty() || o.ptrName.empty()) Usage();
  return Serve(o);
}
