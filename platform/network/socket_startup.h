#pragma once

// Process-wide socket start-up count. Linux sockets need no start-up; the
// count keeps the start/clean-up pairs of the probes meaningful and lets
// tests check that every path cleans up.
namespace platform {

// Always succeeds on Linux: returns 0.
int StartSockets();
void CleanupSockets();
// Current balance of StartSockets minus CleanupSockets.
int SocketStartCount();

}  // namespace platform
