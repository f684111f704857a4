/*
 * Holds the process's notifier class, TMailSlotNotify unless changed, and one notifier of that
 * class, which GlobalNotifier creates on first use. The handler and posting functions all go
 * through GlobalNotifier, so any of them may create it. FreeGlobalNotifier destroys the notifier,
 * and the next call makes a fresh one from whatever class is set then.
 */
#include "ipc/Notifier.h"

#include <memory>

#include "base/Exceptions.h"
#include "ipc/MailSlotNotify.h"

namespace ipc {

namespace {

// The unit's two pieces of process-wide state.
struct NotifierState {
  const base::ClassInfo* notifierClass = &TMailSlotNotify::StaticClass();
  std::unique_ptr<TCustomNotify> notifier;
};

NotifierState& State() {
  static NotifierState state;
  return state;
}

}  // namespace

const base::ClassInfo& NotifierClass() {
  return *State().notifierClass;
}

void SetNotifierClass(const base::ClassInfo& notifierClass) {
  // Checking the class here means GlobalNotifier never creates anything but a TCustomNotify. When
  // the check fails, the class set before stays in place.
  if (!notifierClass.InheritsFrom(TCustomNotify::StaticClass()) || !notifierClass.CanCreate())
    throw base::EInvalidOperation("Notifier class " + notifierClass.Name() +
                                  " is not a creatable TCustomNotify");
  State().notifierClass = &notifierClass;
}

TCustomNotify& GlobalNotifier() {
  NotifierState& state = State();
  // Setting a new class while a notifier exists does not replace it; only a freed notifier is
  // recreated with the new class.
  if (!state.notifier)
    state.notifier = base::DowncastOwned<TCustomNotify>(state.notifierClass->Create());
  return *state.notifier;
}

void FreeGlobalNotifier() {
  State().notifier.reset();
}

void RegisterNotifyHandler(const TNotifyPacketEvent& handler) {
  GlobalNotifier().AddHandler(handler);
}

void UnregisterNotifyHandler(const TNotifyPacketEvent& handler) {
  GlobalNotifier().RemoveHandler(handler);
}

void PostNotify(int32_t code, const std::string& text) {
  GlobalNotifier().Notify(code, "", nullptr, text);
}

void SendNotify(int32_t code, const std::string& receiver, const std::string& text,
                const base::TObject* object) {
  GlobalNotifier().Notify(code, receiver, object, text);
}

}  // namespace ipc
