// Arbitrary signed envelopes through a keyed reader's checks: the tag check on the bytes
// as they came, then, re-signed so that the fuzzer reaches what only a keyed copy can
// send, the field reader and the freshness table, whose stamps come from the input too.
// Every view must lie inside the payload, and a re-signed payload must check valid.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/BusAccess.h"
#include "platform/MailSlotEnvelope.h"
#include "platform/ReplayGuard.h"

namespace {

bool Inside(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string key(platform::kBusKeySize, 'k');
  static platform::ReplayGuard guard(64);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (platform::CheckSignedMailSlotDatagram(input, key) == platform::SignedEnvelopeCheck::Valid)
    std::abort();  // no input forges the tag

  const std::string body = std::string(platform::kSignedMailSlotMagic) + std::string(input);
  const std::string payload = body + platform::BusTag(key, body);
  if (platform::CheckSignedMailSlotDatagram(payload, key) != platform::SignedEnvelopeCheck::Valid)
    std::abort();
  const auto envelope = platform::UnwrapSignedMailSlotDatagram(payload);
  if (!envelope)
    return 0;
  if (!Inside(envelope->mailbox, payload) || !Inside(envelope->computer, payload) ||
      !Inside(envelope->datagram, payload) || envelope->mailbox.empty())
    std::abort();
  guard.Check(envelope->computer, envelope->writeId, envelope->sentAt,
              static_cast<std::int64_t>(envelope->writeId >> 1), {});
  if (guard.Size() > 64)
    std::abort();
  return 0;
}
