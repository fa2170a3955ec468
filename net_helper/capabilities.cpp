/*
 * Adjusts the process's Linux capability sets through raw capget and capset calls: it reads both
 * 32-bit words of each set, changes bits and writes them back. KeepOnlyNetworkCapabilities narrows
 * permitted to the two network capabilities, and DropPermitted removes one from permitted and
 * effective. EffectiveCapability raises one capability in effective for a scope.
 */
#include "net_helper/capabilities.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

namespace net_helper {
namespace {

// The kernel's interface without libcap: two 32-bit words per set.
struct Sets {
  __user_cap_data_struct data[2] = {};
};

bool Read(Sets& sets) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, sets.data) == 0;
}

bool Write(Sets& sets) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capset, &header, sets.data) == 0;
}

// Example: capability 33 lies in word 1 at bit 1 << 1.
unsigned Bit(int capability) { return 1U << (capability % 32); }
int Word(int capability) { return capability / 32; }

// Word 1 forms the upper 32 bits of the returned mask.
unsigned long long Mask(const Sets& sets, __u32 __user_cap_data_struct::*field) {
  return static_cast<unsigned long long>(sets.data[0].*field) |
         static_cast<unsigned long long>(sets.data[1].*field) << 32;
}

}  // namespace

bool KeepOnlyNetworkCapabilities() {
  Sets sets;
  if (!Read(sets)) return false;
  // kept starts zeroed, so effective and inheritable are written empty, and permitted keeps only
  // those of the two bits that were already permitted.
  Sets kept;
  for (int capability : {CAP_NET_RAW, CAP_NET_ADMIN}) {
    kept.data[Word(capability)].permitted |= sets.data[Word(capability)].permitted & Bit(capability);
  }
  return Write(kept);
}

bool DropPermitted(int capability) {
  Sets sets;
  if (!Read(sets)) return false;
  sets.data[Word(capability)].permitted &= ~Bit(capability);
  sets.data[Word(capability)].effective &= ~Bit(capability);
  return Write(sets);
}

EffectiveCapability::EffectiveCapability(int capability) : capability_(capability), raised_(false) {
  Sets sets;
  if (!Read(sets)) return;
  // The kernel refuses an effective bit that is not permitted; raised_ then stays false and the
  // destructor does nothing.
  sets.data[Word(capability)].effective |= Bit(capability);
  raised_ = Write(sets);
}

EffectiveCapability::~EffectiveCapability() {
  if (!raised_) return;
  Sets sets;
  if (!Read(sets)) return;
  sets.data[Word(capability_)].effective &= ~Bit(capability_);
  Write(sets);
}

CapabilitySets CurrentCapabilities() {
  Sets sets;
  if (!Read(sets)) return {};
  return {Mask(sets, &__user_cap_data_struct::effective), Mask(sets, &__user_cap_data_struct::permitted),
          Mask(sets, &__user_cap_data_struct::inheritable)};
}

}  // namespace net_helper
