// Built-in numeric functions: signs and parts of numbers, mathematical functions,
// rounding, checked division, remainders, bit and parity tests, counters, random numbers,
// and the smaller and larger of two values.
#pragma once

#include "exp/FunctionBases.h"

namespace expr {

class TExp_Abs : public TN1Function {
  EXP_CLASS(TExp_Abs)
 public:
  void Calc() override;
};

class TExp_Sin : public TMathFunction {
  EXP_CLASS(TExp_Sin)
 public:
  void Calc() override;
};

class TExp_Cos : public TMathFunction {
  EXP_CLASS(TExp_Cos)
 public:
  void Calc() override;
};

class TExp_ArcTan : public TMathFunction {
  EXP_CLASS(TExp_ArcTan)
 public:
  void Calc() override;
};

class TExp_Ln : public TMathFunction {
  EXP_CLASS(TExp_Ln)
 public:
  void Calc() override;
};

class TExp_Sqr : public TMathFunction {
  EXP_CLASS(TExp_Sqr)
 public:
  void Calc() override;
};

class TExp_Sqrt : public TMathFunction {
  EXP_CLASS(TExp_Sqrt)
 public:
  void Calc() override;
};

class TExp_Pi : public TMathFunction {
  EXP_CLASS(TExp_Pi)
 public:
  int MinArgs() const override { return 0; }
  void Calc() override;
};

class TExp_Frac : public TMathFunction {
  EXP_CLASS(TExp_Frac)
 public:
  void Calc() override;
};

class TExp_Int : public TMathFunction {
  EXP_CLASS(TExp_Int)
 public:
  void Calc() override;
};

class TExp_Neg : public TN1Function {
  EXP_CLASS(TExp_Neg)
 public:
  void Calc() override;
};

// The node's own previous value plus one; the argument only gives the type.
class TExp_Order : public TN1Function {
  EXP_CLASS(TExp_Order)
 public:
  void Calc() override;
};

// A random integer from 0 to P1 - 1.
class TExp_Random : public TN1Function {
  EXP_CLASS(TExp_Random)
 public:
  void Calc() override;
};

// Nearest integer, halves to even; 2147483647 when it does not fit.
class TExp_Round : public TN1Function {
  EXP_CLASS(TExp_Round)
 public:
  bool CheckType() override;
  void Calc() override;
};

class TExp_Trunc : public TExp_Round {
  EXP_CLASS(TExp_Trunc)
 public:
  void Calc() override;
};

// "fDiv": P1 / P2, or P3 (else 0) where the quotient would not exist.
class TExp_RealDiv : public TP2Function {
  EXP_CLASS(TExp_RealDiv)
 public:
  int ExtraArgs() const override { return 1; }
  void Calc() override;

 protected:
  // P3 as the result of a failed division, 0 without P3.
  TExpression* Fallback() const { return GetArg(2); }
};

// "iDiv": integer division truncated toward zero, or P3 (else 0) for a divisor 0.
class TExp_IntDiv : public TExp_RealDiv {
  EXP_CLASS(TExp_IntDiv)
 public:
  bool CheckType() override;
  void Calc() override;
};

class TExp_Mod : public TP2Function {
  EXP_CLASS(TExp_Mod)
 public:
  void Calc() override;
};

// P1 rounded to P2 decimal places, halves to even.
class TExp_rRound : public TP2Function {
  EXP_CLASS(TExp_rRound)
 public:
  void Calc() override;
};

// Boolean negation, or the bitwise complement of other values.
class TExp_Not : public TFunction {
  EXP_CLASS(TExp_Not)
 public:
  void Calc() override;
};

class TExp_Odd : public TFunction {
  EXP_CLASS(TExp_Odd)
 public:
  bool CheckType() override;
  void Calc() override;
};

class TExp_Min : public TP2Function {
  EXP_CLASS(TExp_Min)
 public:
  void Calc() override;
};

class TExp_Max : public TP2Function {
  EXP_CLASS(TExp_Max)
 public:
  void Calc() override;
};

}  // namespace expr
