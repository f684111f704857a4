#include "base/Units.h"

#include "base/FormatDateTime.h"

namespace base {

namespace {
UnitOnce unit;
}  // namespace

void StartUnits() {
  if (!unit.Start())
    return;
  InstallStartupDateSettings(FormatSettings());
}

void EndUnits() {
  // The settings stay as they are: texts formatted during shut-down keep their look.
  unit.End();
}

}  // namespace base
