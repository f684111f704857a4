#include "platform/MailSlotEnvelope.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::size_t kMaxName = 255;
constexpr std::size_t kWriteIdSize = 8;

char AsciiUpper(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// Reads a one-byte length and that many bytes; false when they run past the end.
bool TakeShortString(std::string_view& rest, std::string_view& out) {
  if (rest.empty())
    return false;
  const std::size_t length = static_cast<unsigned char>(rest[0]);
  if (rest.size() - 1 < length)
    return false;
  out = rest.substr(1, length);
  rest.remove_prefix(1 + length);
  return true;
}

}  // namespace

std::string WrapMailSlotDatagram(const MailSlotEnvelope& envelope) {
  if (envelope.mailbox.empty() || envelope.mailbox.size() > kMaxName ||
      envelope.computer.size() > kMaxName)
    return {};
  std::string out;
  out.reserve(kMailSlotMagic.size() + 2 + envelope.mailbox.size() + envelope.computer.size() +
              kWriteIdSize + envelope.datagram.size());
  out += kMailSlotMagic;
  out += static_cast<char>(envelope.mailbox.size());
  out += envelope.mailbox;
  out += static_cast<char>(envelope.computer.size());
  out += envelope.computer;
  for (std::size_t i = 0; i < kWriteIdSize; ++i)
    out += static_cast<char>((envelope.writeId >> (8 * i)) & 0xFF);
  out += envelope.datagram;
  return out;
}

std::optional<MailSlotEnvelope> UnwrapMailSlotDatagram(std::string_view payload) {
  if (!payload.starts_with(kMailSlotMagic))
    return std::nullopt;
  std::string_view rest = payload.substr(kMailSlotMagic.size());
  MailSlotEnvelope envelope;
  if (!TakeShortString(rest, envelope.mailbox) || envelope.mailbox.empty() ||
      !TakeShortString(rest, envelope.computer) || rest.size() < kWriteIdSize)
    return std::nullopt;
  for (std::size_t i = 0; i < kWriteIdSize; ++i)
    envelope.writeId |= std::uint64_t{static_cast<unsigned char>(rest[i])} << (8 * i);
  envelope.datagram = rest.substr(kWriteIdSize);
  return envelope;
}

bool SameSlotName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

std::string SlotNameKey(std::string_view name) {
  std::string key(name);
  std::ranges::transform(key, key.begin(), AsciiUpper);
  return key;
}

}  // namespace platform
