#include "platform/network/arp.h"

#include <arpa/inet.h>
#include <linux/if_arp.h>
#include <linux/if_ether.h>
#include <linux/neighbour.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/wire/arp_packet.h"
#include "platform/network/arp_paths.h"
#include "platform/netcore/arp_socket.h"
#include "platform/netcore/interface_list.h"
#include "platform/network/neighbour_budget.h"
#include "platform/netcore/neighbour_netlink.h"
#include "platform/network/net_helper_calls.h"
#include "platform/network/net_means.h"
#include "platform/netcore/unique_fd.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Returned by the raw path when the process may not open packet sockets, so
// that the automatic path can fall back to the kernel.
constexpr int kRawNotPermitted = -1;

// Our own side failed (no descriptor, a netlink error, a refused send): the
// address was not asked. SendArp leaves *physLen as it was, so that the
// caller tries again.
bool OwnFailure(int result) { return result == kArpLocalFailure; }

// The UDP discard port (RFC 863): a datagram to it makes the kernel resolve
// the address and asks nothing of the host that receives it.
constexpr uint16_t kDiscardPort = 9;

// The kernel path reads the neighbour entry at these growing intervals; a
// LAN host answers within a millisecond, so the first look comes early.
constexpr int kFirstPollMs = 2;
constexpr int kMaxPollMs = 50;

// The kernel collects unanswered entries (FAILED, about 3 s after they
// were made) in a pass every 15 s (half of base_reachable_time) once the
// table holds gc_thresh1 (128) entries: a resolution that finds the table
// full waits two such passes for room before it counts as not asked.
constexpr std::chrono::milliseconds kBudgetPatience{30000};

// The kernel's own default of gc_thresh3, for a table that does not say.
constexpr int kDefaultGcThresh3 = 1024;

// One budget for the process: the limit is read once, the table's entries
// whenever a resolution starts and the last read has grown old.
NeighbourBudget& KernelBudget() {
  static NeighbourBudget budget = [] {
    RouteSocket nl;
    const int thresh3 = ArpTableHardLimit(nl).value_or(kDefaultGcThresh3);
    return NeighbourBudget(NeighbourBudgetLimit(thresh3), [] {
      RouteSocket count;
      return CountIpv4Neighbours(count);
    });
  }();
  return budget;
}

int MsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// Our own who-has on a packet socket of the interface, repeated with a
// growing wait. The socket hears only destIp's replies addressed to us
// (one socket per query, so that with hundreds of queries running each
// wakes only for its own answer). A late reply to an earlier attempt, or a
// duplicate, counts just as well: each names destIp's MAC.
int RawArp(const InterfaceInfo& iface, uint32_t sourceIp, uint32_t destIp, MacAddress* mac) {
  const ArpSocket sock(iface.index, destIp);
  if (!sock.ok()) {
    const int error = sock.openError();
    return (error == EPERM || error == EACCES) ? kRawNotPermitted : kArpLocalFailure;
  }
  MacAddress ownMac{};
  std::copy_n(iface.hardwareAddr, ownMac.size(), ownMac.begin());
  const ArpFrame request = WhoHas(ownMac, sourceIp, destIp);
  bool answered = false;
  auto take = [&](const ReceivedArp& reply) {
    if (answered || !AnswersRequest(request, iface.index, reply)) return;
    *mac = reply.frame.senderMac;
    answered = true;
  };

  int wait = kArpFirstTimeoutMs;
  for (int attempt = 0; attempt < kArpAttempts; ++attempt) {
    if (!sock.Send(iface.index, request)) return kArpLocalFailure;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait);
    for (;;) {
      sock.ReadQueued(take);
      if (answered) return 0;
      int left = MsUntil(deadline);
      if (left == 0) break;
      pollfd p{sock.fd(), POLLIN, 0};
      if (poll(&p, 1, left) < 0 && errno != EINTR) return kArpLocalFailure;
    }
    wait = wait * kArpBackoffPercent / 100;
  }
  return kArpNoAnswer;
}

bool UsableEntry(const NeighbourEntry& e) {
  constexpr int kValid = NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT | NUD_NOARP;
  bool zero = std::all_of(e.hardwareAddr, e.hardwareAddr + e.hardwareLen, [](uint8_t b) { return b == 0; });
  return (e.state & kValid) != 0 && e.hardwareLen > 0 && !zero;
}

// One empty datagram to the discard port: the kernel queues it and starts
// resolving destIp with its own ARP requests.
bool TriggerResolution(uint32_t destIp) {
  UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kDiscardPort);
  to.sin_addr.s_addr = destIp;
  return sendto(fd.get(), nullptr, 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
}

// The kernel resolves; we read the entry. With CAP_NET_ADMIN an entry this
// call created is deleted again once read (answered or not), unless it has
// become one the kernel did not learn (LearntByKernel); without it the
// entry lives on until the kernel collects it, and the budget keeps such
// entries below half of the table's limit. Stopping at our own time-out,
// before the kernel's third request, keeps a dead address as cheap as on the
// raw path.
int KernelArp(int interfaceIndex, uint32_t destIp, NeighbourEntry* answer) {
  RouteSocket nl;
  if (!nl.ok()) return kArpLocalFailure;
  int error = 0;
  std::optional<NeighbourEntry> entry = GetNeighbour(nl, interfaceIndex, destIp, &error);
  if (error != 0) return kArpLocalFailure;
  if (entry && UsableEntry(*entry)) {  // already known: no traffic, nothing to undo
    *answer = *entry;
    return 0;
  }
  // Room in the table first: an entry we cannot delete must not crowd out
  // the machine's other connections.
  NeighbourBudget& budget = KernelBudget();
  if (budget.Start(kBudgetPatience) != NeighbourBudget::Answer::kStarted) return kArpLocalFailure;
  // A datagram the kernel refuses (no descriptor, no buffer, a full
  // neighbour table) leaves the address unasked.
  if (!TriggerResolution(destIp)) {
    budget.Abandoned();
    return kArpLocalFailure;
  }
  budget.Sent();

  int result = kArpNoAnswer;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ArpTotalTimeoutMs());
  int pollMs = kFirstPollMs;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(pollMs, MsUntil(deadline))));
    pollMs = std::min(pollMs * 2, kMaxPollMs);
    entry = GetNeighbour(nl, interfaceIndex, destIp, &error);
    if (entry && UsableEntry(*entry)) {
      *answer = *entry;
      result = 0;
      break;
    }
    if (entry && (entry->state & NUD_FAILED)) break;
    if (MsUntil(deadline) == 0) {
      // Time is up; when the last look failed we cannot tell silence from
      // our own trouble.
      if (error != 0) result = kArpLocalFailure;
      break;
    }
    // Another query of the same address may have finished and deleted the
    // entry: ask again so the kernel keeps resolving for us.
    if (!entry && error == 0) TriggerResolution(destIp);
  }
  // Only after a look that succeeded: an entry that could not be read may
  // be someone's.
  if (error == 0 && (!entry || entry->learntByKernel)) DeleteNeighbour(nl, interfaceIndex, destIp);
  return result;
}

// Hands the answer over, or the failure with the length that goes with it:
// 0 for an address that did not answer or cannot be asked, unchanged when
// our own side failed.
int Finish(int result, const uint8_t* addr, uint32_t len, uint8_t* physAddr, uint32_t* physLen) {
  if (result != 0) {
    if (!OwnFailure(result)) *physLen = 0;
    return result;
  }
  std::copy_n(addr, len, physAddr);
  *physLen = len;
  return 0;
}

}  // namespace

int SendArpVia(ArpPath path, uint32_t destIp, uint32_t sourceIp, uint8_t* physAddr, uint32_t* physLen) {
  if (!physAddr || !physLen) return kArpBadArgument;
  const uint32_t capacity = *physLen;
  auto fail = [&](int result) { return Finish(result, nullptr, 0, physAddr, physLen); };
  if (destIp == INADDR_ANY || destIp == INADDR_NONE) return fail(kArpBadArgument);

  RouteToHost route;
  {
    RouteSocket nl;  // closed again before any wait: one descriptor per query at a time
    route = LookUpRoute(nl, destIp, sourceIp);
  }
  if (route.kind == RouteToHost::kLookupFailed) return fail(kArpLocalFailure);
  bool readFailed = false;
  if (route.kind == RouteToHost::kOwnAddress) {
    std::optional<InterfaceInfo> own = InterfaceOwning(destIp, &readFailed);
    if (readFailed) return fail(kArpLocalFailure);
    if (!own || own->hardwareLen == 0) return fail(kArpNotOnLink);
    if (capacity < own->hardwareLen) return fail(kArpBufferTooSmall);
    return Finish(0, own->hardwareAddr, own->hardwareLen, physAddr, physLen);
  }
  if (route.kind != RouteToHost::kOnLink) return fail(kArpNotOnLink);

  std::optional<InterfaceInfo> iface = InterfaceByIndex(route.interfaceIndex, &readFailed);
  if (readFailed) return fail(kArpLocalFailure);
  if (!iface) return fail(kArpNotOnLink);
  if (capacity < iface->hardwareLen) return fail(kArpBufferTooSmall);

  const bool ethernet = iface->hardwareType == ARPHRD_ETHER && iface->hardwareLen == ETH_ALEN;
  if (path != ArpPath::kKernelResolver && ethernet) {
    MacAddress mac{};
    int r = RawArp(*iface, ArpSenderAddress(sourceIp, route.preferredSource, *iface), destIp, &mac);
    if (r != kRawNotPermitted) return Finish(r, mac.data(), static_cast<uint32_t>(mac.size()), physAddr, physLen);
    if (path == ArpPath::kRawSocket) return fail(EPERM);
  }
  NeighbourEntry entry;
  int r = KernelArp(route.interfaceIndex, destIp, &entry);
  if (r == 0 && capacity < entry.hardwareLen) return fail(kArpBufferTooSmall);
  return Finish(r, entry.hardwareAddr, entry.hardwareLen, physAddr, physLen);
}

int SendArp(uint32_t destIp, uint32_t sourceIp, uint8_t* physAddr, uint32_t* physLen) {
  if (NetHelperConnection* helper = detail::ActiveNetHelper()) {
    if (std::optional<int> result = SendArpThroughHelper(*helper, destIp, sourceIp, physAddr, physLen)) return *result;
  }
  return SendArpVia(ArpPath::kAutomatic, destIp, sourceIp, physAddr, physLen);
}

}  // namespace platform
