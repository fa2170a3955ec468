#pragma once
// Helpers of the ARP and neighbour-table tests that run inside the lab's
// scanner namespace.
#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "platform/netcore/route_socket.h"
#include "platform/wire/arp_packet.h"
#include "platform/network/arp_paths.h"
#include "platform/network/neighbour_table.h"
#include "tests/netlab/lab_topology.h"

namespace platform {
// The way of asking, by name in test output.
inline void PrintTo(ArpPath p, std::ostream* os) {
  *os << (p == ArpPath::kRawSocket ? "RawSocket" : p == ArpPath::kKernelResolver ? "KernelResolver" : "Automatic");
}
}  // namespace platform

namespace arplab {

inline uint32_t Ip(const char* text) {
  in_addr a{};
  if (inet_pton(AF_INET, text, &a) != 1) return 0;
  return a.s_addr;
}

inline platform::MacAddress MacOf(const netlab::LabHost& host) {
  return platform::ParseMacText(host.mac).value_or(platform::MacAddress{});
}

inline int IndexOf(const char* interfaceName) { return static_cast<int>(if_nametoindex(interfaceName)); }

// Puts a permanent entry for ip on exactly this interface, whatever stands
// there (an administrator's, for a test to find): 0, or the kernel's
// negative errno.
inline int AddPermanentEntry(platform::RouteSocket& sock, int interfaceIndex, uint32_t ip,
                             std::span<const uint8_t> hardware) {
  return sock.Exchange(platform::rtnl::AddPermanentNeighbourRequest(interfaceIndex, ip, hardware),
                       [](const platform::rtnl::Message&) {});
}

inline std::optional<platform::NeighbourRow> RowFor(uint32_t address, int interfaceIndex = 0) {
  std::vector<platform::NeighbourRow> rows;
  if (platform::ReadNeighbourTable(rows) != 0) return std::nullopt;
  for (const auto& r : rows) {
    if (r.address == address && (interfaceIndex == 0 || static_cast<int>(r.interfaceIndex) == interfaceIndex)) return r;
  }
  return std::nullopt;
}

// One empty UDP datagram to the discard port: the kernel resolves the
// address and keeps the entry.
inline void Nudge(uint32_t address) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);
  to.sin_addr.s_addr = address;
  sendto(fd, nullptr, 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(fd);
}

// Makes the kernel learn address as a dynamic entry; the row once it is.
inline std::optional<platform::NeighbourRow> LearnDynamic(uint32_t address) {
  Nudge(address);
  for (int i = 0; i < 200; ++i) {
    auto row = RowFor(address);
    if (row && row->type == platform::kNeighbourDynamic) return row;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

// Sees every ARP frame that leaves the scanner's interfaces while it lives.
class ArpWatch {
 public:
  // ETH_P_ALL: frames we send reach only the sockets that take every protocol.
  ArpWatch() : fd_(socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL))) {}
  ~ArpWatch() {
    if (fd_ >= 0) close(fd_);
  }
  ArpWatch(const ArpWatch&) = delete;
  ArpWatch& operator=(const ArpWatch&) = delete;
  bool ok() const { return fd_ >= 0; }

  // ARP requests sent so far that ask for target.
  int RequestsFor(uint32_t target) {
    int count = 0;
    for (const auto& f : Requests()) count += f.targetIp == target;
    return count;
  }

  // Every ARP request sent so far, oldest first.
  const std::vector<platform::ArpFrame>& Requests() {
    for (;;) {
      uint8_t buf[128];
      sockaddr_ll from{};
      socklen_t len = sizeof from;
      ssize_t n = recvfrom(fd_, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) break;
      if (from.sll_pkttype != PACKET_OUTGOING) continue;
      auto frame = platform::UnmarshalArpFrame(std::span<const uint8_t>(buf, static_cast<size_t>(n)));
      if (frame && frame->operation == platform::kArpOpRequest) seen_.push_back(*frame);
    }
    return seen_;
  }

 private:
  int fd_;
  std::vector<platform::ArpFrame> seen_;
};

inline long MsSince(std::chrono::steady_clock::time_point t0) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
}

}  // namespace arplab
