// A modem line that exists only in this process's imagination, configured per entry, so
// the whole program can be run, shown and tested on any machine. Its keys:
//
//   PhoneNumber   the number it "dials" (the dial parameters may give another)
//   Outcome       connect (default) | busy | no-answer
//   UserName, Password   when either is set, a dial with other credentials fails with
//                 ERROR_AUTHENTICATION_FAILURE
//   DropAfter     seconds (decimals allowed) after which a connected line drops; 0 or
//                 absent: it stays up until hung up
//   Delay         milliseconds spent in each dial state (default 200)
//   Delay<State>  the same for one state: DelayOpenPort, DelayPortOpened,
//                 DelayConnectDevice, DelayDeviceConnected, DelayAllDevicesConnected,
//                 DelayAuthenticate, DelayAuthenticated
#pragma once

#include <array>
#include <chrono>
#include <string>

#include "platform/ras/LineDriver.h"

namespace platform::ras {

struct SimulatedModemSettings {
  enum class Outcome { Connect, Busy, NoAnswer };

  // The states of a dial in their order, each with the time spent in it.
  static constexpr std::array<RASCONNSTATE, 7> kStates{
      RASCS_OpenPort,        RASCS_PortOpened,          RASCS_ConnectDevice,
      RASCS_DeviceConnected, RASCS_AllDevicesConnected, RASCS_Authenticate,
      RASCS_Authenticated};

  std::string phoneNumber;
  Outcome outcome = Outcome::Connect;
  bool checkCredentials = false;
  std::string userName;
  std::string password;
  std::chrono::milliseconds dropAfter{0};
  std::array<std::chrono::milliseconds, kStates.size()> delays{};

  // False, with a reason, when a value does not parse.
  static bool Parse(const PhoneBookEntry& entry, SimulatedModemSettings& settings,
                    std::string& problem);
};

class SimulatedModem : public LineDriver {
 public:
  std::string DeviceType() const override { return "modem"; }
  DWORD Validate(const PhoneBookEntry& entry) const override;
  DialResult Dial(const DialRequest& request, DialControl& control) override;
  bool WaitWhileUp(const std::string& link, DialControl& control) override;
  bool IsUp(const std::string& link) const override;
  bool HangUp(const std::string&) override { return true; }
};

}  // namespace platform::ras
