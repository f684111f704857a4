// The notification codes of the dial-up agent. The bus carries any 32-bit code.
#pragma once

#include <cstdint>

namespace ipc {

inline constexpr int32_t NM_CONNECT = 4132;        // connect request; text: the requester
inline constexpr int32_t NM_CONNECTING = 4133;     // server started dialling
inline constexpr int32_t NM_CONNECTED = 4134;      // the line is up; text: the caller
inline constexpr int32_t NM_DISCONNECT = 4135;     // disconnect request; text: the requester
inline constexpr int32_t NM_DISCONNECTING = 4136;  // server is hanging up
inline constexpr int32_t NM_DISCONNECTED = 4137;   // the line is down
inline constexpr int32_t NM_STATUS = 4138;         // connection state text while dialling
inline constexpr int32_t NM_ERROR = 4148;          // error text

// Added later; copies that do not know them ignore them, so the codes above keep their
// meaning and payload. A copy that starts asks every copy; only a server answers, and
// only the asker (ipc/LineReport.h).
inline constexpr int32_t NM_QUERYLINE = 4160;   // what is the line doing? text: the asker
inline constexpr int32_t NM_LINEREPORT = 4161;  // the server's answer; text: a line report

// The notifications that tell what the line does; only the server sends them.
constexpr bool IsLineStateCode(int32_t code) {
  switch (code) {
    case NM_CONNECTING:
    case NM_CONNECTED:
    case NM_DISCONNECTING:
    case NM_DISCONNECTED:
    case NM_STATUS:
    case NM_ERROR:
    case NM_LINEREPORT:
      return true;
    default:
      return false;
  }
}

}  // namespace ipc
