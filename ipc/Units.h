// Start-up and end of the notification bus's units (see base/Units.h for the rules).
// (Stand-in until the packet's own ipc/Units.h lands; its EndUnits must also call
// FreeGlobalNotifier.)
#pragma once

namespace ipc {

// Starts the base units and registers TNotifyPacket with the class registry.
void StartUnits();
// Frees the notifier, takes back what StartUnits installed, then ends the base units.
void EndUnits();

}  // namespace ipc
