// The bus's access rules as a copy's settings file gives them, section "Bus":
//
//   Secret=...          the LAN's shared secret, enciphered as the password is
//                       (`nimbrelctl password encipher SECRET`)
//   SecretFile=...      or a file that holds it in plain text, readable by its owner only
//   AllowedHosts=...    addresses and networks whose datagrams are taken, e.g.
//                       "192.168.1.0/24, 10.0.0.7"
//
// A rule that is set but cannot be used (a damaged Secret, a SecretFile others could
// read, an AllowedHosts item that is no address) never leaves the bus open: the copy then
// signs with a key nobody else has and so takes nothing from other hosts, and says why.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/BusAccess.h"

namespace agent {

inline constexpr const char* kBusSection = "Bus";
// nimbrelctl's way to the secret where no settings file is read.
inline constexpr const char* kBusSecretFileVariable = "NIMBREL_BUS_SECRET_FILE";
// A secret longer than this is no pass phrase: the file is refused.
inline constexpr std::size_t kMaxSecretBytes = 4096;

struct TBusAccessSettings {
  platform::BusAccess Access;
  // Each names the file, the setting and what was wrong.
  std::vector<std::string> Notices;
};

TBusAccessSettings LoadBusAccess(const std::string& settingsFile);

// The secret held in file: its text without the line ends and blanks at its end. nullopt,
// with the reason in error, when it cannot be read, is empty or too long, or is not a
// regular file readable by its owner only.
std::optional<std::string> ReadSecretFile(const std::string& file, std::string& error);

// Rules under which no other host is heard: for a secret that is set but unusable.
platform::BusAccess LockedBusAccess();

}  // namespace agent
