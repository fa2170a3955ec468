#pragma once
// A fake network for the window program's probes: hosts by address, each
// with the echoes it answers, its MAC and its PTR name. Plain functions over
// one process-wide table, as the probe services are function pointers.
#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/wire/address_text.h"
#include "window_scanner/echo_query.h"

namespace fake_network {

struct Host {
  int silentEchoes = 0;  // echoes that time out before the host answers
  std::vector<uint8_t> mac;  // empty: the ARP query fails
  std::string ptrName;       // empty: no name
  uint32_t rttMs = 1;
  std::chrono::milliseconds echoDelay{0};
  bool heldEchoes = false;  // its echoes wait until ReleaseEchoes()
};

struct Record {
  std::string echoTo;
  std::size_t payloadLen;
  uint32_t timeoutMs;
};

struct State {
  std::mutex mutex;
  std::map<std::string, Host> hosts;       // by dotted address
  std::map<std::string, std::string> names;  // forward lookup: name -> dotted address
  std::vector<Record> echoes;
  std::vector<std::string> arpQueries;
  std::vector<std::string> reverseQueries;
  bool echoSocketFails = false;
  bool echoesReleased = false;
  std::condition_variable releasedChanged;
};

inline State& Lan() {
  static State state;
  return state;
}

inline void Reset() {
  State& s = Lan();
  const std::lock_guard<std::mutex> lock(s.mutex);
  s.hosts.clear();
  s.names.clear();
  s.echoes.clear();
  s.arpQueries.clear();
  s.reverseQueries.clear();
  s.echoSocketFails = false;
  s.echoesReleased = false;
}

// Lets the echoes of the hosts with heldEchoes go on. Until then a probe of
// such a host stays in its echo however long the test takes.
inline void ReleaseEchoes() {
  State& s = Lan();
  const std::lock_guard<std::mutex> lock(s.mutex);
  s.echoesReleased = true;
  s.releasedChanged.notify_all();
}

inline bool SendEcho(uint32_t dest, const void*, std::size_t len, uint32_t timeoutMs,
                     platform::EchoReply* reply) {
  State& s = Lan();
  std::chrono::milliseconds delay{0};
  bool answered = false;
  uint32_t rtt = 0;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.echoSocketFails) return false;
    s.echoes.push_back({platform::DottedTextOfNetworkOrder(dest), len, timeoutMs});
    auto it = s.hosts.find(platform::DottedTextOfNetworkOrder(dest));
    if (it != s.hosts.end() && it->second.heldEchoes) {
      s.releasedChanged.wait(lock, [&s] { return s.echoesReleased; });
      it = s.hosts.find(platform::DottedTextOfNetworkOrder(dest));
    }
    if (it != s.hosts.end()) {
      delay = it->second.echoDelay;
      if (it->second.silentEchoes > 0) {
        --it->second.silentEchoes;
      } else {
        answered = true;
        rtt = it->second.rttMs;
      }
    }
  }
  std::this_thread::sleep_for(delay);
  reply->address = dest;
  reply->status = answered ? platform::kIpSuccess : platform::kIpReqTimedOut;
  reply->roundTripTimeMs = rtt;
  return true;
}

inline int SendArp(uint32_t dest, uint32_t, uint8_t* phys, uint32_t* len) {
  State& s = Lan();
  const std::lock_guard<std::mutex> lock(s.mutex);
  s.arpQueries.push_back(platform::DottedTextOfNetworkOrder(dest));
  auto it = s.hosts.find(platform::DottedTextOfNetworkOrder(dest));
  if (it == s.hosts.end() || it->second.mac.empty()) {
    *len = 0;
    return 67;  // no answer
  }
  const std::vector<uint8_t>& mac = it->second.mac;
  const uint32_t n = std::min<uint32_t>(*len, static_cast<uint32_t>(mac.size()));
  std::memcpy(phys, mac.data(), n);
  *len = static_cast<uint32_t>(mac.size());
  return 0;
}

inline bool ReverseLookup(uint32_t address, std::string& name) {
  State& s = Lan();
  const std::lock_guard<std::mutex> lock(s.mutex);
  s.reverseQueries.push_back(platform::DottedTextOfNetworkOrder(address));
  auto it = s.hosts.find(platform::DottedTextOfNetworkOrder(address));
  if (it == s.hosts.end() || it->second.ptrName.empty()) return false;
  name = it->second.ptrName;
  return true;
}

inline bool ForwardLookup(const std::string& name, uint32_t& address) {
  State& s = Lan();
  const std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.names.find(name);
  if (it == s.names.end()) return false;
  address = inet_addr(it->second.c_str());
  return true;
}

inline const window_scanner::ProbeServices& Services() {
  static const window_scanner::ProbeServices services{SendEcho, SendArp, ReverseLookup,
                                                      ForwardLookup};
  return services;
}

}  // namespace fake_network
