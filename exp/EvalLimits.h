// Bounds on what one evaluation may cost. The language can loop without end, recurse
// through user-defined functions and build texts of any length; these limits turn the
// ways that would exhaust the stack or the memory into a clear error instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace expr {

struct TEvalLimits {
  // Nesting of user-defined calls; deeper recursion raises kSidCallsTooDeep.
  int MaxCallDepth = 256;
  // Longest text a function builds from a count ("ChrS").
  std::size_t MaxTextSize = std::size_t{64} << 20;
  // Loop passes and user-defined calls still allowed; -1 is no bound. Hosts that run
  // untrusted expressions set it before each evaluation.
  std::int64_t StepsLeft = -1;
};

// The process's limits (main thread, like the rest of the engine).
TEvalLimits& EvalLimits();

// Counts one loop pass or call against StepsLeft; raises base::EInvalidOperation with
// kSidEvaluationLimit when none is left.
void ChargeEvalStep();

// Raises kSidCallsTooDeep when depth reaches MaxCallDepth or when less than a safe
// margin of the thread's stack is left.
void CheckCallDepth(int depth);

// Raises kSidTooComplex when less than that margin is left, for recursion nothing else
// bounds: a value whose format reads the value's own variable formats it again.
void CheckStackRoom();

// Raises kSidEvaluationLimit when a text of size bytes would pass MaxTextSize.
void CheckTextSize(std::size_t size);

}  // namespace expr
