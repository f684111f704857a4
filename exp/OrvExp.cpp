#include "exp/OrvExp.h"

#include <algorithm>
#include <vector>

#include "base/ClassRegistry.h"
#include "base/Units.h"
#include "exp/BuiltIns.h"
#include "exp/StringTable.h"

namespace expr {
namespace {

base::UnitOnce& Unit() {
  static base::UnitOnce unit;
  return unit;
}

std::vector<TExpressionClass>& PersistentClasses() {
  static std::vector<TExpressionClass> classes;
  return classes;
}

// Every node class a tree of the engine can hold, so that the object reader can build
// trees: the bases, the operators and each class of the function registry, and the
// variable list.
void RegisterPersistentClasses() {
  std::vector<TExpressionClass>& classes = PersistentClasses();
  classes = {&TExpression::StaticClass(),  &TFunction::StaticClass(),
             &TP2Function::StaticClass(),  &TI0Function::StaticClass(),
             &TN1Function::StaticClass(),  &TMathFunction::StaticClass(),
             &TStrFunction::StaticClass(), &TExp_MathCalc::StaticClass(),
             &TExp_Boolean::StaticClass(), &TVarList::StaticClass()};
  for (const TOperatorRow& row : kOperators)
    classes.push_back(OperatorClass(row.Code));
  const TFunctionList& functions = ExpTranslator()->Functions();
  for (int i = 0; i < functions.Count(); ++i)
    classes.push_back(functions.FunctionClass(i));
  std::erase(classes, nullptr);
  std::sort(classes.begin(), classes.end());
  classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
  for (TExpressionClass info : classes)
    base::RegisterObjectClasses({info});
}

void UnregisterPersistentClasses() {
  for (TExpressionClass info : PersistentClasses())
    base::UnregisterObjectClasses({info});
  PersistentClasses().clear();
}

}  // namespace

void StartUnits() {
  base::StartUnits();
  if (!Unit().Start())
    return;
  // The built-in names come from the string table, so it is filled first.
  RegisterExpStrings();
  StartVariables();
  StartTranslator();
  RegisterBuiltInFunctions(ExpTranslator()->Functions());
  RegisterPersistentClasses();
}

void EndUnits() {
  if (Unit().End()) {
    UnregisterPersistentClasses();
    EndTranslator();
    EndVariables();
    UnregisterExpStrings();
  }
  base::EndUnits();
}

}  // namespace expr
