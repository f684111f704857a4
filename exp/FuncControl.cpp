/*
 * Implements the built-ins that decide which arguments to evaluate and when. Most override
 * Evaluate, return at once when BeginEvaluate refuses the stamp, evaluate only the arguments they
 * need and copy a result in with Assign. A DefFunc node registers a TCustomFunction definition
 * with the translator while its arguments are added. Each call node looks its definition up by
 * name at every evaluation, keeps its own clone of the body, and evaluates it with itself as the
 * current call. Argv reads arguments of that current call. The current call and the call depth are
 * globals, restored by scope objects even when a body throws.
 */
#include "exp/FuncControl.h"

#include "base/Exceptions.h"
#include "base/Format.h"
#include "exp/EvalLimits.h"
#include "exp/StringTable.h"
#include "exp/Translator.h"

namespace expr {

EXP_CLASS_DEFINE(TExp_Iif, TP2Function)
EXP_CLASS_DEFINE(TExp_Case, TFunction)
EXP_CLASS_DEFINE(TExp_Decode, TExp_Case)
EXP_CLASS_DEFINE(TExp_Accumulator, TFunction)
EXP_CLASS_DEFINE(TExp_PriorValue, TFunction)
EXP_CLASS_DEFINE(TExp_Void, TExp_Zero)
EXP_CLASS_DEFINE(TExp_Do, TExp_Zero)
EXP_CLASS_DEFINE(TExp_Loop, TExp_SubS)
EXP_CLASS_DEFINE(TCustomFunction, TFunction)
EXP_CLASS_DEFINE(TExp_CustFuncRef, TExp_Zero)
EXP_CLASS_DEFINE(TExp_CustFuncParam, TFunction)

namespace {

// The call whose arguments Argv reads; null outside any user-defined call.
TExp_CustFuncRef* g_CurrentCall = nullptr;
// Number of call bodies now running; TArgumentScope leaves it unchanged.
int g_CallDepth = 0;

// Makes a call current for its body, and the previous one current again on every exit.
class TCallScope {
 public:
  // Saves the previous current call so that nested calls unwind in order; the destructor restores
  // it even on an exception.
  explicit TCallScope(TExp_CustFuncRef* call) : FPrevious(g_CurrentCall) {
    g_CurrentCall = call;
    ++g_CallDepth;
  }
  ~TCallScope() {
    g_CurrentCall = FPrevious;
    --g_CallDepth;
  }
  TCallScope(const TCallScope&) = delete;
  TCallScope& operator=(const TCallScope&) = delete;

 private:
  TExp_CustFuncRef* FPrevious;
};

// Makes a call current for reading an argument, which belongs to the calling context.
class TArgumentScope {
 public:
  // An argument was written in the caller's body, so an Argv inside it must read the caller's
  // arguments: while f's body reads an argument passed from inside g's body, outer is g.
  explicit TArgumentScope(TExp_CustFuncRef* outer) : FPrevious(g_CurrentCall) {
    g_CurrentCall = outer;
  }
  ~TArgumentScope() { g_CurrentCall = FPrevious; }
  TArgumentScope(const TArgumentScope&) = delete;
  TArgumentScope& operator=(const TArgumentScope&) = delete;

 private:
  TExp_CustFuncRef* FPrevious;
};

// Keeps empty list positions empty, so cloned Case lists stay aligned pair by pair.
TExpressionPtr CloneOrNull(const TExpressionPtr& node) {
  return node ? node->Clone() : nullptr;
}

// An index past the end pads the list with empty entries: index 3 into a list of size 1 resizes it
// to 4 and leaves positions 1 and 2 null. CheckType refuses any nulls still left.
void PutAt(std::vector<TExpressionPtr>& list, std::size_t index, TExpressionPtr node) {
  if (list.size() <= index)
    list.resize(index + 1);
  list[index] = std::move(node);
}

}  // namespace

TExp_CustFuncRef* CurrentCall() {
  return g_CurrentCall;
}

// ---------------------------------------------------------------- iif

bool TExp_Iif::CheckType() {
  // The type stays undetermined because Assign takes on the chosen branch's value at evaluation.
  SetDataType(edtUndetermined);
  return true;
}

void TExp_Iif::Evaluate(std::int32_t stamp) {
  if (!BeginEvaluate(stamp))
    return;
  TExpression* condition = GetArg(0);
  condition->Evaluate(stamp);
  // With no third argument and a false condition, this node keeps its previous value.
  TExpression* branch = condition->AsBoolean() ? GetArg(1) : GetArg(2);
  if (!branch)
    return;
  branch->Evaluate(stamp);
  Assign(*branch);
}

// ---------------------------------------------------------------- Case, Decode

bool TExp_Case::AddArg(int index, TExpressionPtr& arg) {
  if (!arg || index < 0)
    return false;
  // Written arguments c0 r0 c1 r1 d land in FConds[0], FResults[0], FConds[1], FResults[1] and
  // FConds[2]. The unpaired last condition is really the default.
  PutAt(index % 2 == 0 ? FConds : FResults, static_cast<std::size_t>(index / 2), std::move(arg));
  return true;
}

bool TExp_Case::CheckType() {
  // Needs at least one result and no more results than conditions; an odd count of arguments
  // leaves exactly one extra condition.
  if (FResults.empty() || FConds.size() < FResults.size())
    return false;
  for (const auto& list : {&FConds, &FResults})
    for (const TExpressionPtr& node : *list)
      if (!node)
        return false;
  // Moves that extra condition into slot 0, where Default() reads it. Five arguments give 3
  // conditions and 2 results; afterwards there are 2 of each plus a default.
  if (FConds.size() == FResults.size() + 1) {
    SetArg(0, std::move(FConds.back()));
    FConds.pop_back();
  }
  // The type comes from the first result only; later results are not checked against it.
  SetDataType(FResults.front()->DataType());
  return true;
}

int TExp_Case::ArgCount() const {
  return static_cast<int>(FConds.size() + FResults.size()) + (Default() ? 1 : 0);
}

TExpression* TExp_Case::GetArg(int index) const {
  if (index < 0)
    return nullptr;
  // Even position 2k maps to FConds[k] and odd 2k+1 to FResults[k]; the position just past the
  // pairs is the default. With 2 pairs and a default, GetArg(4) is the default and GetArg(5) is
  // null.
  std::size_t pair = static_cast<std::size_t>(index / 2);
  const std::vector<TExpressionPtr>& list = index % 2 == 0 ? FConds : FResults;
  if (pair < list.size())
    return list[pair].get();
  return index == static_cast<int>(FConds.size() + FResults.size()) ? Default() : nullptr;
}

// Copies slots 0 to 2 through the base SetArg, bypassing the override, so Decode's selector in
// slot 1 is copied too. The stamp and value come along as well.
void TExp_Case::CloneListsInto(TExp_Case& copy) const {
  for (const TExpressionPtr& node : FConds)
    copy.FConds.push_back(CloneOrNull(node));
  for (const TExpressionPtr& node : FResults)
    copy.FResults.push_back(CloneOrNull(node));
  for (int slot = 0; slot < 3; ++slot)
    if (TExpression* node = TExpression::GetArg(slot))
      copy.TExpression::SetArg(slot, node->Clone());
  copy.SetStamp(Stamp());
  copy.Assign(*this);
}

TExpressionPtr TExp_Case::Clone() const {
  auto copy = std::make_unique<TExp_Case>();
  CloneListsInto(*copy);
  return copy;
}

TExpression* TExp_Case::FindResult(std::int32_t stamp) {
  // Stops at the first true condition; the conditions after it are not evaluated.
  for (std::size_t i = 0; i < FConds.size(); ++i) {
    FConds[i]->Evaluate(stamp);
    if (FConds[i]->AsBoolean())
      return i < FResults.size() ? FResults[i].get() : nullptr;
  }
  return nullptr;
}

void TExp_Case::Evaluate(std::int32_t stamp) {
  if (!BeginEvaluate(stamp))
    return;
  TExpression* result = FindResult(stamp);
  if (!result)
    result = Default();
  // No true condition and no default raise the localized error instead of leaving a stale value.
  if (!result)
    throw base::Exception(LoadExpString(kSidNoMatchingResult));
  result->Evaluate(stamp);
  Assign(*result);
}

bool TExp_Decode::AddArg(int index, TExpressionPtr& arg) {
  if (!arg || index < 0)
    return false;
  // The selector is written first but stored in slot 1, because slot 0 holds the default. Later
  // indexes shift down by one, so index 1 becomes Case's first condition.
  if (index == 0) {
    SetArg(1, std::move(arg));
    return true;
  }
  return TExp_Case::AddArg(index - 1, arg);
}

int TExp_Decode::ArgCount() const {
  return TExp_Case::ArgCount() + (Selector() ? 1 : 0);
}

TExpression* TExp_Decode::GetArg(int index) const {
  return index == 0 ? Selector() : TExp_Case::GetArg(index - 1);
}

TExpressionPtr TExp_Decode::Clone() const {
  auto copy = std::make_unique<TExp_Decode>();
  CloneListsInto(*copy);
  return copy;
}

TExpression* TExp_Decode::FindResult(std::int32_t stamp) {
  TExpression* selector = Selector();
  selector->Evaluate(stamp);
  // Matching compares texts from AsString, not typed values.
  std::string key = selector->AsString();
  for (std::size_t i = 0; i < FConds.size(); ++i) {
    FConds[i]->Evaluate(stamp);
    if (FConds[i]->AsString() == key)
      return i < FResults.size() ? FResults[i].get() : nullptr;
  }
  return nullptr;
}

// ---------------------------------------------------------------- running values

bool TExp_Accumulator::CheckType() {
  // Resetting FInitialised makes the next evaluation start again from the initial value.
  SetDataType(GetArg(0)->DataType());
  FInitialised = false;
  return true;
}

TExpressionPtr TExp_Accumulator::Clone() const {
  TExpressionPtr copy = TFunction::Clone();
  // The flag is copied so that a clone goes on with the running sum instead of restarting it.
  static_cast<TExp_Accumulator&>(*copy).FInitialised = FInitialised;
  return copy;
}

void TExp_Accumulator::Evaluate(std::int32_t stamp) {
  if (!BeginEvaluate(stamp))
    return;
  TExpression* value = GetArg(0);
  TExpression* initial = GetArg(1);
  TExpression* restart = GetArg(2);
  value->Evaluate(stamp);
  if (restart)
    restart->Evaluate(stamp);
  // On the first evaluation, or when restart is true, the sum is reset to the initial value or 0
  // and the current value is added in the same step. Initial 10 with values 1 and 2 gives 11, then
  // 13; a restart at value 5 gives 15.
  if (!FInitialised || (restart && restart->AsBoolean())) {
    if (initial)
      initial->Evaluate(stamp);
    if (DataType() == edtReal)
      SetAsReal(initial ? initial->AsReal() : 0);
    else
      SetAsInteger(initial ? initial->AsInteger() : 0);
    FInitialised = true;
  }
  // If the type was still undetermined at CheckType, it takes the value's type now.
  if (DataType() == edtUndetermined)
    SetDataType(value->DataType());
  if (DataType() == edtReal) {
    SetAsReal(AsReal() + value->AsReal());
  } else {
    // Adds as unsigned so that overflow wraps: 2147483647 + 1 gives -2147483648.
    auto sum =
        static_cast<std::uint32_t>(AsInteger()) + static_cast<std::uint32_t>(value->AsInteger());
    SetAsInteger(static_cast<std::int32_t>(sum));
  }
}

void TExp_PriorValue::Evaluate(std::int32_t stamp) {
  if (!BeginEvaluate(stamp))
    return;
  TExpression* arg = GetArg(0);
  // The value is copied before the argument is evaluated, so the result is what the argument held
  // from its last evaluation.
  Assign(*arg);
  arg->Evaluate(stamp);
}

// ---------------------------------------------------------------- sequences and loops

bool TExp_Void::CheckType() {
  SetDataType(edtString);
  return true;
}

void TExp_Void::Calc() {
  // The value is the empty text, whatever the arguments produced.
  SetAsString("");
}

bool TExp_Do::CheckType() {
  SetDataType(edtBoolean);
  return true;
}

void TExp_Do::Evaluate(std::int32_t stamp) {
  if (!BeginEvaluate(stamp))
    return;
  // Stays false if an argument throws, and for any argument that reads this node during the
  // sequence.
  SetAsBoolean(false);
  EvaluateArgs(stamp);
  SetAsBoolean(true);
}

void TExp_Loop::Evaluate(std::int32_t stamp) {
  if (!BeginEvaluate(stamp))
    return;
  TExpression* start = GetArg(0);
  TExpression* body = GetArg(1);
  TExpression* done = GetArg(2);
  start->Evaluate(stamp);
  // Each pass gets a fresh stamp, starting after done's last one, so body and done are computed
  // anew rather than kept from the caller's stamp.
  std::int32_t k = NextStamp(done->Stamp());
  done->Evaluate(k);
  while (!done->AsBoolean()) {
    // Each pass counts against the evaluation step budget.
    ChargeEvalStep();
    k = NextStamp(k);
    body->Evaluate(k);
    done->Evaluate(k);
  }
  SetAsString("");
}

// ---------------------------------------------------------------- user-defined functions

TCustomFunction::TCustomFunction() {
  // Serials start at 1, so the 0 held by FDefinedSerial and FBodySerial before any assignment
  // matches no definition.
  static std::uint64_t serials = 0;
  FSerial = ++serials;
}

bool TCustomFunction::CheckType() {
  SetDataType(edtBoolean);
  StoreBoolean(true);
  return true;
}

bool TCustomFunction::AddArg(int index, TExpressionPtr& arg) {
  // Only four positions: name, required count, optional count, body.
  if (!arg || index < 0 || index > 3)
    return false;
  TExpTranslator* translator = ExpTranslator();
  // Without a translator the arguments stay in this node's slots, and the body goes to FBody
  // below.
  if (index < 2 || (index == 2 && !translator)) {
    SetArg(index, std::move(arg));
    return true;
  }
  // When the optional count arrives, the name is evaluated with stamp -1 and the first three slots
  // move into a new definition. It is registered at once, so the name already exists when the body
  // is added.
  if (index == 2) {
    SetArg(2, std::move(arg));
    TExpression* name = GetArg(0);
    name->Evaluate(-1);
    auto definition = std::make_unique<TCustomFunction>();
    for (int slot = 0; slot < 3; ++slot)
      definition->SetArg(slot, SetArg(slot, nullptr));
    definition->CheckType();
    FDefinedName = name->AsString();
    // Remembered so the body, added next, can find this exact definition even if the name is
    // registered again meanwhile.
    FDefinedSerial = definition->Serial();
    translator->Functions().RegisterCustomFunction(FDefinedName, std::move(definition));
    return true;
  }
  // The body: it goes to the definition registered for the name, unless the body itself
  // defined the name anew, in which case that inner definition stands.
  TExpression* found =
      translator ? translator->Functions().FindCustomFunction(FDefinedName) : nullptr;
  auto* definition = dynamic_cast<TCustomFunction*>(found);
  if (definition && definition->Serial() == FDefinedSerial)
    definition->FBody = std::move(arg);
  else if (!translator)
    FBody = std::move(arg);
  else
    arg.reset();
  return true;
}

void TCustomFunction::Evaluate(std::int32_t stamp) {
  // A definition evaluates nothing; its value stays the true set by CheckType.
  BeginEvaluate(stamp);
}

bool TExp_CustFuncRef::CheckType() {
  // The body's type is taken when the call is bound; it is undetermined when there is no body yet.
  SetDataType(FBodyType);
  return true;
}

void TExp_CustFuncRef::BindDefinition(std::string_view name, TExpression* definition) {
  FName = std::string(name);
  auto* function = dynamic_cast<TCustomFunction*>(definition);
  if (!function)
    return;
  // The counts are evaluated once, with stamp -1, and a negative count becomes 0. Counts 2 and 1
  // give MinArgs 2 and ExtraArgs 1.
  auto count = [](TExpression* node) {
    if (!node)
      return 0;
    node->Evaluate(-1);
    return std::max(0, node->AsInteger());
  };
  FMinArgs = count(function->GetArg(1));
  FExtraArgs = count(function->GetArg(2));
  FBodyType = function->Body() ? function->Body()->DataType() : edtUndetermined;
}

TExpressionPtr TExp_CustFuncRef::Clone() const {
  auto copy = std::make_unique<TExp_CustFuncRef>();
  copy->FName = FName;
  copy->FMinArgs = FMinArgs;
  copy->FExtraArgs = FExtraArgs;
  copy->FBodyType = FBodyType;
  // The body clone and its serial are copied so the clone need not clone the body again.
  // FOuterCall is set at each evaluation instead.
  copy->FBody = CloneOrNull(FBody);
  copy->FBodySerial = FBodySerial;
  CloneInto(*copy);
  return copy;
}

void TExp_CustFuncRef::Evaluate(std::int32_t stamp) {
  if (!BeginEvaluate(stamp))
    return;
  TExpTranslator* translator = ExpTranslator();
  auto* definition = dynamic_cast<TCustomFunction*>(
      translator ? translator->Functions().FindCustomFunction(FName) : nullptr);
  // The body is cloned again when the name now refers to another definition (another serial) or
  // when none has been cloned yet. A name without a definition keeps the body cloned before.
  if (definition && definition->Body() && (definition->Serial() != FBodySerial || !FBody)) {
    FBody = definition->Body()->Clone();
    FBodySerial = definition->Serial();
  }
  // With no body at all, the value is left as it was.
  if (!FBody)
    return;
  // Checked with the depth before this call; the scope then raises it by one for the body.
  CheckCallDepth(g_CallDepth);
  ChargeEvalStep();
  {
    // The caller is recorded before the scope replaces it, so Argv inside this body can evaluate
    // arguments in the caller's context.
    FOuterCall = g_CurrentCall;
    TCallScope scope(this);
    FBody->Evaluate(stamp);
  }
  // Runs after the scope has ended, so the previous call is already current again.
  Assign(*FBody);
}

bool TExp_CustFuncParam::CheckType() {
  // The type is known only per call.
  SetDataType(edtUndetermined);
  return true;
}

void TExp_CustFuncParam::Evaluate(std::int32_t stamp) {
  if (!BeginEvaluate(stamp))
    return;
  TExpression* index = GetArg(0);
  index->Evaluate(stamp);
  TExp_CustFuncRef* call = g_CurrentCall;
  if (!call)
    throw base::EInvalidOperation(LoadExpString(kSidArgvOutsideCall));
  std::int32_t n = index->AsInteger();
  // n counts from 1, so Argv(1) is GetArg(0). Out of range or empty reports n-1: Argv(0) reports
  // -1.
  TExpression* arg = n >= 1 && n <= call->ArgCount() ? call->GetArg(n - 1) : nullptr;
  if (!arg)
    throw base::EListError(base::Format("List index out of bounds (%d)", {n - 1}));
  {
    // The argument is evaluated at each Argv, in the caller's context.
    TArgumentScope scope(call->OuterCall());
    arg->Evaluate(stamp);
  }
  AssignValue(*arg);
}

}  // namespace expr
