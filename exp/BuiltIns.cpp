#include "exp/BuiltIns.h"

#include <array>

#include "exp/StringTable.h"
#include "exp/Variables.h"

namespace expr {
namespace {

struct TBuiltIn {
  // Index of the name in the string table's list of built-in names.
  int NameIndex;
  TExpressionClass Class;
};

// One row per built-in name, in registration order. The name comes from the string
// table, so a language file can translate it.
const std::array<TBuiltIn, 5>& BuiltInTable() {
  static const std::array<TBuiltIn, 5> table = {{
      {48, &TExp_VarExist::StaticClass()},
      {59, &TExp_Zero::StaticClass()},
      {61, &TExp_VarRef::StaticClass()},
      {62, &TExp_VarDef::StaticClass()},
      {63, &TExp_VarAssign::StaticClass()},
  }};
  return table;
}

}  // namespace

void RegisterBuiltInFunctions(TFunctionList& list) {
  for (const TBuiltIn& row : BuiltInTable())
    list.RegisterFunction(LoadExpString(FunctionNameId(row.NameIndex)), row.Class);
}

}  // namespace expr
