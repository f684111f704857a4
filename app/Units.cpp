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
  // In link order, lowest first; each start is idempotent.
  base::StartUnits();
  expr::StartUnits();
}

void EndUnits() {
  if (!unit.End())
    return;
  expr::EndUnits();
  base::EndUnits();
}

}  // namespace app
