#pragma once
// How this process reaches the network for the privileged operations (raw
// ARP, raw ICMP, the neighbour table's flush and static entries), chosen
// once at start-up in this order: in-process when it holds cap_net_raw and
// cap_net_admin (root); else through the network helper installed beside
// the program; else the unprivileged paths (the kernel resolves ARP, the
// ping socket where net.ipv4.ping_group_range allows it, no flush, no
// static entries).
#include <sys/types.h>

#include <memory>
#include <string>

namespace platform {

class NetHelperConnection;

enum class NetMeans {
  kPrivileged,    // this process holds both capabilities
  kHelper,        // a helper holds them and serves this process
  kUnprivileged,  // nobody does
};

// The helper's file name; it is looked for beside the program only.
inline constexpr const char* kNetHelperFileName = "lantrova-net-helper";

// Makes the choice: call once at start-up, before any thread uses the
// network. Starts the helper when the process is not privileged.
NetMeans StartNetMeans();

// True when the process runs without a helper because the helper beside the
// program was not safe to start (see net_helper_start.h): someone other than
// root or the user owns it or its folder, or may write either. The program
// says so instead of its plain unprivileged notice.
bool NetHelperRefusedAsUnsafe();

// The choice in force. A process that made none runs in-process:
// kPrivileged or kUnprivileged by its capabilities. A helper that died
// leaves the process unprivileged.
NetMeans CurrentNetMeans();

// The helper's fixed place: the directory of the running program as the
// kernel reports it (/proc/self/exe), never PATH or the environment. Only a
// file that passes OpenHelperFile's check there is started.
// Empty when the program's path cannot be read whole.
std::string NetHelperPathBesideProgram();

// True when ICMP datagram ("ping") sockets are open to this process
// (net.ipv4.ping_group_range holds one of its groups).
bool PingSocketAllowed();

namespace detail {
// The helper serving this process, or nullptr.
NetHelperConnection* ActiveNetHelper();
// Puts a helper (or none) in charge; for tests and benchmarks that ask for
// one explicitly. Not while another thread uses the network.
void UseNetHelper(std::unique_ptr<NetHelperConnection> helper);
// Whether this process holds cap_net_raw and cap_net_admin.
bool HoldsNetworkCapabilities();
// The helper's path beside the program whose path readlink wrote into
// `text`, a buffer of `capacity` bytes, returning `length`. Empty on an
// error, an empty result, a path without a folder, or a result that fills
// the buffer: readlink cuts a longer path short without saying so.
std::string HelperPathFromProgramLink(const char* text, ssize_t length, size_t capacity);
}  // namespace detail

}  // namespace platform
