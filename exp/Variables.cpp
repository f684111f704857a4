#include "exp/Variables.h"

#include <memory>
#include <unordered_set>

#include "platform/AsciiCase.h"
#include "base/Exceptions.h"
#include "exp/StringTable.h"

namespace expr {

EXP_CLASS_DEFINE(TExp_VarRef, TFunction)
EXP_CLASS_DEFINE(TExp_VarExist, TExp_VarRef)
EXP_CLASS_DEFINE(TExp_VarDef, TExp_VarRef)
EXP_CLASS_DEFINE(TExp_VarAssign, TExp_VarDef)

namespace {

// All of this is main-thread state, like the lists themselves.
std::unique_ptr<TVarList> g_GlobalVars;
TVarList* g_CurrentVarList = nullptr;
std::uint64_t g_NextSerial = 1;
std::unordered_set<const TVarList*> g_LiveLists;

// A variable's expression can replace or delete its own entry while it is being
// evaluated (VarDef or := of its own name inside its formula). Expressions leaving a list
// during a variable evaluation are therefore kept until the outermost one ends.
int g_EvalDepth = 0;
std::vector<std::unique_ptr<base::TObject>> g_Retired;
const char* g_StackBase = nullptr;
// A formula that reads itself recurses without end; stop it while the stack is still
// far from its limit.
constexpr std::ptrdiff_t kStackBudget = 1 << 20;

class TVarEvaluation {
 public:
  TVarEvaluation() {
    char probe;
    if (g_EvalDepth == 0)
      g_StackBase = &probe;
    ++g_EvalDepth;
    std::ptrdiff_t used = g_StackBase - &probe;
    if (used > kStackBudget || used < -kStackBudget) {
      End();
      throw base::EInvalidOperation(LoadExpString(kSidTooComplex));
    }
  }
  ~TVarEvaluation() { End(); }
  TVarEvaluation(const TVarEvaluation&) = delete;
  TVarEvaluation& operator=(const TVarEvaluation&) = delete;

 private:
  static void End() {
    if (--g_EvalDepth == 0 && !g_Retired.empty()) {
      std::vector<std::unique_ptr<base::TObject>> retired;
      retired.swap(g_Retired);
    }
  }
};

void Retire(std::unique_ptr<base::TObject> expression) {
  if (expression && g_EvalDepth > 0)
    g_Retired.push_back(std::move(expression));
}

}  // namespace

TVarList* GlobalVars() {
  return g_GlobalVars.get();
}

TVarList* CurrentVarList() {
  return g_CurrentVarList;
}

void SetCurrentVarList(TVarList* list) {
  g_CurrentVarList = list;
}

// ---------------------------------------------------------------- TVarList

TVarList::TVarList() : FSerial(g_NextSerial++) {
  g_LiveLists.insert(this);
}

TVarList::~TVarList() {
  if (g_CurrentVarList == this)
    g_CurrentVarList = FParent;
  // Only the list's own children are visited: a stream may hold a great many lists, and
  // freeing each must not cost a walk over all the others.
  for (TVarList* child : FChildren)
    child->FParent = nullptr;
  if (FParent)
    std::erase(FParent->FChildren, this);
  g_LiveLists.erase(this);
  ++FGeneration;
  // The expressions may be under evaluation right now: they leave through Retire.
  for (int i = 0; i < Count(); ++i) {
    std::unique_ptr<base::TObject> expression(GetObject(i));
    PutObject(i, nullptr);
    Retire(std::move(expression));
  }
}

namespace {

void BindReferences(TExpression& node, TVarList* list) {
  if (auto* ref = dynamic_cast<TExp_VarRef*>(&node))
    ref->BindTo(list);
  if (TExpression* format = node.FormatExp())
    BindReferences(*format, list);
  int count = node.ArgCount();
  for (int i = 0; i < count; ++i) {
    TExpression* arg = node.GetArg(i);
    if (!arg)
      break;
    BindReferences(*arg, list);
  }
}

}  // namespace

void TVarList::AfterRead(base::TObjReader& reader) {
  base::TStoredStrList::AfterRead(reader);
  ++FGeneration;
  for (int i = 0; i < Count(); ++i)
    if (TExpression* var = Var(i))
      BindReferences(*var, this);
}

TExpression* TVarList::Var(int index) const {
  return dynamic_cast<TExpression*>(GetObject(index));
}

bool TVarList::IsAlive(const TVarList* list, std::uint64_t serial) {
  return list && g_LiveLists.contains(list) && list->FSerial == serial;
}

void TVarList::SetParent(TVarList* parent) {
  for (const TVarList* p = parent; p; p = p->FParent)
    if (p == this)
      throw base::EInvalidOperation("A variable list cannot be its own ancestor");
  if (FParent)
    std::erase(FParent->FChildren, this);
  FParent = parent;
  if (FParent)
    FParent->FChildren.push_back(this);
  ++FGeneration;
}

void TVarList::SetInherit(bool inherit) {
  FInherit = inherit;
  ++FGeneration;
}

int TVarList::EntryOf(std::string_view upperName) const {
  for (int i = 0; i < Count(); ++i)
    if (Get(i) == upperName)
      return i;
  return -1;
}

TExpression* TVarList::FindVar(std::string_view name) const {
  if (name.empty())
    return nullptr;
  if (name[0] == '.' && FParent) {
    if (TExpression* found = FParent->FindVar(name.substr(1)))
      return found;
  } else if (name[0] == '\\' && g_GlobalVars && this != g_GlobalVars.get()) {
    if (TExpression* found = g_GlobalVars->FindVar(name.substr(1)))
      return found;
  }
  int index = EntryOf(platform::UpperAscii(name));
  if (index >= 0)
    return Var(index);
  if (FInherit && FParent)
    return FParent->FindVar(name);
  return nullptr;
}

void TVarList::SetVar(std::string_view name, TExpressionPtr expression) {
  if (name.empty())
    return;
  if (name[0] == '.' && FParent)
    return FParent->SetVar(name.substr(1), std::move(expression));
  if (name[0] == '\\' && g_GlobalVars && this != g_GlobalVars.get())
    return g_GlobalVars->SetVar(name.substr(1), std::move(expression));
  std::string key = platform::UpperAscii(name);
  int index = EntryOf(key);
  ++FGeneration;
  if (index >= 0) {
    std::unique_ptr<base::TObject> old(GetObject(index));
    if (old && old.get() == expression.get()) {
      old.release();  // the same object stays where it is
      expression.release();
      return;
    }
    PutObject(index, expression.release());
    if (!GetObject(index))
      Delete(index);
    Retire(std::move(old));
  } else if (expression) {
    AddObject(key, expression.release());
  }
}

bool TVarList::ReplaceVar(const TExpression* old, TExpressionPtr replacement) {
  for (TVarList* list = this; list;) {
    for (int i = 0; i < list->Count(); ++i) {
      if (list->GetObject(i) == old) {
        ++FGeneration;
        std::unique_ptr<base::TObject> replaced(list->GetObject(i));
        list->PutObject(i, replacement.release());
        Retire(std::move(replaced));
        return true;
      }
    }
    if (list->FParent)
      list = list->FParent;
    else if (list != g_GlobalVars.get())
      list = g_GlobalVars.get();
    else
      list = nullptr;
  }
  return false;
}

std::string TVarList::NamesText() const {
  std::string text;
  for (int i = 0; i < Count(); ++i)
    text += Get(i) + "\n";
  return text;
}

// ---------------------------------------------------------------- reading

void TExp_VarRef::BindToCurrentList() {
  BindTo(CurrentVarList());
}

void TExp_VarRef::BindTo(TVarList* list) {
  FVarList = list;
  FVarListSerial = FVarList ? FVarList->Serial() : 0;
  FCacheGeneration = 0;
}

TVarList* TExp_VarRef::VarList() const {
  return TVarList::IsAlive(FVarList, FVarListSerial) ? FVarList : nullptr;
}

std::string TExp_VarRef::VarName() const {
  TExpression* name = GetArg(0);
  return name ? name->AsString() : std::string();
}

TExpression* TExp_VarRef::LookUp(const std::string& name) {
  if (FCacheGeneration == TVarList::Generation() && FCacheName == name)
    return FCacheVar;
  TVarList* list = VarList();
  FCacheVar = list ? list->FindVar(name) : nullptr;
  FCacheName = name;
  FCacheGeneration = TVarList::Generation();
  return FCacheVar;
}

bool TExp_VarRef::CheckType() {
  BindToCurrentList();
  SetDataType(edtUndetermined);
  if (TVarList* list = VarList()) {
    if (TExpression* var = list->FindVar(VarName()))
      SetDataType(var->DataType());
  }
  return true;
}

bool TExp_VarRef::LookUpOwnName(TExpression*& var, std::string& name) {
  const TExpression* nameNode = TExpression::GetArg(0);
  if (nameNode && nameNode == FCacheNameNode && FCacheGeneration == TVarList::Generation()) {
    var = FCacheVar;
    return true;
  }
  name = VarName();
  if (name == "_VarList")
    return false;
  var = LookUp(name);
  FCacheNameNode =
      nameNode && nameNode->IsPlainConstant() && !nameNode->FormatExp() ? nameNode : nullptr;
  return true;
}

void TExp_VarRef::Calc() {
  // The usual read: a variable holding a plain value, found through the remembered
  // look-up. It needs no text, so it stays clear of the general path's.
  if (TExpression* var = CachedPlainValue()) {
    AssignValue(*var);
    return;
  }
  CalcByName();
}

void TExp_VarRef::Evaluate(std::int32_t stamp) {
  // The usual read once more, without the general steps: the name is a plain value
  // (the remembered look-up requires it), so it needs no evaluation, and the type is
  // the variable's.
  if (IsPlainRef()) {
    if (TExpression* var = CachedPlainValue()) {
      if (BeginEvaluate(stamp))
        AssignValue(*var);
      return;
    }
  }
  TFunction::Evaluate(stamp);
}

const TExpression* TExp_VarRef::PlainVariable() {
  if (!IsPlainRef())
    return nullptr;
  if (TExpression* var = CachedPlainValue())
    return var;
  // Only a plain name can be looked up without evaluating anything.
  const TExpression* nameNode = SlotArg(0);
  if (!nameNode || !nameNode->IsBareValue())
    return nullptr;
  TExpression* var = nullptr;
  std::string name;
  if (!LookUpOwnName(var, name))
    return nullptr;
  return var && var->IsBareValue() ? var : nullptr;
}

void TExp_VarRef::CalcByName() {
  TExpression* var = nullptr;
  std::string name;
  if (!LookUpOwnName(var, name)) {
    std::string text;
    if (const TVarList* list = VarList()) {
      text = list->NamesText();
      for (; list->Inherit() && list->Parent(); list = list->Parent())
        text = list->Parent()->NamesText() + "\n" + text;
    }
    SetDataType(edtString);
    StoreString(std::move(text));
    return;
  }
  if (var) {
    // A plain value needs no evaluation, so none of the guards of one.
    if (var->IsBareValue()) {
      AssignValue(*var);
      return;
    }
    TVarEvaluation guard;
    var->Evaluate(-1);
    Assign(*var);
    return;
  }
  if (name.empty())
    name = VarName();
  SetDataType(edtString);
  StoreString(std::move(name));
}

TExpressionPtr TExp_VarRef::SetArg(int index, TExpressionPtr arg) {
  if (index == 0)
    FCacheNameNode = nullptr;
  return TFunction::SetArg(index, std::move(arg));
}

void TExp_VarRef::AfterRead(base::TObjReader& reader) {
  TFunction::AfterRead(reader);
  BindToCurrentList();
}

TExpressionPtr TExp_VarRef::Clone() const {
  TExpressionPtr copy = TFunction::Clone();
  auto& ref = static_cast<TExp_VarRef&>(*copy);
  ref.FVarList = FVarList;
  ref.FVarListSerial = FVarListSerial;
  return copy;
}

bool TExp_VarExist::CheckType() {
  BindToCurrentList();
  SetDataType(edtBoolean);
  return true;
}

void TExp_VarExist::Calc() {
  StoreBoolean(LookUp(VarName()) != nullptr);
}

// ---------------------------------------------------------------- writing

bool TExp_VarDef::CheckType() {
  TExp_VarRef::CheckType();
  if (TExpression* value = GetArg(1))
    SetDataType(value->DataType());
  return true;
}

void TExp_VarDef::Calc() {
  TVarEvaluation guard;
  std::string name = VarName();
  TVarList* list = VarList();
  if (GetArg(1) && list) {
    // A constant name stores the same variable every time, so the list may keep the
    // value itself; a computed name needs a copy for the next evaluation.
    bool constantName = GetArg(0) && GetArg(0)->IsConstant();
    TExpressionPtr value = SetArg(1, nullptr);
    TExpressionPtr next = constantName ? nullptr : value->Clone();
    list->SetVar(name, std::move(value));
    SetArg(1, std::move(next));
  }
  if (TExpression* var = LookUp(name))
    AssignValue(*var);
}

void TExp_VarAssign::Calc() {
  TVarEvaluation guard;
  if (TExpression* value = GetArg(1))
    AssignValue(*value);
  TVarList* list = VarList();
  if (!list)
    return;
  std::string name = VarName();
  if (TExpression* var = LookUp(name)) {
    if (var->IsPlainConstant()) {
      var->AssignValue(*this);
      return;
    }
    // A formula would compute its old value again at the next reading: the variable
    // becomes a constant holding the assigned value, keeping the formula's format.
    auto constant = std::make_unique<TExpression>();
    constant->AssignValue(*this);
    if (var->FormatExp())
      constant->SetFormatExp(var->FormatExp()->Clone());
    list->ReplaceVar(var, std::move(constant));
    return;
  }
  auto constant = std::make_unique<TExpression>();
  constant->Assign(*this);
  list->SetVar(name, std::move(constant));
}

// ---------------------------------------------------------------- start-up

void StartVariables() {
  if (g_GlobalVars)
    return;
  g_GlobalVars = std::make_unique<TVarList>();
  for (bool value : {true, false}) {
    auto constant = std::make_unique<TExpression>();
    constant->SetDataType(edtBoolean);
    constant->SetAsBoolean(value);
    g_GlobalVars->SetVar(BoolStrs[value], std::move(constant));
  }
  g_CurrentVarList = g_GlobalVars.get();
}

void EndVariables() {
  g_GlobalVars.reset();
  g_CurrentVarList = nullptr;
}

}  // namespace expr
