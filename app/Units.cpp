#include "app/Units.h"

#include "base/Units.h"
#include "exp/OrvExp.h"
#include "ipc/Units.h"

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
  ipc::StartUnits();
}

void EndUnits() {
  if (!unit.End())
    return;
  // The bus first: its end frees the notifier, whose listener hands reads to the window.
  ipc::EndUnits();
  expr::EndUnits();
  base::EndUnits();
}

}  // namespace app
