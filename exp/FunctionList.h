// The function registry: names of the language's functions mapped to node classes.
// Names are compared upper-cased (ASCII letters only), so they are case-insensitive.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exp/FunctionBases.h"

namespace expr {

struct TFuncionRegisterInfo {
  TExpressionClass FunctionClass = nullptr;
  // Set only for functions defined with DefFunc; the registry owns it.
  TExpressionPtr Definition;
};

class TFunctionList {
 public:
  // Replaces the class of a registered name, or appends a new entry.
  void RegisterFunction(std::string_view name, TExpressionClass functionClass);
  // Drops any entry of the name and appends one for a user definition.
  void RegisterCustomFunction(std::string_view name, TExpressionPtr definition);
  TExpressionClass FindFunctionClass(std::string_view name) const;
  TExpression* FindCustomFunction(std::string_view name) const;
  // A new node of the registered class, or nothing for a name not registered.
  TExpressionPtr CreateFunction(std::string_view name) const;

  // The node class of calls of user-defined functions; the function library that
  // provides DefFunc sets it.
  void SetCustomCallClass(TExpressionClass callClass) { FCustomCallClass = callClass; }

  int Count() const { return static_cast<int>(FEntries.size()); }
  const std::string& Name(int index) const { return FEntries.at(index).Key; }
  TExpressionClass FunctionClass(int index) const { return FEntries.at(index).Info.FunctionClass; }

 private:
  struct Entry {
    std::string Key;
    TFuncionRegisterInfo Info;
  };
  const Entry* Find(std::string_view name) const;

  std::vector<Entry> FEntries;
  TExpressionClass FCustomCallClass = nullptr;
};

// Registers names[i] with classes[i], in array order.
void RegisterFunctions(TFunctionList& list, std::span<const std::string> names,
                       std::span<const TExpressionClass> classes);

}  // namespace expr
