#include "ipc/MailSlotNotify.h"

#include "base/AppPaths.h"
#include "base/Exceptions.h"

namespace ipc {

namespace {

using namespace std::chrono_literals;

// The longest the listener waits before it looks at its end request again.
constexpr auto kPollInterval = 5ms;

}  // namespace

TMailSlotListener::TMailSlotListener(TMailSlotNotify& notifier,
                                     std::unique_ptr<platform::MailSlotReader> slot)
    : notifier_(notifier), slot_(std::move(slot)) {}

TMailSlotListener::~TMailSlotListener() {
  thread_.Stop();
}

void TMailSlotListener::Start() {
  thread_.Start([this](base::WorkerThread& thread) { Execute(thread); });
}

void TMailSlotListener::Execute(base::WorkerThread& thread) {
  while (!thread.Terminated()) {
    if (!slot_->WaitForDatagram(kPollInterval))
      continue;
    // Drain before waiting again, so datagrams that arrived together are dispatched
    // together and in order. An end request stops the draining too: a flood must not
    // keep a stopping notifier waiting.
    do {
      base::Synchronize([this] { notifier_.ReadMessage(); });
    } while (!thread.Terminated() && slot_->WaitForDatagram(0ms));
  }
}

TMailSlotNotify::TMailSlotNotify()
    : TMailSlotNotify(
          platform::CreateUdpMailSlots(platform::ReadBusScope(base::GetAppFileWithExt("ini")))) {}

TMailSlotNotify::TMailSlotNotify(std::shared_ptr<platform::MailSlots> mailSlots)
    : slots_(std::move(mailSlots)) {}

TMailSlotNotify::~TMailSlotNotify() {
  SetListening(false);
  JoinRetired();
}

std::string TMailSlotNotify::MailBox() const {
  std::lock_guard lock(mailBoxMutex_);
  return FMailBox;
}

void TMailSlotNotify::SetMailBox(const std::string& value) {
  {
    std::lock_guard lock(mailBoxMutex_);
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
  JoinRetired();
  std::unique_ptr<platform::MailSlotReader> slot = slots_->Create(MailBox());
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
  if (reading_ > 0) {
    // Called by a handler inside the listener's own hand-over: the listener waits for
    // us, so joining it now would never return.
    FListener->Terminate();
    retired_.push_back(std::move(FListener));
    return;
  }
  FListener.reset();  // ends the thread, then closes the mailbox
  JoinRetired();
}

void TMailSlotNotify::JoinRetired() {
  if (reading_ == 0)
    retired_.clear();
}

void TMailSlotNotify::ReadMessage() {
  if (!FListener)
    return;
  std::optional<std::string> datagram = FListener->Slot().Read();
  if (!datagram)
    return;
  struct ReadingScope {
    int& depth;
    explicit ReadingScope(int& d) : depth(d) { ++depth; }
    ~ReadingScope() { --depth; }
  } scope(reading_);
  ReceiveDatagram(*datagram);
}

void TMailSlotNotify::ReceiveDatagram(std::string_view datagram) {
  if (datagram.empty() ||
      (datagram.front() != kPlainPacketMarker && datagram.front() != kCompressedPacketMarker)) {
    ++dropped_;
    return;
  }
  auto packet = std::make_unique<TNotifyPacket>();
  try {
    packet->LoadFromText(datagram);
  } catch (const std::exception&) {
    // A damaged or hostile datagram costs only itself; listening goes on.
    ++dropped_;
    return;
  }
  DoReceive(*packet);
}

void TMailSlotNotify::DoSend(TNotifyPacket& packet) {
  if (packet.Receiver.empty())
    packet.Receiver = "*";
  // Like a mailslot write, a datagram that goes nowhere is lost without a word.
  slots_->Write(packet.Receiver, MailBox(), packet.SaveToText());
}

}  // namespace ipc
