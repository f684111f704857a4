// Arbitrary UDP payloads through the receive path of the bus: the envelope check, the
// mailbox check, decoding, dispatch to a handler that reads every field, and the answer
// step, which rebuilds the packet's attached object with every class the program
// registers. Payloads that are not envelopes also go straight to the decoder, so the
// fuzzer reaches the packet reader without having to find the envelope first.
//
// Seeds: ipc/fuzz/corpus/ReceiveDatagram/, made by ipc_fuzz_seeds (ipc/tools/FuzzSeeds.cpp).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "base/Exceptions.h"
#include "ipc/MailSlotNotify.h"
#include "ipc/OrvCompressor.h"
#include "ipc/Units.h"
#include "ipc/tests/BusTestSupport.h"
#include "platform/MailSlotEnvelope.h"

namespace {

// Reads every field, and writes the attached object again as an answer forwarding it
// (IPC_Send with IPC_OBJ) would: what the reader builds must survive the writer.
struct ReadingHandler {
  std::size_t bytes = 0;
  void Handle(ipc::TCustomNotify&, ipc::TNotifyPacket& packet, bool&) {
    bytes += packet.Receiver.size() + packet.Dispatcher.size() + packet.UserName.size() +
             packet.PrgName.size() + packet.MSG.size() + packet.OBJ.size() +
             static_cast<std::size_t>(packet.MsgId != 0) + packet.ProcessId % 2;
    if (std::unique_ptr<base::TBaseObject> object = packet.GetObj()) {
      try {
        ipc::TextToObject(ipc::ObjectToText(object.get(), true), true);
      } catch (const base::EWriteError&) {
        // Texts read unscrambled may be too long to scramble again.
      }
    }
  }
};

ipc::TMailSlotNotify& Notifier() {
  static ReadingHandler handler;
  // Its constructor installs the answer list, whose step decodes each packet's object.
  static ipc::TMailSlotNotify* notifier = [] {
    auto* made = new ipc::TMailSlotNotify(std::make_shared<ipc::testing::NoMailSlots>());
    made->AddHandler(ipc::TNotifyPacketEvent::Of<&ReadingHandler::Handle>(handler));
    return made;
  }();
  return *notifier;
}

}  // namespace

// What the program starts (app::StartUnits only calls this): the engine, the base
// records and the packet class, all registered with the object reader.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ipc::StartUnits();
  Notifier();
  return 0;
}

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

// The object stream inside a datagram's OBJ, mutated and packed again; nothing when the
// datagram carries no object that unpacks.
std::optional<std::string> WithMutatedObject(std::string_view payload, std::size_t maxSize) {
  std::optional<platform::MailSlotEnvelope> envelope = platform::UnwrapMailSlotDatagram(payload);
  ipc::TNotifyPacket packet;
  std::string stream;
  try {
    packet.LoadFromText(envelope ? envelope->datagram : payload);
    stream = ipc::DecompressText(packet.OBJ);
  } catch (const base::Exception&) {
    return std::nullopt;
  }
  if (stream.empty())
    return std::nullopt;
  const std::size_t size = stream.size();
  stream.resize(std::max<std::size_t>(2 * size, size + 64));
  stream.resize(
      LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(stream.data()), size, stream.size()));
  packet.OBJ = ipc::CompressText(stream);
  std::string datagram = packet.SaveToText();
  if (envelope) {
    platform::MailSlotEnvelope outer = *envelope;
    outer.datagram = datagram;
    datagram = platform::WrapMailSlotDatagram(outer);
  }
  if (datagram.empty() || datagram.size() > maxSize)
    return std::nullopt;
  return datagram;
}

}  // namespace

// The attached object travels compressed, and byte mutations of a datagram almost never
// get a changed object stream through the checksum. Half the time the mutator therefore
// unpacks the object stream, mutates that, and packs it again.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  std::minstd_rand random(seed);
  if (random() % 2 == 0) {
    const std::string_view payload(reinterpret_cast<const char*>(data), size);
    if (std::optional<std::string> datagram = WithMutatedObject(payload, maxSize)) {
      std::memcpy(data, datagram->data(), datagram->size());
      return datagram->size();
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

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
