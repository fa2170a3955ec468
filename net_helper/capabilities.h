#pragma once
// The helper's two capabilities, held in the permitted set only and made
// effective just around the call that needs one. Raw sockets are checked
// when they are made; rtnetlink checks both the socket's maker and the
// sender at each send, so the admin socket is made and used with
// CAP_NET_ADMIN raised.
namespace net_helper {

// Keeps CAP_NET_RAW and CAP_NET_ADMIN in the permitted set (as far as the
// process has them) and nothing else anywhere: effective and inheritable
// empty. False when the kernel refuses.
bool KeepOnlyNetworkCapabilities();

// Takes one capability out of the permitted set for good.
bool DropPermitted(int capability);

// Raises one capability in the effective set for the object's life.
class EffectiveCapability {
 public:
  explicit EffectiveCapability(int capability);
  ~EffectiveCapability();
  EffectiveCapability(const EffectiveCapability&) = delete;
  EffectiveCapability& operator=(const EffectiveCapability&) = delete;
  bool raised() const { return raised_; }

 private:
  int capability_;
  bool raised_;
};

// The sets as the kernel holds them, as bit masks over the first 64
// capabilities (for tests and diagnostics).
struct CapabilitySets {
  unsigned long long effective = 0;
  unsigned long long permitted = 0;
  unsigned long long inheritable = 0;
};
CapabilitySets CurrentCapabilities();

}  // namespace net_helper
