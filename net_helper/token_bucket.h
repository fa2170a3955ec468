#pragma once
// A token bucket: up to `burst` requests at once, then `perSecond` a
// second. Kept as the time at which the bucket would be full again (the
// generic cell rate algorithm of ATM, ITU-T I.371), in whole nanoseconds,
// so that no fraction of a token is lost. Values in, values out: the
// caller gives the time.
#include <chrono>
#include <cstdint>
#include <optional>

#include "net_helper/pending_echo.h"

namespace net_helper {

struct BucketSize {
  int64_t burst = 1;      // tokens when full
  int64_t perSecond = 1;  // tokens added a second
};

class TokenBucket {
 public:
  explicit TokenBucket(BucketSize size);

  // Takes one token when there is one; false leaves the bucket as it was.
  bool Take(Clock::time_point now);

 private:
  std::chrono::nanoseconds interval_;   // between two tokens
  std::chrono::nanoseconds tolerance_;  // how far ahead of now the bucket may run: burst - 1 tokens
  std::optional<Clock::time_point> fullAgainAt_;
};

}  // namespace net_helper
