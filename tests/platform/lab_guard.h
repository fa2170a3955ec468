#pragma once
// Namespace tests send real packets: they run only inside the test lab's
// scanner namespace (tests/netlab), never in the machine's own network.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace lab_guard {

// True when this process runs in a namespace of the lab that the lab script
// names in NETLAB_NAME: a namespace "<lab>-<role>" registered under
// /run/netns is the one we are in.
inline bool InsideLab() {
  const char* lab = std::getenv("NETLAB_NAME");
  if (lab == nullptr || *lab == '\0') return false;
  struct stat own {};
  if (::stat("/proc/self/ns/net", &own) != 0) return false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/run/netns", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(std::string(lab) + "-", 0) != 0) continue;
    struct stat ns {};
    if (::stat(entry.path().c_str(), &ns) == 0 && ns.st_dev == own.st_dev && ns.st_ino == own.st_ino) return true;
  }
  return false;
}

// Sets net.ipv4.ping_group_range of the current (lab) namespace for the
// object's life, then puts the namespace's value back. Only used inside the
// lab: the setting is per namespace.
class PingGroupRange {
 public:
  PingGroupRange(long low, long high) {
    std::ifstream(kPath) >> oldLow_ >> oldHigh_;
    std::ofstream(kPath) << low << " " << high << "\n";
  }
  ~PingGroupRange() { std::ofstream(kPath) << oldLow_ << " " << oldHigh_ << "\n"; }
  PingGroupRange(const PingGroupRange&) = delete;
  PingGroupRange& operator=(const PingGroupRange&) = delete;

  // ICMP datagram sockets open to this process's group.
  static std::unique_ptr<PingGroupRange> Open() {
    const long gid = static_cast<long>(::getegid());
    return std::make_unique<PingGroupRange>(gid, gid);
  }
  // Closed to every group, the kernel's default.
  static std::unique_ptr<PingGroupRange> Closed() { return std::make_unique<PingGroupRange>(1, 0); }

 private:
  static constexpr const char* kPath = "/proc/sys/net/ipv4/ping_group_range";
  long oldLow_ = 1;
  long oldHigh_ = 0;
};

// Takes one capability out of the calling thread's effective set for the
// object's life (it stays permitted and comes back). Threads started
// meanwhile inherit the reduced set and keep it.
class WithoutCapability {
 public:
  explicit WithoutCapability(int capability) {
    ::syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[capability / 32].effective &= ~(1U << (capability % 32));
    ::syscall(SYS_capset, &header_, reduced);
  }
  ~WithoutCapability() { ::syscall(SYS_capset, &header_, saved_); }
  WithoutCapability(const WithoutCapability&) = delete;
  WithoutCapability& operator=(const WithoutCapability&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
};

// Without CAP_NET_RAW raw sockets fail as they do for an ordinary user.
class WithoutRawSockets : public WithoutCapability {
 public:
  WithoutRawSockets() : WithoutCapability(CAP_NET_RAW) {}
};

}  // namespace lab_guard

// In CI a namespace test that cannot run fails; elsewhere it is skipped.
#define REQUIRE_LAB()                                                              \
  do {                                                                             \
    if (!lab_guard::InsideLab()) {                                                 \
      if (std::getenv("CI") != nullptr) FAIL() << "not inside the test lab";       \
      GTEST_SKIP() << "not inside the test lab (run through tests/netlab/netlab)"; \
    }                                                                              \
  } while (0)
