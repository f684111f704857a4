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

}  // namespace ipc
