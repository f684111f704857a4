/*
 * Numeric built-ins, each a Calc that reads its arguments and stores the result in the node's
 * type. Floating-point faults become exceptions through Checked and InvalidOp. 32-bit integer
 * results pass through Wrap, so they wrap instead of overflowing. Division uses the optional
 * Fallback() argument when the divisor is unusable. Min and Max compare and store in the node's
 * own type through CompareAs and StoreAs.
 */
#include "exp/FuncNumeric.h"

#include <cmath>
#include <random>

#include "base/Exceptions.h"
#include "base/Numbers.h"

namespace expr {

EXP_CLASS_DEFINE(TExp_Abs, TN1Function)
EXP_CLASS_DEFINE(TExp_Sin, TMathFunction)
EXP_CLASS_DEFINE(TExp_Cos, TMathFunction)
EXP_CLASS_DEFINE(TExp_ArcTan, TMathFunction)
EXP_CLASS_DEFINE(TExp_Ln, TMathFunction)
EXP_CLASS_DEFINE(TExp_Sqr, TMathFunction)
EXP_CLASS_DEFINE(TExp_Sqrt, TMathFunction)
EXP_CLASS_DEFINE(TExp_Pi, TMathFunction)
EXP_CLASS_DEFINE(TExp_Frac, TMathFunction)
EXP_CLASS_DEFINE(TExp_Int, TMathFunction)
EXP_CLASS_DEFINE(TExp_Neg, TN1Function)
EXP_CLASS_DEFINE(TExp_Order, TN1Function)
EXP_CLASS_DEFINE(TExp_Random, TN1Function)
EXP_CLASS_DEFINE(TExp_Round, TN1Function)
EXP_CLASS_DEFINE(TExp_Trunc, TExp_Round)
EXP_CLASS_DEFINE(TExp_RealDiv, TP2Function)
EXP_CLASS_DEFINE(TExp_IntDiv, TExp_RealDiv)
EXP_CLASS_DEFINE(TExp_Mod, TP2Function)
EXP_CLASS_DEFINE(TExp_rRound, TP2Function)
EXP_CLASS_DEFINE(TExp_Not, TFunction)
EXP_CLASS_DEFINE(TExp_Odd, TFunction)
EXP_CLASS_DEFINE(TExp_Min, TP2Function)
EXP_CLASS_DEFINE(TExp_Max, TP2Function)

namespace {

[[noreturn]] void InvalidOp() {
  throw base::EInvalidOp("Invalid floating point operation");
}

// The run-time library raises where the floating-point unit would trap: an invalid
// operation for a result that is no number, an overflow for an infinite one.
long double Checked(long double value) {
  if (std::isnan(value))
    InvalidOp();
  if (std::isinf(value))
    throw base::EOverflow("Floating point overflow");
  return value;
}

// 32-bit integer arithmetic wraps as the machine's does.
std::int32_t Wrap(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// 2 to the power 63, the bound that Trunc checks before converting to 64 bits.
constexpr long double kTwo63 = 9223372036854775808.0L;

// -1 when a < b, 0 when equal, 1 when a > b, compared by the node's type.
int CompareAs(TExpDataType type, const TExpression& a, const TExpression& b) {
  switch (type) {
    case edtInteger:
    case edtChar: {
      std::int32_t x = a.AsInteger(), y = b.AsInteger();
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case edtReal:
    case edtDateTime: {
      long double x = a.AsReal(), y = b.AsReal();
      return x < y ? -1 : x > y ? 1 : 0;
    }
    // Booleans, strings and any other type compare as text, byte by byte.
    default: {
      int c = a.AsString().compare(b.AsString());
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
  }
}

// Stores source's value converted to the node's own type.
void StoreAs(TExpression& node, const TExpression& source) {
  switch (node.DataType()) {
    case edtInteger:
    case edtChar:
      node.SetAsInteger(source.AsInteger());
      break;
    case edtReal:
    case edtDateTime:
      node.SetAsReal(source.AsReal());
      break;
    default:
      node.SetAsString(source.AsString());
      break;
  }
}

}  // namespace

void TExp_Abs::Calc() {
  TExpression* arg = GetArg(0);
  // llabs works on 64 bits so the smallest integer does not overflow; Wrap then turns it back into
  // itself: -2147483648 gives -2147483648.
  if (DataType() == edtInteger)
    SetAsInteger(Wrap(std::llabs(static_cast<std::int64_t>(arg->AsInteger()))));
  else
    SetAsReal(std::fabs(arg->AsReal()));
}

void TExp_Sin::Calc() {
  SetAsReal(Checked(std::sin(GetArg(0)->AsReal())));
}

void TExp_Cos::Calc() {
  SetAsReal(Checked(std::cos(GetArg(0)->AsReal())));
}

void TExp_ArcTan::Calc() {
  SetAsReal(Checked(std::atan(GetArg(0)->AsReal())));
}

void TExp_Ln::Calc() {
  long double x = GetArg(0)->AsReal();
  // Zero raises a division by zero and a negative number an invalid operation, before log is ever
  // called.
  if (x == 0)
    throw base::EZeroDivide("Floating point division by zero");
  if (x < 0)
    InvalidOp();
  SetAsReal(Checked(std::log(x)));
}

void TExp_Sqr::Calc() {
  long double x = GetArg(0)->AsReal();
  SetAsReal(Checked(x * x));
}

void TExp_Sqrt::Calc() {
  long double x = GetArg(0)->AsReal();
  if (x < 0)
    InvalidOp();
  SetAsReal(Checked(std::sqrt(x)));
}

void TExp_Pi::Calc() {
  SetAsReal(3.1415926535897932385L);
}

void TExp_Frac::Calc() {
  // Checked runs before trunc, so infinity or NaN raise an error instead of giving NaN.
  long double x = Checked(GetArg(0)->AsReal());
  SetAsReal(x - std::trunc(x));
}

void TExp_Int::Calc() {
  SetAsReal(std::trunc(Checked(GetArg(0)->AsReal())));
}

void TExp_Neg::Calc() {
  TExpression* arg = GetArg(0);
  if (DataType() == edtInteger)
    SetAsInteger(Wrap(-static_cast<std::int64_t>(arg->AsInteger())));
  else
    SetAsReal(-arg->AsReal());
}

void TExp_Order::Calc() {
  if (DataType() == edtInteger)
    SetAsInteger(Wrap(static_cast<std::int64_t>(AsInteger()) + 1));
  else
    SetAsReal(AsReal() + 1);
}

void TExp_Random::Calc() {
  // Seeded once per process and shared by every Random node.
  static std::mt19937 generator{std::random_device{}()};
  std::int32_t n = GetArg(0)->AsInteger();
  // n of 0 or less gives 0; otherwise the result is uniform in 0 to n-1.
  if (n <= 0) {
    SetAsInteger(0);
    return;
  }
  SetAsInteger(std::uniform_int_distribution<std::int32_t>(0, n - 1)(generator));
}

bool TExp_Round::CheckType() {
  SetDataType(edtInteger);
  return true;
}

void TExp_Round::Calc() {
  // nearbyint follows the current rounding mode, by default half to even: 2.5 gives 2, 3.5 gives
  // 4. Any value outside the 32-bit range, and NaN, gives INT32_MAX.
  long double rounded = std::nearbyint(GetArg(0)->AsReal());
  bool fits = rounded >= INT32_MIN && rounded <= INT32_MAX;
  SetAsInteger(fits ? static_cast<std::int32_t>(rounded) : INT32_MAX);
}

void TExp_Trunc::Calc() {
  long double x = GetArg(0)->AsReal();
  // The negated test raises for NaN as well. A value in range truncates toward zero and wraps: 3e9
  // gives -1294967296.
  if (!(std::fabs(x) < kTwo63))
    InvalidOp();
  SetAsInteger(Wrap(static_cast<std::int64_t>(x)));
}

void TExp_RealDiv::Calc() {
  long double x = GetArg(0)->AsReal();
  long double y = GetArg(1)->AsReal();
  long double ay = std::fabs(y);
  // Falls back when the divisor is at most 1e-19, when a divisor below 1 would push the quotient
  // past the extended range, or when either side is NaN. 5 / 0 gives the fallback value, or 0
  // without one.
  if (ay <= 1e-19L || (ay < 1 && ay * 1.1e4932L <= std::fabs(x)) || std::isnan(x) ||
      std::isnan(y)) {
    SetAsReal(Fallback() ? Fallback()->AsReal() : 0);
    return;
  }
  SetAsReal(x / y);
}

bool TExp_IntDiv::CheckType() {
  SetDataType(edtInteger);
  return true;
}

void TExp_IntDiv::Calc() {
  std::int64_t a = GetArg(0)->AsInteger();
  std::int64_t b = GetArg(1)->AsInteger();
  if (b == 0) {
    SetAsInteger(Fallback() ? Fallback()->AsInteger() : 0);
    return;
  }
  // The one quotient beyond 32 bits (the smallest integer by -1) wraps.
  SetAsInteger(Wrap(a / b));
}

void TExp_Mod::Calc() {
  TExpression* first = GetArg(0);
  std::int64_t a = first->AsInteger();
  std::int64_t b = GetArg(1)->AsInteger();
  // A zero divisor returns the first argument unchanged: 7 mod 0 gives 7. Otherwise the sign
  // follows the dividend: -7 mod 3 gives -1.
  if (b == 0)
    AssignValue(*first);
  else
    SetAsInteger(Wrap(a % b));
}

void TExp_rRound::Calc() {
  SetAsReal(base::RoundToDigits(GetArg(0)->AsReal(), GetArg(1)->AsInteger()));
}

void TExp_Not::Calc() {
  TExpression* arg = GetArg(0);
  // Logical for booleans, bitwise otherwise: not 5 gives -6.
  if (DataType() == edtBoolean)
    SetAsBoolean(!arg->AsBoolean());
  else
    SetAsInteger(~arg->AsInteger());
}

bool TExp_Odd::CheckType() {
  SetDataType(edtBoolean);
  return true;
}

void TExp_Odd::Calc() {
  // The low bit also works for negatives: -3 is odd.
  SetAsBoolean((GetArg(0)->AsInteger() & 1) != 0);
}

void TExp_Min::Calc() {
  // Booleans and undetermined types leave the stored value unchanged.
  if (DataType() == edtBoolean || DataType() == edtUndetermined)
    return;
  TExpression* a = GetArg(0);
  TExpression* b = GetArg(1);
  // A tie takes b; StoreAs then converts the winner to the node's type.
  StoreAs(*this, CompareAs(DataType(), *a, *b) < 0 ? *a : *b);
}

void TExp_Max::Calc() {
  if (DataType() == edtBoolean || DataType() == edtUndetermined)
    return;
  TExpression* a = GetArg(0);
  TExpression* b = GetArg(1);
  // Same as Min with the comparison reversed; a tie again takes b.
  StoreAs(*this, CompareAs(DataType(), *a, *b) > 0 ? *a : *b);
}

}  // namespace expr
