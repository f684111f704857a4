// The 128-bit block cipher: a Feistel network over 64-bit halves whose round
// function is two MixKey128 rounds. The digest uses it to whiten its state.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "cipher/CipherKey.h"

namespace cipher {

struct Block128Context {
  bool Encrypt = true;
  int Rounds = 0;
  // Subkey r is words 2r and 2r + 1.
  std::array<std::uint32_t, 32> Subkeys{};
};

// Rounds is clamped to 4 ... 16. For deciphering the used subkeys are reversed,
// so Block128Encrypt then undoes an encipherment with the same key and rounds.
void Block128Init(Block128Context& context, const CipherKey& key, int rounds, bool encrypt);

// Transforms one 16-byte block in place (four little-endian words).
void Block128Encrypt(const Block128Context& context, std::span<std::uint8_t, 16> block);

}  // namespace cipher
