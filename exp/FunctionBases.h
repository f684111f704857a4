// The bases of every function node: argument counts, and the result-type rules shared by
// families of functions. Function nodes are never constant, so no call is folded.
#pragma once

#include <vector>

#include "exp/Expression.h"

namespace expr {

class TFunction : public TExpression {
  EXP_CLASS(TFunction)
 public:
  int ArgCount() const override;
  bool IsConstant() const override { return false; }
  // Required arguments.
  virtual int MinArgs() const { return 1; }
  // Optional arguments after the required ones.
  virtual int ExtraArgs() const { return 0; }
  // A call of a user-defined function learns the name as written and the definition it
  // calls; other functions ignore it.
  virtual void BindDefinition(std::string_view name, TExpression* definition) {
    (void)name;
    (void)definition;
  }
};

// The number of argument positions of a function, with an overflowing sum counted as
// the largest integer.
int TotalArgs(const TFunction& function);

class TP2Function : public TFunction {
  EXP_CLASS(TP2Function)
 public:
  int MinArgs() const override { return 2; }
};

class TI0Function : public TFunction {
  EXP_CLASS(TI0Function)
 public:
  int MinArgs() const override { return 0; }
  bool CheckType() override;
};

// One argument that must be numeric.
class TN1Function : public TFunction {
  EXP_CLASS(TN1Function)
 public:
  bool AddArg(int index, TExpressionPtr& arg) override;
};

class TMathFunction : public TN1Function {
  EXP_CLASS(TMathFunction)
 public:
  bool CheckType() override;
};

class TStrFunction : public TFunction {
  EXP_CLASS(TStrFunction)
 public:
  bool CheckType() override;
};

// Evaluates any number of arguments in order; its value is 0. The arguments live in an
// unbounded list instead of the three slots.
class TExp_Zero : public TI0Function {
  EXP_CLASS(TExp_Zero)
 public:
  TExp_Zero() { SetArgsInSlots(false); }
  int ExtraArgs() const override { return INT32_MAX; }
  int ArgCount() const override { return static_cast<int>(FList.size()); }
  TExpression* GetArg(int index) const override;
  // Replaces item index, or appends when index is past the end.
  TExpressionPtr SetArg(int index, TExpressionPtr arg) override;

 private:
  std::vector<TExpressionPtr> FList;
};

// True for the types a numeric argument may have.
inline bool IsNumericType(TExpDataType type) {
  return type == edtInteger || type == edtReal || type == edtDateTime || type == edtUndetermined;
}

}  // namespace expr
