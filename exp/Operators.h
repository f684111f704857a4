// The node classes of the language's operators. The translator joins two operands with
// one of these: the left operand is argument 0, the right one argument 1.
#pragma once

#include <memory>

#include "exp/ArithmeticRegion.h"
#include "exp/Expression.h"
#include "exp/RealArithmetic.h"

namespace expr {

// The operators + - * / ^ evaluate through the region of their tree (ArithmeticRegion.h),
// built on first evaluation; only they have one. The object model does not see this base:
// it adds nothing persistent, so their class information names their parents as before.
class TArithmeticOperator : public TExpression {
 private:
  friend class TArithmeticRegion;
  std::unique_ptr<TArithmeticRegion> FRegion;
};

// "+": numbers add, texts join, a date-time moves by a number of days.
class TExp_Add final : public TArithmeticOperator {
  EXP_CLASS(TExp_Add)
 public:
  void Evaluate(std::int32_t stamp) override;
  bool CheckType() override;
  void Calc() override;
};

// Arithmetic on numeric operands; the result takes the right operand's type when the
// left one is an integer of a different type, otherwise the left one's.
class TExp_MathCalc : public TArithmeticOperator {
  EXP_CLASS(TExp_MathCalc)
 public:
  bool AddArg(int index, TExpressionPtr& arg) override;
  bool CheckType() override;
};

class TExp_Power final : public TExp_MathCalc {
  EXP_CLASS(TExp_Power)
 public:
  void Evaluate(std::int32_t stamp) override;
  void Calc() override;

  // PowerOf(x, y), telling a whole exponent only when it differs from the last one.
  long double RealPower(long double x, long double y) {
    if (y != FExponent) {
      FExponent = y;
      FExponentIsWhole = SmallWholeExponent(y, FWholeExponent);
    }
    return FExponentIsWhole ? WholePower(x, FWholeExponent) : PowerOf(x, y);
  }

 private:
  // What the last exponent was found to be; exponents rarely change between evaluations,
  // and telling a whole number costs more than the power itself.
  long double FExponent = 0.5L;
  int FWholeExponent = 0;
  bool FExponentIsWhole = false;
};

class TExp_Mul final : public TExp_MathCalc {
  EXP_CLASS(TExp_Mul)
 public:
  void Evaluate(std::int32_t stamp) override;
  void Calc() override;
};

class TExp_Div final : public TExp_MathCalc {
  EXP_CLASS(TExp_Div)
 public:
  void Evaluate(std::int32_t stamp) override;
  void Calc() override;
};

class TExp_Sub final : public TExp_MathCalc {
  EXP_CLASS(TExp_Sub)
 public:
  void Evaluate(std::int32_t stamp) override;
  void Calc() override;
};

// Comparisons and other tests: always boolean.
class TExp_Boolean : public TExpression {
  EXP_CLASS(TExp_Boolean)
 public:
  bool CheckType() override;

 protected:
  // Stores test(left, right), negated when asked: "<>", "<" and "<=" are the negations of
  // "=", ">=" and ">".
  void StoreTest(bool (*test)(const TExpression&, const TExpression&), bool negate);
};

class TExp_Equ : public TExp_Boolean {
  EXP_CLASS(TExp_Equ)
 public:
  void Calc() override;
};

class TExp_NotEqu : public TExp_Equ {
  EXP_CLASS(TExp_NotEqu)
 public:
  void Calc() override;
};

class TExp_Great : public TExp_Boolean {
  EXP_CLASS(TExp_Great)
 public:
  void Calc() override;
};

class TExp_GorE : public TExp_Boolean {
  EXP_CLASS(TExp_GorE)
 public:
  void Calc() override;
};

class TExp_Less : public TExp_GorE {
  EXP_CLASS(TExp_Less)
 public:
  void Calc() override;
};

class TExp_LorE : public TExp_Great {
  EXP_CLASS(TExp_LorE)
 public:
  void Calc() override;
};

// "$": the left text occurs in the right text.
class TExp_In : public TExp_Boolean {
  EXP_CLASS(TExp_In)
 public:
  void Calc() override;
};

// Bitwise on AsInteger, which on booleans is the logical operation; both operands are
// always evaluated.
class TExp_And : public TExpression {
  EXP_CLASS(TExp_And)
 public:
  void Calc() override;
};

class TExp_Or : public TExpression {
  EXP_CLASS(TExp_Or)
 public:
  void Calc() override;
};

}  // namespace expr
