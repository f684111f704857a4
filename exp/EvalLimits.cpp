#include "exp/EvalLimits.h"

#include <pthread.h>

#include "base/Exceptions.h"
#include "exp/StringTable.h"

namespace expr {

TEvalLimits& EvalLimits() {
  static TEvalLimits limits;
  return limits;
}

void ChargeEvalStep() {
  std::int64_t& left = EvalLimits().StepsLeft;
  if (left < 0)
    return;
  if (left == 0)
    throw base::EInvalidOperation(LoadExpString(kSidEvaluationLimit));
  --left;
}

namespace {

// The lowest address of the calling thread's stack, 0 when the system does not say.
std::uintptr_t StackLimit() {
  thread_local std::uintptr_t limit = [] {
    pthread_attr_t attr;
    std::uintptr_t low = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* address = nullptr;
      std::size_t size = 0;
      if (pthread_attr_getstack(&attr, &address, &size) == 0)
        low = reinterpret_cast<std::uintptr_t>(address);
      pthread_attr_destroy(&attr);
    }
    return low;
  }();
  return limit;
}

// Room kept free below the deepest user-defined call: one more call may walk a tree of
// the translator's largest depth.
constexpr std::uintptr_t kStackReserve = std::uintptr_t{1} << 20;

// Kept out of line, so the frame it measures is its caller's.
[[gnu::noinline]] bool StackNearlyFull() {
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  std::uintptr_t low = StackLimit();
  return low != 0 && here - low < kStackReserve;
}

}  // namespace

void CheckCallDepth(int depth) {
  if (depth >= EvalLimits().MaxCallDepth || StackNearlyFull())
    throw base::EInvalidOperation(LoadExpString(kSidCallsTooDeep));
}

void CheckStackRoom() {
  if (StackNearlyFull())
    throw base::EInvalidOperation(LoadExpString(kSidTooComplex));
}

void CheckTextSize(std::size_t size) {
  if (size > EvalLimits().MaxTextSize)
    throw base::EInvalidOperation(LoadExpString(kSidEvaluationLimit));
}

}  // namespace expr
