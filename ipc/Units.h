// Start-up and end of the notification bus's units (see base/Units.h for the rules).
#pragma once

namespace ipc {

// Starts the base units, registers the bus's string-table texts and registers
// TNotifyPacket with the class registry, so readers can build packets by name.
void StartUnits();
// Frees the notifier, takes back what StartUnits installed, then ends the base units.
void EndUnits();

}  // namespace ipc
