/*
 * Keeps one entry per interface and address in one of two oldest-first lists, plain or conflicted,
 * with a map from key to list position. Note and Find first drop too-old entries from the front of
 * both lists. This works because entries are only ever appended with the current time.
 */
#include "net_helper/recent_replies.h"

namespace net_helper {
namespace {

uint64_t KeyOf(int interfaceIndex, uint32_t address) {
  // The index goes through uint32_t so that a negative value does not sign-extend over the address
  // bits.
  return static_cast<uint64_t>(static_cast<uint32_t>(interfaceIndex)) << 32 | address;
}

}  // namespace

RecentReplies::RecentReplies(size_t capacity, std::chrono::seconds window) : capacity_(capacity), window_(window) {}

void RecentReplies::Note(int interfaceIndex, uint32_t address, const platform::MacAddress& mac, bool vouches,
                         bool twoMacs, Clock::time_point now) {
  DropExpired(plain_, now);
  DropExpired(conflicted_, now);
  const uint64_t key = KeyOf(interfaceIndex, address);
  HeardMac heard{mac, twoMacs, vouches};
  if (const auto found = byKey_.find(key); found != byKey_.end()) {
    // Copied before the erase, which invalidates the iterator.
    const Reply old = *found->second;
    (old.heard.conflicted ? conflicted_ : plain_).erase(found->second);
    byKey_.erase(found);
    heard = old.heard;
    // The first MAC stays. Once conflicted, the entry stays conflicted until it leaves the table.
    heard.conflicted = heard.conflicted || twoMacs || heard.mac != mac;
    heard.vouched = heard.vouched || vouches;
  } else if (byKey_.size() >= capacity_) {
    // A new address is simply not noted when only conflicted entries remain.
    if (plain_.empty()) return;  // every entry holds a conflict: keep them all
    byKey_.erase(plain_.front().key);
    plain_.pop_front();
  }
  // Re-appending refreshes the time and moves an entry that just became conflicted into the other
  // list.
  Replies& into = heard.conflicted ? conflicted_ : plain_;
  into.push_back(Reply{key, heard, now});
  byKey_[key] = std::prev(into.end());
}

void RecentReplies::Doubt(int interfaceIndex, uint32_t address) {
  if (const auto found = byKey_.find(KeyOf(interfaceIndex, address)); found != byKey_.end()) {
    // Neither the time nor the list changes.
    found->second->heard.vouched = false;
  }
}

std::optional<HeardMac> RecentReplies::Find(int interfaceIndex, uint32_t address, Clock::time_point now) {
  DropExpired(plain_, now);
  DropExpired(conflicted_, now);
  const auto found = byKey_.find(KeyOf(interfaceIndex, address));
  if (found == byKey_.end()) return std::nullopt;
  return found->second->heard;
}

void RecentReplies::DropExpired(Replies& replies, Clock::time_point now) {
  // An entry exactly one window old stays.
  while (!replies.empty() && now - replies.front().at > window_) {
    byKey_.erase(replies.front().key);
    replies.pop_front();
  }
}

}  // namespace net_helper
