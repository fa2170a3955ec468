#pragma once
// The rtnetlink socket: the requests of rtnetlink_messages.h out, the
// kernel's answers in. One exchange at a time: a socket belongs to one
// thread.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/netcore/unique_fd.h"
#include "platform/wire/rtnetlink_messages.h"

namespace platform {

class RouteSocket {
 public:
  // Opens and binds a NETLINK_ROUTE socket; ok() tells whether it is.
  RouteSocket();
  RouteSocket(const RouteSocket&) = delete;
  RouteSocket& operator=(const RouteSocket&) = delete;
  bool ok() const { return fd_.get() >= 0; }

  // Sends request under the next sequence number and reads the kernel's
  // answers up to the one that closes the exchange, handing each answer
  // message to onAnswer. 0, or a negative errno: the kernel's refusal
  // (*refusedByKernel then true) or a failure of our own side (no socket, a
  // send or receive that failed, a malformed answer). Blocks until the
  // kernel answers, which it does at once. System calls: sendto, recvfrom.
  int Exchange(rtnl::Bytes request, const std::function<void(const rtnl::Message&)>& onAnswer,
               bool* refusedByKernel = nullptr);

 private:
  ssize_t Receive(int flags);
  void Drain();

  UniqueFd fd_;
  uint32_t sequence_ = 0;
  std::vector<uint8_t> buffer_;
};

// A dump is read again this often while the kernel marks it interrupted.
inline constexpr int kDumpAttempts = 3;

// Dumps with request and keeps what read gives for each answer message, in
// the kernel's order. 0 with *items, or a negative errno.
template <typename Item>
int Dump(RouteSocket& sock, const rtnl::Bytes& request, std::optional<Item> (*read)(const rtnl::Message&),
         std::vector<Item>* items) {
  int error = 0;
  for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
    items->clear();
    error = sock.Exchange(request, [&](const rtnl::Message& message) {
      if (std::optional<Item> item = read(message)) items->push_back(std::move(*item));
    });
    if (error != rtnl::kDumpInterrupted) break;
  }
  return error;
}

}  // namespace platform
