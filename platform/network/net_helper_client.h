#pragma once
// A program's connection to its network helper (net_helper/): one socket
// shared by every thread of the process. Each request carries an id and
// waits on a condition of its own; one reader thread hands every answer to
// the request with its id. Internal to platform/.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/network/net_helper_start.h"
#include "platform/wire/net_helper_wire.h"

namespace platform {

class NetHelperConnection {
 public:
  // How long a starting helper may take to say hello.
  static constexpr std::chrono::milliseconds kHelloWait{5000};
  // How much longer than its own bound a request waits for its answer
  // before it counts the helper's silence as a failure.
  static constexpr std::chrono::milliseconds kAnswerSlack{2000};

  // Starts the helper at the absolute path once OpenHelperFile found it
  // safe, as StartHelperFile starts it, with our end of a SOCK_SEQPACKET
  // socket pair. Nothing when it is missing or unsafe (`verdict` says which,
  // when given), cannot be started (not ours to run) or says no hello (no
  // capabilities).
  static std::unique_ptr<NetHelperConnection> Start(const std::string& path, HelperFileVerdict* verdict = nullptr);

  // A connection over a socket whose peer serves as the helper does; waits
  // for its hello. `child` is the peer's process, reaped when it ends, or -1.
  static std::unique_ptr<NetHelperConnection> Adopt(int socket, pid_t child);

  // Closes our end (the helper ends on it) and waits for the reader.
  ~NetHelperConnection();
  NetHelperConnection(const NetHelperConnection&) = delete;
  NetHelperConnection& operator=(const NetHelperConnection&) = delete;

  // Sends the request under an id of its own and waits at most `wait` for
  // its answer. Nothing when the helper is gone (see alive()) or did not
  // answer in time. Thread-safe.
  std::optional<helper::Answer> Ask(helper::Request request, std::chrono::milliseconds wait);

  // False once the helper has closed its end or died.
  bool alive() const;
  pid_t child() const { return child_; }

 private:
  struct Waiter {
    std::condition_variable answered;
    std::optional<helper::Answer> answer;
    bool done = false;
  };

  NetHelperConnection(int socket, pid_t child);
  void ReadAnswers();

  const int socket_;
  const pid_t child_;
  mutable std::mutex mutex_;  // guards everything below but the socket's sends
  std::map<uint32_t, Waiter*> waiting_;
  uint32_t lastId_ = 0;
  bool alive_ = true;
  std::mutex sendMutex_;  // one record at a time onto the socket
  std::thread reader_;
};

}  // namespace platform
