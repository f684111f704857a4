// What NetworkManager's reasons mean for a dial. NetworkManager loses the modem's and
// pppd's own words, but the device's StateChanged reason still tells busy from no dial
// tone from a refused password; the active connection's reason is generic, except for a
// VPN, whose device never changes state.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ras/Ras.h"

namespace platform::ras {

// NMDeviceState and NMActiveConnectionState values the driver acts on.
inline constexpr std::uint32_t kNmDevicePrepare = 40;
inline constexpr std::uint32_t kNmDeviceConfig = 50;
inline constexpr std::uint32_t kNmDeviceNeedAuth = 60;
inline constexpr std::uint32_t kNmDeviceIpConfig = 70;
inline constexpr std::uint32_t kNmDeviceActivated = 100;
inline constexpr std::uint32_t kNmDeviceDeactivating = 110;
inline constexpr std::uint32_t kNmDeviceFailed = 120;

inline constexpr std::uint32_t kNmActiveActivating = 1;
inline constexpr std::uint32_t kNmActiveActivated = 2;
inline constexpr std::uint32_t kNmActiveDeactivating = 3;
inline constexpr std::uint32_t kNmActiveDeactivated = 4;

struct ReasonMeaning {
  DWORD error = 0;
  // What went wrong, in words for the user ("the modem reported the line busy").
  std::string text;
};

// The meaning of a device's NMDeviceStateReason for a dial that had not connected yet;
// error 0 when the reason tells nothing (none, unknown).
ReasonMeaning DeviceReasonMeaning(std::uint32_t reason);

// The same for an active connection's NMActiveConnectionStateReason.
ReasonMeaning ActiveReasonMeaning(std::uint32_t reason);

// The RAS state a dial has reached when its device is in NMDeviceState state;
// RASCS_OpenPort for states before the dial (disconnected, unavailable) and after it
// (deactivating, failed).
RASCONNSTATE StageOfDeviceState(std::uint32_t state);

}  // namespace platform::ras
