// A line brought up and down by commands of the user's choosing (pon/poff, a wvdial
// wrapper, a VPN client, a script): whatever Linux can dial, the phone book can name.
// Its keys:
//
//   Up             brings the link up; exit status 0 = done (or on its way: see Check)
//   Down           takes it down again
//   Check          exit status 0 while the link is up; asked after Up until it says so,
//                  every CheckInterval while up (a non-zero answer is a drop), and by any
//                  process that wants to know
//   Timeout        seconds (decimals allowed) each run of a command may take, and the
//                  time Check has after Up to say the link is up; default 60
//   CheckInterval  seconds between checks while connected; default 5
//
// Each command is split into words (CommandWords.h) and run without a shell, with
// NIMBREL_ENTRY set; Up also gets NIMBREL_PHONE_NUMBER and NIMBREL_USER_NAME, and the
// password as the first line of its standard input. A connection outlives the process
// that dialed it, so the link text carries the Check and Down commands and their bounds:
// a later process checks and ends the link without the phone book.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/ras/DialFailureText.h"
#include "platform/ras/LineDriver.h"

namespace platform::ras {

inline constexpr const char* kCommandDriver = "command";

struct CommandDriverSettings {
  std::string entry;
  std::string up;
  std::string down;
  std::string check;
  std::chrono::milliseconds timeout{60'000};
  std::chrono::milliseconds checkInterval{5'000};

  // False, with a reason, when a key is missing or does not parse.
  static bool Parse(const PhoneBookEntry& entry, CommandDriverSettings& settings,
                    std::string& problem);

  // What a later process needs, as stored with the connection, and back.
  std::string ToLink() const;
  static bool FromLink(const std::string& link, CommandDriverSettings& settings);
};

class CommandDriver : public LineDriver, public DescribesDialFailures {
 public:
  std::string DeviceType() const override { return "command"; }
  DWORD Validate(const PhoneBookEntry& entry) const override;
  DialResult Dial(const DialRequest& request, DialControl& control) override;
  bool WaitWhileUp(const std::string& link, DialControl& control) override;
  bool IsUp(const std::string& link) const override;
  bool HangUp(const std::string& link) override;
};

}  // namespace platform::ras
