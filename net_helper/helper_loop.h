#pragma once
// The helper's work: its privileged sockets, made once at start, and the
// loop that serves one peer's requests until the peer closes. One packet
// socket carries every ARP request and reply, one raw ICMP socket every
// echo; answers are matched to pending requests (pending_arp.h,
// pending_echo.h), so any number of concurrent requests cost these few
// descriptors. What addresses said in ARP replies to us is kept
// (recent_replies.h) for the permanent entries that follow a scan.
#include <time.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "net_helper/pending_arp.h"
#include "net_helper/pending_echo.h"
#include "net_helper/recent_replies.h"
#include "net_helper/request_limits.h"
#include "net_helper/token_bucket.h"
#include "platform/netcore/arp_socket.h"
#include "platform/netcore/interface_list.h"
#include "platform/netcore/neighbour_netlink.h"
#include "platform/netcore/unique_fd.h"
#include "platform/wire/net_helper_wire.h"

namespace net_helper {

// The privileged sockets, made with the capability they need raised; after
// them CAP_NET_RAW is dropped for good. Not ok() unless every socket is
// made as it must be and CAP_NET_RAW is gone.
class HelperSockets {
 public:
  HelperSockets();
  HelperSockets(const HelperSockets&) = delete;
  HelperSockets& operator=(const HelperSockets&) = delete;
  bool ok() const { return arp_ && arp_->ok() && icmp_.get() >= 0 && admin_ && admin_->ok() && rawDropped_; }
  const platform::ArpSocket& arp() const { return *arp_; }
  int icmp() const { return icmp_.get(); }
  platform::RouteSocket& admin() { return *admin_; }

 private:
  std::optional<platform::ArpSocket> arp_;
  platform::UniqueFd icmp_;
  std::optional<platform::RouteSocket> admin_;
  bool rawDropped_ = false;
};

// The interface list, read again when it is older than a second or lacks
// what is asked for: a scan asks hundreds of times a second. It reads on the
// helper's one rtnetlink socket.
class InterfaceCache {
 public:
  explicit InterfaceCache(platform::RouteSocket& sock) : sock_(sock) {}
  std::optional<platform::InterfaceInfo> ByIndex(int index, Clock::time_point now);
  std::optional<platform::InterfaceInfo> Owning(uint32_t address, Clock::time_point now);
  // Every interface of the machine; nothing when the list is stale and
  // cannot be read again.
  std::optional<std::vector<platform::InterfaceInfo>> All(Clock::time_point now);

 private:
  bool Read(Clock::time_point now);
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
  std::optional<platform::helper::Answer> HandleAdd(uint32_t id, const platform::helper::AddPermanentRequest& request);
  // Sends an ARP request for `target` on the route's interface from
  // `source` (0: the interface's own address) and waits on it, for the
  // peer or for a pin. The failure's result, or nothing once it is sent.
  std::optional<platform::helper::Result> StartArpRequest(uint32_t id, uint32_t target, uint32_t source,
                                                          const platform::RouteToHost& route,
                                                          std::optional<platform::MacAddress> pinTo);
  // kOk or kRefused when an entry that the kernel did not learn stands
  // already (the same MAC, or another), kFailed when it cannot be read;
  // nothing when there is none or the kernel learnt it.
  std::optional<platform::helper::Result> ExistingEntryDecides(int interfaceIndex, uint32_t address,
                                                               const platform::MacAddress& mac);
  // Makes the permanent entry once the address has answered with its MAC.
  platform::helper::Answer Pin(uint32_t id, int interfaceIndex, uint32_t address, const platform::MacAddress& mac);
  // The answer to a pin whose window has closed, by what the address said
  // (PinConfirmed).
  platform::helper::Answer Decide(const PendingArp& pin);
  TokenBucket& BucketOf(platform::helper::Op op);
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
  RecentReplies recent_{kRecentReplyCapacity, kRecentReplyWindow};
  TokenBucket arpBucket_{kArpBucket};
  TokenBucket echoBucket_{kEchoBucket};
  TokenBucket flushBucket_{kFlushBucket};
  TokenBucket entryBucket_{kEntryBucket};
  size_t entriesMade_ = 0;
  bool arpBacklog_ = false;  // the last read of the ARP socket left frames queued
  uint16_t identifier_;  // of every echo request this helper sends
  std::vector<uint8_t> icmpBuffer_;
  bool peerGone_ = false;
};

}  // namespace net_helper
