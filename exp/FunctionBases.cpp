/*
 * Defines the shared function bases: the argument count as MinArgs plus ExtraArgs, the numeric
 * check on added arguments, and the result types each family's CheckType fixes. TExp_Zero keeps
 * its arguments in a growable vector that GetArg and SetArg index directly.
 */
#include "exp/FunctionBases.h"

namespace expr {

EXP_CLASS_DEFINE(TFunction, TExpression)
EXP_CLASS_DEFINE(TP2Function, TFunction)
EXP_CLASS_DEFINE(TI0Function, TFunction)
EXP_CLASS_DEFINE(TN1Function, TFunction)
EXP_CLASS_DEFINE(TMathFunction, TN1Function)
EXP_CLASS_DEFINE(TStrFunction, TFunction)
EXP_CLASS_DEFINE(TExp_Zero, TI0Function)

int TotalArgs(const TFunction& function) {
  // The sum is taken in long long because ExtraArgs may be INT32_MAX, as in TExp_Zero; any larger
  // total is capped at INT32_MAX.
  long long total = static_cast<long long>(function.MinArgs()) + function.ExtraArgs();
  return total > INT32_MAX ? INT32_MAX : static_cast<int>(total);
}

int TFunction::ArgCount() const {
  return TotalArgs(*this);
}

bool TI0Function::CheckType() {
  SetDataType(edtInteger);
  return true;
}

bool TN1Function::AddArg(int index, TExpressionPtr& arg) {
  // A null argument or one of a non-numeric type, such as a string, is refused before the base
  // adds it.
  if (!arg || !IsNumericType(arg->DataType()))
    return false;
  return TFunction::AddArg(index, arg);
}

bool TMathFunction::CheckType() {
  // The base check runs first; the result type is then forced to real whatever it chose.
  TExpression::CheckType();
  SetDataType(edtReal);
  return true;
}

bool TStrFunction::CheckType() {
  TExpression::CheckType();
  SetDataType(edtString);
  return true;
}

TExpression* TExp_Zero::GetArg(int index) const {
  return index >= 0 && index < static_cast<int>(FList.size()) ? FList[index].get() : nullptr;
}

TExpressionPtr TExp_Zero::SetArg(int index, TExpressionPtr arg) {
  // A negative index is refused by handing the argument back.
  if (index < 0)
    return arg;
  if (index < static_cast<int>(FList.size())) {
    std::swap(FList[index], arg);
    return arg;
  }
  FList.push_back(std::move(arg));
  return nullptr;
}

}  // namespace expr
