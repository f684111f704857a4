// nimbrelctl connect|disconnect: asks for the line as the agent's Connect and Disconnect
// do, and follows what the server announces: through the copy running on this machine
// (its control channel) when there is one, else on the bus.
#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace agent {
class TControlClient;
}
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

// Sends the request to the copy behind client and prints the state lines it passes on
// as FollowSession prints the announcements, with the same exit statuses. When the
// copy's report says the line already is where it was asked to be, prints "connected"
// (with the caller) or "disconnected" at once and exits 0: no announcement would come.
// The end of the stream before that is a failure (exit 1).
int FollowControlSession(agent::TControlClient& client, SessionRequest request,
                         std::chrono::milliseconds timeout, std::ostream& out, std::ostream& err);

}  // namespace cli
