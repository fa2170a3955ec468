#pragma once
// What one helper process does for its peer at most: requests waiting at
// once, requests of each kind a second, permanent entries in all. Each
// bound sits above what the programs' own work needs and below what would
// flood a network or fill the kernel's memory.
#include <chrono>
#include <cstddef>

#include "net_helper/token_bucket.h"

namespace net_helper {

// At most this many ARP, echo and pin requests wait at once (an answered
// ARP request listens on until its attempt ends, up to 750 ms); more are
// answered kBusy. The programs have at most 512 probes asking at a time.
inline constexpr size_t kMaxPendingRequests = 4096;

// ARP requests (each sends at most kArpAttempts = 2 frames). Lantrova's
// level-5 scan of a /16 keeps 512 probes asking: it starts with 512 at
// once, then asks 512 / 1.25 s = 410 a second while most addresses are
// silent (a whole /16 in 160 s), more only where many hosts answer at
// once. A flood gets 1,000 requests, 2,000 frames, a second.
inline constexpr BucketSize kArpBucket{1024, 1000};
// Echo requests. Lantrova005 starts a probe every 15 ms (67 a second) and
// sends a silent address's second echo 2.5 s after its first: at most
// 134 a second, 254 in a /24. A flood gets 500 a second.
inline constexpr BucketSize kEchoBucket{512, 500};
// Flushes of learnt entries: the scan flushes once as it starts.
inline constexpr BucketSize kFlushBucket{4, 1};
// Permanent entries (each a route lookup, an entry read and an add; no
// packet, but every change is told to every listener of the table). The
// static-ARP list asks one after the other, about 18,000 a second when
// every host answered the scan: a list of up to 4,096 hosts goes at once, a
// longer one waits its turn (a whole /16, 65,534 hosts, in 16 s).
inline constexpr BucketSize kEntryBucket{4096, 4000};

// Permanent entries one helper process makes: a static-ARP list of a /16
// has at most 65,534 hosts. Permanent entries are exempt from the kernel's
// garbage collection and outlive the helper.
inline constexpr size_t kMaxPermanentEntries = 65534;

// The ARP replies kept for the pins that follow a scan: every host of a /16,
// for long enough that the user reads the list before making the static one.
inline constexpr size_t kRecentReplyCapacity = 65536;
inline constexpr std::chrono::seconds kRecentReplyWindow{std::chrono::minutes(10)};

}  // namespace net_helper
