// TCustomNotify: the notifier base class. It owns the handler registry, builds and sends
// packets through its transport (DoSend, filled in by a subclass) and dispatches every
// received packet to the handlers, then to the answers.
//
// Everything but Notify, CreatePacket and DoSend is main-thread only. Handlers run on
// the main thread, one by one in registration order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Classes.h"
#include "ipc/NotifyEvent.h"
#include "ipc/NotifyPacket.h"

namespace ipc {

// The answer step that follows the handlers of every received packet (the scripted
// answers). The notifier owns it; until one is installed the step does nothing.
class TNotifyAnswers {
 public:
  virtual ~TNotifyAnswers() = default;
  // Runs after the handlers of every packet, also when a handler set Handled.
  virtual void Run(TCustomNotify& sender, TNotifyPacket& packet) = 0;
};

class TCustomNotify : public base::TPersistent {
  NIMBREL_CLASS(TCustomNotify, base::TPersistent)

  // Starts with an empty answer list (ipc/NotifyAnswers.h).
  TCustomNotify();
  // Frees the answers, then removes the handlers, first one first.
  ~TCustomNotify() override;

  // Builds a packet, sends it and frees it; an error raised while sending passes on.
  // Safe from any thread.
  void Notify(int32_t code, const std::string& receiver, const base::TObject* object,
              const std::string& text);
  // A new packet with the code, receiver, object and text, and the sender's identity.
  std::unique_ptr<TNotifyPacket> CreatePacket(int32_t code, const std::string& receiver,
                                              const base::TObject* object,
                                              const std::string& text) const;

  // Index of the first handler with the same procedure (the object is not compared),
  // -1 when there is none.
  int IndexOfHandler(const TNotifyPacketEvent& handler) const;
  // Appends the handler unless its procedure is registered; the first handler starts
  // listening.
  void AddHandler(const TNotifyPacketEvent& handler);
  // Removes the handler if registered; removing the last stops listening. Safe during
  // dispatch: a handler removed meanwhile is not called.
  void RemoveHandler(const TNotifyPacketEvent& handler);
  int HandlerCount() const { return static_cast<int>(FHandlers.size()); }

  // Calls the handlers as they stood when dispatch began, until one sets Handled;
  // errors raised by a handler are dropped. Then the answer step runs.
  virtual void DoReceive(TNotifyPacket& packet);

  bool Listening() const { return FListening; }
  // Here only the flag; transports start and stop receiving.
  virtual void SetListening(bool value) { FListening = value; }

  void SetAnswers(std::unique_ptr<TNotifyAnswers> answers) { FAnswers = std::move(answers); }
  TNotifyAnswers* Answers() const { return FAnswers.get(); }

 protected:
  // Writes the packet to the transport. Called from any thread.
  virtual void DoSend(TNotifyPacket& packet) = 0;

  bool FListening = false;

 private:
  struct HandlerEntry {
    TNotifyPacketEvent handler;
    bool removed = false;
  };

  // Shared with the dispatch in progress, which keeps its own copy of the list.
  std::vector<std::shared_ptr<HandlerEntry>> FHandlers;
  std::unique_ptr<TNotifyAnswers> FAnswers;
};

}  // namespace ipc
