// The expression functions of the bus: "IPC_Send", "IPC_AddAnswer" and "IPC_DelAnswer".
// They act on the process's notifier and yield a boolean; an error raised inside makes
// the first two false and never leaves the function.
#pragma once

#include "exp/FunctionBases.h"

namespace ipc {

// IPC_Send(code, [text], [receiver], [object]): SendNotify(code, receiver, text, object).
// The object is used only when the fourth argument is an integer that refers to the
// object of the packet being answered ("IPC_OBJ").
class TIPCNotify : public expr::TFunction {
  EXP_CLASS(TIPCNotify)
 public:
  TIPCNotify() { SetArgsInSlots(false); }
  int ExtraArgs() const override { return 3; }
  bool CheckType() override;
  void Calc() override;
  // Arguments 0..2 in the slots, the object argument beside them.
  expr::TExpression* GetArg(int index) const override;
  expr::TExpressionPtr SetArg(int index, expr::TExpressionPtr arg) override;

 private:
  expr::TExpressionPtr FObjectArg;
};

// IPC_AddAnswer(name, expression text).
class TIPCAddAnswer : public expr::TFunction {
  EXP_CLASS(TIPCAddAnswer)
 public:
  int MinArgs() const override { return 2; }
  bool CheckType() override;
  void Calc() override;
};

// IPC_DelAnswer(name): true also for an unknown name.
class TIPCDelAnswer : public TIPCAddAnswer {
  EXP_CLASS(TIPCDelAnswer)
 public:
  int MinArgs() const override { return 1; }
  void Calc() override;
};

// Registers the three functions with the engine's translator; ipc::StartUnits runs it
// after starting the engine.
void RegisterBusFunctions();

}  // namespace ipc
