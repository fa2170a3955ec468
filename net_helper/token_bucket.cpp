#include "net_helper/token_bucket.h"

#include <algorithm>

namespace net_helper {

TokenBucket::TokenBucket(BucketSize size)
    : interval_(std::chrono::nanoseconds(std::chrono::seconds(1)) / std::max<int64_t>(size.perSecond, 1)),
      tolerance_(interval_ * (std::max<int64_t>(size.burst, 1) - 1)) {}

bool TokenBucket::Take(Clock::time_point now) {
  // Each token taken moves the full-again time one interval on; a bucket
  // whose full-again time lies more than burst - 1 intervals ahead is empty.
  const Clock::time_point from = fullAgainAt_ ? std::max(*fullAgainAt_, now) : now;
  if (from - now > tolerance_) return false;
  fullAgainAt_ = from + interval_;
  return true;
}

}  // namespace net_helper
