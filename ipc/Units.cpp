#include "ipc/Units.h"

#include "base/ClassRegistry.h"
#include "base/Units.h"
#include "ipc/Notifier.h"
#include "ipc/NotifyPacket.h"

namespace ipc {
namespace {

base::UnitOnce unit;

}  // namespace

void StartUnits() {
  if (!unit.Start())
    return;
  base::StartUnits();
  base::RegisterObjectClasses({&TNotifyPacket::StaticClass()});
}

void EndUnits() {
  if (!unit.End())
    return;
  FreeGlobalNotifier();
  base::UnregisterObjectClasses({&TNotifyPacket::StaticClass()});
  base::EndUnits();
}

}  // namespace ipc
