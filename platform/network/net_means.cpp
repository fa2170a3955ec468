/*
 * Chooses how privileged network operations run: in-process when capget shows both capabilities,
 * otherwise through a helper started from beside the program, and otherwise unprivileged. The one
 * helper lives in a static slot: owner keeps it and active is what other threads load. The
 * unsafe-file flag is also kept there. CurrentNetMeans checks the helper's liveness on every call.
 */
#include "platform/network/net_means.h"

#include <linux/capability.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <initializer_list>
#include <string_view>

#include "platform/network/net_helper_client.h"
#include "platform/netcore/unique_fd.h"

namespace platform {
namespace {

// The process's one helper: set at start-up (or by a test), read by every
// thread that asks the network.
struct HelperSlot {
  std::unique_ptr<NetHelperConnection> owner;
  // Release on store and acquire on load, so a thread that sees the pointer also sees the finished
  // connection.
  std::atomic<NetHelperConnection*> active{nullptr};
  std::atomic<bool> refusedAsUnsafe{false};
};

HelperSlot& Slot() {
  static HelperSlot slot;
  return slot;
}

}  // namespace

namespace detail {

NetHelperConnection* ActiveNetHelper() {
  NetHelperConnection* helper = Slot().active.load(std::memory_order_acquire);
  // A dead helper counts as none, so callers fall back to the in-process paths.
  return helper != nullptr && helper->alive() ? helper : nullptr;
}

void UseNetHelper(std::unique_ptr<NetHelperConnection> helper) {
  HelperSlot& slot = Slot();
  slot.active.store(helper.get(), std::memory_order_release);
  slot.owner = std::move(helper);
}

bool HoldsNetworkCapabilities() {
  // Version 3 spreads the capability bits over two 32-bit words; pid 0 means this process.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (int capability : {CAP_NET_RAW, CAP_NET_ADMIN}) {
    // For example, CAP_NET_RAW is 13, so it is bit 13 of data[0].
    if ((data[capability / 32].effective & (1U << (capability % 32))) == 0) return false;
  }
  return true;
}

std::string HelperPathFromProgramLink(const char* text, ssize_t length, size_t capacity) {
  // A length equal to the capacity may be a cut path: with 4096 bytes and n = 4096, the result is
  // empty.
  if (length <= 0 || static_cast<size_t>(length) >= capacity) return {};
  const std::string_view program(text, static_cast<size_t>(length));
  const size_t slash = program.rfind('/');
  if (slash == std::string_view::npos) return {};
  // The slash is kept, so "/opt/app/bin/prog" becomes "/opt/app/bin/" followed by the helper's
  // name.
  return std::string(program.substr(0, slash + 1)) + kNetHelperFileName;
}

}  // namespace detail

std::string NetHelperPathBesideProgram() {
  char program[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", program, sizeof program);
  return detail::HelperPathFromProgramLink(program, n, sizeof program);
}

NetMeans StartNetMeans() {
  if (detail::HoldsNetworkCapabilities()) return NetMeans::kPrivileged;
  const std::string path = NetHelperPathBesideProgram();
  // kMissing by default, so an empty path counts as a missing helper rather than an unsafe one.
  HelperFileVerdict verdict = HelperFileVerdict::kMissing;
  if (!path.empty()) detail::UseNetHelper(NetHelperConnection::Start(path, &verdict));
  Slot().refusedAsUnsafe.store(IsUnsafeHelperFile(verdict), std::memory_order_release);
  // Worked out again, so a helper that never said hello leaves kPrivileged or kUnprivileged.
  return CurrentNetMeans();
}

bool NetHelperRefusedAsUnsafe() { return Slot().refusedAsUnsafe.load(std::memory_order_acquire); }

NetMeans CurrentNetMeans() {
  if (detail::ActiveNetHelper() != nullptr) return NetMeans::kHelper;
  return detail::HoldsNetworkCapabilities() ? NetMeans::kPrivileged : NetMeans::kUnprivileged;
}

bool PingSocketAllowed() {
  UniqueFd probe(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
  return probe.get() >= 0;
}

}  // namespace platform
