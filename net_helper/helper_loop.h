#pragma once
// The helper's work: its privileged sockets, made once at start, and the
// loop that serves one peer's requests until the peer closes. One packet
// socket carries every ARP request and reply, one raw ICMP socket every
// echo; answers are matched to pending requests (pending_arp.h,
// pending_echo.h), so any number of concurrent requests cost these few
// descriptors.
#include <time.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "net_helper/pending_arp.h"
#include "net_helper/pending_echo.h"
#include "platform/interface_list.h"
#include "platform/neighbour_netlink.h"
#include "platform/net_helper_wire.h"

namespace net_helper {

// At most this many ARP and echo requests wait at once; more are answered
// kBusy. The programs have at most 512 probes asking at a time.
inline constexpr size_t kMaxPendingRequests = 4096;

// The privileged sockets, made with the capability they need raised; after
// them CAP_NET_RAW is dropped for good.
class HelperSockets {
 public:
  HelperSockets();
  ~HelperSockets();
  HelperSockets(const HelperSockets&) = delete;
  HelperSockets& operator=(const HelperSockets&) = delete;
  bool ok() const { return arp_ >= 0 && icmp_ >= 0 && admin_ && admin_->ok(); }
  int arp() const { return arp_; }
  int icmp() const { return icmp_; }
  platform::RouteSocket& admin() { return *admin_; }

 private:
  int arp_ = -1;
  int icmp_ = -1;
  std::optional<platform::RouteSocket> admin_;
};

// The interface list, read again when it is older than a second or lacks
// what is asked for: a scan asks hundreds of times a second. It reads on the
// helper's one rtnetlink socket.
class InterfaceCache {
 public:
  explicit InterfaceCache(platform::RouteSocket& sock) : sock_(sock) {}
  std::optional<platform::InterfaceInfo> ByIndex(int index, Clock::time_point now);
  std::optional<platform::InterfaceInfo> Owning(uint32_t address, Clock::time_point now);

 private:
  template <typename Match>
  std::optional<platform::InterfaceInfo> Find(Match match, Clock::time_point now);
  platform::RouteSocket& sock_;
  std::vector<platform::InterfaceInfo> interfaces_;
  std::optional<Clock::time_point> readAt_;
};

class HelperLoop {
 public:
  HelperLoop(int peer, HelperSockets& sockets);
  // Says hello, then serves until the peer closes its end. Returns the
  // process's exit code.
  int Run();

 private:
  void ReadRecords();
  void Handle(std::span<const uint8_t> record);
  // Each gives the answer, or nothing while the request is pending.
  std::optional<platform::helper::Answer> HandleArp(uint32_t id, const platform::helper::ArpRequest& request);
  std::optional<platform::helper::Answer> HandleEcho(uint32_t id, const platform::helper::EchoRequest& request);
  platform::helper::Answer HandleFlush(uint32_t id, const platform::helper::FlushRequest& request);
  platform::helper::Answer HandleAdd(uint32_t id, const platform::helper::AddPermanentRequest& request);
  void ReadArpReplies();
  void ReadIcmpAnswers();
  void ServeDeadlines();
  bool Send(const platform::helper::Answer& answer);
  // The wait of the loop's poll: until the next deadline, or none.
  std::optional<timespec> WaitUntilNextDeadline() const;

  int peer_;
  HelperSockets& sockets_;
  InterfaceCache interfaces_;
  PendingArpTable arp_;
  PendingEchoTable echo_;
  uint16_t identifier_;  // of every echo request this helper sends
  std::vector<uint8_t> icmpBuffer_;
  bool peerGone_ = false;
};

}  // namespace net_helper
