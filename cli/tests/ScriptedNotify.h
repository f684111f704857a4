// A notifier whose copies answer every request at once with a fixed script, on the main
// thread, as the real bus would hand the answers over; held, it cannot listen, as when
// another process holds this computer's mailbox.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ipc/CustomNotify.h"
#include "ipc/NotifyPacket.h"

namespace cli::testing {

struct Answer {
  int32_t code;
  std::string text;
};

class TScriptedNotify : public ipc::TCustomNotify {
  NIMBREL_CLASS(TScriptedNotify, ipc::TCustomNotify)

  std::vector<Answer> script;
  std::vector<std::pair<int32_t, std::string>> requests;
  bool held = false;

  void SetListening(bool value) override { FListening = value && !held; }

 protected:
  void DoSend(ipc::TNotifyPacket& packet) override {
    requests.emplace_back(packet.MsgId, packet.MSG);
    for (const Answer& answer : script) {
      ipc::TNotifyPacket reply;
      reply.MsgId = answer.code;
      reply.MSG = answer.text;
      DoReceive(reply);
    }
  }
};

}  // namespace cli::testing
