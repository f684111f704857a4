/*
 * Keeps a notifier's named answer expressions and runs them for each received packet. Run first
 * calls SetIPCVariables, which swaps in the packet's object under a new reference and publishes
 * the packet's fields as IPC_ variables. It then evaluates a copy of the list, so answers added or
 * deleted during the run do not disturb the loop. AnswersOf creates the list on the notifier when
 * it has none.
 */
#include "ipc/NotifyAnswers.h"

#include "exp/Translator.h"
#include "exp/Variables.h"
#include "platform/AsciiCase.h"

namespace ipc {
namespace {

// References handed out for packet objects: never 0, never reused while the process
// runs, so a stale reference finds nothing instead of another object.
std::int32_t NextObjectReference() {
  static std::int32_t last = 0;
  // Counts 1, 2, 3 and so on; after INT32_MAX the next reference is 1, so 0 is never returned.
  last = last == INT32_MAX ? 1 : last + 1;
  return last;
}

}  // namespace

TAnswerList::~TAnswerList() {
  while (!FAnswers.empty()) {
    // Flagging before erasing lets a Run that still holds a snapshot skip answers freed with the
    // list.
    FAnswers.front()->Removed = true;
    FAnswers.erase(FAnswers.begin());
  }
}

int TAnswerList::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < FAnswers.size(); ++i)
    if (platform::SameTextAscii(FAnswers[i]->Name, name))
      return static_cast<int>(i);
  return -1;
}

void TAnswerList::AddAnswer(std::string_view name, std::string_view text) {
  // A text that does not compile leaves the list and any answer of that name unchanged.
  expr::TExpressionPtr expression = expr::CompileExp(text);
  if (!expression)
    return;
  // Deleting first moves a redefined name to the end of the list.
  DeleteAnswer(name);
  FAnswers.push_back(std::make_shared<Answer>(Answer{std::string(name), std::move(expression)}));
}

void TAnswerList::DeleteAnswer(std::string_view name) {
  int index = IndexOf(name);
  if (index < 0)
    return;
  FAnswers[index]->Removed = true;
  FAnswers.erase(FAnswers.begin() + index);
}

base::TBaseObject* TAnswerList::ObjectOf(std::int32_t reference) const {
  return reference != 0 && reference == FObjectReference ? FObject.get() : nullptr;
}

void TAnswerList::SetIPCVariables(const TNotifyPacket& packet) {
  // The previous packet's object is freed and its reference cleared before the new one is rebuilt,
  // so ObjectOf finds nothing for an older reference.
  FObject.reset();
  FObjectReference = 0;
  FObject = packet.GetObj();
  if (FObject)
    FObjectReference = NextObjectReference();

  expr::TVarList* vars = expr::CurrentVarList();
  if (!vars)
    return;
  vars->SetVar("IPC_Receiver", expr::StrConst(packet.Receiver));
  vars->SetVar("IPC_Sender", expr::StrConst(packet.Dispatcher));
  vars->SetVar("IPC_MsgId", expr::IntConst(packet.MsgId));
  vars->SetVar("IPC_UserName", expr::StrConst(packet.UserName));
  vars->SetVar("IPC_PrgName", expr::StrConst(packet.PrgName));
  vars->SetVar("IPC_ProcessId", expr::IntConst(static_cast<std::int32_t>(packet.ProcessId)));
  vars->SetVar("IPC_MSG", expr::StrConst(packet.MSG));
  vars->SetVar("IPC_OBJ", expr::IntConst(FObjectReference));
}

void TAnswerList::Run(TCustomNotify&, TNotifyPacket& packet) {
  SetIPCVariables(packet);
  // Copying the shared pointers keeps every answer alive for the whole run, even one that an
  // earlier answer deletes.
  const std::vector<std::shared_ptr<Answer>> snapshot = FAnswers;
  for (const std::shared_ptr<Answer>& answer : snapshot) {
    if (answer->Removed)
      continue;
    std::shared_ptr<expr::TExpression> expression = answer->Expression;
    try {
      expression->Evaluate(expr::NextStamp(expression->Stamp()));
    } catch (...) {
      // One failing answer must not keep the next one from its notification.
    }
  }
}

TAnswerList& AnswersOf(TCustomNotify& notifier) {
  // A notifier holding answers of another type gets them replaced by a new, empty list.
  if (auto* answers = dynamic_cast<TAnswerList*>(notifier.Answers()))
    return *answers;
  notifier.SetAnswers(std::make_unique<TAnswerList>());
  return static_cast<TAnswerList&>(*notifier.Answers());
}

}  // namespace ipc
