// TMailSlotNotify: the notifier on the mailslot stand-in (platform/MailSlot.h). It
// sends each packet as one datagram to the mailbox on one computer or on every computer
// in scope, and while listening holds the mailbox of this host, watched by a
// TMailSlotListener thread that hands every datagram to the main thread for decoding and
// dispatch.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/Synchronize.h"
#include "ipc/CustomNotify.h"
#include "platform/MailSlot.h"

namespace ipc {

class TMailSlotNotify;

// Watches the notifier's mailbox: waits on it at most 5 ms at a time, so an end request
// is seen within 5 ms, and hands every waiting datagram over to the main thread, one
// ReadMessage each, before it waits again. It owns the mailbox it watches.
class TMailSlotListener {
 public:
  TMailSlotListener(TMailSlotNotify& notifier, std::unique_ptr<platform::MailSlotReader> slot);
  // Ends the thread; on the main thread it keeps serving hand-overs meanwhile.
  ~TMailSlotListener();

  void Start();
  void Terminate() { thread_.Terminate(); }
  void WaitFor() { thread_.WaitFor(); }
  platform::MailSlotReader& Slot() { return *slot_; }

 private:
  void Execute(base::WorkerThread& thread);

  TMailSlotNotify& notifier_;
  std::unique_ptr<platform::MailSlotReader> slot_;
  base::WorkerThread thread_;
};

class TMailSlotNotify : public TCustomNotify {
  NIMBREL_CLASS(TMailSlotNotify, TCustomNotify)

  // Mailslots in the scope of the environment or the settings file (ReadBusScope).
  TMailSlotNotify();
  // Mailslots given by the caller (tests, tools).
  explicit TMailSlotNotify(std::shared_ptr<platform::MailSlots> mailSlots);
  // Stops listening, then removes the handlers.
  ~TMailSlotNotify() override;

  // "TAVIKBOX" unless set. Setting another name while listening moves reception to it;
  // names compare exactly.
  std::string MailBox() const;
  void SetMailBox(const std::string& value);

  // True starts listening, false stops it; setting the current value does nothing.
  // When the mailbox is held by another process, the flag falls back to false.
  void SetListening(bool value) override;

  // "\\.\mailslot\" and the mailbox.
  std::string LocalSlotName() const;

  // Reads one waiting datagram and receives it. Main thread, from the listener's
  // hand-over.
  void ReadMessage();
  // Decodes one datagram and dispatches it. A datagram that is not a notification (no
  // "O" or "P" marker) or does not decode is dropped and counted; nothing is raised.
  void ReceiveDatagram(std::string_view datagram);
  // Datagrams dropped by ReceiveDatagram since construction.
  std::uint64_t DroppedDatagrams() const { return dropped_; }

  platform::MailSlots& MailSlots() const { return *slots_; }

 protected:
  void DoSend(TNotifyPacket& packet) override;
  void StartListening();
  void StopListening();

 private:
  void JoinRetired();

  std::shared_ptr<platform::MailSlots> slots_;
  // Sending reads the name on any thread while the main thread may change it.
  mutable std::mutex mailBoxMutex_;
  std::string FMailBox = "TAVIKBOX";
  std::unique_ptr<TMailSlotListener> FListener;
  // Listeners stopped by a handler during a hand-over: one of them may be waiting for
  // that very hand-over, so they are joined at the next start, stop or destruction
  // outside any read.
  std::vector<std::unique_ptr<TMailSlotListener>> retired_;
  int reading_ = 0;  // depth of ReadMessage calls in progress
  std::uint64_t dropped_ = 0;
};

}  // namespace ipc
