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
  // The engine starts base first; the bus's functions register with its translator.
  expr::StartUnits();
  RegisterIpcTexts();
  base::RegisterObjectClasses({&TNotifyPacket::StaticClass()});
  RegisterBusFunctions();
}

void EndUnits() {
  if (!unit.End())
    return;
  FreeGlobalNotifier();
  base::UnregisterObjectClasses({&TNotifyPacket::StaticClass()});
  UnregisterIpcTexts();
  expr::EndUnits();
}

}  // namespace ipc
