#pragma once
// The network helper as its tests start it: the built binary with the test's
// end of a socket pair as its descriptor 3, records written and read by
// hand, so that tests can send what no program would.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/net_helper_wire.h"

namespace helpertest {

class HelperProcess {
 public:
  // Starts the helper; `descriptor3` replaces the socket pair when given
  // (for a helper started the wrong way). `environment` ("NAME=value") is
  // all it gets, empty as the programs give it unless a test says
  // otherwise; `output`, when given, receives its stdout and stderr.
  explicit HelperProcess(std::optional<int> descriptor3 = std::nullopt, std::vector<std::string> environment = {},
                         int output = -1) {
    int pair[2] = {-1, -1};
    if (!descriptor3 && socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return;
    const int theirs = descriptor3 ? *descriptor3 : pair[1];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs, 3);
    if (output >= 0) {
      posix_spawn_file_actions_adddup2(&actions, output, 1);
      posix_spawn_file_actions_adddup2(&actions, output, 2);
    }
    char name[] = "lantrova-net-helper";
    char* argv[] = {name, nullptr};
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, LANTROVA_NET_HELPER, &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (!descriptor3) {
      close(pair[1]);
      fd_ = pair[0];
    }
  }
  ~HelperProcess() {
    Close();
    Wait();
  }
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  pid_t pid() const { return pid_; }

  bool Send(std::span<const uint8_t> record) {
    return send(fd_, record.data(), record.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(record.size());
  }
  bool Send(const platform::helper::Request& request) { return Send(platform::helper::WriteRequest(request)); }

  // The next answer, waiting at most timeoutMs.
  std::optional<platform::helper::Answer> Receive(int timeoutMs = 5000) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    uint8_t record[platform::helper::kAnswerSize + 1];
    const ssize_t n = recv(fd_, record, sizeof record, 0);
    if (n <= 0) return std::nullopt;
    return platform::helper::ReadAnswer(std::span<const uint8_t>(record, static_cast<size_t>(n)));
  }

  bool SaidHello() {
    const auto hello = Receive();
    return hello && hello->op == platform::helper::Op::kHello && hello->result == platform::helper::Result::kOk &&
           hello->id == 0;
  }

  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // The helper's exit status once it has ended, waiting at most timeoutMs;
  // -1 while it runs.
  int Wait(int timeoutMs = 5000) {
    if (pid_ <= 0) return exitStatus_;
    for (int waited = 0;; waited += 10) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exitStatus_;
      }
      if (waited >= timeoutMs) return -1;
      usleep(10000);
    }
  }

  // A line of /proc/<pid>/status, such as "CapEff", as written there.
  std::string StatusField(const std::string& field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind(field + ":", 0) == 0) {
        const size_t value = line.find_first_not_of(" \t", field.size() + 1);
        return value == std::string::npos ? "" : line.substr(value);
      }
    }
    return "";
  }

  int OpenDescriptors() const {
    std::error_code error;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", error)) {
      (void)entry;
      ++count;
    }
    return count;
  }

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
  int exitStatus_ = -1;
};

}  // namespace helpertest
