// Functions for the hooker tests to intercept, in a shared library of their own as the
// functions of a system module would be. noipa keeps every call on the exported entry.
#include <atomic>

namespace {
std::atomic<int> realCalls{0};
}

extern "C" {

__attribute__((visibility("default"), noipa)) int HookTargetTriple(int value) {
  realCalls.fetch_add(1);
  return value * 3;
}

__attribute__((visibility("default"), noipa)) int HookTargetNegate(int value) {
  realCalls.fetch_add(1);
  return -value;
}

// How often the real functions ran.
__attribute__((visibility("default"))) int HookTargetRealCalls() {
  return realCalls.load();
}

}  // extern "C"
