// The copy of Nimbrel running on this machine, reached on its control socket. Only one
// process per machine holds the bus port, so beside a running copy the socket is the
// only way to ask it anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "agent/ControlChannel.h"

namespace cli {

// The sockets tried, in order: the user's own copy ($NIMBREL_CONTROL_SOCKET or the
// private runtime folder), then the system service's.
std::vector<std::string> LocalControlPaths();

struct TLocalCopy {
  agent::TControlClient Client;
  std::string Path;
};

// The first of LocalControlPaths that answers; nullopt when none does.
std::optional<TLocalCopy> ConnectLocalCopy();

// "A or B", for messages that say where nothing answered.
std::string JoinedPaths(const std::vector<std::string>& paths);

}  // namespace cli
