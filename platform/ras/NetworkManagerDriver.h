// A line brought up by NetworkManager: any of its profiles (mobile broadband through
// ModemManager, PPPoE, VPN, Ethernet, Wi-Fi). NetworkManager cannot dial an analog modem;
// the pppd driver does that. Its keys:
//
//   Connection  the profile's id (as nmcli shows it) or uuid
//   Timeout     seconds NetworkManager may take to activate it; default 90, at most 3600
//
// The driver talks to NetworkManager on the system bus (DBUS_SYSTEM_BUS_ADDRESS, if set)
// through sd-bus, one connection per call, so that any thread or process may ask. Each
// activation is followed through both the active connection's and its device's
// StateChanged: the device's reason is the one that tells a busy line from a refused
// password. The link text holds the active connection's object path and the profile's
// uuid; NetworkManager keeps the link, and any later process checks or ends it with that.
#pragma once

#include <chrono>
#include <string>

#include "platform/ras/DialFailureText.h"
#include "platform/ras/LineDriver.h"

namespace platform::ras {

inline constexpr const char* kNetworkManagerDriver = "networkmanager";

struct NetworkManagerLink {
  std::string activePath;
  std::string uuid;

  std::string ToText() const;
  // False when text was not written by this driver or does not hold a sound path.
  static bool FromText(const std::string& text, NetworkManagerLink& link);
};

class NetworkManagerDriver : public LineDriver, public DescribesDialFailures {
 public:
  std::string DeviceType() const override { return "networkmanager"; }
  DWORD Validate(const PhoneBookEntry& entry) const override;
  DialResult Dial(const DialRequest& request, DialControl& control) override;
  bool WaitWhileUp(const std::string& link, DialControl& control) override;
  bool IsUp(const std::string& link) const override;
  bool HangUp(const std::string& link) override;
  std::string FindLinkMadeElsewhere(const PhoneBookEntry& entry) const override;
};

}  // namespace platform::ras
