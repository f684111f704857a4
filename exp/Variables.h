// Named variables: expressions held by name in chained scopes, and the nodes that read
// and write them. Reading a variable re-evaluates its expression, so a variable can hold a
// plain value or a formula.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/objects/StoredStrList.h"
#include "exp/FunctionBases.h"

namespace expr {

// Named expressions: a stored string list of upper-cased names, each owning its
// expression, so a list is written and read by the object stream like any stored list.
class TVarList : public base::TStoredStrList {
  NIMBREL_CLASS(TVarList, base::TStoredStrList)
  TVarList();
  ~TVarList() override;

  TVarList* Parent() const { return FParent; }
  // Raises base::EInvalidOperation when the chain of parents would become a cycle.
  void SetParent(TVarList* parent);
  // Names not found here are looked up in Parent.
  bool Inherit() const { return FInherit; }
  void SetInherit(bool inherit);

  // "." addresses the parent list, "\" the global list; names are case-insensitive.
  TExpression* FindVar(std::string_view name) const;
  // Stores (the list takes the expression), replaces or, with no expression, deletes.
  void SetVar(std::string_view name, TExpressionPtr expression);
  // Replaces the expression old, wherever in the visible lists it is held, by another.
  bool ReplaceVar(const TExpression* old, TExpressionPtr replacement);

  const std::string& Name(int index) const { return Get(index); }
  // The expression of entry index; nothing when a stream put another kind of object there.
  TExpression* Var(int index) const;
  // The entry names one per line, a line break ending each.
  std::string NamesText() const;

  // The variable references in the expressions read with the list read the list itself.
  void AfterRead(base::TObjReader& reader) override;

  // True while the list at that address is the one that had that serial number.
  static bool IsAlive(const TVarList* list, std::uint64_t serial);
  std::uint64_t Serial() const { return FSerial; }
  // Changes whenever the contents or the chaining of any list change.
  static std::uint64_t Generation() { return FGeneration; }

 private:
  int EntryOf(std::string_view upperName) const;

  // Main-thread state, like the lists themselves.
  static inline std::uint64_t FGeneration = 1;

  TVarList* FParent = nullptr;
  // The lists whose parent this one is, which forget it when it goes.
  std::vector<TVarList*> FChildren;
  bool FInherit = false;
  std::uint64_t FSerial;
};

// The root list, created at start-up; nothing before or after.
TVarList* GlobalVars();
// The list that translated variable references, and those read from a stream, bind to:
// GlobalVars from start-up on. When it is freed its parent takes its place.
TVarList* CurrentVarList();
void SetCurrentVarList(TVarList* list);

// Reads a variable: a bare name or "Var(name)". An undefined variable reads as its name.
class TExp_VarRef : public TFunction {
  EXP_CLASS(TExp_VarRef)
 public:
  bool CheckType() override;
  void Calc() override;
  void Evaluate(std::int32_t stamp) override;
  TExpressionPtr Clone() const override;
  TExpressionPtr SetArg(int index, TExpressionPtr arg) override;
  // A node read from a stream binds to the current list, as a translated one does.
  void AfterRead(base::TObjReader& reader) override;

  // The variable this reference reads when reading it is no more than copying a plain
  // value; nothing for a formula, "_VarList", an undefined or a computed name, or a class
  // that reads otherwise. Fills the remembered look-up as reading would.
  const TExpression* PlainVariable();

  // The list the node was bound to when it was translated, or nothing when it is gone.
  TVarList* VarList() const;
  void BindTo(TVarList* list);

 protected:
  void BindToCurrentList();
  std::string VarName() const;
  // FindVar in the bound list, remembered while no list changes.
  TExpression* LookUp(const std::string& name);
  // LookUp of the node's own name; false when the name is "_VarList".
  bool LookUpOwnName(TExpression*& var, std::string& name);
  // Calc by the name's text: formulas, "_VarList", undefined names.
  [[gnu::noinline]] void CalcByName();
  // Whether the node is of TExp_VarRef itself, whose Calc no descendant replaces.
  bool IsPlainRef() const {
    if (FIsPlainRef < 0)
      FIsPlainRef = &ClassType() == &StaticClass();
    return FIsPlainRef != 0;
  }
  // The variable when the remembered look-up still holds and it is a plain value.
  TExpression* CachedPlainValue() const {
    const TExpression* nameNode = SlotArg(0);
    if (nameNode && nameNode == FCacheNameNode && FCacheGeneration == TVarList::Generation() &&
        FCacheVar && FCacheVar->IsBareValue())
      return FCacheVar;
    return nullptr;
  }

 private:
  TVarList* FVarList = nullptr;
  std::uint64_t FVarListSerial = 0;
  std::uint64_t FCacheGeneration = 0;
  // The name node the cache was filled for, when it is a plain constant whose text
  // cannot change; the look-up then needs no text at all.
  const TExpression* FCacheNameNode = nullptr;
  std::string FCacheName;
  TExpression* FCacheVar = nullptr;
  // Whether the node is of TExp_VarRef itself, whose Calc no descendant replaces; found
  // on first use.
  mutable std::int8_t FIsPlainRef = -1;
};

class TExp_VarExist : public TExp_VarRef {
  EXP_CLASS(TExp_VarExist)
 public:
  bool CheckType() override;
  void Calc() override;
};

// Stores its value argument itself as the variable, so the variable keeps the formula.
class TExp_VarDef : public TExp_VarRef {
  EXP_CLASS(TExp_VarDef)
 public:
  int MinArgs() const override { return 2; }
  bool CheckType() override;
  void Calc() override;
};

// "name := value": the variable takes the value (a formula it held is replaced by it).
class TExp_VarAssign : public TExp_VarDef {
  EXP_CLASS(TExp_VarAssign)
 public:
  void Calc() override;
};

// Creates GlobalVars with "Yes" and "No" and makes it the current list; ends with
// EndVariables.
void StartVariables();
void EndVariables();

}  // namespace expr
