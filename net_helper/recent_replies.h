#pragma once
// The ARP replies that answered the helper's own requests in this process:
// which MAC an address gave on which interface, and when. A permanent entry
// may bind an address only to the MAC it gave here within the window. An
// address that gave two MACs is conflicted, one of them a station's
// forgery or a clash, and stays so for as long as its entry lives (a window
// after its latest reply). Bounded: when full, the oldest reply makes room.
// Values in, values out.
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
};

class RecentReplies {
 public:
  RecentReplies(size_t capacity, std::chrono::seconds window);

  // A reply from `address` (network byte order) on the interface.
  void Note(int interfaceIndex, uint32_t address, const platform::MacAddress& mac, Clock::time_point now);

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
  void DropExpired(Clock::time_point now);

  size_t capacity_;
  std::chrono::seconds window_;
  std::list<Reply> oldestFirst_;
  std::unordered_map<uint64_t, std::list<Reply>::iterator> byKey_;
};

}  // namespace net_helper
