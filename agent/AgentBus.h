// What the agent's session needs of the notification bus: its own handler, requests to
// every copy, answers to one copy, and this copy's computer name. The session sees only
// this, so the same session runs on the LAN bus and, in tests, beside other copies in one
// process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ipc/NotifyCodes.h"
#include "platform/MailSlotEnvelope.h"

namespace agent {

// The agent's notification codes, as the bus defines them.
using ipc::NM_CONNECT;
using ipc::NM_CONNECTED;
using ipc::NM_CONNECTING;
using ipc::NM_DISCONNECT;
using ipc::NM_DISCONNECTED;
using ipc::NM_DISCONNECTING;
using ipc::NM_ERROR;
using ipc::NM_LINEREPORT;
using ipc::NM_QUERYLINE;
using ipc::NM_STATUS;

// The fields of a notification the agent reads.
struct TAgentPacket {
  int32_t MsgId = 0;
  std::string Receiver;    // "" or "*": every copy
  std::string Dispatcher;  // computer name of the sender
  std::string MSG;
  bool operator==(const TAgentPacket&) const = default;
};

class TAgentBus {
 public:
  using Handler = std::function<void(const TAgentPacket&)>;

  virtual ~TAgentBus() = default;

  // Starts delivering this copy's packets to handler, on the main thread; null stops.
  virtual void SetHandler(Handler handler) = 0;
  // To every copy, the sender's own included. Any thread.
  virtual void Post(int32_t code, const std::string& text) = 0;
  // To the copies on one computer ("" or "*": every copy). Any thread.
  virtual void Send(int32_t code, const std::string& receiver, const std::string& text) = 0;
  // The name packets from this copy carry as Dispatcher.
  virtual std::string ComputerName() const = 0;
  // Whether packets reach this copy's handler. False when another process on this
  // computer holds the bus: the copy can still send, but hears nothing, not even its own.
  virtual bool Hears() const { return true; }

  // Whether a packet sent to receiver reaches this copy: every copy for "" and "*", else
  // the copies of the computer so named (ASCII letter case ignored).
  bool Reaches(const std::string& receiver) const {
    return receiver.empty() || receiver == "*" || platform::SameSlotName(receiver, ComputerName());
  }
};

}  // namespace agent
