// TMailSlotNotify: the notifier on the mailslot stand-in (platform/MailSlot.h). It
// sends each packet as one datagram to the mailbox on one computer or on every computer
// in scope, and while listening holds the mailbox of this host, watched by a
// TMailSlotListener thread that queues every datagram for the main thread, which decodes
// and dispatches them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/Synchronize.h"
#include "ipc/CustomNotify.h"
#include "ipc/FairInbox.h"
#include "platform/MailSlot.h"
#include "platform/StopEvent.h"

namespace ipc {

class TMailSlotNotify;

// The access rules (platform/BusAccess.h) of notifiers made afterwards by the default
// constructor: the process's own notifier takes them from the copy's settings. Without
// a call, none: datagrams are unsigned and every host is heard.
void SetDefaultBusAccess(platform::BusAccess access);
platform::BusAccess DefaultBusAccess();

// What a listener thread and the main thread share: the datagrams taken from the mailbox
// and not yet handled, and the notifier they are for.
struct TListenerInbox {
  TFairInbox Waiting;
  // A serving call is queued on the main thread or running there.
  std::atomic<bool> Serving{false};
  // Main thread only; null once the listener has stopped, so calls still queued do nothing.
  TMailSlotNotify* Notifier = nullptr;
  // Datagrams the listener refused before they were queued (not a notification).
  std::atomic<std::uint64_t> Refused{0};
};

// Writes one refusal of the access rules to the log ("refused code ... from ...").
using TRefusalReport = std::function<void(const std::string& line)>;

// Watches the notifier's mailbox on a thread of its own: sleeps until a datagram arrives
// or the listener is asked to end (the mailbox and a stop event in one wait), so an idle
// copy does not wake up, and moves every waiting datagram into the inbox at once, never
// waiting for the main thread, so that a flood cannot fill the mailbox and crowd out
// other hosts' datagrams. The main thread is asked to serve the inbox whenever it holds
// datagrams. It owns the mailbox it watches.
class TMailSlotListener {
 public:
  TMailSlotListener(TMailSlotNotify& notifier, std::unique_ptr<platform::MailSlotReader> slot);
  // Ends the thread and closes the mailbox; datagrams still in the inbox are dropped.
  ~TMailSlotListener();

  void Start();
  const TListenerInbox& Inbox() const { return *inbox_; }
  platform::RefusalCounts Refusals() const { return slot_->Refusals(); }

 private:
  void Execute(base::WorkerThread& thread);
  // Queues a serving call on the main thread unless one is queued already.
  void AskToServe();

  std::unique_ptr<platform::MailSlotReader> slot_;
  std::shared_ptr<TListenerInbox> inbox_;
  // Wakes the thread out of its wait when it is asked to end; declared before the thread,
  // so it outlives it.
  platform::StopEvent stop_;
  base::WorkerThread thread_;
};

class TMailSlotNotify : public TCustomNotify {
  NIMBREL_CLASS(TMailSlotNotify, TCustomNotify)

  // Mailslots in the scope of the environment or the settings file (ReadBusScope), under
  // the access rules of SetDefaultBusAccess.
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

  // Decodes one datagram and dispatches it. A datagram that is not a notification (no
  // "O" or "P" marker) or does not decode is dropped and counted; nothing is raised.
  void ReceiveDatagram(std::string_view datagram);
  // Datagrams dropped since construction: not notifications, undecodable, or over the
  // inbox's bounds for their sender.
  std::uint64_t DroppedDatagrams() const;

  // Serves the inbox on the main thread: a bounded number of datagrams, in their
  // senders' turns; the listener asks again while more wait.
  static void ServeInbox(const std::shared_ptr<TListenerInbox>& inbox);

  // Datagrams of this mailbox refused by the access rules since construction, by reason.
  platform::RefusalCounts Refusals() const;
  // Where refusals are told, a few a minute (ipc/RefusalLog.h), on the main thread;
  // standard error unless set.
  void SetRefusalReport(TRefusalReport report);
  void ReportRefusal(const std::string& line);

  platform::MailSlots& MailSlots() const { return *FSlots; }

 protected:
  void DoSend(TNotifyPacket& packet) override;
  void StartListening();
  void StopListening();

 private:
  std::shared_ptr<platform::MailSlots> FSlots;
  // Sending reads the name on any thread while the main thread may change it.
  mutable std::mutex FMailBoxMutex;
  std::string FMailBox = "TAVIKBOX";
  std::unique_ptr<TMailSlotListener> FListener;
  // Counts of listeners that have stopped, and of datagrams that did not decode.
  std::uint64_t FDroppedBefore = 0;
  std::uint64_t FUndecodable = 0;
  platform::RefusalCounts FRefusedBefore{};
  TRefusalReport FRefusalReport;
};

}  // namespace ipc
