/*
 * Translates NetworkManager's numeric failure reasons into RAS error codes with readable text, and
 * maps device states onto RAS connection stages. Two constant tables, one for device reasons and
 * one for active-connection reasons, are searched by a shared lookup. Reasons missing from a table
 * fall back to a generic device error that carries the bare number. The stage mapping works only
 * on state ranges, so it depends on the ordering of the kNmDevice constants.
 */
#include "platform/ras/NetworkManagerReasons.h"

#include <array>

#include "platform/ras/RasErrors.h"

namespace platform::ras {

namespace {

// One table row: a NetworkManager reason number, the RAS error it stands for, and the phrase shown
// to the user.
struct ReasonRow {
  std::uint32_t reason;
  DWORD error;
  const char* text;
};

// Error numbers kept local to this file for the tables and for the fallback in Lookup.
constexpr DWORD kPortDisconnectedByRemote = 629;
constexpr DWORD kPortDisconnectedByUser = 631;
constexpr DWORD kPortNotAvailable = 633;
constexpr DWORD kRequestTimedOut = 638;
constexpr DWORD kErrorFromDevice = 651;
constexpr DWORD kNoCarrier = 679;
constexpr DWORD kNoDialTone = 680;
constexpr DWORD kNoPppControlProtocols = 720;
constexpr DWORD kPppLinkControlTerminated = 734;

// NMDeviceStateReason values (NetworkManager's nm-dbus-interface.h).
constexpr std::array kDeviceReasons{
    ReasonRow{5, kNoPppControlProtocols, "no IP configuration could be obtained"},
    ReasonRow{6, kNoPppControlProtocols, "the IP configuration expired"},
    ReasonRow{7, ERROR_AUTHENTICATION_FAILURE,
              "the secrets (user name, password, PIN) were refused or are missing"},
    ReasonRow{12, ERROR_UNKNOWN, "pppd could not be started"},
    ReasonRow{13, kPortDisconnectedByRemote, "the PPP peer ended the link"},
    ReasonRow{14, kPppLinkControlTerminated, "PPP negotiation failed"},
    ReasonRow{23, ERROR_LINE_BUSY, "the modem reported the line busy"},
    ReasonRow{24, kNoDialTone, "the modem found no dial tone"},
    ReasonRow{25, kNoCarrier, "the modem found no carrier"},
    ReasonRow{26, ERROR_NO_ANSWER, "the modem's dial timed out"},
    ReasonRow{27, kErrorFromDevice, "the modem's dial failed"},
    ReasonRow{28, kErrorFromDevice, "the modem could not be initialized"},
    ReasonRow{29, kErrorFromDevice, "the mobile network's access point could not be selected"},
    ReasonRow{30, kErrorFromDevice, "the modem is not searching for a mobile network"},
    ReasonRow{31, kErrorFromDevice, "the mobile network refused the registration"},
    ReasonRow{32, kErrorFromDevice, "the mobile network registration timed out"},
    ReasonRow{33, kErrorFromDevice, "the modem could not register with a mobile network"},
    ReasonRow{34, kErrorFromDevice, "the SIM PIN check failed"},
    ReasonRow{36, kPortNotAvailable, "the device was removed"},
    ReasonRow{39, kPortDisconnectedByUser, "the connection was taken down on request"},
    ReasonRow{40, ERROR_PORT_DISCONNECTED, "the device lost its carrier"},
    ReasonRow{43, kPortNotAvailable, "the modem was not found"},
    ReasonRow{45, kErrorFromDevice, "the SIM card is missing"},
    ReasonRow{46, kErrorFromDevice, "the SIM PIN is needed"},
    ReasonRow{47, kErrorFromDevice, "the SIM PUK is needed"},
    ReasonRow{48, kErrorFromDevice, "the SIM card is wrong"},
    ReasonRow{52, kPortNotAvailable, "ModemManager is not running"},
    ReasonRow{57, kErrorFromDevice, "the modem failed"},
};

// NMActiveConnectionStateReason values.
constexpr std::array kActiveReasons{
    ReasonRow{2, kPortDisconnectedByUser, "the connection was taken down on request"},
    ReasonRow{3, kErrorFromDevice, "the device failed"},
    ReasonRow{4, kErrorFromDevice, "the VPN service stopped"},
    ReasonRow{5, kNoPppControlProtocols, "the VPN's IP configuration was invalid"},
    ReasonRow{6, kRequestTimedOut, "the connection attempt timed out"},
    ReasonRow{7, kRequestTimedOut, "the VPN service did not start in time"},
    ReasonRow{8, kErrorFromDevice, "the VPN service failed to start"},
    ReasonRow{9, ERROR_AUTHENTICATION_FAILURE, "no secrets (user name, password) were given"},
    ReasonRow{10, ERROR_AUTHENTICATION_FAILURE, "the login failed"},
    ReasonRow{11, ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, "the profile was deleted"},
    ReasonRow{12, kErrorFromDevice, "a connection it depends on failed"},
    ReasonRow{13, kPortNotAvailable, "the device could not be created"},
    ReasonRow{14, kPortNotAvailable, "the device was removed"},
};

// Scans the rows in order and returns the first match, with the kind and number appended to its
// text. For example, device reason 23 gives ERROR_LINE_BUSY and "the modem reported the line busy
// (device reason 23)". Reasons 0 and 1 return a value-initialized ReasonMeaning.
template <typename Rows>
ReasonMeaning Lookup(const Rows& rows, std::uint32_t reason, const char* kind) {
  // 0 (unknown) and 1 (none) tell nothing.
  if (reason <= 1)
    return {};
  for (const ReasonRow& row : rows) {
    if (row.reason == reason)
      return {row.error,
              std::string(row.text) + " (" + kind + " reason " + std::to_string(reason) + ")"};
  }
  // An unlisted reason still counts as a failure. Device reason 99 gives kErrorFromDevice and
  // "device reason 99".
  return {kErrorFromDevice, std::string(kind) + " reason " + std::to_string(reason)};
}

}  // namespace

// The word "device" goes into the text, so the user can tell which state signal gave the reason.
ReasonMeaning DeviceReasonMeaning(std::uint32_t reason) {
  return Lookup(kDeviceReasons, reason, "device");
}

// Uses the kind word "connection", which keeps these reasons apart from device reasons that share
// the same numbers, such as 5 or 14.
ReasonMeaning ActiveReasonMeaning(std::uint32_t reason) {
  return Lookup(kActiveReasons, reason, "connection");
}

// The checks run from the highest threshold down, so each state lands in the first range it
// reaches. A state at or above kNmDeviceNeedAuth but below kNmDeviceIpConfig gives
// RASCS_Authenticate. States outside prepare..activated, including those before preparation,
// report RASCS_OpenPort.
RASCONNSTATE StageOfDeviceState(std::uint32_t state) {
  if (state > kNmDeviceActivated || state < kNmDevicePrepare)
    return RASCS_OpenPort;
  if (state >= kNmDeviceIpConfig)
    return RASCS_Authenticated;
  if (state >= kNmDeviceNeedAuth)
    return RASCS_Authenticate;
  if (state >= kNmDeviceConfig)
    return RASCS_AllDevicesConnected;
  return RASCS_ConnectDevice;
}

}  // namespace platform::ras
