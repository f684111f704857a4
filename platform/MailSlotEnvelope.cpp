/*
 * Builds and parses the byte envelope placed before each mailslot datagram: a magic, a
 * length-prefixed mailbox name, a length-prefixed computer name and a little-endian write id,
 * followed in the signed form by a send time and a trailing tag from BusTag. WrapHeader and
 * TakeHeader hold the layout both forms share, so the plain and signed pairs differ only in what
 * follows the write id. UnwrapSignedMailSlotDatagram reads fields without looking at the tag, so a
 * signed payload is meant to pass CheckSignedMailSlotDatagram first. Parsed names and datagram are
 * views into the caller's payload, which must outlive the envelope.
 */
#include "platform/MailSlotEnvelope.h"

#include <algorithm>

#include "platform/AsciiCase.h"
#include "platform/BusAccess.h"

namespace platform {

namespace {

// Largest length a one-byte prefix can carry.
constexpr std::size_t kMaxName = 255;
constexpr std::size_t kWriteIdSize = 8;
constexpr std::size_t kSentAtSize = 8;

// Reads a one-byte length and that many bytes; false when they run past the end.
bool TakeShortString(std::string_view& rest, std::string_view& out) {
  if (rest.empty())
    return false;
  const std::size_t length = static_cast<unsigned char>(rest[0]);
  // rest is non-empty here, so size() - 1 cannot wrap; for "\x03ab" it gives 2 < 3 and the string
  // is rejected.
  if (rest.size() - 1 < length)
    return false;
  out = rest.substr(1, length);
  rest.remove_prefix(1 + length);
  return true;
}

// Low byte first: 0x0102 is written as 02 01 00 00 00 00 00 00.
void PutLittleEndian(std::string& out, std::uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads exactly 8 bytes without a bounds check, so every caller first makes sure that many remain.
std::uint64_t TakeLittleEndian(std::string_view& rest) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(rest[i])} << (8 * i);
  rest.remove_prefix(8);
  return value;
}

// The fields both versions share, after the given magic; "" for names that do not fit.
std::string WrapHeader(std::string_view magic, const MailSlotEnvelope& envelope,
                       std::size_t extra) {
  // An empty computer name is allowed but an empty mailbox is not; "" is usable as the failure
  // value because a real header is never empty.
  if (envelope.mailbox.empty() || envelope.mailbox.size() > kMaxName ||
      envelope.computer.size() > kMaxName)
    return {};
  std::string out;
  // extra covers what the caller appends after the datagram, such as the send time and tag of the
  // signed form.
  out.reserve(magic.size() + 2 + envelope.mailbox.size() + envelope.computer.size() + kWriteIdSize +
              envelope.datagram.size() + extra);
  out += magic;
  // After the check above both sizes are at most 255, so each fits its one-byte prefix.
  out += static_cast<char>(envelope.mailbox.size());
  out += envelope.mailbox;
  out += static_cast<char>(envelope.computer.size());
  out += envelope.computer;
  PutLittleEndian(out, envelope.writeId);
  return out;
}

// Reads the shared fields after the magic; false when they do not fit.
bool TakeHeader(std::string_view& rest, MailSlotEnvelope& envelope) {
  // An empty mailbox is rejected on reading too, matching what WrapHeader refuses to write.
  if (!TakeShortString(rest, envelope.mailbox) || envelope.mailbox.empty() ||
      !TakeShortString(rest, envelope.computer) || rest.size() < kWriteIdSize)
    return false;
  envelope.writeId = TakeLittleEndian(rest);
  return true;
}

}  // namespace

std::string WrapMailSlotDatagram(const MailSlotEnvelope& envelope) {
  std::string out = WrapHeader(kMailSlotMagic, envelope, 0);
  if (!out.empty())
    out += envelope.datagram;
  return out;
}

std::optional<MailSlotEnvelope> UnwrapMailSlotDatagram(std::string_view payload) {
  if (!payload.starts_with(kMailSlotMagic))
    return std::nullopt;
  std::string_view rest = payload.substr(kMailSlotMagic.size());
  MailSlotEnvelope envelope;
  if (!TakeHeader(rest, envelope))
    return std::nullopt;
  // Whatever follows the write id is the datagram, which may be empty.
  envelope.datagram = rest;
  return envelope;
}

std::string WrapSignedMailSlotDatagram(const MailSlotEnvelope& envelope, std::string_view key) {
  // Without a key the result is "" rather than a payload with a tag nobody could check.
  if (key.empty())
    return {};
  std::string out = WrapHeader(kSignedMailSlotMagic, envelope, kSentAtSize + kBusTagSize);
  if (out.empty())
    return {};
  PutLittleEndian(out, static_cast<std::uint64_t>(envelope.sentAt));
  out += envelope.datagram;
  // The tag covers everything written so far: magic, names, write id, send time and datagram.
  const std::string tag = BusTag(key, out);
  // A tag of any other size would shift the receiver's fixed-size split, so the write is refused.
  if (tag.size() != kBusTagSize)
    return {};
  return out + tag;
}

SignedEnvelopeCheck CheckSignedMailSlotDatagram(std::string_view payload, std::string_view key) {
  if (!payload.starts_with(kSignedMailSlotMagic))
    return SignedEnvelopeCheck::NotSigned;
  // A signed payload with no key configured counts as BadTag, not NotSigned, so it is dropped
  // rather than read as unsigned.
  if (key.empty() || payload.size() < kSignedMailSlotMagic.size() + kBusTagSize)
    return SignedEnvelopeCheck::BadTag;
  // The last kBusTagSize bytes are the tag; everything before them is what was signed.
  const std::size_t signedSize = payload.size() - kBusTagSize;
  return BusTagMatches(key, payload.substr(0, signedSize), payload.substr(signedSize))
             ? SignedEnvelopeCheck::Valid
             : SignedEnvelopeCheck::BadTag;
}

std::optional<MailSlotEnvelope> UnwrapSignedMailSlotDatagram(std::string_view payload) {
  if (!payload.starts_with(kSignedMailSlotMagic) ||
      payload.size() < kSignedMailSlotMagic.size() + kBusTagSize)
    return std::nullopt;
  // Magic and tag are cut off first, so header parsing can never read into the tag bytes.
  std::string_view rest = payload.substr(
      kSignedMailSlotMagic.size(), payload.size() - kSignedMailSlotMagic.size() - kBusTagSize);
  MailSlotEnvelope envelope;
  // The tag is not checked here; that is CheckSignedMailSlotDatagram's job.
  if (!TakeHeader(rest, envelope) || rest.size() < kSentAtSize)
    return std::nullopt;
  envelope.sentAt = static_cast<std::int64_t>(TakeLittleEndian(rest));
  envelope.datagram = rest;
  return envelope;
}

bool SameSlotName(std::string_view a, std::string_view b) {
  return SameTextAscii(a, b);
}

std::string SlotNameKey(std::string_view name) {
  return UpperAscii(name);
}

}  // namespace platform
