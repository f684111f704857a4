#include "base/Units.h"

#include "base/FormatDateTime.h"
#include "base/objects/OrvClass.h"

namespace base {

namespace {
UnitOnce unit;
}  // namespace

void StartUnits() {
  if (!unit.Start())
    return;
  InstallStartupDateSettings(FormatSettings());
  RegisterBaseClasses();
}

void EndUnits() {
  // The settings stay as they are: texts formatted during shut-down keep their look.
  if (unit.End())
    UnregisterBaseClasses();
}

}  // namespace base
