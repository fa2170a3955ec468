#pragma once
#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

// Bounds of one HTTP exchange. A request that passes any of them fails.
struct HttpLimits {
  std::chrono::milliseconds connectTimeout;
  std::chrono::milliseconds totalTimeout;  // name lookup, connect, redirects and body together
  size_t maxBodyBytes;                     // a larger body is refused, never held whole
  long maxRedirects;
};

// A small text file's fetch: a dead server costs 5 s, a slow one 20 s; a
// 64 KiB body is far beyond any text of a few lines; a site that moved
// needs a redirect or two, a loop is cut after five.
inline constexpr HttpLimits kSmallFileLimits{std::chrono::seconds(5), std::chrono::seconds(20), 64 * 1024, 5};

struct HttpResponse {
  long status = 0;  // the final response's status code
  std::string body;
};

// GET of an http or https address (other schemes, also in redirects, are
// refused), following redirects, with proxies from the environment as the
// desktop sets them. userAgent empty: no User-Agent header. Gives 0 and the
// response (any status), or -1 when no response within the limits; never
// throws. Safe on any thread; uses no signals.
int HttpGet(const std::string& url, const std::string& userAgent, const HttpLimits& limits, HttpResponse* response);

// The same GET, ended as soon as the final response's headers are in: 0
// when a server answered with any status, -1 otherwise.
int HttpReach(const std::string& url, const HttpLimits& limits);

}  // namespace platform
