#include "app/Units.h"

#include "base/Units.h"
#include "exp/OrvExp.h"

namespace app {

namespace {
base::UnitOnce unit;
}  // namespace

void StartUnits() {
  if (!unit.Start())
    return;
  expr::StartUnits();
}

void EndUnits() {
  if (!unit.End())
    return;
  expr::EndUnits();
}

}  // namespace app
