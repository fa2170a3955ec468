// A NetBIOS node-status peer for the test lab, standing in for a Windows host.
//
// Samba's nmbd reports the adapter address 00-00-00-00-00-00 in its node
// status answers; Windows hosts report the real MAC of the adapter. This
// small server answers an NBSTAT query (RFC 1002, 4.2.17 / 4.2.18) the way a
// Windows host does: a name table, then the statistics block whose first six
// bytes (UNIT_ID) are the MAC of the lab interface.
//
//   nbstat_responder --name WINHOST [--group WORKGROUP] [--interface eth0]
//                    [--port 137] [--names N] [--names-at ADDR=N ...]
//     Serves until killed. --names sets how many name entries a reply
//     carries (0..255, default 3); --names-at gives a different count for
//     queries sent to one of the host's addresses, so that a single host can
//     offer short, long and over-long tables side by side.
//
//   nbstat_responder --query ADDR [--port 137] [--timeout-ms 1500]
//     Sends one wildcard NBSTAT query and prints the answer: one line per
//     name ("NAME<1C> GROUP"), then "MAC XX-XX-XX-XX-XX-XX". Exit 0 when an
//     answer with a name count arrived, 2 otherwise. The lab script uses it to
//     wait until node-status peers answer.

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "responder_util.h"

namespace {

constexpr uint16_t kTypeNbstat = 0x0021;  // RFC 1002 4.2.1.3: NBSTAT
constexpr uint16_t kClassIn = 0x0001;
constexpr size_t kHeaderSize = 12;
constexpr size_t kEncodedNameSize = 32;  // RFC 1001 14.1: 16 bytes, two letters each
constexpr size_t kStatisticsSize = 46;   // RFC 1002 4.2.18: UNIT_ID .. SESSION_DATA_PACKET_SIZE
constexpr uint16_t kNameFlagActive = 0x0400;  // ACT
constexpr uint16_t kNameFlagGroup = 0x8000;   // G

using lab::EqualNoCase;
using lab::Mac;
using lab::MacText;
using lab::PutU16;
using lab::ReadU16;

struct Question {
  size_t nameEnd = 0;      // offset just past the question name's final zero label
  std::string nameText;    // decoded first label, trailing spaces and zeros removed
};

// Reads a node-status question: header, one question, compressed-free name.
std::optional<Question> ParseNodeStatusQuery(std::span<const uint8_t> q) {
  if (q.size() < kHeaderSize) return std::nullopt;
  if (q[2] & 0x80) return std::nullopt;                 // a response, not a query
  if (((q[2] >> 3) & 0x0F) != 0) return std::nullopt;   // opcode must be QUERY
  if (ReadU16(q, 4) < 1) return std::nullopt;           // QDCOUNT
  size_t at = kHeaderSize;
  Question out;
  bool first = true;
  while (true) {
    if (at >= q.size()) return std::nullopt;
    size_t len = q[at];
    if (len == 0) { ++at; break; }
    if (len > 63 || at + 1 + len > q.size()) return std::nullopt;
    if (first) {
      if (len != kEncodedNameSize) return std::nullopt;
      std::string decoded;
      for (size_t i = 0; i < kEncodedNameSize; i += 2) {
        uint8_t hi = q[at + 1 + i], lo = q[at + 2 + i];
        if (hi < 'A' || hi > 'P' || lo < 'A' || lo > 'P') return std::nullopt;
        decoded.push_back(static_cast<char>((hi - 'A') << 4 | (lo - 'A')));
      }
      decoded.resize(15);  // the 16th byte is the suffix
      while (!decoded.empty() && (decoded.back() == ' ' || decoded.back() == '\0')) decoded.pop_back();
      out.nameText = decoded;
      first = false;
    }
    at += 1 + len;
  }
  if (at + 4 > q.size()) return std::nullopt;
  if (ReadU16(q, at) != kTypeNbstat || ReadU16(q, at + 2) != kClassIn) return std::nullopt;
  out.nameEnd = at;
  return out;
}

struct NameEntry {
  std::string name;
  uint8_t suffix;
  bool group;
};

// What a Windows workstation registers: NAME<00>, GROUP<00> (group),
// NAME<20>; further entries (only to reach a requested count) are NAME with
// distinct suffixes.
std::vector<NameEntry> NameTable(const std::string& name, const std::string& group, int count) {
  std::vector<NameEntry> all{{name, 0x00, false}, {group, 0x00, true}, {name, 0x20, false}};
  for (int i = 3; i < count; ++i) all.push_back({name, static_cast<uint8_t>(0x40 + i), false});
  all.resize(static_cast<size_t>(count));
  return all;
}

std::vector<uint8_t> BuildNodeStatusReply(std::span<const uint8_t> query, const Question& question,
                                          const std::vector<NameEntry>& names, const Mac& mac) {
  std::vector<uint8_t> out;
  out.push_back(query[0]);  // transaction id, echoed
  out.push_back(query[1]);
  PutU16(out, 0x8400);  // response, opcode QUERY, authoritative answer
  PutU16(out, 0);       // QDCOUNT
  PutU16(out, 1);       // ANCOUNT
  PutU16(out, 0);       // NSCOUNT
  PutU16(out, 0);       // ARCOUNT
  out.insert(out.end(), query.begin() + kHeaderSize, query.begin() + static_cast<long>(question.nameEnd));
  PutU16(out, kTypeNbstat);
  PutU16(out, kClassIn);
  PutU16(out, 0);  // TTL, 32 bits
  PutU16(out, 0);
  PutU16(out, static_cast<uint16_t>(1 + 18 * names.size() + kStatisticsSize));  // RDLENGTH
  out.push_back(static_cast<uint8_t>(names.size()));
  for (const NameEntry& e : names) {
    std::string padded = e.name.substr(0, 15);
    padded.resize(15, ' ');
    out.insert(out.end(), padded.begin(), padded.end());
    out.push_back(e.suffix);
    PutU16(out, static_cast<uint16_t>(kNameFlagActive | (e.group ? kNameFlagGroup : 0)));
  }
  out.insert(out.end(), mac.begin(), mac.end());  // UNIT_ID
  out.resize(out.size() + kStatisticsSize - mac.size(), 0);
  return out;
}

struct ServeOptions {
  std::string name = "WINHOST";
  std::string group = "WORKGROUP";
  std::string ifname = "eth0";
  uint16_t port = 137;
  int names = 3;
  std::map<uint32_t, int> namesAt;  // destination address (network order) -> count
};

int Serve(const ServeOptions& o) {
  std::optional<Mac> mac = lab::InterfaceMac(o.ifname);
  if (!mac) {
    std::fprintf(stderr, "nbstat_responder: no MAC for interface %s: %s\n", o.ifname.c_str(), std::strerror(errno));
    return 1;
  }
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(o.port);
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    std::fprintf(stderr, "nbstat_responder: cannot bind UDP port %u: %s\n", o.port, std::strerror(errno));
    return 1;
  }
  std::fprintf(stderr, "nbstat_responder: %s answering on port %u with MAC %s\n", o.name.c_str(), o.port,
               MacText(mac->data()).c_str());
  while (true) {
    std::array<uint8_t, 1500> buf;
    sockaddr_in peer{};
    iovec iov{buf.data(), buf.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr msg{};
    msg.msg_name = &peer;
    msg.msg_namelen = sizeof peer;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = recvmsg(fd, &msg, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "nbstat_responder: receive failed: %s\n", std::strerror(errno));
      return 1;
    }
    std::span<const uint8_t> query(buf.data(), static_cast<size_t>(n));
    std::optional<Question> question = ParseNodeStatusQuery(query);
    if (!question) continue;
    if (question->nameText != "*" && !EqualNoCase(question->nameText, o.name)) continue;

    in_pktinfo info{};
    bool haveInfo = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        haveInfo = true;
      }
    }
    int count = o.names;
    if (haveInfo) {
      auto it = o.namesAt.find(info.ipi_addr.s_addr);
      if (it != o.namesAt.end()) count = it->second;
    }
    std::vector<uint8_t> reply = BuildNodeStatusReply(query, *question, NameTable(o.name, o.group, count), *mac);

    // Answer from the address the query was sent to (it may be a secondary one).
    iovec out{reply.data(), reply.size()};
    msghdr sm{};
    sm.msg_name = &peer;
    sm.msg_namelen = sizeof peer;
    sm.msg_iov = &out;
    sm.msg_iovlen = 1;
    alignas(cmsghdr) char sendControl[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    if (haveInfo && !IN_MULTICAST(ntohl(info.ipi_addr.s_addr)) && info.ipi_addr.s_addr != INADDR_BROADCAST) {
      sm.msg_control = sendControl;
      sm.msg_controllen = sizeof sendControl;
      cmsghdr* c = CMSG_FIRSTHDR(&sm);
      c->cmsg_level = IPPROTO_IP;
      c->cmsg_type = IP_PKTINFO;
      c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
      in_pktinfo src{};
      src.ipi_spec_dst = info.ipi_addr;
      std::memcpy(CMSG_DATA(c), &src, sizeof src);
    }
    if (sendmsg(fd, &sm, 0) < 0) std::fprintf(stderr, "nbstat_responder: send failed: %s\n", std::strerror(errno));
  }
}

// The wildcard query "*" as Windows tools send it (RFC 1002 4.2.17).
std::vector<uint8_t> WildcardQuery() {
  std::vector<uint8_t> q{0x80, 0xF0, 0x00, 0x10, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0x20};
  std::array<uint8_t, 16> raw{'*'};
  for (uint8_t b : raw) {
    q.push_back(static_cast<uint8_t>('A' + (b >> 4)));
    q.push_back(static_cast<uint8_t>('A' + (b & 0x0F)));
  }
  q.push_back(0);
  PutU16(q, kTypeNbstat);
  PutU16(q, kClassIn);
  return q;
}

int Query(const std::string& address, uint16_t port, int timeoutMs) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) {
    std::fprintf(stderr, "nbstat_responder: not an IPv4 address: %s\n", address.c_str());
    return 2;
  }
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  std::vector<uint8_t> q = WildcardQuery();
  if (fd < 0 || sendto(fd, q.data(), q.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
    std::fprintf(stderr, "nbstat_responder: cannot send to %s: %s\n", address.c_str(), std::strerror(errno));
    return 2;
  }
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) {
    std::fprintf(stderr, "nbstat_responder: no answer from %s\n", address.c_str());
    return 2;
  }
  std::array<uint8_t, 1500> buf{};
  ssize_t n = recv(fd, buf.data(), buf.size(), 0);
  close(fd);
  constexpr size_t kNamesAt = 56;  // 12 header + 34 name + type, class, TTL, RDLENGTH
  if (n <= static_cast<ssize_t>(kNamesAt)) {
    std::fprintf(stderr, "nbstat_responder: short or failed answer from %s\n", address.c_str());
    return 2;
  }
  size_t size = static_cast<size_t>(n);
  size_t names = buf[kNamesAt];
  size_t at = kNamesAt + 1;
  for (size_t i = 0; i < names && at + 18 <= size; ++i, at += 18) {
    std::string name(reinterpret_cast<const char*>(&buf[at]), 15);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    bool group = buf[at + 16] & 0x80;
    std::printf("%s<%02X> %s\n", name.c_str(), buf[at + 15], group ? "GROUP" : "UNIQUE");
  }
  if (at + 6 <= size) std::printf("MAC %s\n", MacText(&buf[at]).c_str());
  std::printf("LENGTH %zu\n", size);
  return 0;
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: nbstat_responder --name NAME [--group GROUP] [--interface IF] [--port P]\n"
               "                        [--names N] [--names-at ADDR=N ...]\n"
               "       nbstat_responder --query ADDR [--port P] [--timeout-ms MS]\n");
  std::exit(64);
}

int ParseCount(const char* text) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > 255) Usage();
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  ServeOptions serve;
  std::string queryAddress;
  int timeoutMs = 1500;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (arg == "--name") serve.name = value();
    else if (arg == "--group") serve.group = value();
    else if (arg == "--interface") serve.ifname = value();
    else if (arg == "--port") {
      long p = std::strtol(value(), nullptr, 10);
      if (p <= 0 || p > 65535) Usage();
      serve.port = static_cast<uint16_t>(p);
    } else if (arg == "--names") serve.names = ParseCount(value());
    else if (arg == "--names-at") {
      std::string spec = value();
      size_t eq = spec.find('=');
      in_addr a{};
      if (eq == std::string::npos || inet_pton(AF_INET, spec.substr(0, eq).c_str(), &a) != 1) Usage();
      serve.namesAt[a.s_addr] = ParseCount(spec.c_str() + eq + 1);
    } else if (arg == "--query") queryAddress = value();
    else if (arg == "--timeout-ms") timeoutMs = static_cast<int>(std::strtol(value(), nullptr, 10));
    else Usage();
  }
  if (serve.name.empty() || serve.name.size() > 15) Usage();
  if (!queryAddress.empty()) return Query(queryAddress, serve.port, timeoutMs);
  return Serve(serve);
}
