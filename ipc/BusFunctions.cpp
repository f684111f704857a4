/*
 * Implements the three bus functions of the expression engine and registers them under their
 * names. Each Calc reads its arguments as integers or strings, acts on GlobalNotifier (sending, or
 * changing the answer list through AnswersOf) and stores a boolean result. A std::exception raised
 * there becomes false, or is ignored by IPC_DelAnswer. IPC_Send keeps its fourth argument outside
 * the usual argument slots.
 */
#include "ipc/BusFunctions.h"

#include <array>
#include <exception>
#include <string>

#include "exp/OrvExp.h"
#include "ipc/Notifier.h"
#include "ipc/NotifyAnswers.h"

namespace ipc {

EXP_CLASS_DEFINE(TIPCNotify, expr::TFunction)
EXP_CLASS_DEFINE(TIPCAddAnswer, expr::TFunction)
EXP_CLASS_DEFINE(TIPCDelAnswer, TIPCAddAnswer)

namespace {

// An absent optional argument reads as the empty string.
std::string TextOf(const expr::TExpression* arg) {
  return arg ? arg->AsString() : std::string();
}

}  // namespace

expr::TExpression* TIPCNotify::GetArg(int index) const {
  // Index 3 lives in FObjectArg; every other index goes to TFunction's slots.
  return index == 3 ? FObjectArg.get() : TFunction::GetArg(index);
}

expr::TExpressionPtr TIPCNotify::SetArg(int index, expr::TExpressionPtr arg) {
  if (index != 3)
    return TFunction::SetArg(index, std::move(arg));
  // The swap returns the argument previously held at index 3, or null.
  std::swap(FObjectArg, arg);
  return arg;
}

bool TIPCNotify::CheckType() {
  SetDataType(expr::edtBoolean);
  return true;
}

void TIPCNotify::Calc() {
  try {
    std::int32_t code = GetArg(0)->AsInteger();
    std::string text = TextOf(GetArg(1));
    std::string receiver = TextOf(GetArg(2));
    const base::TObject* object = nullptr;
    const expr::TExpression* reference = GetArg(3);
    // An object is attached only for an integer fourth argument and only when the installed
    // answers are a TAnswerList; otherwise null is sent.
    if (reference && reference->DataType() == expr::edtInteger) {
      if (auto* answers = dynamic_cast<TAnswerList*>(GlobalNotifier().Answers()))
        object = answers->ObjectOf(reference->AsInteger());
    }
    // SendNotify takes the receiver before the text, the reverse of the argument order.
    SendNotify(code, receiver, text, object);
    SetAsBoolean(true);
  } catch (const std::exception&) {
    SetAsBoolean(false);
  }
}

bool TIPCAddAnswer::CheckType() {
  SetDataType(expr::edtBoolean);
  return true;
}

void TIPCAddAnswer::Calc() {
  try {
    AnswersOf(GlobalNotifier()).AddAnswer(GetArg(0)->AsString(), GetArg(1)->AsString());
    SetAsBoolean(true);
  } catch (const std::exception&) {
    SetAsBoolean(false);
  }
}

void TIPCDelAnswer::Calc() {
  try {
    AnswersOf(GlobalNotifier()).DeleteAnswer(GetArg(0)->AsString());
  } catch (const std::exception&) {
    // Deleting reports success whatever happened.
  }
  // Set after the try so the result is true even when deletion threw.
  SetAsBoolean(true);
}

void RegisterBusFunctions() {
  // Names and classes pair up by position.
  static const std::array<std::string, 3> names = {"IPC_Send", "IPC_AddAnswer", "IPC_DelAnswer"};
  static const std::array<expr::TExpressionClass, 3> classes = {
      &TIPCNotify::StaticClass(), &TIPCAddAnswer::StaticClass(), &TIPCDelAnswer::StaticClass()};
  expr::RegisterFunctions(expr::ExpTranslator()->Functions(), names, classes);
}

}  // namespace ipc
