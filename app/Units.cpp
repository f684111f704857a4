#include "app/Units.h"

#include "base/Units.h"
#include "ipc/Units.h"

namespace app {

namespace {
base::UnitOnce unit;
}  // namespace

void StartUnits() {
  if (!unit.Start())
    return;
  // The bus starts the engine, which starts base.
  ipc::StartUnits();
}

void EndUnits() {
  if (!unit.End())
    return;
  // The bus first: its end frees the notifier, whose listener hands reads to the window.
  ipc::EndUnits();
}

}  // namespace app
