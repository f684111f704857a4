/*
 * Evaluates the binary operator nodes. Each CheckType fixes the node's data type from argument
 * slots 0 and 1, and each Calc reads those slots through the As* conversions and stores a result
 * of that type, so Calc relies on CheckType having run. Integer and char arithmetic is done in
 * unsigned 32-bit values, so overflow wraps. The comparisons share two free tests that dispatch on
 * the left operand's type, and the opposite operators negate them. When an operand slot is empty,
 * Calc stores nothing and the node keeps its previous value.
 */
#include "exp/Operators.h"

#include <cmath>
#include <cstdint>
#include <functional>

#include "exp/FunctionBases.h"

namespace expr {

// The second argument is the parent recorded in the class information. TExp_Add is recorded under
// TExpression, and TExp_NotEqu, TExp_Less and TExp_LorE are recorded under the classes they
// negate.
EXP_CLASS_DEFINE(TExp_Add, TExpression)
EXP_CLASS_DEFINE(TExp_MathCalc, TExpression)
EXP_CLASS_DEFINE(TExp_Power, TExp_MathCalc)
EXP_CLASS_DEFINE(TExp_Mul, TExp_MathCalc)
EXP_CLASS_DEFINE(TExp_Div, TExp_MathCalc)
EXP_CLASS_DEFINE(TExp_Sub, TExp_MathCalc)
EXP_CLASS_DEFINE(TExp_Boolean, TExpression)
EXP_CLASS_DEFINE(TExp_Equ, TExp_Boolean)
EXP_CLASS_DEFINE(TExp_NotEqu, TExp_Equ)
EXP_CLASS_DEFINE(TExp_Great, TExp_Boolean)
EXP_CLASS_DEFINE(TExp_GorE, TExp_Boolean)
EXP_CLASS_DEFINE(TExp_Less, TExp_GorE)
EXP_CLASS_DEFINE(TExp_LorE, TExp_Great)
EXP_CLASS_DEFINE(TExp_In, TExp_Boolean)
EXP_CLASS_DEFINE(TExp_And, TExpression)
EXP_CLASS_DEFINE(TExp_Or, TExpression)

namespace {

// Integer arithmetic wraps around as the 32-bit machine arithmetic does.
std::int32_t Wrap(std::uint32_t value) {
  // Since C++20 this conversion is modular: 0x80000000 becomes INT32_MIN, so 2147483647 + 1 gives
  // -2147483648.
  return static_cast<std::int32_t>(value);
}
std::uint32_t Bits(std::int32_t value) {
  return static_cast<std::uint32_t>(value);
}
char LowByte(std::int32_t value) {
  // Keeps the low 8 bits: 300 gives 44.
  return static_cast<char>(value & 0xFF);
}

bool IsTextLike(TExpDataType type) {
  return type == edtChar || type == edtString || type == edtDateTime;
}

bool OperandsEqual(const TExpression& left, const TExpression& right) {
  switch (left.DataType()) {
    case edtInteger:
    case edtChar:
      return left.AsInteger() == right.AsInteger();
    case edtReal:
    case edtDateTime:
      // Reals count as equal within kEqualTolerance, so a = b and b = c do not imply a = c.
      return std::fabs(left.AsReal() - right.AsReal()) <= kEqualTolerance;
    default:
      // Booleans and every other type are compared as their text.
      return left.AsString() == right.AsString();
  }
}

// Whether compare (std::greater or std::greater_equal) holds between the operands, read
// as the left operand's type.
template <class Compare>
bool OperandsInOrder(const TExpression& left, const TExpression& right) {
  Compare compare;
  switch (left.DataType()) {
    case edtInteger:
    case edtChar:
      return compare(left.AsInteger(), right.AsInteger());
    case edtReal:
    case edtDateTime:
      return compare(left.AsReal(), right.AsReal());
    default:
      // Texts are ordered by std::string::compare, which compares character by character.
      return compare(left.AsString().compare(right.AsString()), 0);
  }
}

// These are plain function pointers to the instantiations, matching the parameter of StoreTest.
constexpr auto OperandGreater = OperandsInOrder<std::greater<>>;
constexpr auto OperandGreaterOrEqual = OperandsInOrder<std::greater_equal<>>;

}  // namespace

long double PowerOf(long double x, long double y) {
  // Small whole exponents multiply exactly, which is also far quicker than e^(y·ln|x|).
  if (int n; SmallWholeExponent(y, n))
    return WholePower(x, n);
  // Zero raised to a non-positive exponent that SmallWholeExponent did not take gives
  // kHugeMagnitude.
  if (x == 0)
    return y > 0 ? 0.0L : kHugeMagnitude;
  long double exponent = y * std::log(std::fabs(x));
  // Comparing the exponent with log(kHugeMagnitude) before calling exp keeps exp from overflowing
  // and clamps the result at kHugeMagnitude.
  long double magnitude =
      exponent >= std::log(kHugeMagnitude) ? kHugeMagnitude : std::exp(exponent);
  // The result is negated whenever y/2 has a fractional part: y = 3 gives 1.5, so the result is
  // negative, and y = 4 gives 2, so it stays positive.
  if (x < 0 && std::fmod(y / 2, 1.0L) != 0)
    magnitude = -magnitude;
  return magnitude;
}

// ---------------------------------------------------------------- +

bool TExp_Add::CheckType() {
  TExpression* left = SlotArg(0);
  TExpression* right = SlotArg(1);
  if (!left || !right)
    return false;
  TExpDataType l = left->DataType(), r = right->DataType();
  // Char + String gives String, Integer + Real gives Real, Integer + DateTime gives DateTime, and
  // String + Integer keeps String from the left operand.
  if (IsTextLike(l) && IsTextLike(r))
    SetDataType(edtString);
  else if ((l == edtInteger || l == edtReal || l == edtChar) &&
           (r == edtReal || r == edtString || r == edtDateTime))
    SetDataType(r);
  else
    SetDataType(l);
  return true;
}

void TExp_Add::Calc() {
  TExpression* left = SlotArg(0);
  TExpression* right = SlotArg(1);
  if (!left || !right)
    return;
  switch (DataType()) {
    case edtInteger:
      StoreInteger(Wrap(Bits(left->AsInteger()) + Bits(right->AsInteger())));
      break;
    case edtReal:
      StoreReal(left->AsReal() + right->AsReal());
      break;
    case edtBoolean:
      StoreBoolean(left->AsBoolean() || right->AsBoolean());
      break;
    case edtChar:
      StoreChar(LowByte(Wrap(Bits(left->AsInteger()) + Bits(right->AsInteger()))));
      break;
    case edtString:
      StoreString(left->AsString() + right->AsString());
      break;
    case edtDateTime:
      // The date-time moves by the right operand read as a real number of days.
      StoreReal(static_cast<double>(left->AsDateTime() + right->AsReal()));
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- arithmetic

bool TExp_MathCalc::AddArg(int index, TExpressionPtr& arg) {
  // Returning false refuses the argument when the tree is built, so arithmetic never sees a text
  // operand.
  if (!arg || !IsNumericType(arg->DataType()))
    return false;
  return TExpression::AddArg(index, arg);
}

bool TExp_MathCalc::CheckType() {
  TExpression* left = SlotArg(0);
  TExpression* right = SlotArg(1);
  if (!left || !right)
    return false;
  TExpDataType l = left->DataType(), r = right->DataType();
  // Integer with Real gives Real, Integer with Char gives Char, and Char with Integer stays Char.
  SetDataType(l != r && l == edtInteger ? r : l);
  return true;
}

void TExp_Power::Calc() {
  TExpression* left = SlotArg(0);
  TExpression* right = SlotArg(1);
  if (!left || !right)
    return;
  long double result = RealPower(left->AsReal(), right->AsReal());
  // An integer result out of the 32-bit range would be wrong as an integer, so the node
  // becomes a real node instead.
  if (DataType() == edtInteger && !(result >= INT32_MIN && result <= INT32_MAX))
    SetDataType(edtReal);
  if (DataType() == edtReal)
    StoreReal(result);
  else
    SetAsReal(result);
}

void TExp_Mul::Calc() {
  TExpression* left = SlotArg(0);
  TExpression* right = SlotArg(1);
  if (!left || !right)
    return;
  switch (DataType()) {
    case edtInteger:
      // 65536 * 65536 wraps to 0.
      StoreInteger(Wrap(Bits(left->AsInteger()) * Bits(right->AsInteger())));
      break;
    case edtReal:
      StoreReal(left->AsReal() * right->AsReal());
      break;
    case edtBoolean:
      StoreBoolean(left->AsBoolean() && right->AsBoolean());
      break;
    case edtChar:
      StoreChar(LowByte(Wrap(Bits(left->AsInteger()) * Bits(right->AsInteger()))));
      break;
    default:
      break;
  }
}

void TExp_Div::Calc() {
  TExpression* left = SlotArg(0);
  TExpression* right = SlotArg(1);
  if (!left || !right)
    return;
  switch (DataType()) {
    case edtInteger: {
      std::int32_t dividend = left->AsInteger(), divisor = right->AsInteger();
      // A zero divisor gives 0 instead of an error. Any other divisor truncates toward zero, so -7
      // / 2 gives -3.
      if (divisor == 0)
        StoreInteger(0);
      else if (divisor == -1)
        StoreInteger(Wrap(0u - Bits(dividend)));  // INT32_MIN / -1 wraps instead of trapping
      else
        StoreInteger(dividend / divisor);
      break;
    }
    case edtReal:
      StoreReal(RealQuotient(left->AsReal(), right->AsReal()));
      break;
    default:
      break;
  }
}

void TExp_Sub::Calc() {
  TExpression* left = SlotArg(0);
  TExpression* right = SlotArg(1);
  if (!left || !right)
    return;
  switch (DataType()) {
    case edtInteger:
      StoreInteger(Wrap(Bits(left->AsInteger()) - Bits(right->AsInteger())));
      break;
    case edtReal:
      StoreReal(left->AsReal() - right->AsReal());
      break;
    case edtBoolean:
      // Boolean subtraction is exclusive or.
      StoreBoolean(left->AsBoolean() != right->AsBoolean());
      break;
    case edtChar:
      StoreChar(LowByte(Wrap(Bits(left->AsInteger()) - Bits(right->AsInteger()))));
      break;
    case edtDateTime:
      StoreReal(static_cast<double>(left->AsDateTime() - right->AsReal()));
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- comparisons

bool TExp_Boolean::CheckType() {
  SetDataType(edtBoolean);
  return true;
}

void TExp_Boolean::StoreTest(bool (*test)(const TExpression&, const TExpression&), bool negate) {
  // The negation flips the test's result: LorE is "not greater", and Less is "not greater or
  // equal".
  if (SlotArg(0) && SlotArg(1))
    StoreBoolean(test(*SlotArg(0), *SlotArg(1)) != negate);
}

void TExp_Equ::Calc() {
  StoreTest(OperandsEqual, false);
}

void TExp_NotEqu::Calc() {
  StoreTest(OperandsEqual, true);
}

void TExp_Great::Calc() {
  StoreTest(OperandGreater, false);
}

void TExp_LorE::Calc() {
  StoreTest(OperandGreater, true);
}

void TExp_GorE::Calc() {
  StoreTest(OperandGreaterOrEqual, false);
}

void TExp_Less::Calc() {
  StoreTest(OperandGreaterOrEqual, true);
}

void TExp_In::Calc() {
  if (!SlotArg(0) || !SlotArg(1))
    return;
  // The left operand is searched for in the right one: "ab" $ "cab" is true.
  std::string needle = SlotArg(0)->AsString();
  // As the run-time library's Pos: an empty text is found nowhere.
  StoreBoolean(!needle.empty() && SlotArg(1)->AsString().find(needle) != std::string::npos);
}

// ---------------------------------------------------------------- logic

void TExp_And::Calc() {
  // Bitwise on the integer values: 6 & 3 gives 2. Both operands must be present, and neither is
  // skipped early.
  if (SlotArg(0) && SlotArg(1))
    SetAsInteger(SlotArg(0)->AsInteger() & SlotArg(1)->AsInteger());
}

void TExp_Or::Calc() {
  if (SlotArg(0) && SlotArg(1))
    SetAsInteger(SlotArg(0)->AsInteger() | SlotArg(1)->AsInteger());
}

}  // namespace expr
