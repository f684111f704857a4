#include "ipc/Units.h"

#include "base/ClassRegistry.h"
#include "base/Units.h"
#include "exp/OrvExp.h"
#include "ipc/BusFunctions.h"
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
  RegisterBusFunctions();
}

void EndUnits() {
  if (!unit.End())
    return;
  FreeGlobalNotifier();
  expr::EndUnits();
  base::UnregisterObjectClasses({&TNotifyPacket::StaticClass()});
  UnregisterIpcTexts();
  base::EndUnits();
}

}  // namespace ipc
