// Start-up and end of the notification bus's units (see base/Units.h for the rules).
#pragma once

namespace ipc {

// Starts the expression engine's units (and through them base's), registers the bus's
// string-table texts, TNotifyPacket with the class registry (so readers can build
// packets by name) and the bus's expression functions.
void StartUnits();
// Frees the notifier, takes back what StartUnits installed, then ends the engine's units.
void EndUnits();

}  // namespace ipc
