/*
 * Starts the network helper and talks to it over one SOCK_SEQPACKET socket. Adopt keeps the socket
 * only after the helper's hello record arrives. The constructor then starts a reader thread that
 * passes each answer to the Ask waiting under its id, through waiting_. When the socket ends, the
 * reader marks the connection dead, wakes every waiter without an answer, and reaps the child.
 */
#include "platform/network/net_helper_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

void Reap(pid_t child) {
  // A child of -1 or 0 would make waitpid wait for any child, not this one.
  if (child <= 0) return;
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The helper's hello, the first record it sends once its sockets are made.
bool AwaitHello(int socket) {
  pollfd p{socket, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, static_cast<int>(NetHelperConnection::kHelloWait.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  // One byte more than an answer, so a longer record shows up as kAnswerSize + 1 bytes and is
  // refused instead of being cut to the exact size.
  uint8_t record[helper::kAnswerSize + 1];
  const ssize_t n = recv(socket, record, sizeof record, 0);
  if (n != static_cast<ssize_t>(helper::kAnswerSize)) return false;
  const std::optional<helper::Answer> hello = helper::ReadAnswer(std::span<const uint8_t>(record, helper::kAnswerSize));
  return hello && hello->op == helper::Op::kHello && hello->result == helper::Result::kOk;
}

}  // namespace

std::unique_ptr<NetHelperConnection> NetHelperConnection::Start(const std::string& path, HelperFileVerdict* verdict) {
  const CheckedHelperFile helper = OpenHelperFile(path, getuid());
  // The verdict is written before the check, so the caller learns why even when nothing starts.
  if (verdict != nullptr) *verdict = helper.verdict;
  if (helper.verdict != HelperFileVerdict::kSafe) return nullptr;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
  const pid_t child = StartHelperFile(helper.file.get(), pair[1]);
  // Our copy of the helper's end must go, or the reader would never see the stream end when the
  // helper exits.
  close(pair[1]);
  if (child < 0) {
    close(pair[0]);
    return nullptr;
  }
  return Adopt(pair[0], child);
}

std::unique_ptr<NetHelperConnection> NetHelperConnection::Adopt(int socket, pid_t child) {
  if (!AwaitHello(socket)) {
    close(socket);  // a helper that is still starting ends on it
    Reap(child);
    return nullptr;
  }
  return std::unique_ptr<NetHelperConnection>(new NetHelperConnection(socket, child));
}

NetHelperConnection::NetHelperConnection(int socket, pid_t child) : socket_(socket), child_(child) {
  reader_ = std::thread([this] { ReadAnswers(); });
}

NetHelperConnection::~NetHelperConnection() {
  shutdown(socket_, SHUT_RDWR);  // the reader sees the end; the helper too
  // Joined before close, so the reader's recv never uses a closed descriptor number.
  reader_.join();
  close(socket_);
}

bool NetHelperConnection::alive() const {
  std::lock_guard lock(mutex_);
  return alive_;
}

std::optional<helper::Answer> NetHelperConnection::Ask(helper::Request request, std::chrono::milliseconds wait) {
  Waiter waiter;
  {
    std::lock_guard lock(mutex_);
    if (!alive_) return std::nullopt;
    do {
      // Unsigned wrap: after 4294967295 comes 0, which is skipped, so the next id is 1.
      ++lastId_;
    } while (lastId_ == 0 || waiting_.count(lastId_) != 0);  // 0 is the hello's
    request.id = lastId_;
    // The waiter lives on this stack, so it is listed before the send (an early answer finds it)
    // and erased under mutex_ before returning.
    waiting_[request.id] = &waiter;
  }
  const std::vector<uint8_t> record = helper::WriteRequest(request);
  bool sent;
  {
    std::lock_guard lock(sendMutex_);
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; a partly sent record
    // counts as not sent.
    sent = send(socket_, record.data(), record.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(record.size());
  }
  std::unique_lock lock(mutex_);
  // The predicate covers an answer that came before the wait; a timeout or the reader's end
  // returns with no answer.
  if (sent) waiter.answered.wait_for(lock, wait, [&] { return waiter.done; });
  waiting_.erase(request.id);
  return waiter.answer;
}

void NetHelperConnection::ReadAnswers() {
  for (;;) {
    uint8_t record[helper::kAnswerSize + 1];
    const ssize_t n = recv(socket_, record, sizeof record, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::optional<helper::Answer> answer =
        helper::ReadAnswer(std::span<const uint8_t>(record, static_cast<size_t>(n)));
    if (!answer) continue;  // nothing a waiter could use
    std::lock_guard lock(mutex_);
    const auto it = waiting_.find(answer->id);
    if (it == waiting_.end()) continue;  // its request gave up waiting
    it->second->answer = answer;
    it->second->done = true;
    it->second->answered.notify_one();
  }
  {
    std::lock_guard lock(mutex_);
    // From here on, Ask refuses new requests.
    alive_ = false;
    for (auto& [id, waiter] : waiting_) {
      waiter->done = true;
      waiter->answered.notify_one();
    }
  }
  Reap(child_);
}

}  // namespace platform
