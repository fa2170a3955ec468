// lantrova-net-helper: the one binary with cap_net_raw and cap_net_admin.
// A program starts it with its end of a socket pair as descriptor 3 and
// asks it for ARP, ICMP echo and neighbour-table work; it ends when the
// program closes its end. Exit codes: 0 the peer closed; 2 not started the
// way the programs start it, or inherited descriptors it could not close;
// 3 the privileged sockets could not be made as they must be (no
// capabilities, or cap_net_raw could not be dropped after them); 4 it could
// not confine itself; 1 the loop failed. A call outside its allow-list
// kills it (SIGSYS).
#include "net_helper/capabilities.h"
#include "net_helper/confinement.h"
#include "net_helper/helper_loop.h"
#include "net_helper/process_setup.h"
#include "platform/wire/net_helper_wire.h"

int main() {
  if (!net_helper::PrepareProcess()) return 2;
  if (!net_helper::KeepOnlyNetworkCapabilities()) return 3;
  net_helper::HelperSockets sockets;
  // Without its sockets the helper says nothing and ends: the program sees
  // its end of file before any hello and does without.
  if (!sockets.ok()) return 3;
  if (!net_helper::ConfineRequestLoop()) return 4;
  return net_helper::HelperLoop(platform::helper::kSocketDescriptor, sockets).Run();
}
