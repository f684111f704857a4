// Arbitrary UDP payloads through the receive path of the bus: the envelope check, the
// mailbox check, decoding and dispatch to a handler that reads every field. Payloads
// that are not envelopes also go straight to the decoder, so the fuzzer reaches the
// packet reader without having to find the envelope first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "ipc/MailSlotNotify.h"
#include "platform/MailSlotEnvelope.h"

namespace {

// No sockets: the fuzzer hands the datagrams over itself.
class NoMailSlots : public platform::MailSlots {
 public:
  std::unique_ptr<platform::MailSlotReader> Create(const std::string&) override { return nullptr; }
  bool Write(const std::string&, const std::string&, std::string_view) override { return false; }
  platform::BusScope Scope() const override { return platform::BusScope::Loopback; }
};

struct ReadingHandler {
  std::size_t bytes = 0;
  void Handle(ipc::TCustomNotify&, ipc::TNotifyPacket& packet, bool&) {
    bytes += packet.Receiver.size() + packet.Dispatcher.size() + packet.UserName.size() +
             packet.PrgName.size() + packet.MSG.size() + packet.OBJ.size() +
             static_cast<std::size_t>(packet.MsgId != 0) + packet.ProcessId % 2;
  }
};

ipc::TMailSlotNotify& Notifier() {
  static ReadingHandler handler;
  static ipc::TMailSlotNotify* notifier = [] {
    auto* made = new ipc::TMailSlotNotify(std::make_shared<NoMailSlots>());
    made->AddHandler(ipc::TNotifyPacketEvent::Of<&ReadingHandler::Handle>(handler));
    return made;
  }();
  return *notifier;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  ipc::TMailSlotNotify& notifier = Notifier();
  if (auto envelope = platform::UnwrapMailSlotDatagram(payload)) {
    if (platform::SameSlotName(envelope->mailbox, notifier.MailBox()))
      notifier.ReceiveDatagram(envelope->datagram);
  } else {
    notifier.ReceiveDatagram(payload);
  }
  return 0;
}
