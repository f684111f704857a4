// `nimbrel --headless`: the session with no display, for a machine without a desktop and
// for the system service. It reads the settings file and the phone book the window would,
// answers on the local control channel, writes each state and error to the error stream
// as one line, and ends on SIGTERM or SIGINT as closing the window does: a line that is
// up stays up, and a restarted copy takes it up again.
#pragma once

#include <ostream>

#include "agent/ProgramOptions.h"

namespace agent {

// Runs until SIGTERM or SIGINT; the exit status. It takes over the two signals' handlers
// while it runs.
int RunHeadless(const TProgramOptions& options, std::ostream& log);

}  // namespace agent
