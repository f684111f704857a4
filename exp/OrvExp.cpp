#include "exp/OrvExp.h"

#include "base/Units.h"
#include "exp/BuiltIns.h"
#include "exp/StringTable.h"

namespace expr {
namespace {

base::UnitOnce& Unit() {
  static base::UnitOnce unit;
  return unit;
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
}

void EndUnits() {
  if (Unit().End()) {
    EndTranslator();
    EndVariables();
    UnregisterExpStrings();
  }
  base::EndUnits();
}

}  // namespace expr
