// The notification bus's public face: the packet and, as they land, the transport and
// the notifier.
#pragma once

#include "ipc/NotifyPacket.h"
#include "ipc/OrvCompressor.h"
#include "ipc/Units.h"
