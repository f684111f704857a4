// The program's run from start to end, shared by the entry and the start-up benchmark.
#pragma once

#include <functional>

namespace app {

class TAgentMainform;

// Reads the command line (agent/ProgramOptions.h): prints the usage or the version, runs
// headless, or hands over to a copy of this user that already runs. Otherwise starts the
// units, creates the application and the main window, shows it and runs the event loop
// until the window closes; then ends the units. shown, when given, runs once the window
// is on screen and the event loop is running. Returns the exit code.
int RunProgram(int argc, char** argv, const std::function<void(TAgentMainform&)>& shown = nullptr);

}  // namespace app
