// Built-in functions that steer evaluation: choices ("iif", "Case", "Decode"), running
// values ("Accumulate", "PriorValue"), sequences and loops ("Void", "Do", "Loop") and
// user-defined functions ("DefFunc", their calls and "Argv"). Most of them decide which
// arguments to evaluate, so they override Evaluate rather than Calc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exp/FuncText.h"

namespace expr {

// P2 when P1 is true, else P3; only the chosen branch is evaluated.
class TExp_Iif : public TP2Function {
  EXP_CLASS(TExp_Iif)
 public:
  int ExtraArgs() const override { return 1; }
  bool CheckType() override;
  void Evaluate(std::int32_t stamp) override;
};

// Condition 1, result 1, condition 2, result 2, ... and an optional default: the result
// beside the first true condition. Arguments count in written order for GetArg.
class TExp_Case : public TFunction {
  EXP_CLASS(TExp_Case)
 public:
  TExp_Case() { SetArgsInSlots(false); }
  int MinArgs() const override { return 2; }
  int ExtraArgs() const override { return 9999; }
  bool AddArg(int index, TExpressionPtr& arg) override;
  bool CheckType() override;
  int ArgCount() const override;
  TExpression* GetArg(int index) const override;
  TExpressionPtr Clone() const override;
  void Evaluate(std::int32_t stamp) override;
  // The result beside the first match, or nothing.
  virtual TExpression* FindResult(std::int32_t stamp);

 protected:
  TExpression* Default() const { return TExpression::GetArg(0); }
  void CloneListsInto(TExp_Case& copy) const;

  std::vector<TExpressionPtr> FConds;
  std::vector<TExpressionPtr> FResults;
};

// A selector, then value 1, result 1, ... and an optional default: the result beside the
// first value whose text equals the selector's.
class TExp_Decode : public TExp_Case {
  EXP_CLASS(TExp_Decode)
 public:
  int MinArgs() const override { return 3; }
  bool AddArg(int index, TExpressionPtr& arg) override;
  int ArgCount() const override;
  TExpression* GetArg(int index) const override;
  TExpressionPtr Clone() const override;
  TExpression* FindResult(std::int32_t stamp) override;

 private:
  TExpression* Selector() const { return TExpression::GetArg(1); }
};

// "Accumulate", "累加": value, [initial value], [restart condition]; adds the value once
// per stamp, starting again from the initial value when the condition is true.
class TExp_Accumulator : public TFunction {
  EXP_CLASS(TExp_Accumulator)
 public:
  int ExtraArgs() const override { return 2; }
  bool CheckType() override;
  TExpressionPtr Clone() const override;
  void Evaluate(std::int32_t stamp) override;

 private:
  bool FInitialised = false;
};

// The value its argument had at the previous stamp.
class TExp_PriorValue : public TFunction {
  EXP_CLASS(TExp_PriorValue)
 public:
  void Evaluate(std::int32_t stamp) override;
};

// Evaluates its arguments in order; its value is the empty text.
class TExp_Void : public TExp_Zero {
  EXP_CLASS(TExp_Void)
 public:
  bool CheckType() override;
  void Calc() override;
};

// False while its arguments are evaluated in order, then true.
class TExp_Do : public TExp_Zero {
  EXP_CLASS(TExp_Do)
 public:
  bool CheckType() override;
  void Evaluate(std::int32_t stamp) override;
};

// Loop(start, body, end condition): the body runs with a fresh stamp until the end
// condition is true. Each pass counts against EvalLimits().StepsLeft.
class TExp_Loop : public TExp_SubS {
  EXP_CLASS(TExp_Loop)
 public:
  void Evaluate(std::int32_t stamp) override;
};

// "DefFunc"(name, required count, optional count, body): defines a function while the
// call is translated. The definition itself is a node of this class that owns the body.
class TCustomFunction : public TFunction {
  EXP_CLASS(TCustomFunction)
 public:
  TCustomFunction();
  int MinArgs() const override { return 4; }
  bool CheckType() override;
  bool AddArg(int index, TExpressionPtr& arg) override;
  void Evaluate(std::int32_t stamp) override;

  TExpression* Body() const { return FBody.get(); }
  // Tells definitions apart: a new definition gets a new serial.
  std::uint64_t Serial() const { return FSerial; }

 private:
  std::uint64_t FSerial;
  TExpressionPtr FBody;
  // The name and serial of the definition this DefFunc call registered.
  std::string FDefinedName;
  std::uint64_t FDefinedSerial = 0;
};

// A call of a user-defined function. Its arguments are evaluated only when the body
// reads them with "Argv"; it evaluates its own copy of the definition's body.
class TExp_CustFuncRef : public TExp_Zero {
  EXP_CLASS(TExp_CustFuncRef)
 public:
  int MinArgs() const override { return FMinArgs; }
  int ExtraArgs() const override { return FExtraArgs; }
  bool CheckType() override;
  void BindDefinition(std::string_view name, TExpression* definition) override;
  TExpressionPtr Clone() const override;
  void Evaluate(std::int32_t stamp) override;

  // The call that was current when this one began: its arguments are read in that call.
  TExp_CustFuncRef* OuterCall() const { return FOuterCall; }
  const std::string& Name() const { return FName; }

 private:
  std::string FName;
  int FMinArgs = 0;
  int FExtraArgs = 0;
  TExpDataType FBodyType = edtUndetermined;
  TExpressionPtr FBody;
  std::uint64_t FBodySerial = 0;
  TExp_CustFuncRef* FOuterCall = nullptr;
};

// "Argv"(n): argument n (from 1) of the user-defined call being evaluated.
class TExp_CustFuncParam : public TFunction {
  EXP_CLASS(TExp_CustFuncParam)
 public:
  bool CheckType() override;
  void Evaluate(std::int32_t stamp) override;
};

// The user-defined call being evaluated; nothing outside such calls.
TExp_CustFuncRef* CurrentCall();

}  // namespace expr
