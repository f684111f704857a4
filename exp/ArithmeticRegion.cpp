/*
 * Evaluates the operators + - * / ^ through a region. Each operator's tree is written out once as
 * a pre-order list of steps and replayed on later evaluations; when that is not possible, the
 * ordinary slot walk is used instead. Evaluate creates the region on first use, asks Ready, and
 * then either runs the steps or walks the arguments and calls Calc. Ready rebuilds the steps when
 * the expression shape generation changes and binds the variables again when the variable list
 * generation changes. Running recurses through Operand, EvaluateOperator and Compute, compiling a
 * few levels inline before making a real call.
 */
#include "exp/ArithmeticRegion.h"

#include <memory>
#include <type_traits>

#include "exp/Operators.h"
#include "exp/RealArithmetic.h"
#include "exp/Variables.h"

namespace expr {

// ---------------------------------------------------------------- building

bool TArithmeticRegion::KindOfOperator(const TExpression& node, Kind& kind) {
  // Classes are compared by identity, so a class derived from one of these operators does not
  // match. On false, kind is left unchanged.
  const base::ClassInfo* type = &node.ClassType();
  if (type == &TExp_Add::StaticClass())
    kind = Kind::kAdd;
  else if (type == &TExp_Sub::StaticClass())
    kind = Kind::kSub;
  else if (type == &TExp_Mul::StaticClass())
    kind = Kind::kMul;
  else if (type == &TExp_Div::StaticClass())
    kind = Kind::kDiv;
  else if (type == &TExp_Power::StaticClass())
    kind = Kind::kPower;
  else
    return false;
  return true;
}

bool TArithmeticRegion::Build(TExpression& root) {
  // The walk's order: a node, then its arguments in order up to the first empty slot.
  // Kept off the call stack, as trees may be deep.
  struct Open {
    TExpression* node;
    int nextArg;
    std::size_t step;
  };
  FSteps.clear();
  Kind rootKind{};
  // The result is not checked: Build is reached only from the Evaluate of the five operators, so
  // the root is always one of them.
  KindOfOperator(root, rootKind);
  FSteps.push_back({&root, rootKind});
  std::vector<Open> open{{&root, 0, 0}};
  while (!open.empty()) {
    Open& top = open.back();
    // At most three slots are looked at, and the first empty one ends the node's arguments.
    TExpression* arg = top.nextArg < 3 ? top.node->SlotArg(top.nextArg) : nullptr;
    if (!arg) {
      Step& step = FSteps[top.step];
      // Example a+b*c: + is at 0, a at 1, * at 2, b at 3 and c at 4. * closes with size 5-2 = 3
      // and + with 5-0 = 5; both stopped at slot 2, so both are binary.
      step.size = static_cast<std::uint32_t>(FSteps.size() - top.step);
      step.binary = top.nextArg == 2;
      open.pop_back();
      continue;
    }
    // Advanced before any push_back, which may move the vector's storage and leave top dangling.
    ++top.nextArg;
    Kind kind{};
    if (arg->IsBareValue()) {
      // A bare value needs nothing beyond its stored value, so it becomes a constant step.
      FSteps.push_back({arg, Kind::kConstant});
    } else if (KindOfOperator(*arg, kind)) {
      open.push_back({arg, 0, FSteps.size()});
      FSteps.push_back({arg, kind});
    } else if (&arg->ClassType() == &TExp_VarRef::StaticClass() && arg->SlotArg(0) &&
               arg->SlotArg(0)->IsBareValue()) {
      FSteps.push_back({arg, Kind::kRead});
    } else {
      FSteps.clear();
      return false;
    }
  }
  return true;
}

bool TArithmeticRegion::BindVariables() {
  for (Step& step : FSteps) {
    if (step.kind != Kind::kRead)
      continue;
    // The cast holds because only TExp_VarRef nodes become read steps.
    step.variable = static_cast<TExp_VarRef*>(step.node)->PlainVariable();
    // FVarGeneration is not updated on failure, so the next Ready tries to bind again.
    if (!step.variable)
      return false;
  }
  return true;
}

[[gnu::always_inline]] inline bool TArithmeticRegion::Ready(TExpression& root) {
  if (FShape == TExpression::ShapeGeneration()) {
    // Under an unchanged shape, a walk-only tree gives false at once, without building again.
    if (FWalkOnly)
      return false;
    if (FVarGeneration == TVarList::Generation())
      return true;
  }
  return Refresh(root);
}

[[gnu::noinline]] bool TArithmeticRegion::Refresh(TExpression& root) {
  std::uint64_t shape = TExpression::ShapeGeneration();
  if (shape != FShape) {
    FShape = shape;
    FVarGeneration = 0;
    // A failed build holds until the shape generation changes.
    FWalkOnly = !Build(root);
  }
  if (FWalkOnly || !BindVariables())
    return false;
  FVarGeneration = TVarList::Generation();
  return true;
}

// ---------------------------------------------------------------- running

template <class Operator>
void TArithmeticRegion::Finish(TExpression& node) {
  static_assert(std::is_final_v<Operator>);
  // An undetermined node takes its first argument's type before Calc runs; the arguments have just
  // been evaluated.
  if (node.FDataType == edtUndetermined && node.FArgs[0])
    node.FDataType = node.FArgs[0]->FDataType;
  // The qualified call bypasses virtual dispatch; the static_assert that Operator is final ensures
  // no override is skipped.
  static_cast<Operator&>(node).Operator::Calc();
}

void TArithmeticRegion::Finish(const Step& step) {
  switch (step.kind) {
    case Kind::kAdd:
      return Finish<TExp_Add>(*step.node);
    case Kind::kSub:
      return Finish<TExp_Sub>(*step.node);
    case Kind::kMul:
      return Finish<TExp_Mul>(*step.node);
    case Kind::kDiv:
      return Finish<TExp_Div>(*step.node);
    case Kind::kPower:
      return Finish<TExp_Power>(*step.node);
    case Kind::kConstant:
    case Kind::kRead:
      return;
  }
}

inline long double TArithmeticRegion::Power(TExp_Power& node, long double base,
                                            const Step& exponentStep, long double exponent) {
  // An integer constant of at most 64 is a whole exponent as it stands, with no test of
  // the real; RealPower would find the same.
  const TExpression& written = *exponentStep.node;
  // Example: in x^2 with 2 an integer constant the result comes from WholePower, while x^2.5, or
  // x^n with n a variable, goes to RealPower.
  if (exponentStep.kind == Kind::kConstant && written.DataType() == edtInteger) {
    std::int32_t n = written.AsInteger();
    if (n >= -64 && n <= 64)
      return WholePower(base, n);
  }
  return node.RealPower(base, exponent);
}

template <bool kValue, int kInline>
[[gnu::always_inline]] inline long double TArithmeticRegion::Compute(const Step*& step,
                                                                     std::int32_t stamp) {
  const Step& self = *step;
  // step moves past the node before its operands are read, so it now points at the first
  // argument's step.
  ++step;
  TExpression& node = *self.node;
  // Real arithmetic, as the operators' Calc does it for a real node, on operands that
  // stay in registers.
  if (self.binary && node.FDataType == edtReal) {
    long double left = Operand<true, kInline - 1>(step, stamp);
    // The right-hand step is kept before Operand moves past it, because Power needs it for its
    // constant test.
    const Step& rightStep = *step;
    long double right = Operand<true, kInline - 1>(step, stamp);
    long double result = 0;
    switch (self.kind) {
      case Kind::kAdd:
        result = left + right;
        break;
      case Kind::kSub:
        result = left - right;
        break;
      case Kind::kMul:
        result = left * right;
        break;
      case Kind::kDiv:
        result = RealQuotient(left, right);
        break;
      case Kind::kPower:
        result = Power(static_cast<TExp_Power&>(node), left, rightStep, right);
        break;
      case Kind::kConstant:
      case Kind::kRead:
        break;
    }
    // The result is also stored in the node, so a later evaluation that finds the node current can
    // read it.
    node.FReal = result;
    return result;
  }
  return ComputeByCalc<kValue>(step, stamp);
}

template <bool kValue>
long double TArithmeticRegion::ComputeByCalc(const Step*& step, std::int32_t stamp) {
  // Compute has already moved step past the node, so the node's own step sits just behind it.
  const Step& self = step[-1];
  const Step* end = &self + self.size;
  while (step != end)
    Operand<false, 0>(step, stamp);
  Finish(self);
  return kValue ? self.node->AsReal() : 0;
}

template <bool kValue, int kInline>
[[gnu::always_inline]] inline long double TArithmeticRegion::EvaluateOperator(const Step*& step,
                                                                              std::int32_t stamp) {
  const Step& self = *step;
  // A node already current for this stamp skips its whole subtree by size and gives its stored
  // value.
  if (!self.node->BeginEvaluate(stamp)) {
    step += self.size;
    return kValue ? self.node->AsReal() : 0;
  }
  return Compute<kValue, kInline>(step, stamp);
}

template <bool kValue>
long double TArithmeticRegion::CallOperator(const Step*& step, std::int32_t stamp) {
  // The out-of-line call starts a fresh inline budget of kInlineLevels levels.
  return EvaluateOperator<kValue, kInlineLevels>(step, stamp);
}

template <bool kValue, int kInline>
[[gnu::always_inline]] inline long double TArithmeticRegion::Operand(const Step*& step,
                                                                     std::int32_t stamp) {
  const Step& self = *step;
  switch (self.kind) {
    case Kind::kConstant:
      ++step;
      return kValue ? self.node->AsReal() : 0;
    case Kind::kRead: {
      ++step;
      TExpression& reference = *self.node;
      if (!reference.BeginEvaluate(stamp))
        return kValue ? reference.AsReal() : 0;
      // The reference takes a copy of the variable's value, keeping its own typed value as the
      // walk would.
      reference.AssignValue(*self.variable);
      if (!kValue)
        return 0;
      // The same value as the copy's, read from the variable, stored long before: reading
      // back the copy just made would wait for its store.
      return self.variable->FDataType == edtString ? reference.AsReal() : self.variable->AsReal();
    }
    default:
      if constexpr (kInline > 0)
        return EvaluateOperator<kValue, kInline>(step, stamp);
      else
        return CallOperator<kValue>(step, stamp);
  }
}

[[gnu::always_inline]] inline void TArithmeticRegion::Run(std::int32_t stamp) const {
  const Step* step = FSteps.data();
  // Compute is called rather than EvaluateOperator because Evaluate has already taken the root's
  // stamp; the root's value is not needed here.
  Compute<false, kInlineLevels>(step, stamp);
}

template <class Operator>
void TArithmeticRegion::Evaluate(Operator& root, std::int32_t stamp) {
  // Returns at once when the root is already current for this stamp.
  if (!root.BeginEvaluate(stamp))
    return;
  std::unique_ptr<TArithmeticRegion>& region = static_cast<TArithmeticOperator&>(root).FRegion;
  // Created on the first evaluation and then kept in the operator.
  if (!region)
    region = std::make_unique<TArithmeticRegion>();
  if (region->Ready(root)) {
    region->Run(stamp);
    return;
  }
  // The fallback is the ordinary walk: every slot argument first, then the operator's Calc.
  root.EvaluateSlotArgs(stamp);
  Finish<Operator>(root);
}

void TExp_Add::Evaluate(std::int32_t stamp) {
  TArithmeticRegion::Evaluate(*this, stamp);
}
void TExp_Sub::Evaluate(std::int32_t stamp) {
  TArithmeticRegion::Evaluate(*this, stamp);
}
void TExp_Mul::Evaluate(std::int32_t stamp) {
  TArithmeticRegion::Evaluate(*this, stamp);
}
void TExp_Div::Evaluate(std::int32_t stamp) {
  TArithmeticRegion::Evaluate(*this, stamp);
}
void TExp_Power::Evaluate(std::int32_t stamp) {
  TArithmeticRegion::Evaluate(*this, stamp);
}

}  // namespace expr
