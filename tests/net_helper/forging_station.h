#pragma once
// A hostile station on the lab's LAN 1: a namespace of the test's own
// ("<lab>-forge", so that the lab's teardown removes it should the test
// die), joined to LAN 1's bridge, with no address of its own. It watches
// the ARP requests that one station broadcasts and answers each one with
// frames that the test chooses, as fast as it can, so that they race the
// real host's answer; or it floods the LAN with one frame. Its bridge port
// learns no addresses, so that frames with a forged Ethernet source reach
// the scanner and move nothing in the bridge's table.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/netcore/unique_fd.h"
#include "platform/wire/arp_packet.h"
#include "tests/net_helper/arp_replies.h"
#include "tests/run_command.h"

namespace helpertest {

class ForgingStation {
 public:
  // What the station sends when it sees the scanner ask for an address.
  using Forgery = std::function<std::vector<platform::ArpFrame>(const platform::ArpFrame& request)>;

  // A station with its own MAC that answers the requests `asker` sends.
  ForgingStation(const platform::MacAddress& mac, const platform::MacAddress& asker) : mac_(mac), asker_(asker) {
    const char* lab = std::getenv("NETLAB_NAME");
    if (lab == nullptr) return;
    lab_ = lab;
    namespace_ = lab_ + "-forge";
    using testing_support::RunCommand;
    const std::string sw = lab_ + "-sw";
    const std::string port = "forge-eth0";
    std::string macText = platform::MacText(mac_);
    std::replace(macText.begin(), macText.end(), '-', ':');  // as ip takes it
    if (RunCommand({"ip", "netns", "add", namespace_}) != 0) return;
    made_ = true;
    if (RunCommand({"ip", "-n", sw, "link", "add", port, "type", "veth", "peer", "name", "eth0", "address",
                    macText, "netns", namespace_}) != 0 ||
        RunCommand({"ip", "-n", sw, "link", "set", port, "addrgenmode", "none"}) != 0 ||
        RunCommand({"ip", "-n", sw, "link", "set", port, "master", "br1", "up"}) != 0 ||
        RunCommand({"ip", "-n", sw, "link", "set", port, "type", "bridge_slave", "learning", "off"}) != 0 ||
        RunCommand({"ip", "-n", namespace_, "link", "set", "eth0", "addrgenmode", "none"}) != 0 ||
        RunCommand({"ip", "-n", namespace_, "link", "set", "eth0", "up"}) != 0) {
      return;
    }
    // A socket belongs to the namespace it was made in: make it from a
    // thread that has entered the station's namespace.
    std::thread([this] { OpenSocket(); }).join();
    if (fd_.get() < 0) return;
    reader_ = std::thread([this] { Answer(); });
  }
  ~ForgingStation() {
    StopFlood();
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    fd_.Reset();
    if (!made_) return;
    // The pair goes at once with its switch end; a namespace is taken down
    // later by the kernel, and the next station would find the name taken.
    testing_support::RunCommand({"ip", "-n", lab_ + "-sw", "link", "del", "forge-eth0"});
    testing_support::RunCommand({"ip", "netns", "del", namespace_});
    ForgetWhatTheLabLearnt();
  }
  ForgingStation(const ForgingStation&) = delete;
  ForgingStation& operator=(const ForgingStation&) = delete;

  bool ok() const { return fd_.get() >= 0; }
  const platform::MacAddress& mac() const { return mac_; }

  // From now on, answers every request of the asker for `target` with what
  // `forgery` makes of it; 0 answers every request.
  void Forge(uint32_t target, Forgery forgery) {
    std::lock_guard lock(mutex_);
    target_ = target;
    forgery_ = std::move(forgery);
  }
  // Frames sent so far.
  int sent() const { return sent_.load(); }

  // Sends `frame` `times` times, now.
  void Send(const platform::ArpFrame& frame, int times) {
    for (int i = 0; i < times; ++i) Send(frame);
  }

  // Sends `frame` over and over, as fast as `threads` threads can, until
  // StopFlood.
  void Flood(const platform::ArpFrame& frame, int threads) {
    flooding_ = true;
    for (int i = 0; i < threads; ++i) {
      flooders_.emplace_back([this, frame] {
        while (flooding_.load(std::memory_order_relaxed)) Send(frame);
      });
    }
  }
  void StopFlood() {
    flooding_ = false;
    for (std::thread& t : flooders_) t.join();
    flooders_.clear();
  }

 private:
  void OpenSocket() {
    platform::UniqueFd ns(open(("/run/netns/" + namespace_).c_str(), O_RDONLY | O_CLOEXEC));
    if (ns.get() < 0 || setns(ns.get(), CLONE_NEWNET) != 0) return;
    platform::UniqueFd fd(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ARP)));
    sockaddr_ll at{};
    at.sll_family = AF_PACKET;
    at.sll_protocol = htons(ETH_P_ARP);
    at.sll_ifindex = static_cast<int>(if_nametoindex("eth0"));
    if (fd.get() < 0 || at.sll_ifindex == 0 || bind(fd.get(), reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
      return;
    }
    index_ = at.sll_ifindex;
    fd_ = std::move(fd);
  }

  // The station's replies reach the ARP caches of the lab's hosts too,
  // the scanner's among them, and the kernel takes a reply for a host it
  // already knows: every lab namespace forgets what it learnt (its
  // permanent and noarp entries stay), so that later tests find true MACs.
  void ForgetWhatTheLabLearnt() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/run/netns", error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(lab_ + "-", 0) != 0 || name == namespace_) continue;
      testing_support::RunCommand({"ip", "-n", name, "neigh", "flush", "all"});
    }
  }

  void Answer() {
    while (!stop_.load()) {
      pollfd p{fd_.get(), POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      uint8_t buffer[128];
      const ssize_t n = recv(fd_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) continue;
      const auto frame = platform::UnmarshalArpFrame(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
      if (!frame || frame->operation != platform::kArpOpRequest || frame->senderMac != asker_) continue;
      std::vector<platform::ArpFrame> forged;
      {
        std::lock_guard lock(mutex_);
        if (!forgery_ || (target_ != 0 && frame->targetIp != target_)) continue;
        forged = forgery_(*frame);
      }
      for (const platform::ArpFrame& f : forged) Send(f);
    }
  }

  void Send(const platform::ArpFrame& frame) {
    const platform::ArpFrameBytes bytes = platform::MarshalArpFrame(frame);
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(ETH_P_ARP);
    to.sll_ifindex = index_;
    to.sll_halen = ETH_ALEN;
    std::copy(frame.destination.begin(), frame.destination.end(), to.sll_addr);
    if (sendto(fd_.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0) ++sent_;
  }

  platform::MacAddress mac_;
  platform::MacAddress asker_;
  std::string lab_;
  std::string namespace_;
  bool made_ = false;
  platform::UniqueFd fd_;
  int index_ = 0;
  std::mutex mutex_;
  uint32_t target_ = 0;
  Forgery forgery_;
  std::atomic<int> sent_{0};
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::atomic<bool> flooding_{false};
  std::vector<std::thread> flooders_;
};

}  // namespace helpertest
