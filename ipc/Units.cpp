#include "ipc/Units.h"

#include "base/ClassRegistry.h"
#include "base/Units.h"
#include "ipc/IpcTexts.h"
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
  RegisterIpcTexts();
  base::RegisterObjectClasses({&TNotifyPacket::StaticClass()});
}

void EndUnits() {
  if (!unit.End())
    return;
  FreeGlobalNotifier();
  base::UnregisterObjectClasses({&TNotifyPacket::StaticClass()});
  UnregisterIpcTexts();
  base::EndUnits();
}

}  // namespace ipc
