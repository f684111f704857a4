#include "exp/Variables.h"

#include <memory>
#include <unordered_set>

#include "base/AsciiCase.h"
#include "base/Exceptions.h"
#include "exp/StringTable.h"
#include "exp/Translator.h"

namespace expr {

EXP_CLASS_DEFINE(TExp_VarRef, TFunction)
EXP_CLASS_DEFINE(TExp_VarExist, TExp_VarRef)
EXP_CLASS_DEFINE(TExp_VarDef, TExp_VarRef)
EXP_CLASS_DEFINE(TExp_VarAssign, TExp_VarDef)

namespace {

// All of this is main-thread state, like the lists themselves.
std::unique_ptr<TVarList> g_GlobalVars;
std::uint64_t g_Generation = 1;
std::uint64_t g_NextSerial = 1;
std::unordered_set<const TVarList*> g_LiveLists;

// A variable's expression can replace or delete its own entry while it is being
// evaluated (VarDef or := of its own name inside its formula). Expressions leaving a list
// during a variable evaluation are therefore kept until the outermost one ends.
int g_EvalDepth = 0;
std::vector<TExpressionPtr> g_Retired;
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
      std::vector<TExpressionPtr> retired;
      retired.swap(g_Retired);
    }
  }
};

void Retire(TExpressionPtr expression) {
  if (expression && g_EvalDepth > 0)
    g_Retired.push_back(std::move(expression));
}

bool IsPlainConstant(const TExpression& node) {
  return &node.ClassType() == &TExpression::StaticClass();
}

}  // namespace

TVarList* GlobalVars() {
  return g_GlobalVars.get();
}

// ---------------------------------------------------------------- TVarList

TVarList::TVarList() : FSerial(g_NextSerial++) {
  g_LiveLists.insert(this);
}

TVarList::~TVarList() {
  if (ExpTranslator() && ExpTranslator()->Variables() == this)
    ExpTranslator()->SetVariables(FParent);
  for (const TVarList* list : g_LiveLists)
    if (list->FParent == this)
      const_cast<TVarList*>(list)->FParent = nullptr;
  g_LiveLists.erase(this);
  ++g_Generation;
  for (Entry& entry : FEntries)
    Retire(std::move(entry.Expression));
}

bool TVarList::IsAlive(const TVarList* list, std::uint64_t serial) {
  return list && g_LiveLists.contains(list) && list->FSerial == serial;
}

std::uint64_t TVarList::Generation() {
  return g_Generation;
}

void TVarList::SetParent(TVarList* parent) {
  for (const TVarList* p = parent; p; p = p->FParent)
    if (p == this)
      throw base::EInvalidOperation("A variable list cannot be its own ancestor");
  FParent = parent;
  ++g_Generation;
}

void TVarList::SetInherit(bool inherit) {
  FInherit = inherit;
  ++g_Generation;
}

int TVarList::IndexOf(std::string_view upperName) const {
  for (std::size_t i = 0; i < FEntries.size(); ++i)
    if (FEntries[i].Name == upperName)
      return static_cast<int>(i);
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
  int index = IndexOf(base::UpperAscii(name));
  if (index >= 0)
    return FEntries[index].Expression.get();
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
  std::string key = base::UpperAscii(name);
  int index = IndexOf(key);
  ++g_Generation;
  if (index >= 0) {
    std::swap(FEntries[index].Expression, expression);
    if (!FEntries[index].Expression)
      FEntries.erase(FEntries.begin() + index);
    Retire(std::move(expression));
  } else if (expression) {
    FEntries.push_back(Entry{std::move(key), std::move(expression)});
  }
}

bool TVarList::ReplaceVar(const TExpression* old, TExpressionPtr replacement) {
  for (TVarList* list = this; list;) {
    for (Entry& entry : list->FEntries) {
      if (entry.Expression.get() == old) {
        ++g_Generation;
        std::swap(entry.Expression, replacement);
        Retire(std::move(replacement));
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
  for (const Entry& entry : FEntries)
    text += entry.Name + "\n";
  return text;
}

// ---------------------------------------------------------------- reading

void TExp_VarRef::BindToCurrentList() {
  FVarList = CurrentVarList();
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
      nameNode && IsPlainConstant(*nameNode) && !nameNode->FormatExp() ? nameNode : nullptr;
  return true;
}

void TExp_VarRef::Calc() {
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
    if (IsPlainConstant(*var)) {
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
}

void EndVariables() {
  g_GlobalVars.reset();
}

}  // namespace expr
