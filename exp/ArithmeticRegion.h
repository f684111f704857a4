// Numeric formulas are trees of + - * / ^ over variables and constants. Walking such a
// tree node by node costs more than its arithmetic: a virtual call, a loop over the
// argument slots and their tests per node, and every parent reading back, from memory,
// the 80-bit value its child has just stored, which the processor cannot forward.
//
// The region of an operator is its tree written out once as a list of steps, replayed
// without virtual calls and with the operands of real arithmetic passed along in
// registers. It is exactly the walk: every node still takes its stamp, skips its
// arguments when it is current and keeps its own typed value. Only trees whose evaluation
// runs no other code qualify (operators, plain constants, variables holding a plain
// value); anything else is left to the walk.
#pragma once

#include <cstdint>
#include <vector>

#include "exp/Expression.h"

namespace expr {

class TExp_Power;

class TArithmeticRegion {
 public:
  // The Evaluate of the operators + - * / ^ (final classes, so Calc is called directly);
  // the region is the one their TArithmeticOperator base keeps.
  template <class Operator>
  static void Evaluate(Operator& root, std::int32_t stamp);

 private:
  enum class Kind : std::uint8_t { kConstant, kRead, kAdd, kSub, kMul, kDiv, kPower };
  // One node, its arguments' steps following it.
  struct Step {
    TExpression* node;
    Kind kind;
    // An operator with exactly the two arguments its real arithmetic takes.
    bool binary = false;
    // Steps of the node's subtree, its own included.
    std::uint32_t size = 1;
    // kRead: the variable holding the value.
    const TExpression* variable = nullptr;
  };

  static bool KindOfOperator(const TExpression& node, Kind& kind);
  // Builds the steps for the current shape; false when the tree holds a node whose
  // evaluation can run other code.
  bool Build(TExpression& root);
  // Looks every reference's variable up again; false when one holds no plain value now.
  bool BindVariables();
  // True when the steps and their variables hold for the trees and lists as they are.
  bool Ready(TExpression& root);
  // Ready after building or binding again as needed.
  bool Refresh(TExpression& root);

  // Evaluates the root, whose stamp is taken, through the steps.
  void Run(std::int32_t stamp) const;
  // Evaluates the node at step and moves step past its subtree. With kValue, returns the
  // node's AsReal (for a parent doing real arithmetic); otherwise nothing is read.
  // Operators down to kInline levels below are compiled into their parent's code; deeper
  // ones are called, each call again covering kInlineLevels levels: a call costs about as
  // much as an operator's arithmetic.
  template <bool kValue, int kInline>
  static long double Operand(const Step*& step, std::int32_t stamp);
  template <bool kValue, int kInline>
  static long double EvaluateOperator(const Step*& step, std::int32_t stamp);
  template <bool kValue>
  [[gnu::noinline]] static long double CallOperator(const Step*& step, std::int32_t stamp);
  static constexpr int kInlineLevels = 2;
  // The rest of an operator's evaluation once its stamp is taken.
  template <bool kValue, int kInline>
  static long double Compute(const Step*& step, std::int32_t stamp);
  // Compute through the operator's Calc, for the types other than real; step is at the
  // first argument's.
  template <bool kValue>
  [[gnu::noinline, gnu::cold]] static long double ComputeByCalc(const Step*& step,
                                                                std::int32_t stamp);
  // The power operator's real arithmetic.
  [[gnu::always_inline]] static long double Power(TExp_Power& node, long double base,
                                                  const Step& exponentStep, long double exponent);
  // The operator's own Calc, its arguments being current.
  static void Finish(const Step& step);
  template <class Operator>
  static void Finish(TExpression& node);

  std::vector<Step> FSteps;
  std::uint64_t FShape = 0;
  std::uint64_t FVarGeneration = 0;
  // The tree holds a node only the walk evaluates (until the shape changes).
  bool FWalkOnly = false;
};

}  // namespace expr
