#pragma once
// What the helper does first, before it trusts anything it was started with:
// an empty environment, descriptors 0-2 on /dev/null when they were closed,
// every descriptor but its peer's closed, no inherited signal dispositions,
// and a check that the peer is what the programs hand over.
namespace net_helper {

// True when the process is ready to serve on its peer's descriptor
// (platform::helper::kSocketDescriptor): an AF_UNIX
// SOCK_SEQPACKET socket, and every other inherited descriptor closed
// (close_range, or one by one on kernels without it).
bool PrepareProcess();

}  // namespace net_helper
