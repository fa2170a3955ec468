#include "net_helper/recent_replies.h"

namespace net_helper {
namespace {

uint64_t KeyOf(int interfaceIndex, uint32_t address) {
  return static_cast<uint64_t>(static_cast<uint32_t>(interfaceIndex)) << 32 | address;
}

}  // namespace

RecentReplies::RecentReplies(size_t capacity, std::chrono::seconds window) : capacity_(capacity), window_(window) {}

void RecentReplies::Note(int interfaceIndex, uint32_t address, const platform::MacAddress& mac,
                         Clock::time_point now) {
  if (capacity_ == 0) return;
  DropExpired(now);
  const uint64_t key = KeyOf(interfaceIndex, address);
  HeardMac heard{mac, false};
  if (const auto found = byKey_.find(key); found != byKey_.end()) {
    heard = found->second->heard;
    heard.conflicted = heard.conflicted || heard.mac != mac;
    oldestFirst_.erase(found->second);
    byKey_.erase(found);
  } else if (byKey_.size() >= capacity_) {
    byKey_.erase(oldestFirst_.front().key);
    oldestFirst_.pop_front();
  }
  oldestFirst_.push_back(Reply{key, heard, now});
  byKey_[key] = std::prev(oldestFirst_.end());
}

std::optional<HeardMac> RecentReplies::Find(int interfaceIndex, uint32_t address, Clock::time_point now) {
  DropExpired(now);
  const auto found = byKey_.find(KeyOf(interfaceIndex, address));
  if (found == byKey_.end()) return std::nullopt;
  return found->second->heard;
}

void RecentReplies::DropExpired(Clock::time_point now) {
  while (!oldestFirst_.empty() && now - oldestFirst_.front().at > window_) {
    byKey_.erase(oldestFirst_.front().key);
    oldestFirst_.pop_front();
  }
}

}  // namespace net_helper
