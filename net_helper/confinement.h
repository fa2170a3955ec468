#pragma once
// The helper's confinement once its sockets exist, as OpenSSH's
// privilege-separated child and iputils' ping confine themselves: no new
// privileges on any exec, and a seccomp allow-list of the system calls its
// request loop makes. Any other call kills the process, so a fault in a
// reader of peer or kernel data can reach no other part of the kernel.
namespace net_helper {

// Sets no_new_privs and installs the allow-list for this process (every
// thread it starts later inherits it). False when either fails; the helper
// then ends. Sanitizer builds (LANTROVA_NO_SECCOMP), whose runtimes make
// calls of their own, set no_new_privs only.
bool ConfineRequestLoop();

// Whether this build installs the allow-list.
bool InstallsSystemCallFilter();

}  // namespace net_helper
