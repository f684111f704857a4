/*
 * Converts between bytes and Base64 text. A 256-entry table built at compile time maps each byte
 * to its 6-bit value or to kNotInAlphabet. Encoding packs three bytes into a 24-bit group and
 * emits four characters, padding a final one or two bytes with '='. Decoding reads groups of four
 * characters, and Sextet rejects anything outside the alphabet. The decoder checks for padding
 * itself before looking characters up.
 */
#include "cipher/Base64.h"

#include <array>
#include <cstdint>

#include "base/Exceptions.h"

namespace cipher {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr std::uint8_t kNotInAlphabet = 0xFF;

// Every byte starts as kNotInAlphabet, so only the 64 alphabet characters get values; '=' and all
// other bytes stay marked.
constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotInAlphabet);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<std::uint8_t>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kDecodeTable = MakeDecodeTable();

[[noreturn]] void ThrowInvalidCharacter() {
  throw base::ECipherError("Invalid Base64 Character");
}

std::uint32_t Sextet(char c) {
  const std::uint8_t value = kDecodeTable[static_cast<std::uint8_t>(c)];
  if (value == kNotInAlphabet) {
    ThrowInvalidCharacter();
  }
  return value;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string text;
  // Four characters for each started group of three bytes, for example 4 bytes give (4 + 2) / 3 *
  // 4 = 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << 16 |
                                std::uint32_t{static_cast<std::uint8_t>(bytes[i + 1])} << 8 |
                                static_cast<std::uint8_t>(bytes[i + 2]);
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += kAlphabet[group & 63];
  }
  // The 0, 1 or 2 bytes left over after the full groups. For the single byte 0x4D the group is
  // 0x4D0000, which gives sextets 19 and 16, so the output is "TQ==".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t group = std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << 16;
    if (rest == 2) {
      group |= std::uint32_t{static_cast<std::uint8_t>(bytes[i + 1])} << 8;
    }
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 63];
    text += rest == 2 ? kAlphabet[(group >> 6) & 63] : kPad;
    text += kPad;
  }
  return text;
}

std::string Base64Decode(std::string_view text) {
  // A length that is not a multiple of 4 is rejected before any group is read, so "TQ=" fails.
  if (text.size() % 4 != 0) {
    ThrowInvalidCharacter();
  }
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const char c2 = text[i + 2];
    const char c3 = text[i + 3];
    const std::uint32_t x0 = Sextet(text[i]);
    const std::uint32_t x1 = Sextet(text[i + 1]);
    // The first two characters always give one byte; & 0xFF drops the bits shifted above 8. '=' in
    // these two places reaches Sextet and throws.
    bytes += static_cast<char>((x0 << 2 | x1 >> 4) & 0xFF);
    // A pad in the third place requires one in the fourth and yields just one byte. A pad only in
    // the fourth yields two bytes.
    if (c2 == kPad) {
      if (c3 != kPad) {
        ThrowInvalidCharacter();
      }
      continue;
    }
    const std::uint32_t x2 = Sextet(c2);
    bytes += static_cast<char>((x1 << 4 | x2 >> 2) & 0xFF);
    if (c3 == kPad) {
      continue;
    }
    bytes += static_cast<char>((x2 << 6 | Sextet(c3)) & 0xFF);
  }
  return bytes;
}

}  // namespace cipher
