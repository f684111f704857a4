// Start-up and end of the program's units (see base/Units.h for the rules): the folders
// below the agent, lowest first, as the program entry and the window tests need them.
#pragma once

namespace app {

// Starts the base units, then the expression engine's, then the bus's.
void StartUnits();
// Ends them in the reverse order.
void EndUnits();

}  // namespace app
