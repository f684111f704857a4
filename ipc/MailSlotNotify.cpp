#include "ipc/MailSlotNotify.h"

#include <iostream>

#include "base/AppPaths.h"
#include "base/Exceptions.h"
#include "ipc/RefusalLog.h"

namespace ipc {

namespace {

using namespace std::chrono_literals;

// Without a stop event (the system had no descriptor to spare) the listener looks at its
// end request this often instead of sleeping until a datagram or the end comes.
constexpr auto kPollInterval = 5ms;
// Datagrams moved into the inbox before the end request is looked at again.
constexpr int kDrainBatch = 256;
// Datagrams handled in one serving call, so the event loop runs between calls.
constexpr int kServeBatch = 64;

// Cheap enough to run on every datagram before it is queued.
bool LooksLikeNotification(std::string_view datagram) {
  return !datagram.empty() &&
         (datagram.front() == kPlainPacketMarker || datagram.front() == kCompressedPacketMarker);
}

// Asks the main thread to serve the inbox, without waiting for it.
void QueueServing(const std::shared_ptr<TListenerInbox>& inbox) {
  base::Queue([inbox] { TMailSlotNotify::ServeInbox(inbox); });
}

struct DefaultAccess {
  std::mutex mutex;
  platform::BusAccess access;
};

DefaultAccess& TheDefaultAccess() {
  static DefaultAccess defaults;
  return defaults;
}

}  // namespace

void SetDefaultBusAccess(platform::BusAccess access) {
  DefaultAccess& defaults = TheDefaultAccess();
  std::lock_guard lock(defaults.mutex);
  defaults.access = std::move(access);
}

platform::BusAccess DefaultBusAccess() {
  DefaultAccess& defaults = TheDefaultAccess();
  std::lock_guard lock(defaults.mutex);
  return defaults.access;
}

TMailSlotListener::TMailSlotListener(TMailSlotNotify& notifier,
                                     std::unique_ptr<platform::MailSlotReader> slot)
    : slot_(std::move(slot)), inbox_(std::make_shared<TListenerInbox>()) {
  inbox_->Notifier = &notifier;
  // Runs on the listener thread, inside Read: the log sees a few refusals a minute, and
  // only those are looked into and handed to the main thread.
  slot_->SetRefusalObserver(
      [inbox = std::weak_ptr<TListenerInbox>(inbox_),
       log = std::make_shared<TRefusalLog>()](const platform::RefusedDatagram& refused) {
        auto line = log->Note(refused, TRefusalLog::Clock::now());
        if (!line)
          return;
        base::Queue([inbox, line = std::move(*line)] {
          if (auto held = inbox.lock(); held && held->Notifier)
            held->Notifier->ReportRefusal(line);
        });
      });
}

TMailSlotListener::~TMailSlotListener() {
  inbox_->Notifier = nullptr;
  thread_.Terminate();
  stop_.Signal();
  thread_.WaitFor();
}

void TMailSlotListener::Start() {
  thread_.Start([this](base::WorkerThread& thread) { Execute(thread); });
}

void TMailSlotListener::AskToServe() {
  if (inbox_->Waiting.Empty() || inbox_->Serving.exchange(true))
    return;
  QueueServing(inbox_);
}

void TMailSlotListener::Execute(base::WorkerThread& thread) {
  while (!thread.Terminated()) {
    // Also after a quiet wait: a serving call that stopped at its batch bound needs the
    // next one.
    AskToServe();
    const bool waiting =
        stop_.Valid() ? slot_->WaitForDatagram(stop_) : slot_->WaitForDatagram(kPollInterval);
    if (!waiting)
      continue;
    for (int taken = 0; taken < kDrainBatch && !thread.Terminated(); ++taken) {
      std::optional<platform::ReceivedDatagram> datagram = slot_->Read();
      if (!datagram)
        break;
      if (!LooksLikeNotification(datagram->bytes))
        inbox_->Refused.fetch_add(1, std::memory_order_relaxed);
      else
        inbox_->Waiting.Put(datagram->source, std::move(datagram->bytes));
    }
  }
}

void TMailSlotNotify::ServeInbox(const std::shared_ptr<TListenerInbox>& inbox) {
  for (int served = 0; served < kServeBatch && inbox->Notifier; ++served) {
    std::optional<std::string> datagram = inbox->Waiting.Take();
    if (!datagram)
      break;
    inbox->Notifier->ReceiveDatagram(*datagram);
  }
  if (inbox->Notifier && !inbox->Waiting.Empty()) {
    // The rest after the event loop has had its turn.
    QueueServing(inbox);
    return;
  }
  inbox->Serving = false;
  // A datagram queued between the last look and now would otherwise wait for the
  // listener's next wake-up.
  if (inbox->Notifier && !inbox->Waiting.Empty() && !inbox->Serving.exchange(true))
    QueueServing(inbox);
}

TMailSlotNotify::TMailSlotNotify()
    : TMailSlotNotify(platform::CreateUdpMailSlots(
          platform::ReadBusScope(base::GetAppFileWithExt("ini")), DefaultBusAccess())) {}

TMailSlotNotify::TMailSlotNotify(std::shared_ptr<platform::MailSlots> mailSlots)
    : FSlots(std::move(mailSlots)) {}

TMailSlotNotify::~TMailSlotNotify() {
  SetListening(false);
}

std::string TMailSlotNotify::MailBox() const {
  std::lock_guard lock(FMailBoxMutex);
  return FMailBox;
}

void TMailSlotNotify::SetMailBox(const std::string& value) {
  {
    std::lock_guard lock(FMailBoxMutex);
    if (value == FMailBox)
      return;
    FMailBox = value;
  }
  if (Listening()) {
    SetListening(false);
    SetListening(true);
  }
}

void TMailSlotNotify::SetListening(bool value) {
  if (value == FListening)
    return;
  FListening = value;
  if (value)
    StartListening();
  else
    StopListening();
}

std::string TMailSlotNotify::LocalSlotName() const {
  return "\\\\.\\mailslot\\" + MailBox();
}

void TMailSlotNotify::StartListening() {
  std::unique_ptr<platform::MailSlotReader> slot = FSlots->Create(MailBox());
  if (!slot) {
    // The mailbox is held on this host (a second copy): send only, as the design wants.
    FListening = false;
    return;
  }
  FListener = std::make_unique<TMailSlotListener>(*this, std::move(slot));
  FListener->Start();
}

void TMailSlotNotify::StopListening() {
  if (!FListener)
    return;
  // The listener never waits for the main thread, so it can be joined here, even from a
  // handler inside a serving call: that call sees the inbox orphaned and stops.
  FDroppedBefore += FListener->Inbox().Refused + FListener->Inbox().Waiting.Dropped();
  const platform::RefusalCounts refused = FListener->Refusals();
  for (std::size_t i = 0; i < refused.size(); ++i)
    FRefusedBefore[i] += refused[i];
  FListener.reset();  // ends the thread, then closes the mailbox
}

std::uint64_t TMailSlotNotify::DroppedDatagrams() const {
  std::uint64_t dropped = FDroppedBefore + FUndecodable;
  if (FListener)
    dropped += FListener->Inbox().Refused + FListener->Inbox().Waiting.Dropped();
  return dropped;
}

platform::RefusalCounts TMailSlotNotify::Refusals() const {
  platform::RefusalCounts counts = FRefusedBefore;
  if (FListener) {
    const platform::RefusalCounts current = FListener->Refusals();
    for (std::size_t i = 0; i < counts.size(); ++i)
      counts[i] += current[i];
  }
  return counts;
}

void TMailSlotNotify::SetRefusalReport(TRefusalReport report) {
  FRefusalReport = std::move(report);
}

void TMailSlotNotify::ReportRefusal(const std::string& line) {
  if (FRefusalReport)
    FRefusalReport(line);
  else
    std::cerr << "nimbrel: " << line << std::endl;
}

void TMailSlotNotify::ReceiveDatagram(std::string_view datagram) {
  if (!LooksLikeNotification(datagram)) {
    ++FUndecodable;
    return;
  }
  auto packet = std::make_unique<TNotifyPacket>();
  try {
    packet->LoadFromText(datagram);
  } catch (const std::exception&) {
    // A damaged or hostile datagram costs only itself; listening goes on.
    ++FUndecodable;
    return;
  }
  DoReceive(*packet);
}

void TMailSlotNotify::DoSend(TNotifyPacket& packet) {
  if (packet.Receiver.empty())
    packet.Receiver = "*";
  // Like a mailslot write, a datagram that goes nowhere is lost without a word.
  FSlots->Write(packet.Receiver, MailBox(), packet.SaveToText());
}

}  // namespace ipc
