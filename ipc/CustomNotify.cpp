/*
 * Implements the notifier base. Sending builds a packet with CreatePacket and hands it to the
 * subclass's DoSend. Receiving runs the registered handlers and then the answer step. Handler
 * entries are shared pointers, so DoReceive can walk a copy of the list while handlers add or
 * remove others; a removed entry is flagged and skipped. Adding the first handler and removing the
 * last switch the flag through SetListening.
 */
#include "ipc/CustomNotify.h"

#include <exception>

#include "ipc/NotifyAnswers.h"

namespace ipc {

TCustomNotify::TCustomNotify() : FAnswers(std::make_unique<TAnswerList>()) {}

TCustomNotify::~TCustomNotify() {
  FAnswers.reset();
  // Each call erases the front entry, so the loop ends. Inside the destructor, the
  // SetListening(false) that follows the last removal reaches this class's own version, not a
  // subclass's.
  while (!FHandlers.empty())
    RemoveHandler(FHandlers.front()->handler);
}

void TCustomNotify::Notify(int32_t code, const std::string& receiver, const base::TObject* object,
                           const std::string& text) {
  std::unique_ptr<TNotifyPacket> packet = CreatePacket(code, receiver, object, text);
  DoSend(*packet);
}

std::unique_ptr<TNotifyPacket> TCustomNotify::CreatePacket(int32_t code,
                                                           const std::string& receiver,
                                                           const base::TObject* object,
                                                           const std::string& text) const {
  auto packet = std::make_unique<TNotifyPacket>();
  packet->MsgId = code;
  packet->Receiver = receiver;
  packet->MSG = text;
  packet->SetObj(object);
  // The sender's identity is filled in last, after the caller's fields.
  packet->FillSender();
  return packet;
}

int TCustomNotify::IndexOfHandler(const TNotifyPacketEvent& handler) const {
  for (std::size_t i = 0; i < FHandlers.size(); ++i)
    if (FHandlers[i]->handler.SameProcedure(handler))
      return static_cast<int>(i);
  return -1;
}

void TCustomNotify::AddHandler(const TNotifyPacketEvent& handler) {
  // A handler whose procedure is already registered is ignored, even when its object differs.
  if (IndexOfHandler(handler) >= 0)
    return;
  FHandlers.push_back(std::make_shared<HandlerEntry>(HandlerEntry{handler}));
  if (!Listening())
    SetListening(true);
}

void TCustomNotify::RemoveHandler(const TNotifyPacketEvent& handler) {
  const int index = IndexOfHandler(handler);
  if (index < 0)
    return;
  // The flag reaches a dispatch in progress through the shared entry; that dispatch still holds
  // the entry in its snapshot but skips it.
  FHandlers[static_cast<std::size_t>(index)]->removed = true;
  FHandlers.erase(FHandlers.begin() + index);
  if (Listening() && FHandlers.empty())
    SetListening(false);
}

void TCustomNotify::DoReceive(TNotifyPacket& packet) {
  bool handled = false;
  // Iterating a copy keeps the loop valid when a handler changes the list; handlers added now wait
  // for the next packet.
  const std::vector<std::shared_ptr<HandlerEntry>> snapshot = FHandlers;
  for (const std::shared_ptr<HandlerEntry>& entry : snapshot) {
    if (entry->removed)
      continue;
    try {
      entry->handler(*this, packet, handled);
    } catch (...) {
      // A failing handler must not keep the next one from its notification.
    }
    // Handled stops the later handlers but not the answer step below.
    if (handled)
      break;
  }
  // FAnswers is null after SetAnswers(nullptr) or once the destructor has freed it.
  if (FAnswers) {
    try {
      FAnswers->Run(*this, packet);
    } catch (...) {
      // The answers drop their own errors; anything else must not reach the listener.
    }
  }
}

}  // namespace ipc
