#include "net_helper/helper_loop.h"

#include <arpa/inet.h>
#include <linux/capability.h>
#include <linux/icmp.h>
#include <linux/if_arp.h>
#include <linux/if_ether.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "net_helper/capabilities.h"
#include "net_helper/pin_rules.h"
#include "platform/wire/icmp_packet.h"

namespace net_helper {

using namespace platform::helper;
using platform::InterfaceInfo;

namespace {

// How long an interface list serves before it is read again.
constexpr std::chrono::seconds kInterfaceListAge{1};
// Records read from the peer, and ICMP datagrams, per turn of the loop, so
// that the other sources and the deadlines are served between bursts of one
// (a peer's requests, or a station's flood of echo replies). The ARP
// socket's reads have a bound of their own (platform::kArpFramesPerRead).
constexpr int kReadsPerTurn = 64;
// Room for the largest IPv4 datagram, so that no ICMP answer is cut short.
constexpr size_t kIcmpBufferSize = 65536;

Answer Reply(uint32_t id, Op op, Result result) {
  Answer answer;
  answer.id = id;
  answer.op = op;
  answer.result = result;
  return answer;
}

bool IsEthernet(const InterfaceInfo& info) {
  return info.hardwareType == ARPHRD_ETHER && info.hardwareLen == ETH_ALEN;
}

uint16_t ProcessIdentifier() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint16_t>(static_cast<uint32_t>(getpid()) ^ static_cast<uint32_t>(now.tv_nsec));
}

}  // namespace

HelperSockets::HelperSockets() {
  {
    EffectiveCapability raw(CAP_NET_RAW);
    // Interface 0: one socket hears the ARP replies of every interface.
    arp_.emplace(0, std::nullopt);
    icmp_ = platform::UniqueFd(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP));
  }
  if (icmp_.get() >= 0) {
    // The socket sees every ICMP message of the namespace: only the types
    // that can answer an echo come through (a set bit drops a type).
    icmp_filter filter{};
    filter.data = ~platform::icmp::EchoAnswerTypes();
    if (setsockopt(icmp_.get(), SOL_RAW, ICMP_FILTER, &filter, sizeof filter) != 0) icmp_.Reset();
  }
  {
    EffectiveCapability admin(CAP_NET_ADMIN);
    admin_.emplace();
  }
  // Every raw socket we need is made. A helper that could not let the
  // capability go must not serve with it (ok() says so).
  rawDropped_ = DropPermitted(CAP_NET_RAW);
}

bool InterfaceCache::Read(Clock::time_point now) {
  std::optional<std::vector<InterfaceInfo>> read = platform::ReadInterfaces(sock_);
  if (!read) return false;
  interfaces_ = std::move(*read);
  readAt_ = now;
  return true;
}

template <typename Match>
std::optional<InterfaceInfo> InterfaceCache::Find(Match match, Clock::time_point now) {
  auto search = [&]() -> std::optional<InterfaceInfo> {
    auto it = std::find_if(interfaces_.begin(), interfaces_.end(), match);
    if (it == interfaces_.end()) return std::nullopt;
    return *it;
  };
  const bool fresh = readAt_ && now - *readAt_ < kInterfaceListAge;
  if (fresh) {
    if (auto found = search()) return found;
  }
  // Stale, or a miss that a newer list may fill: read once more.
  Read(now);
  return search();
}

std::optional<std::vector<InterfaceInfo>> InterfaceCache::All(Clock::time_point now) {
  const bool fresh = readAt_ && now - *readAt_ < kInterfaceListAge;
  if (!fresh && !Read(now)) return std::nullopt;
  return interfaces_;
}

std::optional<InterfaceInfo> InterfaceCache::ByIndex(int index, Clock::time_point now) {
  return Find([index](const InterfaceInfo& i) { return i.index == index; }, now);
}

std::optional<InterfaceInfo> InterfaceCache::Owning(uint32_t address, Clock::time_point now) {
  return Find(
      [address](const InterfaceInfo& i) {
        return std::any_of(i.ipv4.begin(), i.ipv4.end(),
                           [address](const platform::Ipv4Address& a) { return a.address == address; });
      },
      now);
}

HelperLoop::HelperLoop(int peer, HelperSockets& sockets)
    : peer_(peer), sockets_(sockets), interfaces_(sockets.admin()), identifier_(ProcessIdentifier()),
      icmpBuffer_(kIcmpBufferSize) {}

int HelperLoop::Run() {
  if (!Send(Reply(0, Op::kHello, Result::kOk))) return 1;
  while (!peerGone_) {
    pollfd fds[3] = {{peer_, POLLIN, 0}, {sockets_.arp().fd(), POLLIN, 0}, {sockets_.icmp(), POLLIN, 0}};
    const std::optional<timespec> wait = WaitUntilNextDeadline();
    if (ppoll(fds, 3, wait ? &*wait : nullptr, nullptr) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    if (fds[0].revents != 0) ReadRecords();
    if (peerGone_) break;
    if (fds[1].revents & POLLIN) ReadArpReplies();
    if (fds[2].revents & (POLLIN | POLLERR)) ReadIcmpAnswers();
    ServeDeadlines();
  }
  return 0;
}

// To the nanosecond: a wait rounded up to whole milliseconds would make
// every ARP query a little longer than its 1.25 s, and a /16 scan asks
// 65,536 of them.
std::optional<timespec> HelperLoop::WaitUntilNextDeadline() const {
  std::optional<Clock::time_point> next = arp_.NextDeadline();
  if (const auto echo = echo_.NextDeadline(); echo && (!next || *echo < *next)) next = echo;
  if (!next) return std::nullopt;
  const long long left = std::max<long long>(0, std::chrono::nanoseconds(*next - Clock::now()).count());
  return timespec{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
}

void HelperLoop::ReadRecords() {
  // One byte more than the longest record: a longer one shows as too long.
  uint8_t buffer[kEchoRequestSize + 1];
  for (int i = 0; i < kReadsPerTurn; ++i) {
    const ssize_t n = recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) peerGone_ = true;
      return;
    }
    // End of file. (An empty record reads the same; a peer that sends one
    // ends its own helper.)
    if (n == 0) {
      peerGone_ = true;
      return;
    }
    Handle(std::span<const uint8_t>(buffer, std::min(static_cast<size_t>(n), sizeof buffer)));
  }
}

void HelperLoop::Handle(std::span<const uint8_t> record) {
  const std::optional<Request> request = ReadRequest(record);
  if (!request) {
    Send(Reply(RecordId(record), Op::kHello, Result::kRefused));
    return;
  }
  const uint32_t id = request->id;
  const Op op = OpOf(*request);
  // A pin may wait on an ARP exchange as well.
  const bool waits = op == Op::kArp || op == Op::kEcho || op == Op::kAddPermanent;
  std::optional<Answer> answer;
  if (CheckRequest(*request) != Result::kOk) {
    answer = Reply(id, op, Result::kRefused);
  } else if (waits && arp_.size() + echo_.size() >= kMaxPendingRequests) {
    answer = Reply(id, op, Result::kBusy);
  } else if (!BucketOf(op).Take(Clock::now())) {
    answer = Reply(id, op, Result::kBusy);
  } else if (const auto* arp = std::get_if<ArpRequest>(&request->body)) {
    answer = HandleArp(id, *arp);
  } else if (const auto* echo = std::get_if<EchoRequest>(&request->body)) {
    answer = HandleEcho(id, *echo);
  } else if (const auto* flush = std::get_if<FlushRequest>(&request->body)) {
    answer = HandleFlush(id, *flush);
  } else if (const auto* add = std::get_if<AddPermanentRequest>(&request->body)) {
    answer = HandleAdd(id, *add);
  }
  if (answer) Send(*answer);
}

TokenBucket& HelperLoop::BucketOf(Op op) {
  switch (op) {
    case Op::kArp: return arpBucket_;
    case Op::kEcho: return echoBucket_;
    case Op::kFlushDynamic: return flushBucket_;
    case Op::kAddPermanent:
    case Op::kHello: break;
  }
  return entryBucket_;
}

std::optional<Answer> HelperLoop::HandleArp(uint32_t id, const ArpRequest& request) {
  const platform::RouteToHost route = platform::LookUpRoute(sockets_.admin(), request.target, request.source);
  switch (route.kind) {
    case platform::RouteToHost::kLookupFailed:
      return Reply(id, Op::kArp, Result::kFailed);
    case platform::RouteToHost::kOwnAddress: {
      // Our own address answers with its interface's address, no traffic.
      const std::optional<InterfaceInfo> own = interfaces_.Owning(request.target, Clock::now());
      if (!own || own->hardwareLen == 0) return Reply(id, Op::kArp, Result::kNotOnLink);
      Answer answer = Reply(id, Op::kArp, Result::kOk);
      answer.hardwareLength = static_cast<uint8_t>(std::min<uint32_t>(own->hardwareLen, kMaxHardwareLength));
      std::copy_n(own->hardwareAddr, answer.hardwareLength, answer.hardware.begin());
      return answer;
    }
    case platform::RouteToHost::kOnLink:
      break;
    default:
      return Reply(id, Op::kArp, Result::kNotOnLink);
  }
  if (const std::optional<Result> failed = StartArpRequest(id, request.target, request.source, route, std::nullopt)) {
    return Reply(id, Op::kArp, *failed);
  }
  return std::nullopt;
}

std::optional<Result> HelperLoop::StartArpRequest(uint32_t id, uint32_t target, uint32_t source,
                                                  const platform::RouteToHost& route,
                                                  std::optional<platform::MacAddress> pinTo) {
  const std::optional<InterfaceInfo> iface = interfaces_.ByIndex(route.interfaceIndex, Clock::now());
  if (!iface) return Result::kFailed;
  if (!IsEthernet(*iface)) return Result::kUnsupported;
  // Only a request from the sender address the helper chooses itself
  // vouches for what its replies say: a host may not answer a sender
  // outside its subnet that the peer picked, where a station would.
  const bool vouches = source == 0;
  // The request names us as its sender: only an address of this interface,
  // never one a peer asks for (receivers learn the pair from the request).
  source = platform::ArpSenderAddress(source, route.preferredSource, *iface);
  const bool own = std::any_of(iface->ipv4.begin(), iface->ipv4.end(),
                               [source](const platform::Ipv4Address& a) { return a.address == source; });
  if (!own) return Result::kRefused;

  platform::MacAddress mac{};
  std::copy_n(iface->hardwareAddr, mac.size(), mac.begin());
  const platform::ArpFrame request = platform::WhoHas(mac, source, target);
  if (!sockets_.arp().Send(iface->index, request)) return Result::kFailed;
  arp_.Add(id, iface->index, request, Clock::now(), vouches, pinTo);
  return std::nullopt;
}

std::optional<Answer> HelperLoop::HandleEcho(uint32_t id, const EchoRequest& request) {
  const Clock::time_point now = Clock::now();
  const std::optional<uint16_t> sequence =
      echo_.Add(id, request.target, now, now + std::chrono::milliseconds(EchoWaitMs(request.timeoutMs)));
  if (!sequence) return Reply(id, Op::kEcho, Result::kBusy);
  const std::vector<uint8_t> message = platform::icmp::BuildEchoRequest(identifier_, *sequence, request.payload);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = request.target;
  if (sendto(sockets_.icmp(), message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to) < 0) {
    // As an echo of our own would report it: the status of the refusal.
    const int error = errno;
    echo_.Take(*sequence, request.target);
    Answer answer = Reply(id, Op::kEcho, Result::kOk);
    answer.echoStatus = platform::icmp::LocalErrorStatus(error);
    return answer;
  }
  return std::nullopt;
}

Answer HelperLoop::HandleFlush(uint32_t id, const FlushRequest& request) {
  if (!interfaces_.ByIndex(static_cast<int>(request.interfaceIndex), Clock::now())) {
    return Reply(id, Op::kFlushDynamic, Result::kRefused);
  }
  EffectiveCapability admin(CAP_NET_ADMIN);
  // Only what the kernel learnt: every other entry is someone's on purpose.
  const int error = platform::FlushNeighbours(sockets_.admin(), static_cast<int>(request.interfaceIndex));
  return Reply(id, Op::kFlushDynamic, error == 0 ? Result::kOk : Result::kFailed);
}

// An address is pinned only to the MAC it gave in replies to the helper's
// own requests on the interface that reaches it, addressed to us, and
// never when it gave two: what it said recently to a request from the
// sender address the helper chose, once no request for it is still
// listening, else the answers to one request asked now. An existing
// entry that the kernel did not learn is read first and decides alone: the
// same MAC again changes nothing, another MAC is never written over it.
std::optional<Answer> HelperLoop::HandleAdd(uint32_t id, const AddPermanentRequest& request) {
  const Clock::time_point now = Clock::now();
  const std::optional<std::vector<InterfaceInfo>> machine = interfaces_.All(now);
  if (!machine) return Reply(id, Op::kAddPermanent, Result::kFailed);
  if (CheckPin(request.address, request.mac, *machine) != PinVerdict::kAllowed) {
    return Reply(id, Op::kAddPermanent, Result::kRefused);
  }
  const platform::RouteToHost route = platform::LookUpRoute(sockets_.admin(), request.address, 0);
  if (route.kind == platform::RouteToHost::kLookupFailed) return Reply(id, Op::kAddPermanent, Result::kFailed);
  if (route.kind != platform::RouteToHost::kOnLink) return Reply(id, Op::kAddPermanent, Result::kNotOnLink);
  if (const std::optional<Result> decided = ExistingEntryDecides(route.interfaceIndex, request.address, request.mac)) {
    return Reply(id, Op::kAddPermanent, *decided);
  }
  if (entriesMade_ >= kMaxPermanentEntries) return Reply(id, Op::kAddPermanent, Result::kRefused);

  const std::optional<HeardMac> heard = recent_.Find(route.interfaceIndex, request.address, now);
  // Another MAC, or two, within the window: asking again cannot make it one.
  if (heard && (heard->conflicted || heard->mac != request.mac)) {
    return Reply(id, Op::kAddPermanent, Result::kUnconfirmed);
  }
  if (heard && heard->vouched) {
    // A request for the address still listens: a second reply may yet come.
    if (const std::optional<PendingArp> listening = arp_.Listening(route.interfaceIndex, request.address)) {
      arp_.AddSharing(id, *listening, request.mac);
      return std::nullopt;
    }
    return Pin(id, route.interfaceIndex, request.address, request.mac);
  }
  // Ask once, as an ARP request of the peer's would: it waits and costs
  // frames like one.
  if (!arpBucket_.Take(now)) {
    return Reply(id, Op::kAddPermanent, Result::kBusy);
  }
  if (const std::optional<Result> failed = StartArpRequest(id, request.address, 0, route, request.mac)) {
    return Reply(id, Op::kAddPermanent, *failed);
  }
  return std::nullopt;
}

std::optional<Result> HelperLoop::ExistingEntryDecides(int interfaceIndex, uint32_t address,
                                                       const platform::MacAddress& mac) {
  switch (platform::ReadStaticPlace(sockets_.admin(), interfaceIndex, address, mac)) {
    case platform::StaticPlace::kSame: return Result::kOk;
    case platform::StaticPlace::kTaken: return Result::kRefused;
    case platform::StaticPlace::kUnreadable: return Result::kFailed;
    case platform::StaticPlace::kNone:
    case platform::StaticPlace::kLearnt: break;
  }
  return std::nullopt;
}

Answer HelperLoop::Pin(uint32_t id, int interfaceIndex, uint32_t address, const platform::MacAddress& mac) {
  if (entriesMade_ >= kMaxPermanentEntries) return Reply(id, Op::kAddPermanent, Result::kRefused);
  EffectiveCapability admin(CAP_NET_ADMIN);
  // Looked at again: an ARP exchange may have passed since the first look.
  switch (platform::PlaceStaticEntry(sockets_.admin(), interfaceIndex, address, mac)) {
    case platform::StaticPlacement::kMade:
      ++entriesMade_;
      return Reply(id, Op::kAddPermanent, Result::kOk);
    case platform::StaticPlacement::kAlreadyThere: return Reply(id, Op::kAddPermanent, Result::kOk);
    case platform::StaticPlacement::kTaken: return Reply(id, Op::kAddPermanent, Result::kRefused);
    case platform::StaticPlacement::kFailed: break;
  }
  return Reply(id, Op::kAddPermanent, Result::kFailed);
}

// A pin's window has closed: every reply addressed to us in it, and before
// it, named the one MAC asked for, or the pin is not made.
Answer HelperLoop::Decide(const PendingArp& pin) {
  const std::optional<HeardMac> earlier = recent_.Find(pin.interfaceIndex, pin.target(), Clock::now());
  return PinConfirmed(pin, earlier, arpBacklog_) ? Pin(pin.id, pin.interfaceIndex, pin.target(), *pin.pinTo)
                                                 : Reply(pin.id, Op::kAddPermanent, Result::kUnconfirmed);
}

void HelperLoop::ReadArpReplies() {
  arpBacklog_ = sockets_.arp().ReadQueued([this](const platform::ReceivedArp& reply) {
    const PendingArpTable::Heard heard = arp_.Hear(reply);
    // Only a reply to a request of ours, addressed to us, counts as what the
    // address said.
    if (!heard.answersUs) return;
    recent_.Note(reply.interfaceIndex, reply.frame.senderIp, reply.frame.senderMac, heard.vouched, heard.twoMacs,
                 Clock::now());
    for (const PendingArp& request : heard.answered) {
      if (request.pinTo) continue;  // decided when its window closes
      Answer answer = Reply(request.id, Op::kArp, Result::kOk);
      answer.hardwareLength = static_cast<uint8_t>(reply.frame.senderMac.size());
      std::copy(reply.frame.senderMac.begin(), reply.frame.senderMac.end(), answer.hardware.begin());
      Send(answer);
    }
  });
  // A station flooding us can have the real host's reply dropped and its
  // own kept: silence is no agreement then.
  const std::optional<unsigned> drops = sockets_.arp().TakeDrops();
  if (!drops || *drops > 0) arp_.MarkAllMayHaveMissed();
}

void HelperLoop::ReadIcmpAnswers() {
  std::vector<uint8_t>& buffer = icmpBuffer_;
  for (int i = 0; i < kReadsPerTurn; ++i) {
    const ssize_t n = recv(sockets_.icmp(), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      continue;  // a queued error of the socket, now cleared
    }
    const auto answer = platform::icmp::ReadRawDatagram(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
    if (!answer || answer->identifier != identifier_) continue;
    const std::optional<PendingEcho> pending = echo_.Take(answer->sequence, answer->destination);
    if (!pending) continue;  // late, duplicate or someone else's
    Answer reply = Reply(pending->id, Op::kEcho, Result::kOk);
    reply.address = answer->outcome.responder;
    reply.echoStatus = answer->outcome.status;
    reply.roundTripMs = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pending->sentAt).count());
    reply.dataSize = static_cast<uint16_t>(std::min<size_t>(answer->outcome.dataSize, UINT16_MAX));
    Send(reply);
  }
}

void HelperLoop::ServeDeadlines() {
  const Clock::time_point now = Clock::now();
  PendingArpTable::Due due = arp_.TakeDue(now);
  for (const PendingArp& again : due.resend) {
    if (!sockets_.arp().Send(again.interfaceIndex, again.request)) {
      arp_.Remove(again);
      Send(Reply(again.id, again.pinTo ? Op::kAddPermanent : Op::kArp, Result::kFailed));
    }
  }
  for (const PendingArp& expired : due.expired) {
    Send(expired.pinTo ? Reply(expired.id, Op::kAddPermanent, Result::kUnconfirmed)
                       : Reply(expired.id, Op::kArp, Result::kNoAnswer));
  }
  // A peer's ARP request had its answer when the first reply came. Where
  // replies in the window may have been lost or are still unread, what the
  // address said vouches for nothing any more.
  for (const PendingArp& settled : due.settled) {
    if (settled.mayHaveMissed || arpBacklog_) recent_.Doubt(settled.interfaceIndex, settled.target());
    if (settled.pinTo) Send(Decide(settled));
  }
  for (const PendingEcho& expired : echo_.TakeExpired(now)) {
    Answer answer = Reply(expired.id, Op::kEcho, Result::kOk);
    answer.echoStatus = platform::kIpReqTimedOut;
    Send(answer);
  }
}

bool HelperLoop::Send(const Answer& answer) {
  const auto bytes = WriteAnswer(answer);
  for (;;) {
    if (send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) return true;
    if (errno != EINTR) break;
  }
  peerGone_ = true;
  return false;
}

}  // namespace net_helper
