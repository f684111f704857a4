/*
 * Holds the key schedule and the 8-byte block routine of the stored-password format. F looks up
 * the four bytes of a word in the four S boxes. BlowfishWords XORs P entries and F values into two
 * words, in forward order to encipher and reverse order to decipher. BlowfishInit folds the key
 * into P and then runs a block through BlowfishWords repeatedly, overwriting P and then each S box
 * in order. Each step uses the tables as far as they have already been replaced.
 */
#include "cipher/Blowfish.h"

#include "cipher/ByteOrder.h"
#include "cipher/PiTables.h"

namespace cipher {
namespace {

// The high byte indexes S[0] and the low byte S[3], combined as ((S0 + S1) ^ S2) + S3 with 32-bit
// wrap-around.
std::uint32_t F(const BlowfishContext& context, std::uint32_t x) {
  return ((context.S[0][x >> 24] + context.S[1][(x >> 16) & 255]) ^ context.S[2][(x >> 8) & 255]) +
         context.S[3][x & 255];
}

void BlowfishWords(const BlowfishContext& context, std::uint32_t& B0, std::uint32_t& B1,
                   bool encrypt) {
  const auto& P = context.P;
  // F reads only the halves as they were on entry: this is what makes the format.
  const std::uint32_t T0 = B0;
  const std::uint32_t T1 = B1;
  if (encrypt) {
    B0 ^= P[0];
    for (int i = 1; i <= 15; i += 2) {
      B1 ^= P[i] ^ F(context, T0);
      B0 ^= P[i + 1] ^ F(context, T1);
    }
    B1 ^= P[17];
  } else {
    // Deciphering uses the same XOR terms as enciphering in reverse order. B0 takes the even
    // entries P[16] to P[0] and B1 the odd entries P[17] to P[1], so the pairs match the encipher
    // loop.
    B1 ^= P[17];
    for (int i = 16; i >= 2; i -= 2) {
      B0 ^= P[i] ^ F(context, T1);
      B1 ^= P[i - 1] ^ F(context, T0);
    }
    B0 ^= P[0];
  }
}

}  // namespace

void BlowfishInit(BlowfishContext& context, const CipherKey& key) {
  context.P = kBlowfishInitialP;
  context.S = kBlowfishInitialS;
  // The key is cycled over P a whole word at a time.
  static_assert(std::tuple_size_v<CipherKey> % 4 == 0);
  for (std::size_t i = 0; i < context.P.size(); ++i) {
    context.P[i] ^= LoadBigEndian(&key[(4 * i) % key.size()]);
  }
  std::uint32_t B0 = 0;
  std::uint32_t B1 = 0;
  // B0 and B1 carry over from call to call, and each call sees the P and S entries already
  // replaced. The order of filling therefore matters: 9 calls for P, then 128 for each of the four
  // S boxes.
  for (std::size_t i = 0; i < context.P.size(); i += 2) {
    BlowfishWords(context, B0, B1, true);
    context.P[i] = B0;
    context.P[i + 1] = B1;
  }
  for (auto& box : context.S) {
    for (std::size_t j = 0; j < box.size(); j += 2) {
      BlowfishWords(context, B0, B1, true);
      box[j] = B0;
      box[j + 1] = B1;
    }
  }
}

void BlowfishBlock(const BlowfishContext& context, std::span<std::uint8_t, 8> block, bool encrypt) {
  // Blocks are read little-endian, unlike the big-endian key packing in BlowfishInit.
  std::uint32_t B0 = LoadLittleEndian(&block[0]);
  std::uint32_t B1 = LoadLittleEndian(&block[4]);
  BlowfishWords(context, B0, B1, encrypt);
  StoreLittleEndian(&block[0], B0);
  StoreLittleEndian(&block[4], B1);
}

}  // namespace cipher
