/*
 * A loopback HTTP server lets the banner check run against real sockets. The constructor binds to
 * a port the kernel picks, and a single acceptor thread polls the listener. Each accepted
 * connection is handled on its own thread, which parses the request head, records the request and
 * then answers. One mutex guards the stop flag, the connection and thread lists, the files and the
 * recorded requests. Two condition variables wake the tests waiting for requests and the handlers
 * parked on /silent. The destructor shuts every connection down before joining, which ends the
 * handlers that would otherwise block.
 */
#pragma once
// A small HTTP/1.1 server of the tests' own on 127.0.0.1 (inside the lab's
// namespace), serving the banner file's cases: files of the test's choice,
// 404 for any other path, and these misbehaving paths:
//   /silent    takes the request and never answers
//   /huge      declares and sends a body of 1 MiB
//   /endless   sends a chunked body that never ends
//   /loop      redirects to itself
//   /to-ftp    redirects to an ftp address
//   /moved     redirects to /dl/dlbanner.txt
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class BannerHttpServer {
 public:
  // userAgent stays empty when the head has no User-Agent line.
  struct Request {
    std::string path;
    std::optional<std::string> userAgent;
  };

  // The zeroed port asks the kernel for a free one, and getsockname reads it back. On any failure,
  // port_ stays 0 and no acceptor starts, so Listening() is false.
  BannerHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  // Shutting sockets down under the lock fails pending recv and send calls, and the notify wakes
  // /silent. The acceptor is joined before the handlers, so handlers_ no longer grows while it is
  // walked. Descriptors are closed only after all joins.
  ~BannerHttpServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      for (const int fd : connections_) ::shutdown(fd, SHUT_RDWR);
    }
    stopped_.notify_all();
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& t : handlers_) t.join();
    for (const int fd : connections_) ::close(fd);
    ::close(listener_);
  }

  bool Listening() const { return port_ != 0; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  void SetFile(const std::string& path, const std::string& body) {
    std::lock_guard lock(mutex_);
    files_[path] = body;
  }

  std::vector<Request> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // This gives true once at least count requests were recorded, and false if the timeout passes
  // first.
  bool WaitForRequests(size_t count, std::chrono::seconds timeout) {
    std::unique_lock lock(mutex_);
    return requestArrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
  }

 private:
  // The 50 ms poll bounds how long a stop goes unseen. The check and the accept both happen under
  // the lock, so the destructor never misses a connection.
  void AcceptLoop() {
    for (;;) {
      pollfd ready{listener_, POLLIN, 0};
      ::poll(&ready, 1, 50);
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      if ((ready.revents & POLLIN) == 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      connections_.push_back(fd);
      // A handler only shuts its socket down. The close is left to the destructor, so a descriptor
      // in connections_ keeps its number until then.
      handlers_.emplace_back([this, fd] {
        Serve(fd);
        std::lock_guard closing(mutex_);
        ::shutdown(fd, SHUT_RDWR);
      });
    }
  }

  bool Stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
  }

  // MSG_NOSIGNAL turns a send to a closed peer into an error rather than SIGPIPE. A return of 0 or
  // less ends the loop with false.
  static bool SendAll(int fd, const std::string& data) {
    for (size_t sent = 0; sent < data.size();) {
      const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += size_t(n);
    }
    return true;
  }

  static std::string Redirect(const std::string& location) {
    return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  }

  // If the peer closes before a blank line, nothing is recorded or answered. The head read is
  // capped at 16384 bytes.
  void Serve(int fd) {
    std::string head;
    char buffer[2048];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      head.append(buffer, size_t(n));
    }
    Request request;
    const size_t pathStart = head.find(' ') + 1;
    request.path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
    // 14 is the length of "\r\nUser-Agent: ".
    if (const size_t agent = head.find("\r\nUser-Agent: "); agent != std::string::npos) {
      const size_t from = agent + 14;
      request.userAgent = head.substr(from, head.find("\r\n", from) - from);
    }
    std::optional<std::string> file;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      if (auto it = files_.find(request.path); it != files_.end()) file = it->second;
    }
    // The request is recorded before any answer, so a test can see a request whose answer never
    // comes.
    requestArrived_.notify_all();

    const std::string& path = request.path;
    // A file set for a path takes precedence over that path's special behaviour.
    if (file) {
      SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(file->size()) +
                      "\r\nConnection: close\r\n\r\n" + *file);
    } else if (path == "/silent") {
      std::unique_lock lock(mutex_);
      stopped_.wait(lock, [this] { return stopping_; });
    } else if (path == "/huge") {
      // 16 chunks of 64 KiB make the declared 1048576 bytes. Sending stops early at shutdown.
      const std::string chunk(64 * 1024, 'x');
      if (!SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\nConnection: close\r\n\r\n")) return;
      for (int i = 0; i < 16 && !Stopping() && SendAll(fd, chunk); ++i) {
      }
    } else if (path == "/endless") {
      // The chunk-size line is hex, so "1000" announces the 0x1000 bytes that follow.
      const std::string chunk = "1000\r\n" + std::string(0x1000, 'y') + "\r\n";
      if (!SendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n")) return;
      while (!Stopping() && SendAll(fd, chunk)) {
      }
    } else if (path == "/loop") {
      SendAll(fd, Redirect("/loop"));
    } else if (path == "/to-ftp") {
      SendAll(fd, Redirect("ftp://127.0.0.1/dl/dlbanner.txt"));
    } else if (path == "/moved") {
      SendAll(fd, Redirect("/dl/dlbanner.txt"));
    } else {
      // The length 9 counts "not found".
      SendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
    }
  }

  int listener_ = -1;
  uint16_t port_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  std::condition_variable requestArrived_;
  bool stopping_ = false;
  std::vector<int> connections_;
  std::vector<std::thread> handlers_;
  std::map<std::string, std::string> files_;
  std::vector<Request> requests_;
};
