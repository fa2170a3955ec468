// The lab's own check, run inside the scanner's namespace: every peer answers
// the way the rest of the tests rely on, and the silent addresses stay silent.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/wire/address_text.h"
#include "tests/netlab/lab_topology.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every case table below has a label; failures name the row by it.
template <class Case>
  requires requires(const Case& c) { c.label; }
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.label;
}

sockaddr_in Address(const char* ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, ip, &a.sin_addr);
  return a;
}

// One datagram out, the first answer back (or nothing within the time-out).
std::optional<Bytes> UdpExchange(const char* ip, uint16_t port, const Bytes& request, int timeoutMs) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in to = Address(ip, port);
  std::optional<Bytes> answer;
  if (sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
      static_cast<ssize_t>(request.size())) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) == 1) {
      Bytes buf(2048);
      ssize_t n = recv(fd, buf.data(), buf.size(), 0);
      if (n >= 0) {
        buf.resize(static_cast<size_t>(n));
        answer = std::move(buf);
      }
    }
  }
  close(fd);
  return answer;
}

// ------------------------------------------------------------------ ARP

// The kernel's neighbour entry for ip once it is complete, as MacText.
std::optional<std::string> NeighbourMac(const std::string& ip) {
  std::ifstream arp("/proc/net/arp");
  std::string line;
  std::getline(arp, line);  // header
  while (std::getline(arp, line)) {
    std::istringstream f(line);
    std::string addr, hwType, flags, mac;
    f >> addr >> hwType >> flags >> mac;
    if (addr != ip || flags != "0x2") continue;  // ATF_COM: resolved
    const std::optional<platform::MacAddress> bytes = platform::ParseMacText(mac);
    return bytes ? platform::MacText(*bytes) : mac;
  }
  return std::nullopt;
}

// Makes the kernel resolve ip (a datagram to the discard port) and waits.
std::optional<std::string> ResolveByArp(const char* ip) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = Address(ip, 9);
  sendto(fd, "", 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(fd);
  for (int i = 0; i < 40; ++i) {  // the kernel gives up after 3 probes, 1 s apart
    if (auto mac = NeighbourMac(ip)) return mac;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

struct ArpCase {
  const char* label;
  const char* ip;
  const char* mac;  // nullptr: nobody answers
};

class LabArp : public testing::TestWithParam<ArpCase> {};

TEST_P(LabArp, AnswersWithTheLabMac) {
  const ArpCase& c = GetParam();
  std::optional<std::string> mac = ResolveByArp(c.ip);
  if (c.mac) {
    ASSERT_TRUE(mac) << c.ip << " did not answer ARP";
    EXPECT_EQ(*mac, c.mac);
  } else {
    EXPECT_FALSE(mac) << c.ip << " should be silent, answered " << *mac;
  }
}

INSTANTIATE_TEST_SUITE_P(
    OnLinkHosts, LabArp,
    testing::Values(ArpCase{"router", netlab::kRouterLan1.ip, netlab::kRouterLan1.mac},
                    ArpCase{"alpha", netlab::kAlpha.ip, netlab::kAlpha.mac},
                    ArpCase{"agent", netlab::kAgent.ip, netlab::kAgent.mac},
                    ArpCase{"second_lan", netlab::kLan2Host.ip, netlab::kLan2Host.mac},
                    ArpCase{"silent", netlab::kSilentLan1, nullptr}),
    [](const testing::TestParamInfo<ArpCase>& i) { return std::string(i.param.label); });

// ------------------------------------------------------------------ ICMP

uint16_t Checksum(const uint8_t* data, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
  if (size & 1) sum += static_cast<uint32_t>(data[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

// True when ip sends an echo reply (RFC 792) to one echo request within 1 s.
bool AnswersPing(const char* ip) {
  int fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
  if (fd < 0) return false;
  static uint16_t sequence = 0;
  const uint16_t id = static_cast<uint16_t>(getpid());
  const uint16_t seq = ++sequence;
  std::array<uint8_t, 16> req{ICMP_ECHO, 0, 0, 0, uint8_t(id >> 8), uint8_t(id), uint8_t(seq >> 8), uint8_t(seq)};
  uint16_t sum = Checksum(req.data(), req.size());
  req[2] = static_cast<uint8_t>(sum >> 8);
  req[3] = static_cast<uint8_t>(sum);
  sockaddr_in to = Address(ip, 0);
  sendto(fd, req.data(), req.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  bool answered = false;
  while (!answered) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) break;
    std::array<uint8_t, 1500> buf;
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    ssize_t n = recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 20) continue;
    size_t ihl = (buf[0] & 0x0F) * 4u;  // raw ICMP sockets deliver the IP header too
    if (static_cast<size_t>(n) < ihl + 8) continue;
    const uint8_t* icmp = &buf[ihl];
    answered = from.sin_addr.s_addr == to.sin_addr.s_addr && icmp[0] == ICMP_ECHOREPLY &&
               (icmp[4] << 8 | icmp[5]) == id && (icmp[6] << 8 | icmp[7]) == seq;
  }
  close(fd);
  return answered;
}

struct PingCase {
  const char* label;
  const char* ip;
  bool answers;
};

class LabPing : public testing::TestWithParam<PingCase> {};

TEST_P(LabPing, EchoThroughTheLab) {
  EXPECT_EQ(AnswersPing(GetParam().ip), GetParam().answers) << GetParam().ip;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, LabPing,
    testing::Values(PingCase{"alpha", netlab::kAlpha.ip, true}, PingCase{"second_lan", netlab::kLan2Host.ip, true},
                    PingCase{"remote_responder", netlab::kRemoteResponder.ip, true},
                    PingCase{"remote_agent", netlab::kRemoteAgent.ip, true},
                    PingCase{"lan4_variant", netlab::kVariantNames11.ip, true},
                    PingCase{"hostile", netlab::kHostile.ip, true},
                    PingCase{"silent_lan1", netlab::kSilentLan1, false},
                    PingCase{"silent_lan3", netlab::kSilentLan3, false}),
    [](const testing::TestParamInfo<PingCase>& i) { return std::string(i.param.label); });

// The router reports nothing for addresses behind it that nobody holds: a
// "host unreachable" from it (sent once its ARP gives up, after 3 s) would
// make silent addresses answer. With IP_RECVERR the socket reports every
// ICMP error, the soft ones ("host unreachable") included.
TEST(LabRouter, SilentRemoteAddressStaysSilentPastArpTimeOut) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  int on = 1;
  ASSERT_EQ(setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on), 0);
  sockaddr_in to = Address(netlab::kSilentLan3, 137);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  ASSERT_EQ(send(fd, "x", 1, 0), 1);
  pollfd p{fd, POLLIN, 0};
  int ready = poll(&p, 1, 4500);
  int error = 0;
  socklen_t len = sizeof error;
  getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
  close(fd);
  EXPECT_EQ(ready, 0) << "socket error: " << std::strerror(error);
}

// ------------------------------------------------------------------ NetBIOS node status

// The wildcard NBSTAT query of RFC 1002 4.2.17, byte for byte as a Windows
// client sends it: "*" padded with zeros, first-level encoded as CK then A's.
Bytes NodeStatusQuery() {
  Bytes q{0x80, 0xF0, 0x00, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 'C', 'K'};
  q.insert(q.end(), 30, 'A');
  q.insert(q.end(), {0x00, 0x00, 0x21, 0x00, 0x01});
  return q;
}

constexpr size_t kNameCountAt = 56;  // 12 header + 34 name + type, class, TTL, RDLENGTH
constexpr size_t kNameEntrySize = 18;

struct NodeStatusCase {
  const char* label;
  const char* ip;
  const char* firstName;  // the first entry's 15-byte name, trimmed
  int names;              // -1: whatever the peer registers
  const char* mac;
  size_t size;            // 0: not checked
};

class LabNodeStatus : public testing::TestWithParam<NodeStatusCase> {};

TEST_P(LabNodeStatus, AnswersWithNameTableAndAdapterAddress) {
  const NodeStatusCase& c = GetParam();
  std::optional<Bytes> a = UdpExchange(c.ip, 137, NodeStatusQuery(), 1500);
  ASSERT_TRUE(a) << c.ip << " did not answer the node status query";
  ASSERT_GT(a->size(), kNameCountAt);
  EXPECT_EQ((*a)[0], 0x80);  // transaction id echoed
  EXPECT_EQ((*a)[1], 0xF0);
  EXPECT_EQ((*a)[2] & 0x80, 0x80) << "not marked as a response";
  size_t names = (*a)[kNameCountAt];
  if (c.names >= 0) {
    EXPECT_EQ(names, static_cast<size_t>(c.names));
  }
  size_t macAt = kNameCountAt + 1 + kNameEntrySize * names;
  ASSERT_GE(a->size(), macAt + 6);
  EXPECT_EQ(platform::MacText(std::span(*a).subspan(macAt, 6)), c.mac);
  if (c.size) {
    EXPECT_EQ(a->size(), c.size);
  }
  if (c.firstName) {
    ASSERT_GT(names, 0u);
    std::string first(reinterpret_cast<const char*>(&(*a)[kNameCountAt + 1]), 15);
    first.erase(first.find_last_not_of(' ') + 1);
    EXPECT_EQ(first, c.firstName);
  }
}

// nmbd reports the adapter address as zeros; our responder reports the real
// MAC of its interface, as Windows does. Statistics are 46 bytes.
INSTANTIATE_TEST_SUITE_P(
    Peers, LabNodeStatus,
    testing::Values(
        NodeStatusCase{"nmbd", netlab::kNmbd.ip, "NMBDHOST", -1, "00-00-00-00-00-00", 0},
        NodeStatusCase{"remote_nmbd", netlab::kRemoteNmbd.ip, "REMOTESMB", -1, "00-00-00-00-00-00", 0},
        NodeStatusCase{"responder", netlab::kResponder.ip, "WINHOST", 3, netlab::kResponder.mac, 157},
        NodeStatusCase{"remote_responder", netlab::kRemoteResponder.ip, "REMOTEWIN", 3, netlab::kRemoteResponder.mac,
                       157},
        NodeStatusCase{"no_names", netlab::kVariantNames0.ip, nullptr, 0, netlab::kVariantNames0.mac, 103},
        NodeStatusCase{"ten_names_past_256", netlab::kVariantNames10.ip, "NBVARIANT", 10, netlab::kVariantNames10.mac,
                       283},
        NodeStatusCase{"eleven_names", netlab::kVariantNames11.ip, "NBVARIANT", 11, netlab::kVariantNames11.mac,
                       301}),
    [](const testing::TestParamInfo<NodeStatusCase>& i) { return std::string(i.param.label); });

TEST(LabNodeStatusSilence, HostWithoutNetBiosDoesNotAnswer) {
  EXPECT_FALSE(UdpExchange(netlab::kNoName.ip, 137, NodeStatusQuery(), 1200));
}

// ------------------------------------------------------------------ SNMP

Bytes Tlv(uint8_t tag, const Bytes& content) {  // short-form lengths suffice here
  Bytes out{tag, static_cast<uint8_t>(content.size())};
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A v1 GetNextRequest (RFC 1157) with request-id 11 for one OID given as its
// BER content bytes.
Bytes GetNextRequest(const std::string& community, const Bytes& oid) {
  Bytes varbind = Tlv(0x30, Concat({Tlv(0x06, oid), Tlv(0x05, {})}));
  Bytes pdu = Tlv(0xA1, Concat({Tlv(0x02, {0x0B}), Tlv(0x02, {0x00}), Tlv(0x02, {0x00}), Tlv(0x30, varbind)}));
  return Tlv(0x30, Concat({Tlv(0x02, {0x00}), Tlv(0x04, Bytes(community.begin(), community.end())), pdu}));
}

const Bytes kSysName{0x2B, 6, 1, 2, 1, 1, 5};                    // 1.3.6.1.2.1.1.5
const Bytes kSysName0{0x2B, 6, 1, 2, 1, 1, 5, 0};                // 1.3.6.1.2.1.1.5.0
const Bytes kIfPhysAddress1{0x2B, 6, 1, 2, 1, 2, 2, 1, 6, 1};    // 1.3.6.1.2.1.2.2.1.6.1
const Bytes kIfPhysAddress2{0x2B, 6, 1, 2, 1, 2, 2, 1, 6, 2};

bool Contains(const Bytes& hay, const Bytes& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// The answer's last varbind value, read as an OCTET STRING at the tail:
// 04, one length octet, the value.
std::optional<Bytes> TailOctetString(const Bytes& a, size_t length) {
  if (a.size() < length + 2 || a[a.size() - length - 2] != 0x04 || a[a.size() - length - 1] != length)
    return std::nullopt;
  return Bytes(a.end() - static_cast<long>(length), a.end());
}

struct SnmpCase {
  const char* label;
  const char* ip;
  const char* sysName;
  const char* mac;
};

class LabSnmp : public testing::TestWithParam<SnmpCase> {};

TEST_P(LabSnmp, GetNextOfSysNameGivesTheAgentsName) {
  const SnmpCase& c = GetParam();
  std::optional<Bytes> a = UdpExchange(c.ip, 161, GetNextRequest(netlab::kSnmpCommunity, kSysName), 2000);
  ASSERT_TRUE(a) << c.ip << " did not answer";
  EXPECT_TRUE(Contains(*a, kSysName0)) << "the next object should be sysName.0";
  std::string name(c.sysName);
  std::optional<Bytes> value = TailOctetString(*a, name.size());
  ASSERT_TRUE(value);
  EXPECT_EQ(std::string(value->begin(), value->end()), name);
}

TEST_P(LabSnmp, GetNextOfFirstInterfaceAddressGivesTheLabInterface) {
  const SnmpCase& c = GetParam();
  std::optional<Bytes> a = UdpExchange(c.ip, 161, GetNextRequest(netlab::kSnmpCommunity, kIfPhysAddress1), 2000);
  ASSERT_TRUE(a) << c.ip << " did not answer";
  EXPECT_TRUE(Contains(*a, kIfPhysAddress2)) << "the next object should be ifPhysAddress.2";
  std::optional<Bytes> value = TailOctetString(*a, 6);
  ASSERT_TRUE(value);
  EXPECT_EQ(platform::MacText(*value), c.mac);
}

TEST_P(LabSnmp, WrongCommunityGetsNoAnswer) {
  EXPECT_FALSE(UdpExchange(GetParam().ip, 161, GetNextRequest("secret", kSysName), 1200));
}

INSTANTIATE_TEST_SUITE_P(
    Agents, LabSnmp,
    testing::Values(SnmpCase{"agent", netlab::kAgent.ip, netlab::kAgentSysName, netlab::kAgent.mac},
                    SnmpCase{"remote_agent", netlab::kRemoteAgent.ip, netlab::kRemoteAgentSysName,
                             netlab::kRemoteAgent.mac},
                    SnmpCase{"hostile", netlab::kHostile.ip, netlab::kHostileSysName, netlab::kHostile.mac}),
    [](const testing::TestParamInfo<SnmpCase>& i) { return std::string(i.param.label); });

// ------------------------------------------------------------------ DNS

struct PtrCase {
  const char* label;
  const char* ip;
  const char* name;  // nullptr: no PTR record
};

class LabReverseDns : public testing::TestWithParam<PtrCase> {};

TEST_P(LabReverseDns, NameComesFromTheLabServerOnly) {
  const PtrCase& c = GetParam();
  sockaddr_in a = Address(c.ip, 0);
  char host[NI_MAXHOST] = {};
  int rc = getnameinfo(reinterpret_cast<sockaddr*>(&a), sizeof a, host, sizeof host, nullptr, 0, NI_NAMEREQD);
  if (c.name) {
    ASSERT_EQ(rc, 0) << gai_strerror(rc);
    EXPECT_STREQ(host, c.name);
  } else {
    EXPECT_EQ(rc, EAI_NONAME) << (rc ? gai_strerror(rc) : host);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, LabReverseDns,
    testing::Values(PtrCase{"alpha", netlab::kAlpha.ip, netlab::kAlphaPtr},
                    PtrCase{"bravo", netlab::kBravo.ip, netlab::kBravoPtr},
                    PtrCase{"no_name", netlab::kNoName.ip, nullptr},
                    PtrCase{"remote", netlab::kRemoteAgent.ip, nullptr}),
    [](const testing::TestParamInfo<PtrCase>& i) { return std::string(i.param.label); });

// The hostile host's PTR name reaches the scanner byte for byte through the
// lab DNS: a raw query (RFC 1035 4.1), since glibc's resolver refuses the
// name.
TEST(LabHostileDns, PtrWithControlBytesComesThroughTheLabServer) {
  Bytes query{0x4C, 0x54, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // RD, one question
  for (const char* label : {"66", "3", "18", "198", "in-addr", "arpa"}) {
    query.push_back(static_cast<uint8_t>(std::strlen(label)));
    query.insert(query.end(), label, label + std::strlen(label));
  }
  query.insert(query.end(), {0x00, 0x00, 0x0C, 0x00, 0x01});  // root, PTR, IN
  std::optional<Bytes> a = UdpExchange(netlab::kDns.ip, 53, query, 3000);
  ASSERT_TRUE(a) << "the lab DNS did not answer";
  ASSERT_GE(a->size(), query.size() + 12);
  EXPECT_EQ((*a)[3] & 0x0F, 0) << "rcode";
  EXPECT_EQ((*a)[7], 1) << "one answer";
  // The answer follows the question: name pointer, type, class, TTL,
  // RDLENGTH, then the name's labels.
  std::string name;
  for (size_t at = query.size() + 12; at < a->size() && (*a)[at] != 0; at += 1 + (*a)[at]) {
    if (!name.empty()) name += '.';
    name.append(reinterpret_cast<const char*>(&(*a)[at + 1]), std::min<size_t>((*a)[at], a->size() - at - 1));
  }
  EXPECT_EQ(name, netlab::kHostilePtr);
}

}  // namespace
