#include "agent/NotifierBus.h"

#include "base/AppPaths.h"
#include "ipc/CustomNotify.h"
#include "ipc/Notifier.h"
#include "ipc/NotifyPacket.h"

namespace agent {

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
