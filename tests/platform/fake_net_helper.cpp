// A stand-in for the network helper that needs no privileges, for tests of
// which file a program starts and how. Started as the programs start the
// helper, it
// - creates "<its own path>.started", so that a test can tell it ran;
// - says hello on descriptor 3, as the helper does;
// - sends one more record, a text of what it was handed:
//   "fds=0,1,2,3 stdin=/dev/null stdout=/dev/null env=0 argv0=lantrova-net-helper
//    blocked=0000000000000000 ignored=0000000000000000";
// - and waits until its peer closes the socket.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>

#include "platform/wire/net_helper_wire.h"

extern char** environ;

namespace {

using platform::helper::kSocketDescriptor;

std::string LinkTarget(const std::string& link) {
  char target[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string("?");
}

std::string OpenDescriptors() {
  std::string list;
  for (int fd = 0; fd < 1024; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) list += (list.empty() ? "" : ",") + std::to_string(fd);
  }
  return list;
}

// A line of /proc/self/status, such as SigBlk, without its name.
std::string StatusField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) != 0) continue;
    const size_t value = line.find_first_not_of(" \t", name.size() + 1);
    return value == std::string::npos ? "" : line.substr(value);
  }
  return "?";
}

}  // namespace

int main(int, char** argv) {
  const std::string self = LinkTarget("/proc/self/exe");
  const int marker = open((self + ".started").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (marker >= 0) close(marker);

  int environment = 0;
  while (environ[environment] != nullptr) ++environment;
  const std::string report = "fds=" + OpenDescriptors() + " stdin=" + LinkTarget("/proc/self/fd/0") +
                             " stdout=" + LinkTarget("/proc/self/fd/1") + " env=" + std::to_string(environment) +
                             " argv0=" + argv[0] + " blocked=" + StatusField("SigBlk") +
                             " ignored=" + StatusField("SigIgn");

  const auto hello = platform::helper::WriteAnswer(platform::helper::Answer{});
  if (send(kSocketDescriptor, hello.data(), hello.size(), MSG_NOSIGNAL) < 0) return 2;
  if (send(kSocketDescriptor, report.data(), report.size(), MSG_NOSIGNAL) < 0) return 2;
  char sink[256];
  while (recv(kSocketDescriptor, sink, sizeof sink, 0) > 0) {
  }
  return 0;
}
