// Who and where this process is: the names the bus puts into every packet.
#pragma once

#include <string>

namespace platform {

// The host name up to its first "."; "" when the system does not tell.
std::string ComputerName();

// The name of the effective user; "" when it has no passwd entry.
std::string UserName();

// This process's id.
int ProcessId();

// The user's home folder: $HOME, else the passwd entry's; "" when neither is known.
std::string HomeDirectory();

}  // namespace platform
