// nimbrelctl connect|disconnect: asks the server for the line as the agent's Connect and
// Disconnect do, and follows what the server announces.
#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace ipc {
class TCustomNotify;
}

namespace cli {

enum class SessionRequest { Connect, Disconnect };

// Posts the request with requester as its text on notifier (which must be listening,
// or the answers could not be heard) and prints one line per state notification until
// the line is up (Connect) or down (Disconnect): exit 0; an error notification or the
// timeout: exit 1. Main thread.
int FollowSession(ipc::TCustomNotify& notifier, SessionRequest request,
                  const std::string& requester, std::chrono::milliseconds timeout,
                  std::ostream& out, std::ostream& err);

}  // namespace cli
