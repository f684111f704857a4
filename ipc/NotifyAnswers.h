// Answers: named expressions that the notifier evaluates anew after the handlers of every
// received notification, with that notification's fields as the IPC_ variables. This is
// the bus's scripting face; the dial-up agent does not use it.
//
// Main thread only, like dispatch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/objects/BaseObject.h"
#include "exp/Expression.h"
#include "ipc/CustomNotify.h"

namespace ipc {

class TAnswerList : public TNotifyAnswers {
 public:
  TAnswerList() = default;
  // Frees the answers from the front, then the object of the last packet.
  ~TAnswerList() override;

  // Sets the IPC_ variables, then evaluates every answer in list order with a fresh stamp;
  // an error raised by one answer is dropped and the next one runs.
  void Run(TCustomNotify& sender, TNotifyPacket& packet) override;

  // Compiles text with the engine's translator; when that gives an expression, an answer
  // of the same name (any letter case) is replaced by it, at the end of the list.
  void AddAnswer(std::string_view name, std::string_view text);
  // Frees the first answer of that name; nothing happens for an unknown name.
  void DeleteAnswer(std::string_view name);

  // The eight IPC_ variables in the translator's current variable list: the texts as
  // StrConst, the numbers as IntConst, "IPC_OBJ" a reference to the packet's object (0 for
  // none). The object of the previous packet is freed now: it lives until the next one.
  void SetIPCVariables(const TNotifyPacket& packet);

  int Count() const { return static_cast<int>(FAnswers.size()); }
  const std::string& Name(int index) const { return FAnswers.at(index)->Name; }
  expr::TExpression* Expression(int index) const { return FAnswers.at(index)->Expression.get(); }

  // The object an "IPC_OBJ" value refers to, nullptr when it refers to none (any more).
  base::TBaseObject* ObjectOf(std::int32_t reference) const;

 private:
  struct Answer {
    std::string Name;
    std::shared_ptr<expr::TExpression> Expression;
    // Set when the answer leaves the list, so a run in progress skips it.
    bool Removed = false;
  };
  int IndexOf(std::string_view name) const;

  // Shared so that an answer that deletes itself or another one while the list runs does
  // not free an expression that is being evaluated.
  std::vector<std::shared_ptr<Answer>> FAnswers;
  std::unique_ptr<base::TBaseObject> FObject;
  std::int32_t FObjectReference = 0;
};

// The answer list of a notifier, installed there when the notifier has none yet.
TAnswerList& AnswersOf(TCustomNotify& notifier);

}  // namespace ipc
