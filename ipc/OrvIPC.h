// The notification bus's public face: the packet and its codec, the notification codes,
// the notifier with its handler registry, and the mailslot transport.
#pragma once

#include "ipc/MailSlotNotify.h"
#include "ipc/Notifier.h"
#include "ipc/NotifyCodes.h"
#include "ipc/NotifyPacket.h"
#include "ipc/OrvCompressor.h"
#include "ipc/Units.h"
