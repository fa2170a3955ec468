#pragma once
// The network helper as its tests start it: the built binary with the test's
// end of a socket pair as its socket descriptor (3), records written and read by
// hand, so that tests can send what no program would.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <spawn.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/wire/net_helper_wire.h"

namespace helpertest {

// One system call that fails with an error of the test's choice in the
// started helper (a seccomp filter installed before its exec, inherited
// by it; the helper's own filter stacks on top).
struct FailingCall {
  int call;   // __NR_*
  int error;  // errno the call returns
};

// The filter that makes one call fail, built up front so that a child
// after fork only has to install it (async-signal-safe).
class InjectedFailure {
 public:
  explicit InjectedFailure(FailingCall failing)
      : code_{
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(failing.call), 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(failing.error) & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        },
        program_{static_cast<unsigned short>(sizeof code_ / sizeof code_[0]), code_} {}
  InjectedFailure(const InjectedFailure&) = delete;
  InjectedFailure& operator=(const InjectedFailure&) = delete;
  // For this process from now on, and what it executes. As root no
  // no_new_privs is needed.
  bool Install() const { return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program_) == 0; }

 private:
  sock_filter code_[6];
  sock_fprog program_;
};

class HelperProcess {
 public:
  // Starts the helper with `failing` injected and `inherited` left open for
  // it as its descriptor 7 (for a helper that must close what it inherits).
  HelperProcess(FailingCall failing, int inherited) {
    int pair[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return;
    const InjectedFailure filter(failing);
    char name[] = "lantrova-net-helper";
    char* argv[] = {name, nullptr};
    char* envp[] = {nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      // dup2 clears close-on-exec on the copies (and fcntl where it is none).
      const int place = platform::helper::kSocketDescriptor;
      if (pair[1] == place ? fcntl(place, F_SETFD, 0) != 0 : dup2(pair[1], place) != place) _exit(120);
      if (inherited >= 0 && dup2(inherited, 7) != 7) _exit(121);
      if (!filter.Install()) _exit(122);
      execve(LANTROVA_NET_HELPER, argv, envp);
      _exit(123);
    }
    close(pair[1]);
    fd_ = pair[0];
  }

  // Starts the helper; `otherDescriptor`, when given, is handed over in
  // place of the socket pair (for a helper started the wrong way). `environment` ("NAME=value") is
  // all it gets, empty as the programs give it unless a test says
  // otherwise; `output`, when given, receives its stdout and stderr.
  explicit HelperProcess(std::optional<int> otherDescriptor = std::nullopt, std::vector<std::string> environment = {},
                         int output = -1) {
    int pair[2] = {-1, -1};
    if (!otherDescriptor && socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return;
    const int theirs = otherDescriptor ? *otherDescriptor : pair[1];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs, platform::helper::kSocketDescriptor);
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
    if (!otherDescriptor) {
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
