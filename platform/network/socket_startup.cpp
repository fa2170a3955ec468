/*
 * Counts start and clean-up calls without doing any socket work.
 */
#include "platform/network/socket_startup.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<int> startCount{0};
}

int StartSockets() {
  // Relaxed is enough, because nothing else is published through the count.
  startCount.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

void CleanupSockets() { startCount.fetch_sub(1, std::memory_order_relaxed); }

int SocketStartCount() { return startCount.load(std::memory_order_relaxed); }

}  // namespace platform
