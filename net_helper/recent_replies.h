#pragma once
// The ARP replies that answered the helper's own requests in this process:
// which MAC an address gave on which interface, and when. A permanent entry
// may bind an address only to the MAC it gave here within the window, to a
// request from the sender address the helper chose itself (vouched). An
// address that gave two MACs, one of them a station's forgery or a clash,
// in this table or to one request, is conflicted and stays so for as long
// as its entry lives (a window after its latest reply). Bounded: when full, the oldest entry that is not
// conflicted makes room; a conflicted one is never pushed out early, and
// when only those are left a new address is not noted (so nothing is
// pinned for it). Values in, values out.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>

#include "net_helper/pending_echo.h"
#include "platform/wire/address_text.h"

namespace net_helper {

struct HeardMac {
  platform::MacAddress mac{};  // the first MAC the address gave
  bool conflicted = false;     // it gave another one since
  bool vouched = false;        // one of the replies answered a request that vouches
};

class RecentReplies {
 public:
  RecentReplies(size_t capacity, std::chrono::seconds window);

  // A reply from `address` (network byte order) on the interface, to a
  // request that vouches for what it is told, or not; `twoMacs` when that
  // request has heard another MAC already (which this table may have
  // forgotten).
  void Note(int interfaceIndex, uint32_t address, const platform::MacAddress& mac, bool vouches, bool twoMacs,
            Clock::time_point now);

  // Replies from the address may have been lost: what it said vouches for
  // nothing any more, until a request that vouches hears it again.
  void Doubt(int interfaceIndex, uint32_t address);

  // What the address said on the interface, if its latest reply came
  // within the window.
  std::optional<HeardMac> Find(int interfaceIndex, uint32_t address, Clock::time_point now);

  size_t size() const { return byKey_.size(); }

 private:
  struct Reply {
    uint64_t key = 0;
    HeardMac heard;
    Clock::time_point at;  // of the latest reply
  };
  using Replies = std::list<Reply>;  // oldest first
  void DropExpired(Replies& replies, Clock::time_point now);

  size_t capacity_;
  std::chrono::seconds window_;
  Replies plain_;
  Replies conflicted_;
  std::unordered_map<uint64_t, Replies::iterator> byKey_;
};

}  // namespace net_helper
