#include "agent/NotifierBus.h"

#include <stdlib.h>

#include "base/AppPaths.h"
#include "ipc/CustomNotify.h"
#include "ipc/Notifier.h"
#include "ipc/NotifyPacket.h"
#include "platform/MailSlot.h"

namespace agent {

void UseBusScopeOf(const std::string& settingsFile) {
  const platform::BusScope scope = platform::ReadBusScope(settingsFile);
  ::setenv("NIMBREL_BUS", scope == platform::BusScope::Lan ? "lan" : "loopback", 1);
}

TNotifierBus::~TNotifierBus() {
  SetHandler(nullptr);
}

ipc::TNotifyPacketEvent TNotifierBus::Event() {
  return ipc::TNotifyPacketEvent::Of<&TNotifierBus::HandleNotify>(*this);
}

void TNotifierBus::SetHandler(Handler handler) {
  const bool registered = static_cast<bool>(handler_);
  handler_ = std::move(handler);
  if (handler_ && !registered)
    ipc::RegisterNotifyHandler(Event());
  else if (!handler_ && registered)
    ipc::UnregisterNotifyHandler(Event());
}

void TNotifierBus::HandleNotify(ipc::TCustomNotify&, ipc::TNotifyPacket& packet, bool&) {
  if (handler_)
    handler_({packet.MsgId, packet.Receiver, packet.Dispatcher, packet.MSG});
}

void TNotifierBus::Post(int32_t code, const std::string& text) {
  ipc::PostNotify(code, text);
}

void TNotifierBus::Send(int32_t code, const std::string& receiver, const std::string& text) {
  ipc::SendNotify(code, receiver, text);
}

bool TNotifierBus::Hears() const {
  return handler_ && ipc::GlobalNotifier().Listening();
}

std::string TNotifierBus::ComputerName() const {
  return base::GetLocalComputerName();
}

}  // namespace agent
