#include "platform/desktop/http_get.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <new>

namespace platform {

namespace {

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// What the body callback works with: the body so far and its cap; stopAtBody
// ends the transfer at the first body byte (reachability only).
struct BodySink {
  std::string* body = nullptr;
  size_t cap = 0;
  bool stopAtBody = false;
};

size_t TakeBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t bytes = size * count;
  // Any return other than `bytes` makes libcurl end the transfer with an error.
  if (sink->stopAtBody) return 0;
  if (sink->body->size() + bytes > sink->cap) return 0;
  try {
    sink->body->append(data, bytes);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return bytes;
}

// libcurl's global set-up is not safe to race with the first handles.
void InitialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Easy MakeRequest(const std::string& url, const std::string& userAgent, const HttpLimits& limits, BodySink* sink) {
  InitialiseOnce();
  Easy curl(curl_easy_init());
  if (!curl) return curl;
  CURL* c = curl.get();
  bool ok = true;
  auto set = [&ok](CURLcode result) { ok = ok && result == CURLE_OK; };
  set(curl_easy_setopt(c, CURLOPT_URL, url.c_str()));
  set(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits.maxRedirects));
  set(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(limits.connectTimeout.count())));
  set(curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(limits.totalTimeout.count())));
  // A declared length over the cap is refused before the body comes; a
  // request that stops at the body reads none.
  if (!sink->stopAtBody) set(curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBodyBytes)));
  // Worker threads: name look-up time-outs must not use SIGALRM.
  set(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L));
  if (!userAgent.empty()) set(curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent.c_str()));
  set(curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, TakeBody));
  set(curl_easy_setopt(c, CURLOPT_WRITEDATA, sink));
  if (!ok) curl.reset();
  return curl;
}

long ResponseStatus(CURL* curl) {
  long status = 0;
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
  return status;
}

}  // namespace

int HttpGet(const std::string& url, const std::string& userAgent, const HttpLimits& limits, HttpResponse* response) {
  try {
    std::string body;
    BodySink sink{&body, limits.maxBodyBytes, false};
    Easy curl = MakeRequest(url, userAgent, limits, &sink);
    if (!curl || curl_easy_perform(curl.get()) != CURLE_OK) return -1;
    const long status = ResponseStatus(curl.get());
    if (status == 0) return -1;
    response->status = status;
    response->body = std::move(body);
    return 0;
  } catch (...) {
    return -1;
  }
}

int HttpReach(const std::string& url, const HttpLimits& limits) {
  try {
    std::string unused;
    BodySink sink{&unused, 0, true};
    Easy curl = MakeRequest(url, "", limits, &sink);
    if (!curl) return -1;
    const CURLcode result = curl_easy_perform(curl.get());
    // The transfer ends with a write error when the sink stops it at the body.
    if (result != CURLE_OK && result != CURLE_WRITE_ERROR) return -1;
    return ResponseStatus(curl.get()) != 0 ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

}  // namespace platform
