// The agent's bus on the LAN: the process's notifier (ipc/Notifier.h), which listens on
// this host's mailbox once a handler is registered and sends datagrams to one computer
// or every computer in the bus scope.
#pragma once

#include "agent/AgentBus.h"
#include "ipc/MailSlotNotify.h"
#include "ipc/NotifyEvent.h"
#include "platform/MailSlot.h"

namespace ipc {
class TCustomNotify;
class TNotifyPacket;
}  // namespace ipc

namespace agent {

// Makes the process's notifier, once made, run in the bus scope of settingsFile (the
// environment's NIMBREL_BUS still wins) and under its access rules
// (agent/BusAccessSettings.h), whose problems it tells on standard error. Without this it
// reads the scope from the settings file beside the executable, which an installed copy
// or the system service does not use, and has no access rules. Call before the notifier
// is made and before any thread that reads the environment starts; a second call for
// the same file does nothing more.
void UseBusScopeOf(const std::string& settingsFile);

class TNotifierBus : public TAgentBus {
 public:
  TNotifierBus() = default;
  // Unregisters the handler.
  ~TNotifierBus() override;
  TNotifierBus(const TNotifierBus&) = delete;
  TNotifierBus& operator=(const TNotifierBus&) = delete;

  // The first handler registers with the notifier, which then starts listening; null
  // unregisters.
  void SetHandler(Handler handler) override;
  void Post(int32_t code, const std::string& text) override;
  void Send(int32_t code, const std::string& receiver, const std::string& text) override;
  std::string ComputerName() const override;
  // False until a handler is set, and when another process holds this computer's mailbox.
  bool Hears() const override;

  // The notifier's datagrams refused by the access rules, by reason.
  platform::RefusalCounts Refusals() const;
  // Where the notifier tells refusals (standard error unless set).
  void SetRefusalReport(ipc::TRefusalReport report);

 private:
  void HandleNotify(ipc::TCustomNotify& sender, ipc::TNotifyPacket& packet, bool& handled);
  ipc::TNotifyPacketEvent Event();

  Handler handler_;
};

}  // namespace agent
