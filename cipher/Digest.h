// The cipher library's digest: a 2048-bit state that absorbs its input byte by
// byte, plus a 128-bit key state that is mixed every 8 bytes and at the end
// whitens the state with the 128-bit block cipher. Keys for the password cipher
// come from it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace cipher {

struct DigestContext {
  std::uint32_t DigestIndex = 0;  // 0 ... 255
  std::array<std::uint8_t, 256> Digest{};
  std::uint32_t KeyIndex = 0;  // 0 ... 7
  // The four key words, little-endian; input is mixed into the first 8 bytes.
  std::array<std::uint8_t, 16> KeyBytes{};
};

void DigestInit(DigestContext& context);
void DigestUpdate(DigestContext& context, std::string_view bytes);
// Pads, whitens and writes the first min(256, out.size()) digest bytes to out.
void DigestFinal(DigestContext& context, std::span<std::uint8_t> out);
// DigestInit, one DigestUpdate over bytes, DigestFinal.
void DigestHash(std::span<std::uint8_t> out, std::string_view bytes);

// The key of a pass phrase: the digest of its bytes, out.size() bytes of it.
void KeyFromPassphrase(std::span<std::uint8_t> out, std::string_view phrase);

}  // namespace cipher
