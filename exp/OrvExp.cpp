#include "exp/OrvExp.h"

#include "exp/BuiltIns.h"
#include "exp/StringTable.h"

namespace expr {

void StartUnits() {
  if (ExpTranslator())
    return;
  RegisterExpStrings();
  StartVariables();
  StartTranslator();
  RegisterBuiltInFunctions(ExpTranslator()->Functions());
}

void EndUnits() {
  EndTranslator();
  EndVariables();
}

}  // namespace expr
