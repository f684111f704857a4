// The boundary between the line service and what actually brings a line up. The
// simulated modem implements it today; a driver for a real PPP link (pppd on a serial
// modem) implements the same five calls later.
//
// A connection outlives the process that dialed it, so everything a later process needs
// to watch or end the link goes into the link text that Dial returns (for a PPP driver:
// the pppd process and its interface; for the simulated modem: when it drops). The
// service stores that text with the connection and hands it back to IsUp and HangUp,
// possibly in another process.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/ras/PhoneBook.h"
#include "platform/ras/Ras.h"

namespace platform::ras {

struct DialRequest {
  const PhoneBookEntry& entry;
  // The caller's number, or empty for the entry's own.
  std::string phoneNumber;
  std::string userName;
  std::string password;
};

struct DialResult {
  // ERROR_SUCCESS once connected, else the RAS error the dial failed with.
  DWORD error = 0;
  std::string link;
};

// The dial's side of the service, handed to the driver while it dials and watches.
class DialControl {
 public:
  virtual ~DialControl() = default;
  // Records that the dial entered state and tells the caller's notifier. False when the
  // connection has been hung up meanwhile: the driver then undoes what it did and returns.
  virtual bool Enter(RASCONNSTATE state) = 0;
  // Waits for the time given; false, early, when the connection is hung up or the
  // process ends.
  virtual bool Wait(std::chrono::milliseconds duration) = 0;
};

class LineDriver {
 public:
  virtual ~LineDriver() = default;

  // The device type shown with a connection ("modem").
  virtual std::string DeviceType() const = 0;

  // Checks the entry's settings before a dial starts: ERROR_SUCCESS or the RAS error the
  // dial call returns at once.
  virtual DWORD Validate(const PhoneBookEntry& entry) const = 0;

  // Brings the line up on the service's dial thread, entering each state through
  // control in the order a real dial does, and returns the outcome. Once control has
  // answered false the result is ignored.
  virtual DialResult Dial(const DialRequest& request, DialControl& control) = 0;

  // Blocks, on the dial thread, while the link is up. True when it went down by itself;
  // false when control's Wait said to stop.
  virtual bool WaitWhileUp(const std::string& link, DialControl& control) = 0;

  // Whether the link is still up; may be asked by any process.
  virtual bool IsUp(const std::string& link) const = 0;

  // Ends the link, from any process. True when it is down on return; false when it is
  // going down and IsUp will tell when it has.
  virtual bool HangUp(const std::string& link) = 0;

  // The link text of entry's line when something outside the line service brought it up
  // (a NetworkManager profile activated by hand), or empty. Asked for every entry of the
  // phone book whenever the connections are listed, so it must answer quickly; a driver
  // that cannot tell finds none.
  virtual std::string FindLinkMadeElsewhere(const PhoneBookEntry& /*entry*/) const { return {}; }
};

// The driver an entry's "Driver" value names (ASCII case ignored), or null. An entry
// without the key uses the simulated modem.
std::shared_ptr<LineDriver> FindLineDriver(const std::string& name);
std::shared_ptr<LineDriver> DriverForEntry(const PhoneBookEntry& entry);

// Makes a driver available under name, replacing one of the same name. The built-in
// "simulated-modem" is always there.
void RegisterLineDriver(const std::string& name, std::shared_ptr<LineDriver> driver);

inline constexpr const char* kSimulatedModemDriver = "simulated-modem";

}  // namespace platform::ras
