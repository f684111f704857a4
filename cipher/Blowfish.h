// The 64-bit block routine of the stored-password format. It starts from the
// standard Blowfish tables and key schedule, but its round function reads a copy
// of the block taken on entry instead of the running halves, and the halves are
// never exchanged. Every F value therefore enters a half an even number of times
// and cancels: a call XORs the first word with P[0] ^ P[2] ^ ... ^ P[16] and the
// second with P[1] ^ P[3] ^ ... ^ P[17]. It is not Blowfish and cannot be
// replaced by it: stored passwords were written by this routine.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "cipher/CipherKey.h"

namespace cipher {

struct BlowfishContext {
  std::array<std::uint32_t, 18> P{};
  std::array<std::array<std::uint32_t, 256>, 4> S{};
};

// The Blowfish key schedule driven by BlowfishBlock: the key is folded into P
// big-endian, then P and S are replaced by successive encipherments of a zero block.
void BlowfishInit(BlowfishContext& context, const CipherKey& key);

// Enciphers or deciphers one 8-byte block (two little-endian words) in place.
void BlowfishBlock(const BlowfishContext& context, std::span<std::uint8_t, 8> block, bool encrypt);

}  // namespace cipher
