// The process-wide notifier and the four public calls of the bus.
//
// The notifier is made on first use from NotifierClass (TMailSlotNotify unless a caller
// set another class) and lives until FreeGlobalNotifier (unit end). Make it on the main
// thread (registering a handler does) before any other thread posts or sends.
#pragma once

#include <cstdint>
#include <string>

#include "base/Classes.h"
#include "ipc/CustomNotify.h"
#include "ipc/NotifyCodes.h"
#include "ipc/NotifyEvent.h"

namespace ipc {

// The class the notifier is made from; it must derive from TCustomNotify and have a
// virtual constructor. Setting it affects only a notifier made afterwards.
const base::ClassInfo& NotifierClass();
void SetNotifierClass(const base::ClassInfo& notifierClass);

// The process's notifier, made on first use.
TCustomNotify& GlobalNotifier();
// Frees the notifier if one was made (its listener ends, its mailbox closes).
void FreeGlobalNotifier();

void RegisterNotifyHandler(const TNotifyPacketEvent& handler);
void UnregisterNotifyHandler(const TNotifyPacketEvent& handler);

// To every machine, no object. Any thread.
void PostNotify(int32_t code, const std::string& text);
// To one machine ("" or "*": every machine). Any thread.
void SendNotify(int32_t code, const std::string& receiver, const std::string& text,
                const base::TObject* object = nullptr);

}  // namespace ipc
