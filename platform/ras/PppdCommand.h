// A pppd phone-book entry's settings, and the pppd command line they make.
//
// Keys: Device (an absolute path such as /dev/ttyUSB0), Speed (default 115200),
// PhoneNumber, InitString (default ATZ), DialTimeout (seconds the modem may take to
// connect once dialed, default 60) for a modem that chat dials; or instead
// Peer=NAME for an administrator's /etc/ppp/peers/NAME. Pppd (default /usr/sbin/pppd),
// Chat (default /usr/sbin/chat), Options (extra pppd options, split at blanks, never
// given to a shell).
//
// The password never goes on the command line: pppd's passwordfd plugin reads it from
// a pipe whose read end the child holds at kPasswordDescriptor.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/ras/PhoneBook.h"

namespace platform::ras {

struct PppdSettings {
  std::string pppd = "/usr/sbin/pppd";
  std::string chat = "/usr/sbin/chat";
  std::string device;
  unsigned long speed = 115200;
  std::string phoneNumber;
  std::string initString = "ATZ";
  std::chrono::seconds dialTimeout{60};
  std::string peer;
  std::vector<std::string> options;

  bool UsesPeerFile() const { return !peer.empty(); }

  // False, with the key and what it should be, when the entry cannot be dialed as it is.
  static bool Parse(const PhoneBookEntry& entry, PppdSettings& settings, std::string& problem);
};

// The descriptor pppd finds the password pipe on.
inline constexpr int kPasswordDescriptor = 3;

// The part of the entry's name pppd gets in linkname and ipparam: letters, digits and
// ._- kept, anything else an underscore, at most 32 characters, so that it is safe in a
// file name and in a hook script's arguments.
std::string PppdLinkName(const std::string& entryName);

// Single-quotes word for /bin/sh, which pppd runs its connect script with.
std::string ShellQuote(const std::string& word);

struct PppdInvocation {
  std::string entryName;
  // The number to dial (the caller's, or the entry's own).
  std::string phoneNumber;
  std::string userName;
  bool hasPassword = false;
  // The chat script's path, for a Device entry.
  std::string chatScriptPath;
};

// pppd's arguments, the program first. A Device entry gets everything the dial needs
// (noauth: Debian's /etc/ppp/options makes pppd demand the ISP authenticate itself, which
// an ISP never does); a Peer entry leaves the privileged options to its peers file,
// as pon does.
std::vector<std::string> PppdArguments(const PppdSettings& settings, const PppdInvocation& call);

}  // namespace platform::ras
