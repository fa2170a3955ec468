#include "net_helper/confinement.h"

#include <linux/if_packet.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>

#ifndef LANTROVA_NO_SECCOMP
#include <seccomp.h>

#include <initializer_list>
#include <vector>
#endif

namespace net_helper {

#ifndef LANTROVA_NO_SECCOMP
namespace {

// One allowed call, and the conditions on its arguments that must all hold.
struct Allowed {
  int call;
  std::vector<scmp_arg_cmp> only = {};
  const char* why;
};

// The request loop's calls. Every socket it uses exists before the filter:
// the peer's, the packet and ICMP sockets, and the one rtnetlink socket that
// serves route lookups, the interface list, the neighbour table and its
// changes. So no socket is made, bound or set up any more.
std::vector<Allowed> AllowList() {
  return {
      {SCMP_SYS(ppoll), {}, "the loop's one wait"},
      {SCMP_SYS(recvfrom), {}, "records of the peer, ARP replies, ICMP answers, rtnetlink answers"},
      {SCMP_SYS(sendto), {}, "answers to the peer, ARP and echo requests, rtnetlink requests"},
      {SCMP_SYS(getsockopt),
       {SCMP_A1(SCMP_CMP_EQ, SOL_PACKET), SCMP_A2(SCMP_CMP_EQ, PACKET_STATISTICS)},
       "the ARP socket's count of replies dropped in a flood, which no pin may then overlook"},
      {SCMP_SYS(capget), {}, "raising cap_net_admin around a neighbour-table change"},
      {SCMP_SYS(capset), {}, "and lowering it again"},
      {SCMP_SYS(clock_gettime), {}, "deadlines and rate buckets (when the vDSO is not used)"},
      {SCMP_SYS(gettimeofday), {}, "the same for the C library's own clocks"},
      {SCMP_SYS(getpid), {}, "the identifier of the helper's echo requests"},
      {SCMP_SYS(close), {}, "closing the sockets as the helper ends"},
      // Memory of the C and C++ libraries; never executable.
      {SCMP_SYS(brk), {}, "the heap"},
      {SCMP_SYS(mmap), {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)}, "large allocations, not executable"},
      {SCMP_SYS(mprotect), {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)}, "the allocator's heaps, not executable"},
      {SCMP_SYS(mremap), {}, "growing large allocations"},
      {SCMP_SYS(munmap), {}, "freeing them"},
      {SCMP_SYS(madvise), {}, "the allocator giving memory back"},
      // Ending, and a wait that a stop signal interrupted.
      {SCMP_SYS(restart_syscall), {}, "a wait resumed after SIGSTOP/SIGCONT"},
      {SCMP_SYS(exit_group), {}, "the end of the process"},
      {SCMP_SYS(exit), {}, "the end of a thread"},
  };
}

bool InstallAllowList() {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
  if (filter == nullptr) return false;
  // A call through another architecture's entry (int 0x80, x32) ends it too.
  bool ok = seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0;
  for (const Allowed& a : AllowList()) {
    ok = ok && seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, a.call, static_cast<unsigned>(a.only.size()),
                                      a.only.data()) == 0;
  }
  ok = ok && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return ok;
}

}  // namespace
#endif

bool InstallsSystemCallFilter() {
#ifdef LANTROVA_NO_SECCOMP
  return false;
#else
  return true;
#endif
}

bool ConfineRequestLoop() {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
#ifdef LANTROVA_NO_SECCOMP
  return true;
#else
  return InstallAllowList();
#endif
}

}  // namespace net_helper
