// What the agent window needs of the notification bus: its own handler, requests to every
// copy, answers to one copy, and this copy's computer name. The window sees only this, so
// the same window runs on the LAN bus and, in tests, beside other copies in one process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace app {

// The agent's notification codes.
inline constexpr int32_t NM_CONNECT = 4132;        // connect request; text: the requester
inline constexpr int32_t NM_CONNECTING = 4133;     // server started dialing; to the requester
inline constexpr int32_t NM_CONNECTED = 4134;      // the line is up; text: the caller
inline constexpr int32_t NM_DISCONNECT = 4135;     // disconnect request; text: the requester
inline constexpr int32_t NM_DISCONNECTING = 4136;  // server is hanging up; to the requester
inline constexpr int32_t NM_DISCONNECTED = 4137;   // the line is down
inline constexpr int32_t NM_STATUS = 4138;         // connection state text while dialing
inline constexpr int32_t NM_ERROR = 4148;          // error text

// The fields of a notification the agent reads.
struct TAgentPacket {
  int32_t MsgId = 0;
  std::string Receiver;    // "" or "*": every copy
  std::string Dispatcher;  // computer name of the sender
  std::string MSG;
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
};

}  // namespace app
