/*
 * The agent's bus over the process-wide notifier. TNotifierBus passes posts and sends straight to
 * the ipc functions. It keeps its own packet event registered with the notifier only while a
 * handler is set, and hands each packet to that handler. UseBusScopeOf sets the scope variable in
 * the environment and installs the access rules of a settings file, remembering in a second
 * variable which file it loaded. Refusal counts and reports reach the notifier only when it is a
 * mail-slot notifier.
 */
#include "agent/NotifierBus.h"

#include <stdlib.h>

#include <cstring>
#include <iostream>

#include "agent/BusAccessSettings.h"
#include "base/AppPaths.h"
#include "ipc/CustomNotify.h"
#include "ipc/Notifier.h"
#include "ipc/NotifyPacket.h"
#include "platform/MailSlot.h"

namespace agent {

void UseBusScopeOf(const std::string& settingsFile) {
  const platform::BusScope scope = platform::ReadBusScope(settingsFile);
  ::setenv("NIMBREL_BUS", scope == platform::BusScope::Lan ? "lan" : "loopback", 1);
  // Deriving the key is slow on purpose, and its problems are told once.
  constexpr const char* kAccessFrom = "NIMBREL_BUS_ACCESS_FROM";
  // The scope variable is written again even on a repeated call. Only the loading is skipped, when
  // the environment names this same file. A different file loads and replaces the access rules.
  if (const char* from = std::getenv(kAccessFrom); from && settingsFile == from)
    return;
  TBusAccessSettings loaded = LoadBusAccess(settingsFile);
  for (const std::string& notice : loaded.Notices)
    std::cerr << "nimbrel: " << notice << std::endl;
  ipc::SetDefaultBusAccess(std::move(loaded.Access));
  ::setenv(kAccessFrom, settingsFile.c_str(), 1);
}

namespace {

// Null when the global notifier is of another kind; the callers then do nothing.
ipc::TMailSlotNotify* MailSlotNotifier() {
  return dynamic_cast<ipc::TMailSlotNotify*>(&ipc::GlobalNotifier());
}

}  // namespace

platform::RefusalCounts TNotifierBus::Refusals() const {
  if (auto* notifier = MailSlotNotifier())
    return notifier->Refusals();
  // No counts when the notifier is not a mail-slot notifier.
  return {};
}

void TNotifierBus::SetRefusalReport(ipc::TRefusalReport report) {
  if (auto* notifier = MailSlotNotifier())
    notifier->SetRefusalReport(std::move(report));
}

TNotifierBus::~TNotifierBus() {
  // Clearing the handler unregisters the event, so the notifier no longer calls HandleNotify on
  // this object.
  SetHandler(nullptr);
}

ipc::TNotifyPacketEvent TNotifierBus::Event() {
  return ipc::TNotifyPacketEvent::Of<&TNotifierBus::HandleNotify>(*this);
}

void TNotifierBus::SetHandler(Handler handler) {
  // Registration follows only the changes between empty and set. Replacing one handler with
  // another leaves the registered event alone, so it is never registered twice.
  const bool registered = static_cast<bool>(handler_);
  handler_ = std::move(handler);
  if (handler_ && !registered)
    ipc::RegisterNotifyHandler(Event());
  else if (!handler_ && registered)
    ipc::UnregisterNotifyHandler(Event());
}

// The sender and the handled flag are ignored; the handler gets MsgId, Receiver, Dispatcher and
// MSG, in that order.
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
