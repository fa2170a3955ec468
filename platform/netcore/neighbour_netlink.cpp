/*
 * Implements the route and neighbour operations over RouteSocket::Exchange and Dump, with messages
 * built and read by the rtnl helpers. LookUpRoute and GetNeighbour send one query and keep the
 * parsed answer, telling kernel refusals that are answers (no route, no entry) apart from
 * failures. Changes go through Change, which ignores any reply messages and returns the
 * acknowledgement's result. PlaceStaticEntry combines ReadStaticPlace with a create request into a
 * check and write that tries once more after a race. FlushNeighbours deletes only kernel-learnt
 * entries, so configured and externally owned ones survive. Errors compare as negative errno
 * values.
 */
#include "platform/netcore/neighbour_netlink.h"

#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

// A change the kernel acknowledges: 0, or its refusal.
int Change(RouteSocket& sock, rtnl::Bytes request) {
  return sock.Exchange(std::move(request), [](const rtnl::Message&) {});
}

}  // namespace

RouteToHost RouteToHostOf(const rtnl::Route& answer) {
  RouteToHost result;
  result.kind = RouteToHost::kNoRoute;
  result.preferredSource = answer.preferredSource;
  const rtnl::NextHop* hop = answer.nextHops.empty() ? nullptr : &answer.nextHops.front();
  if (answer.type == RTN_LOCAL) {
    result.kind = RouteToHost::kOwnAddress;
  } else if (answer.type == RTN_UNICAST && hop != nullptr && hop->interfaceIndex > 0) {
    result.interfaceIndex = hop->interfaceIndex;
    result.kind = hop->hasGateway ? RouteToHost::kViaGateway : RouteToHost::kOnLink;
  }
  return result;
}

// The error is negated before matching: -ENETUNREACH becomes ENETUNREACH and gives kNoRoute, while
// an unlisted code such as -ENOBUFS gives kLookupFailed.
RouteToHost::Kind KindOfRefusedLookup(int error) {
  switch (-error) {
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EACCES:
    case EINVAL:
    case EAGAIN:
      return RouteToHost::kNoRoute;
    default:
      return RouteToHost::kLookupFailed;
  }
}

RouteToHost LookUpRoute(RouteSocket& sock, uint32_t destIp, uint32_t sourceIp) {
  RouteToHost failed;
  failed.kind = RouteToHost::kLookupFailed;
  std::optional<rtnl::Route> answer;
  bool refused = false;
  const int error = sock.Exchange(
      rtnl::RouteQuery(destIp, sourceIp),
      [&](const rtnl::Message& message) {
        if (std::optional<rtnl::Route> route = rtnl::ReadRoute(message)) answer = std::move(route);
      },
      &refused);
  // The kernel's "no route" is an answer; its other refusals are not.
  if (refused) {
    // A refusal yields only a kind; interfaceIndex and preferredSource stay 0.
    RouteToHost result;
    result.kind = KindOfRefusedLookup(error);
    return result;
  }
  // No error but no parseable route also counts as a failed lookup.
  if (error != 0 || !answer) return failed;
  return RouteToHostOf(*answer);
}

std::optional<NeighbourEntry> GetNeighbour(RouteSocket& sock, int interfaceIndex, uint32_t ip, int* error) {
  std::optional<NeighbourEntry> found;
  const int result = sock.Exchange(rtnl::NeighbourQuery(interfaceIndex, ip), [&](const rtnl::Message& message) {
    const std::optional<rtnl::Neighbour> neighbour = rtnl::ReadNeighbour(message);
    if (!neighbour) return;
    NeighbourEntry entry;
    entry.state = neighbour->state;
    entry.learntByKernel = LearntByKernel(*neighbour);
    entry.hardwareLen = neighbour->hardware.length;
    // The copy length comes from the neighbour's own hardware length.
    std::copy_n(neighbour->hardware.bytes.begin(), entry.hardwareLen, entry.hardwareAddr);
    found = entry;
  });
  // ENOENT: the kernel holds no such entry, which is an answer too.
  if (error != nullptr) *error = result == -ENOENT ? 0 : result;
  // found may still be empty when the exchange succeeded but no message parsed as a neighbour.
  return result == 0 ? found : std::nullopt;
}

int DeleteNeighbour(RouteSocket& sock, int interfaceIndex, uint32_t ip) {
  const int error = Change(sock, rtnl::DeleteNeighbourRequest(interfaceIndex, ip));
  return error == -ENOENT ? 0 : error;  // someone else removed it first
}

int ReadIpv4Neighbours(RouteSocket& sock, std::vector<rtnl::Neighbour>* entries) {
  // The filter runs even after a failed dump, so entries may hold what was read before the error,
  // IPv4 only.
  const int error = Dump(sock, rtnl::NeighbourDumpRequest(), rtnl::ReadNeighbour, entries);
  // The dump asks for IPv4 alone; the check keeps any other family out.
  std::erase_if(*entries, [](const rtnl::Neighbour& n) { return n.family != AF_INET; });
  return error;
}

// Permanent and noarp entries were configured, and NTF_EXT_LEARNED or NTF_EXT_MANAGED entries
// belong to someone else; e.g. a stale entry without flags gives true, a reachable one flagged
// NTF_EXT_LEARNED gives false.
bool LearntByKernel(const rtnl::Neighbour& entry) {
  if (entry.state & (NUD_PERMANENT | NUD_NOARP)) return false;
  if (entry.flags & NTF_EXT_LEARNED) return false;
  return (entry.extendedFlags & NTF_EXT_MANAGED) == 0;
}

// kUnreadable when the query failed, kNone when there is no entry, kLearnt for a kernel-learnt
// entry, kSame when a configured entry holds exactly these hardware bytes, else kTaken.
StaticPlace ReadStaticPlace(RouteSocket& sock, int interfaceIndex, uint32_t ip, std::span<const uint8_t> hardware,
                            int* error) {
  int readError = 0;
  const std::optional<NeighbourEntry> entry = GetNeighbour(sock, interfaceIndex, ip, &readError);
  if (error != nullptr) *error = readError;
  if (readError != 0) return StaticPlace::kUnreadable;
  if (!entry) return StaticPlace::kNone;
  if (entry->learntByKernel) return StaticPlace::kLearnt;
  // Both length and bytes must match: a 6-byte address never equals an 8-byte one sharing a
  // prefix.
  const bool same = entry->hardwareLen == hardware.size() &&
                    std::equal(hardware.begin(), hardware.end(), entry->hardwareAddr);
  return same ? StaticPlace::kSame : StaticPlace::kTaken;
}

StaticPlacement PlaceStaticEntry(RouteSocket& sock, int interfaceIndex, uint32_t ip, std::span<const uint8_t> hardware,
                                 int* error) {
  int failure = -EEXIST;
  // Twice at most: once more after an entry appeared between the look and
  // the change.
  for (int look = 0; look < 2; ++look) {
    // Each look overwrites failure with the read error, 0 when the read worked.
    const StaticPlace place = ReadStaticPlace(sock, interfaceIndex, ip, hardware, &failure);
    if (place == StaticPlace::kSame) return StaticPlacement::kAlreadyThere;
    if (place == StaticPlace::kTaken) return StaticPlacement::kTaken;
    if (place == StaticPlace::kUnreadable) break;
    const rtnl::NeighbourWrite write =
        place == StaticPlace::kNone ? rtnl::NeighbourWrite::kCreateOnly : rtnl::NeighbourWrite::kCreateOrReplace;
    failure = Change(sock, rtnl::AddPermanentNeighbourRequest(interfaceIndex, ip, hardware, write));
    if (failure == 0) return StaticPlacement::kMade;
    // Only a create-only write that met -EEXIST looks again: e.g. look 0 sees kNone, the create
    // fails with -EEXIST, look 1 finds the racing entry with the same bytes and returns
    // kAlreadyThere.
    if (failure != -EEXIST || place != StaticPlace::kNone) break;
  }
  if (error != nullptr) *error = failure;
  return StaticPlacement::kFailed;
}

int FlushNeighbours(RouteSocket& sock, int interfaceIndex) {
  std::vector<rtnl::Neighbour> entries;
  if (const int error = ReadIpv4Neighbours(sock, &entries); error != 0) return error;
  int result = 0;
  for (const rtnl::Neighbour& entry : entries) {
    // Only this interface's learnt entries go; permanent, noarp and externally owned entries stay.
    if (entry.interfaceIndex != interfaceIndex || !LearntByKernel(entry)) continue;
    const int error = DeleteNeighbour(sock, interfaceIndex, entry.destination);
    if (error != 0 && result == 0) result = error;  // go on: delete what can be deleted
  }
  return result;
}

std::optional<int> CountIpv4Neighbours(RouteSocket& sock) {
  std::vector<rtnl::Neighbour> entries;
  if (ReadIpv4Neighbours(sock, &entries) != 0) return std::nullopt;
  // Counts entries of every interface and state.
  return static_cast<int>(entries.size());
}

std::optional<int> ArpTableHardLimit(RouteSocket& sock) {
  std::vector<rtnl::NeighbourTableInfo> tables;
  // A failed dump gives nothing, even if some tables were read.
  if (Dump(sock, rtnl::NeighbourTableDumpRequest(), rtnl::ReadNeighbourTableInfo, &tables) != 0) return std::nullopt;
  for (const rtnl::NeighbourTableInfo& table : tables) {
    // An arp_cache table without the threshold is passed over; the first one that has it wins.
    if (table.name == "arp_cache" && table.gcThresh3) return static_cast<int>(*table.gcThresh3);
  }
  return std::nullopt;
}

}  // namespace platform
